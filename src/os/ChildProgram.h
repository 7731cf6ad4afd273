#pragma once

#include <chrono>
#include <string>
#include <vector>

// Another program run to its end: an argument list (never a shell), bytes on its standard
// input, its standard output and error collected.
namespace os {

/// What running a program came to.
struct ChildResult {
    bool started = false;  // false: the program could not be started (not found, not executable)
    bool timedOut = false; // it ran past the limit and was killed
    int exitCode = -1;     // its exit status; -1 when it did not end by itself
    std::string output;    // standard output and standard error, in the order they came
};

/// Runs `arguments` (the program first: an absolute path, or a name looked up in PATH) with
/// `input` on its standard input, waiting at most `limit` (then it is killed). Its standard
/// output and error are collected up to 64 KiB. Never throws.
ChildResult runChildProgram(const std::vector<std::string>& arguments, const std::string& input,
                            std::chrono::milliseconds limit);

} // namespace os
