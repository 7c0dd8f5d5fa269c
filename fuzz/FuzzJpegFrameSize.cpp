// JpegFrameSize on an image that lies anywhere in a file, its claimed size
// reaching past the file's end at times: it must give exactly what the plain
// reading of the image's bytes in memory gives (tests/support/
// WholeJpegReference), read nothing outside the image, and leave the file's
// position where it was.

#include "FuzzCheck.h"

#include "engine/JpegFrameSize.h"
#include "framework/File.h"
#include "support/TempFolder.h"
#include "support/WholeJpegReference.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TempFolder folder;
    static const std::string path = folder / "file";
    if (size < 2) {
        return 0;
    }
    // The first two bytes choose where the image starts in the rest and how
    // many bytes it claims beyond what the file holds from there.
    const Bytes file(data + 2, data + size);
    const std::size_t offset = data[0] % (file.size() + 1);
    const std::size_t held = file.size() - offset;
    const std::size_t claimed = data[1] < 0xF0 ? held - std::min<std::size_t>(held, data[1])
                                               : held + (data[1] - 0xF0u) * 1000;
    WriteFile(path, file);
    const auto begin = file.begin() + static_cast<std::ptrdiff_t>(offset);
    const Bytes image(begin, begin + static_cast<std::ptrdiff_t>(std::min(held, claimed)));

    CFile movie(path, CFile::modeRead);
    const std::uint64_t position =
        movie.Seek(static_cast<std::int64_t>(file.size() / 2), CFile::begin);
    const std::optional<FrameSize> found = JpegFrameSize(movie, offset, claimed);
    FUZZ_CHECK(found == FirstFrameHeaderSize(image));
    FUZZ_CHECK(movie.Seek(0, CFile::current) == position);
    return 0;
}
