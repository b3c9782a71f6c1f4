// Runs a program with arguments given as raw bytes (names that are not UTF-8 included),
// optionally as the unprivileged user, with a cap on the size of files it writes, with
// standard streams closed or standard output going where the test says, and collects
// its exit status and both output streams. Runs a piece of the test itself the same
// way, in a forked copy of the process, when it may hang or be killed.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace marlin::testing {

constexpr uid_t kNobody = 65534;

struct ChildOptions {
    bool unprivileged = false;  // when run as root: become nobody before starting the program
    rlim_t fileSizeLimit = 0;   // RLIMIT_FSIZE in bytes; 0 for none
    bool sigxfszKills = false;  // leave SIGXFSZ as it was under the limit, rather than ignored
    int timeoutMs = 60000;
    std::vector<int> closed;  // standard descriptors (0, 1, 2) the program starts without
    int out = -1;             // standard output goes here instead of to a file read back afterwards
    int err = -1;             // standard error likewise
};

struct ChildResult {
    int status = -1;  // exit status; -1 when it did not exit normally
    int signal = 0;   // the signal that ended it, if one did
    bool timedOut = false;
    std::string out, err;
};

// A program started and not yet waited for.
struct Child {
    pid_t pid = -1;
    int out = -1, err = -1;  // files its output streams go to
};

namespace detail {

inline std::string readAll(int fd) {
    std::string text;
    if (fd < 0) return text;
    ::lseek(fd, 0, SEEK_SET);
    char buffer[65536];
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return text;
}

}  // namespace detail

inline Child startChild(const std::string& program, const std::vector<std::string>& arguments,
                        const ChildOptions& options = {}) {
    Child child;
    // Files rather than pipes: nothing can block however much the program writes.
    child.out = options.out >= 0 ? -1 : ::memfd_create("out", MFD_CLOEXEC);
    child.err = options.err >= 0 ? -1 : ::memfd_create("err", MFD_CLOEXEC);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    child.pid = ::fork();
    if (child.pid == 0) {
        // Only async-signal-safe calls from here to exec.
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(options.out >= 0 ? options.out : child.out, 1);
        ::dup2(options.err >= 0 ? options.err : child.err, 2);
        for (const int descriptor : options.closed) ::close(descriptor);
        if (options.fileSizeLimit) {
            const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // A write past the limit then fails with EFBIG instead of killing.
            if (!options.sigxfszKills) ::signal(SIGXFSZ, SIG_IGN);
        }
        if (options.unprivileged && ::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

// Waits up to `timeoutMs` for `text` to appear in what the program wrote on standard output.
inline bool waitForOutput(const Child& child, const std::string& text, int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        char buffer[4096];
        const ssize_t count = ::pread(child.out, buffer, sizeof buffer, 0);
        if (count > 0 && std::string(buffer, static_cast<std::size_t>(count)).find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Waits for the program to end, killing it after `timeoutMs`. A program that never
// started (the fork failed) is not waited for: pid -1 would mean every process.
inline ChildResult finishChild(Child& child, int timeoutMs = 60000) {
    ChildResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (child.pid > 0 && ::waitpid(child.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            ::kill(child.pid, SIGKILL);
            ::waitpid(child.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const bool ended = child.pid > 0 && !result.timedOut;
    if (ended && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (ended && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = detail::readAll(child.out);
    result.err = detail::readAll(child.err);
    child = Child{};
    return result;
}

inline ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                            const ChildOptions& options = {}) {
    Child child = startChild(program, arguments, options);
    return finishChild(child, options.timeoutMs);
}

// Runs `work` in a forked copy of this process, which gets `timeoutMs` to return: a
// piece of a test that may hang or be killed fails that test instead of hanging or
// ending the whole binary. What `work` returns is the result's `out`.
inline ChildResult runInChild(const std::function<std::string()>& work, int timeoutMs) {
    Child child;
    child.out = ::memfd_create("out", MFD_CLOEXEC);
    child.pid = ::fork();
    if (child.pid == 0) {
        const std::string message = work();
        for (std::size_t written = 0; written < message.size();) {
            const ssize_t count = ::write(child.out, message.data() + written, message.size() - written);
            if (count <= 0) ::_exit(2);
            written += static_cast<std::size_t>(count);
        }
        ::_exit(0);
    }
    return finishChild(child, timeoutMs);
}

}  // namespace marlin::testing
