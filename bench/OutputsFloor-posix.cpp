// korvex-floor-outputs SIZES DIR: the floor of a movie's outputs on POSIX.
// Reads no movie: makes, from one buffer already in memory, the files that
// taking a movie apart makes, given their sizes (bench/OutputSizes.h): each
// picture with one exclusive create, one write and one close as DIR/0.jpg,
// DIR/1.jpg, ..., then the sound with one create, one write and one close as
// DIR/sound.raw. What any tool that takes a movie apart must at least pay the
// file system. DIR must exist.

#include "OutputSizes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char* call, const std::string& path) {
    std::fprintf(stderr, "korvex-floor-outputs: %s %s: %s\n", call, path.c_str(),
                 std::strerror(errno));
    std::exit(1);
}

void MakeFile(const std::string& path, const unsigned char* bytes, std::size_t count) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        Fail("open", path);
    }
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0) {
            Fail("write", path);
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    if (::close(fd) != 0) {
        Fail("close", path);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: korvex-floor-outputs SIZES DIR\n", stderr);
        return 2;
    }
    OutputSizes sizes;
    std::FILE* list = std::fopen(argv[1], "r");
    if (list == nullptr) {
        Fail("fopen", argv[1]);
    }
    if (!ReadOutputSizes(list, sizes)) {
        std::fprintf(stderr, "korvex-floor-outputs: %s: not a list of sizes\n", argv[1]);
        return 1;
    }
    std::fclose(list);
    // Touched before the first file, so that no write pays for a page fault.
    const auto largest = static_cast<std::size_t>(sizes.Largest());
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[largest + 1]);
    std::memset(buffer.get(), 0x5A, largest + 1);

    const std::string folder = argv[2];
    for (std::size_t i = 0; i < sizes.Pictures.size(); ++i) {
        MakeFile(folder + "/" + std::to_string(i) + ".jpg", buffer.get(),
                 static_cast<std::size_t>(sizes.Pictures[i]));
    }
    MakeFile(folder + "/sound.raw", buffer.get(), static_cast<std::size_t>(sizes.Sound));
    return 0;
}
