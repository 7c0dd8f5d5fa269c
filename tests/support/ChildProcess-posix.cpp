#include "ChildProcess.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

std::string Fork(const std::function<std::string()>& body, bool dropPrivileges) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return "child failed: no pipe";
    }
    const pid_t child = ::fork();
    if (child < 0) {
        return "child failed: no fork";
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string result;
        try {
            if (dropPrivileges && ::geteuid() == 0) {
                if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
                    ::setuid(kNobody) != 0 || ::geteuid() == 0) {
                    result = "unprivileged: unavailable";
                }
            }
            if (result.empty()) {
                result = body();
            }
        } catch (const std::exception& e) {
            result = std::string("child threw: ") + e.what();
        } catch (...) {
            result = "child threw";
        }
        const char* at = result.data();
        std::size_t left = result.size();
        while (left > 0) {
            const ssize_t put = ::write(pipeEnds[1], at, left);
            if (put <= 0) {
                break;
            }
            at += put;
            left -= static_cast<std::size_t>(put);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string result;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        result.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "child failed: status " + std::to_string(status);
    }
    return result;
}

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

std::string RunInChild(const std::function<std::string()>& body) {
    return Fork(body, false);
}

std::string RunUnprivileged(const std::function<std::string()>& body) {
    return Fork(body, true);
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ProgramOptions& options) {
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

    ProgramResult result;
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
