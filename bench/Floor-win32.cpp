// korvex-floor.exe MOVIE DIR: the floor of taking a movie apart on Windows.
// Maps the movie, writes each frame with one CreateFileW (CREATE_NEW), one
// WriteFile and one CloseHandle as DIR\0.jpg, DIR\1.jpg, ..., and appends the
// sound to DIR\sound.raw through one handle held open for the whole movie.
// DIR must exist.

#include "FloorWalk.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <windows.h>

namespace {

// Reads GetLastError itself, so call it straight after the failing call, before another API call
// can replace the code. Ends the process with exit code 1.
[[noreturn]] void Fail(const char* call, const std::wstring& path) {
    std::fwprintf(stderr, L"korvex-floor: %hs %ls: error %lu\n", call, path.c_str(),
                  GetLastError());
    std::exit(1);
}

// CREATE_NEW refuses a file that already exists, so DIR has to be free of an earlier run's
// outputs.
HANDLE CreateNew(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Fail("CreateFileW", path);
    }
    return file;
}

void WriteAll(HANDLE file, const unsigned char* bytes, std::size_t count,
              const std::wstring& path) {
    while (count > 0) {
        // WriteFile takes a 32-bit length, so larger counts go out in pieces of at most 1 GiB: 2.5
        // GiB takes three writes.
        const DWORD chunk = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!WriteFile(file, bytes, chunk, &written, nullptr)) {
            Fail("WriteFile", path);
        }
        bytes += written;
        count -= written;
    }
}

class Win32Output final : public FloorOutput {
  public:
    explicit Win32Output(std::wstring folder)
        : m_folder(std::move(folder)), m_soundPath(m_folder + L"\\sound.raw"),
          m_sound(CreateNew(m_soundPath)) {}

    void Picture(std::size_t index, const unsigned char* bytes, std::size_t count) override {
        const std::wstring path = m_folder + L"\\" + std::to_wstring(index) + L".jpg";
        const HANDLE file = CreateNew(path);
        WriteAll(file, bytes, count, path);
        if (!CloseHandle(file)) {
            Fail("CloseHandle", path);
        }
    }

    void Sound(const unsigned char* bytes, std::size_t count) override {
        WriteAll(m_sound, bytes, count, m_soundPath);
    }

    // Call once, after the walk: closing here rather than in a destructor lets a failed close end
    // the program with an error.
    void Finish() {
        if (!CloseHandle(m_sound)) {
            Fail("CloseHandle", m_soundPath);
        }
    }

  private:
    // The order matters: members are initialised as declared, m_soundPath from m_folder and
    // m_sound from m_soundPath.
    std::wstring m_folder;
    std::wstring m_soundPath;
    HANDLE m_sound;
};

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputws(L"usage: korvex-floor MOVIE DIR\n", stderr);
        return 2;
    }
    const std::wstring moviePath = argv[1];
    const HANDLE movie = CreateFileW(moviePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size{};
    if (movie == INVALID_HANDLE_VALUE || !GetFileSizeEx(movie, &size)) {
        Fail("CreateFileW", moviePath);
    }
    const void* view = nullptr;
    // Windows cannot map an empty file, so for one view stays null and the layout check below
    // turns it away.
    if (size.QuadPart > 0) {
        const HANDLE mapping = CreateFileMappingW(movie, nullptr, PAGE_READONLY, 0, 0, nullptr);
        // A length of 0 maps the whole file. The view stays mapped until the process ends, since
        // the walk passes pointers into it to the output.
        view = mapping == nullptr ? nullptr : MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
        if (view == nullptr) {
            Fail("MapViewOfFile", moviePath);
        }
    }
    const auto* file = static_cast<const unsigned char*>(view);
    std::size_t start = 0;
    std::size_t count = 0;
    if (view == nullptr ||
        !FloorPayload(file, static_cast<std::size_t>(size.QuadPart), start, count)) {
        std::fwprintf(stderr, L"korvex-floor: %ls: too short for its layout\n", moviePath.c_str());
        return 1;
    }
    // Made only once the layout is accepted, because the constructor already creates sound.raw.
    Win32Output output(argv[2]);
    WalkFloor(file + start, count, output);
    output.Finish();
    return 0;
}
