// korvex-floor-outputs.exe SIZES DIR: the floor of a movie's outputs on
// Windows. Reads no movie: makes, from one buffer already in memory, the
// files that taking a movie apart makes, given their sizes
// (bench/OutputSizes.h): each picture with one CreateFileW (CREATE_NEW), one
// WriteFile and one CloseHandle as DIR\0.jpg, DIR\1.jpg, ..., then the sound
// the same way as DIR\sound.raw. DIR must exist.

#include "OutputSizes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <windows.h>

namespace {

[[noreturn]] void Fail(const char* call, const std::wstring& path) {
    std::fwprintf(stderr, L"korvex-floor-outputs: %hs %ls: error %lu\n", call, path.c_str(),
                  GetLastError());
    std::exit(1);
}

void MakeFile(const std::wstring& path, const unsigned char* bytes, std::size_t count) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Fail("CreateFileW", path);
    }
    while (count > 0) {
        const DWORD chunk = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!WriteFile(file, bytes, chunk, &written, nullptr)) {
            Fail("WriteFile", path);
        }
        bytes += written;
        count -= written;
    }
    if (!CloseHandle(file)) {
        Fail("CloseHandle", path);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputws(L"usage: korvex-floor-outputs SIZES DIR\n", stderr);
        return 2;
    }
    OutputSizes sizes;
    std::FILE* list = _wfopen(argv[1], L"r");
    if (list == nullptr) {
        Fail("_wfopen", argv[1]);
    }
    if (!ReadOutputSizes(list, sizes)) {
        std::fwprintf(stderr, L"korvex-floor-outputs: %ls: not a list of sizes\n", argv[1]);
        return 1;
    }
    std::fclose(list);
    // Touched before the first file, so that no write pays for a page fault.
    const auto largest = static_cast<std::size_t>(sizes.Largest());
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[largest + 1]);
    std::memset(buffer.get(), 0x5A, largest + 1);

    const std::wstring folder = argv[2];
    for (std::size_t i = 0; i < sizes.Pictures.size(); ++i) {
        MakeFile(folder + L"\\" + std::to_wstring(i) + L".jpg", buffer.get(),
                 static_cast<std::size_t>(sizes.Pictures[i]));
    }
    MakeFile(folder + L"\\sound.raw", buffer.get(), static_cast<std::size_t>(sizes.Sound));
    return 0;
}
