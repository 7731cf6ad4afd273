/*
 * Runs a program with posix_spawnp, joined to it by two pipes: one feeds its standard input, the
 * other collects its standard output and error together. A single poll loop serves both, so
 * neither side can stall the other, until the output closes, the limit passes or poll fails. After
 * that the pipes are closed, a program that ran too long is killed, and the child is reaped.
 * SIGPIPE stays ignored for the whole calling process afterwards.
 */
#include "os/ChildProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace os {
namespace {

constexpr std::size_t kOutputLimit = 64 * 1024;

// Skips ends still at -1, so it also serves when the second pipe2 fails after the first succeeded.
void closeBoth(int pipe[2]) {
    for (int i = 0; i < 2; ++i)
        if (pipe[i] >= 0)
            ::close(pipe[i]);
}

} // namespace

ChildResult runChildProgram(const std::vector<std::string>& arguments, const std::string& input,
                            std::chrono::milliseconds limit) {
    ChildResult result;
    if (arguments.empty())
        return result;
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        closeBoth(in);
        closeBoth(out);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipes are close-on-exec, but the copies dup2 makes are not: the child keeps just 0, 1
    // and 2.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The child's pipe ends must be closed here too: while this process held out[1], reading
    // out[0] would never reach the end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return result;
    }
    result.started = true;
    // A program that does not read its input must not stop us: writes never block.
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    ::signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    // Closing at once lets the child see the end of its input; the -1 marks the end as closed for
    // the code below.
    if (input.empty()) {
        ::close(in[1]);
        in[1] = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool outputOpen = true;
    while (outputOpen) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            break;
        }
        pollfd watched[2] = {{out[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
        // With the input closed, a count of 1 leaves its entry out. A wait lasts at most a second
        // before the deadline is looked at again.
        const int count =
            ::poll(watched, in[1] >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (count < 0 && errno != EINTR)
            break;
        // A hang-up counts as well as data: the read then returns 0 and ends the loop. Output past
        // kOutputLimit is still read but dropped, so the child does not block on a full pipe.
        if (watched[0].revents != 0) {
            char buffer[4096];
            const ssize_t got = ::read(out[0], buffer, sizeof buffer);
            if (got <= 0)
                outputOpen = false;
            else if (result.output.size() < kOutputLimit)
                result.output.append(buffer, static_cast<std::size_t>(got));
        }
        if (in[1] >= 0 && watched[1].revents != 0) {
            const ssize_t put = ::write(in[1], input.data() + written, input.size() - written);
            if (put > 0)
                written += static_cast<std::size_t>(put);
            // A child that closed its input gives EPIPE: the rest is given up by counting it as
            // written, which closes the pipe below.
            if (put < 0 && errno != EAGAIN)
                written = input.size();
            if (written >= input.size()) {
                ::close(in[1]);
                in[1] = -1;
            }
        }
    }
    if (in[1] >= 0)
        ::close(in[1]);
    ::close(out[0]);
    if (result.timedOut)
        ::kill(pid, SIGKILL);
    // Reaps the child so that no zombie stays behind, trying again when a signal interrupts the
    // wait.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit status, so exitCode keeps its -1.
    if (!result.timedOut && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

} // namespace os
