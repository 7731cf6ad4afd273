// The sample affiliate platform and keyword server for demos, tests and benchmarks.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "SamplePlatform.h"

namespace {

// Shared by main and the watcher thread. It points at a local of main, so it is cleared only after
// the watcher has been joined.
sampleplatform::SamplePlatform* g_platform = nullptr;
volatile std::sig_atomic_t g_signalled = 0;

// Only sets the flag, because stop() wakes and waits for threads, which a signal handler must not
// do.
void onSignal(int) {
    g_signalled = 1;
}

// Returns 2 so that main can pass it on as the exit status, distinct from 1 for a port that cannot
// be bound.
int usage() {
    std::cerr << "usage: sample-platform [--port N] [--pages N] [--delay-ms N] [--fault KIND]\n"
                 "                       [--fault-keyword KIND=KEYWORD]... [--quiet]\n"
                 "KIND: "
              << sampleplatform::faultNames() << "\n";
    return 2;
}

// Advances `at` onto the value, so the caller's loop does not take it for an option. With "--pages
// 7", `at` moves from "--pages" to "7" and `value` becomes 7; "7x", "-1" and 1000001 are refused
// and leave `value` as it was.
bool readInt(int& at, int argc, char** argv, int& value) {
    if (at + 1 >= argc)
        return false;
    char* end = nullptr;
    const long parsed = std::strtol(argv[++at], &end, 10);
    if (*end != '\0' || parsed < 0 || parsed > 1000000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    sampleplatform::Options options;
    bool quiet = false;
    for (int at = 1; at < argc; ++at) {
        const std::string option = argv[at];
        if (option == "--port") {
            if (!readInt(at, argc, argv, options.port) || options.port > 65535)
                return usage();
        } else if (option == "--pages") {
            if (!readInt(at, argc, argv, options.pages))
                return usage();
        } else if (option == "--delay-ms") {
            if (!readInt(at, argc, argv, options.delayMs))
                return usage();
        } else if (option == "--fault") {
            if (at + 1 >= argc || !sampleplatform::parseFault(argv[++at], options.fault))
                return usage();
        } else if (option == "--fault-keyword") {
            if (at + 1 >= argc)
                return usage();
            const std::string setting = argv[++at];
            // Splits at the first '=', so "html=a=b" gives the fault "html" for the keyword "a=b".
            // A repeated keyword keeps its last fault.
            const std::size_t equals = setting.find('=');
            sampleplatform::Fault fault = sampleplatform::Fault::None;
            if (equals == std::string::npos || !sampleplatform::parseFault(setting.substr(0, equals), fault))
                return usage();
            options.keywordFaults[setting.substr(equals + 1)] = fault;
        } else if (option == "--quiet") {
            quiet = true;
        } else {
            return usage();
        }
    }
    if (!quiet) {
        options.log = [](const std::string& line) { std::cout << line << std::endl; };
    }

    sampleplatform::SamplePlatform platform;
    g_platform = &platform;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Signals only raise a flag; this thread turns it into an orderly stop.
    std::thread watcher([] {
        // Polls, so a signal may take about 100 ms to be noticed.
        while (g_signalled == 0 && g_platform != nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (g_platform != nullptr)
            g_platform->stop();
    });
    const bool served = platform.run(
        options, [](int port) { std::cout << "sample-platform listening on http://127.0.0.1:" << port << std::endl; });
    if (!served)
        std::cerr << "sample-platform: cannot listen on 127.0.0.1:" << options.port << std::endl;
    // Releases the watcher when run() returned without a signal, as after a failed bind; otherwise
    // join() would wait for ever. The watcher then calls stop() once more, which is harmless as
    // stop() is idempotent.
    g_signalled = 1;
    watcher.join();
    g_platform = nullptr;
    return served ? 0 : 1;
}
