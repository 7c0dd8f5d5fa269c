#pragma once

#include <functional>
#include <string>

// Runs body in a forked child and returns what it returned. The child exits
// right after; a child that dies or cannot be made gives a text starting with
// "child failed". POSIX only.
std::string RunInChild(const std::function<std::string()>& body);

// As RunInChild, with the child running as an unprivileged user (nobody) when
// the tests run as root, so that file modes refuse access for real. Gives
// "unprivileged: unavailable" when no such user can be taken.
std::string RunUnprivileged(const std::function<std::string()>& body);
