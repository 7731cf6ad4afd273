// A program that crashes at once with a page fault, for crash-fails-fast.sh: how a test program
// that crashes ends under the tests' Wine.
#include <cstdio>

int main() {
    std::puts("crashing now");
    std::fflush(stdout);
    // Through a volatile pointer, so the compiler keeps the read.
    volatile int* const nowhere = reinterpret_cast<int*>(0x10);
    return *nowhere;
}
