// ReadCameraMovie on arbitrary file bytes: it must refuse exactly the files
// the fixed layout refuses, otherwise give exactly the payload's bytes that
// the file holds, and leave the file open for its owner either way.

#include "FuzzCheck.h"

#include "engine/ReadCameraMovie.h"
#include "framework/File.h"
#include "support/ExpectedPayload.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TempFolder folder;
    static const std::string path = folder / "movie.mov";

    const Bytes file(data, data + size);
    WriteFile(path, file);
    const std::optional<Bytes> expected = ExpectedPayload(file);

    CFile movie(path, CFile::modeRead);
    const std::optional<DataArea> area = ReadCameraMovie(movie);

    FUZZ_CHECK(area.has_value() == expected.has_value());
    FUZZ_CHECK(movie.IsOpen());
    if (area) {
        FUZZ_CHECK(area->Count == static_cast<std::int64_t>(expected->size()));
        FUZZ_CHECK(area->Count <= area->ClaimedCount);
        FUZZ_CHECK(area->Offset + expected->size() <= file.size());
        FUZZ_CHECK(std::equal(expected->begin(), expected->end(),
                              file.begin() + static_cast<std::ptrdiff_t>(area->Offset)));
    }
    return 0;
}
