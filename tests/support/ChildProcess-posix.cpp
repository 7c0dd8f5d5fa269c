#include "ChildProcess.h"

#include <cstdio>
#include <exception>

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

} // namespace

std::string RunInChild(const std::function<std::string()>& body) {
    return Fork(body, false);
}

std::string RunUnprivileged(const std::function<std::string()>& body) {
    return Fork(body, true);
}
