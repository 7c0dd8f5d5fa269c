#include "FolderWatch.h"

// No reliable watch on this platform: every name may be free at any time.

struct FolderWatch::Pending {};

FolderWatch::FolderWatch(const std::string&) {}

FolderWatch::~FolderWatch() = default;

void FolderWatch::Stop() {}

bool FolderWatch::NamesMayHaveBeenFreed() {
    return true;
}
