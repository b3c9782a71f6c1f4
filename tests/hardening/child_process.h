// Runs a program with arguments given as raw bytes (names that are not UTF-8 included),
// optionally as the unprivileged user or with a cap on the size of files it writes,
// and collects its exit status and both output streams.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace marlin::testing {

constexpr uid_t kNobody = 65534;

struct ChildOptions {
    bool unprivileged = false;   // when run as root: become nobody before starting the program
    rlim_t fileSizeLimit = 0;    // RLIMIT_FSIZE in bytes; 0 for none
    int timeoutMs = 60000;
};

struct ChildResult {
    int status = -1;           // exit status; -1 when it did not exit normally
    bool timedOut = false;
    std::string out, err;
};

namespace detail {

inline std::string readAll(int fd) {
    std::string text;
    ::lseek(fd, 0, SEEK_SET);
    char buffer[65536];
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(count));
    ::close(fd);
    return text;
}

}  // namespace detail

inline ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                            const ChildOptions& options = {}) {
    ChildResult result;
    // Files rather than pipes: nothing can block however much the program writes.
    const int out = ::memfd_create("out", MFD_CLOEXEC);
    const int err = ::memfd_create("err", MFD_CLOEXEC);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (options.fileSizeLimit) {
            const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);   // a write past the limit then fails with EFBIG instead of killing
        }
        if (options.unprivileged && ::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!result.timedOut && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.out = detail::readAll(out);
    result.err = detail::readAll(err);
    return result;
}

}  // namespace marlin::testing
