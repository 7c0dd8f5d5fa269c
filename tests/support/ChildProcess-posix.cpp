/*
 * Runs test bodies and whole programs in forked processes and brings back what they produced. A
 * body's string comes through a pipe; a program's output comes through temporary files, a
 * pseudo-terminal or a pipe. StartedProgram's constructor opens the descriptors, forks and closes
 * the parent's copies of the child's ends, without which reading would not end. Wait then drains
 * the terminal and pipe before it reaps the program, and reads the files last. It resets each
 * member it has dealt with to -1 or nullptr, which tells the destructor what is left to kill or
 * close.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include <csignal>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;
// How long the late reader of Terminal::ThroughTee waits for the terminal to
// receive more before it copies a piece anyway.
constexpr int kTeeLateMilliseconds = 200;

// The child leaves by _exit, so it runs none of the exit handlers and flushes none of the buffered
// streams it inherited from the test.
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
                // Groups go first: once setuid has given up root, the process may no longer change
                // them. The last geteuid confirms that root is really gone.
                if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
                    ::setuid(kNobody) != 0 || ::geteuid() == 0) {
                    result = "unprivileged: unavailable";
                }
            }
            // A text already set means that the privileges could not be dropped, and body must not
            // run as root.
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
        // A pipe may take only part of a long result, so the rest is written again from where it
        // stopped.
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
    // Read before waitpid: a child whose result is larger than the pipe holds would wait for a
    // reader while the parent waited for it. The end is seen only because the parent closed its
    // own writing end.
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

void WriteAll(int fd, const char* at, std::size_t left) {
    while (left > 0) {
        const ssize_t put = ::write(fd, at, left);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return;
        }
        at += put;
        left -= static_cast<std::size_t>(put);
    }
}

std::FILE* CheckedTempFile() {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        throw std::runtime_error("tmpfile failed");
    }
    return file;
}

// The program wrote through a descriptor sharing this file's offset, which therefore stands at the
// end of its output. Closes file, so the caller must drop its pointer.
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
    return StartedProgram(program, arguments, options).Wait();
}

StartedProgram::StartedProgram(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const ProgramOptions& options) {
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of all, which must not change until the fork. Built
    // here because the child may not allocate before execv.
    std::vector<char*> argv;
    for (auto& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    m_out = CheckedTempFile();
    m_err = options.StderrIsTerminal ? nullptr : CheckedTempFile();
    int terminalSide = -1;
    if (options.StderrIsTerminal) {
        // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
        m_terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_terminal < 0 || ::grantpt(m_terminal) != 0 || ::unlockpt(m_terminal) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        terminalSide = ::open(::ptsname(m_terminal), O_RDWR | O_NOCTTY);
        if (terminalSide < 0) {
            throw std::runtime_error("cannot open the pseudo-terminal");
        }
    }
    const int nothing = ::open("/dev/null", O_RDONLY);
    int out = ::fileno(m_out);
    if (!options.StdoutPath.empty()) {
        out = ::open(options.StdoutPath.c_str(), O_WRONLY);
    } else if (options.StdoutClosedPipe) {
        // Stays -1 if pipe fails, which the check of out below reports. With the reading end
        // closed before the fork, the program's first write already finds no reader.
        int ends[2] = {-1, -1};
        if (::pipe(ends) == 0) {
            ::close(ends[0]);
        }
        out = ends[1];
    }
    using Terminal = ProgramOptions::Terminal;
    if (options.StdoutOnTerminal != Terminal::None && terminalSide < 0) {
        throw std::runtime_error("standard output on a terminal wants StderrIsTerminal");
    }
    if (options.StdoutOnTerminal == Terminal::Same) {
        out = terminalSide;
    } else if (options.StdoutOnTerminal == Terminal::ThroughTee) {
        int ends[2] = {-1, -1};
        if (::pipe(ends) != 0) {
            throw std::runtime_error("no pipe for standard output");
        }
        m_teeFrom = ends[0];
        // A duplicate of its own, since terminalSide is closed after the fork. While it is open
        // the terminal does not reach its end, so Wait can still write to it after the program has
        // gone.
        m_teeTo = ::dup(terminalSide);
        // Neither is the program's: it holds the writing end alone.
        ::fcntl(m_teeFrom, F_SETFD, FD_CLOEXEC);
        ::fcntl(m_teeTo, F_SETFD, FD_CLOEXEC);
        out = ends[1];
    }
    if (out < 0) {
        throw std::runtime_error("no standard output for the program");
    }

    m_pid = ::fork();
    if (m_pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (!options.WorkingFolder.empty() && ::chdir(options.WorkingFolder.c_str()) != 0) {
            ::_exit(127);
        }
        // The test runner may ignore SIGPIPE; the program must not inherit it.
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(nothing, 0);
        ::dup2(out, 1);
        ::dup2(options.StderrIsTerminal ? terminalSide : ::fileno(m_err), 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(nothing);
    // The parent must not keep a pipe's writing end, or Wait would never see the end of m_teeFrom.
    // The file of m_out stays open to be read back.
    if (out != ::fileno(m_out) && out != terminalSide) {
        ::close(out);
    }
    if (terminalSide >= 0) {
        ::close(terminalSide); // so that reading ends when the child's side closes
    }
    if (m_pid < 0) {
        throw std::runtime_error("fork failed");
    }
}

StartedProgram::~StartedProgram() {
    // Wait leaves -1 here, which kill would take as every process it may signal.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    for (int fd : {m_terminal, m_teeFrom, m_teeTo}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    for (std::FILE* file : {m_out, m_err}) {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
}

void StartedProgram::HoldTerminal(bool held) {
    const int side = m_terminal < 0 ? -1 : ::open(::ptsname(m_terminal), O_RDWR | O_NOCTTY);
    if (side < 0) {
        throw std::runtime_error("no terminal to hold");
    }
    const int done = ::tcflow(side, held ? TCOOFF : TCOON);
    if (done == 0 && held) {
        // Filled until the terminal refuses more; the spaces reach the
        // program's standard error when the terminal is released.
        const int flags = ::fcntl(side, F_GETFL);
        ::fcntl(side, F_SETFL, flags | O_NONBLOCK);
        // side was opened anew, so O_NONBLOCK applies to this descriptor alone and the program's
        // own writes still wait. The loop stops at the first refused write, or after 4096 * 256
        // bytes, 1 MiB.
        const std::string spaces(256, ' ');
        for (int i = 0; i < 4096 && ::write(side, spaces.data(), spaces.size()) > 0; ++i) {
        }
    }
    ::close(side);
    if (done != 0) {
        throw std::runtime_error("the terminal's output cannot be held");
    }
}

ProgramResult StartedProgram::Wait() {
    ProgramResult result;
    std::string teed;
    if (m_teeFrom >= 0) {
        // As tee when it comes late: a piece of standard output is copied
        // onto the terminal only once the terminal has received more after
        // it, or a while went by; the terminal is read meanwhile.
        char buffer[4096];
        // Reads what the terminal received, waiting at most milliseconds
        // for it; false when it received nothing.
        const auto readTerminal = [&](int milliseconds) {
            pollfd terminal = {m_terminal, POLLIN, 0};
            if (::poll(&terminal, 1, milliseconds) <= 0 || (terminal.revents & POLLIN) == 0) {
                return false;
            }
            const ssize_t n = ::read(m_terminal, buffer, sizeof buffer);
            if (n <= 0) {
                return false;
            }
            result.Err.append(buffer, static_cast<std::size_t>(n));
            return true;
        };
        pollfd ends[2] = {{m_terminal, POLLIN, 0}, {m_teeFrom, POLLIN, 0}};
        for (bool open = true; open;) {
            if (::poll(ends, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            if ((ends[0].revents & POLLIN) != 0) {
                readTerminal(0);
            }
            // Once the writers are gone and the pipe is empty, poll may report POLLHUP without
            // POLLIN; the read then gives 0 and ends the loop.
            if ((ends[1].revents & (POLLIN | POLLHUP)) != 0) {
                // Empties what the terminal already holds, so that the wait after it is for output
                // newer than this piece.
                while (readTerminal(0)) {
                }
                readTerminal(kTeeLateMilliseconds);
                const ssize_t n = ::read(m_teeFrom, buffer, sizeof buffer);
                if (n > 0) {
                    teed.append(buffer, static_cast<std::size_t>(n));
                    // The copy comes back through m_terminal and so lands in Err, while teed keeps
                    // the same bytes for Out.
                    WriteAll(m_teeTo, buffer, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    open = false;
                }
            }
        }
        ::close(m_teeFrom);
        ::close(m_teeTo); // the terminal's reading now ends with the program's side
        m_teeFrom = m_teeTo = -1;
    }
    if (m_terminal >= 0) {
        // Appends to what the loop above collected. This comes before waitpid, as a program
        // blocked on a full terminal would never end.
        result.Err += ReadAll(m_terminal);
        ::close(m_terminal);
        m_terminal = -1;
    }
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Once reaped, the process id may be given to another process, which the destructor must not
    // kill.
    m_pid = -1;
    // A child that could not enter its working folder or run the program shows here as 127.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // At most one part holds text: with ThroughTee nothing was written to the file, and otherwise
    // teed is empty.
    result.Out = Rewound(m_out) + teed;
    m_out = nullptr;
    if (m_err != nullptr) {
        result.Err = Rewound(m_err);
        m_err = nullptr;
    }
    return result;
}
