// A second process for the run lock's tests: takes the lock on the file it is given, says so
// on standard output ("taken <process id>") and keeps it until it is killed (or two minutes
// have passed, so a test that died leaves nothing behind for long).
#include <chrono>
#include <cstdio>
#include <thread>

#include "os/RunLock.h"

int main(int argc, char* argv[]) {
    if (argc != 2)
        return 2;
    os::RunLock lock;
    if (lock.acquire(argv[1], "lock-holder", std::chrono::seconds(30)) != os::RunLock::Outcome::Taken) {
        std::printf("refused\n");
        return 1;
    }
    std::printf("taken %lld\n", os::currentProcessId());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::minutes(2));
    return 0;
}
