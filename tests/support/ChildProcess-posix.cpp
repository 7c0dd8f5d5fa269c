#include "tests/support/ChildProcess.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return text; // the end, or EIO once a terminal's last user is gone
        }
    }
}

std::FILE* CheckedTempFile() {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        throw std::runtime_error("tmpfile failed");
    }
    return file;
}

std::string Rewound(std::FILE* file) {
    ::lseek(::fileno(file), 0, SEEK_SET);
    std::string text = ReadAll(::fileno(file));
    std::fclose(file);
    return text;
}

} // namespace

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const ChildOptions& options) {
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    std::FILE* out = CheckedTempFile();
    std::FILE* err = options.StderrIsTerminal ? nullptr : CheckedTempFile();
    int terminal = -1;
    int terminalSide = -1;
    if (options.StderrIsTerminal) {
        terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        terminalSide = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY);
        if (terminalSide < 0) {
            throw std::runtime_error("cannot open the pseudo-terminal");
        }
    }
    const int nothing = ::open("/dev/null", O_RDONLY);

    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (!options.WorkingFolder.empty() && ::chdir(options.WorkingFolder.c_str()) != 0) {
            ::_exit(127);
        }
        ::dup2(nothing, 0);
        ::dup2(::fileno(out), 1);
        ::dup2(options.StderrIsTerminal ? terminalSide : ::fileno(err), 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(nothing);
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }

    ChildResult result;
    if (options.StderrIsTerminal) {
        ::close(terminalSide); // so that reading ends when the child's side closes
        result.Err = ReadAll(terminal);
        ::close(terminal);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Out = Rewound(out);
    if (err != nullptr) {
        result.Err = Rewound(err);
    }
    return result;
}
