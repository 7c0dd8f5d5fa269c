// ReadMovieDescription on arbitrary file bytes: it must give exactly what the
// plain in-memory reading of the same bytes gives (tests/support/
// ExpectedDescription), never allocate by a size it read (libFuzzer's malloc
// limit), and leave the file open at the position where it found it.

#include "FuzzCheck.h"

#include "engine/ReadMovieDescription.h"
#include "framework/File.h"
#include "support/ExpectedDescription.h"
#include "support/TempFolder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TempFolder folder;
    static const std::string path = folder / "movie.mov";

    const Bytes file(data, data + size);
    WriteFile(path, file);
    const MovieDescription expected = ExpectedDescription(file);

    CFile movie(path, CFile::modeRead);
    const std::uint64_t position = movie.Seek(static_cast<std::int64_t>(size / 2), CFile::begin);
    const MovieDescription description = ReadMovieDescription(movie);

    FUZZ_CHECK(description == expected);
    FUZZ_CHECK(movie.IsOpen());
    FUZZ_CHECK(movie.Seek(0, CFile::current) == position);
    return 0;
}
