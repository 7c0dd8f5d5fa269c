// korvex-floor MOVIE DIR: the floor of taking a movie apart on POSIX. Maps the
// movie, writes each frame with one exclusive create, one write and one close
// as DIR/0.jpg, DIR/1.jpg, ..., and appends the sound to DIR/sound.raw through
// one descriptor held open for the whole movie. DIR must exist.

#include "FloorWalk.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char* call, const std::string& path) {
    std::fprintf(stderr, "korvex-floor: %s %s: %s\n", call, path.c_str(), std::strerror(errno));
    std::exit(1);
}

int CreateNew(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        Fail("open", path);
    }
    return fd;
}

void WriteAll(int fd, const unsigned char* bytes, std::size_t count, const std::string& path) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0) {
            Fail("write", path);
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

class PosixOutput final : public FloorOutput {
  public:
    PosixOutput(std::string folder, const unsigned char* mapped)
        : m_folder(std::move(folder)), m_soundPath(m_folder + "/sound.raw"),
          m_sound(CreateNew(m_soundPath)), m_released(mapped) {}

    void Picture(std::size_t index, const unsigned char* bytes, std::size_t count) override {
        const std::string path = m_folder + "/" + std::to_string(index) + ".jpg";
        const int fd = CreateNew(path);
        WriteAll(fd, bytes, count, path);
        if (::close(fd) != 0) {
            Fail("close", path);
        }
        ReleaseBefore(bytes);
    }

    void Sound(const unsigned char* bytes, std::size_t count) override {
        WriteAll(m_sound, bytes, count, m_soundPath);
    }

    void Finish() {
        if (::close(m_sound) != 0) {
            Fail("close", m_soundPath);
        }
    }

  private:
    // The mapped pages behind the walk count in the process's resident set
    // until they are let go; letting them go every megabyte keeps the floor's
    // peak memory that of one window, whatever the movie's size.
    void ReleaseBefore(const unsigned char* at) {
        constexpr std::size_t kStep = 1 << 20;
        if (static_cast<std::size_t>(at - m_released) < kStep) {
            return;
        }
        const std::size_t length = static_cast<std::size_t>(at - m_released) & ~(kStep - 1);
        ::madvise(const_cast<unsigned char*>(m_released), length, MADV_DONTNEED);
        m_released += length;
    }

    std::string m_folder;
    std::string m_soundPath;
    int m_sound;
    const unsigned char* m_released;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: korvex-floor MOVIE DIR\n", stderr);
        return 2;
    }
    const std::string moviePath = argv[1];
    const int movie = ::open(moviePath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (movie < 0 || ::fstat(movie, &info) != 0) {
        Fail("open", moviePath);
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    void* mapped = MAP_FAILED;
    if (size > 0) {
        mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, movie, 0);
        if (mapped == MAP_FAILED) {
            Fail("mmap", moviePath);
        }
    }
    const auto* file = static_cast<const unsigned char*>(mapped);
    std::size_t start = 0;
    std::size_t count = 0;
    if (size == 0 || !FloorPayload(file, size, start, count)) {
        std::fprintf(stderr, "korvex-floor: %s: too short for its layout\n", moviePath.c_str());
        return 1;
    }
    PosixOutput output(argv[2], file);
    WalkFloor(file + start, count, output);
    output.Finish();
    return 0;
}
