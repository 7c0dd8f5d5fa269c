#include "jobs/RefusalReason.h"

#include "engine/ExtractFromMovie.h"
#include "framework/Exception.h"
#include "framework/File.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// The camera's header area is a few hundred bytes: a frame this near the
// start is the movie's first, whatever became of the bytes in front of it.
constexpr std::size_t kLookedAt = std::size_t{128} << 10;
constexpr std::array<unsigned char, 4> kAppleDouble = {0x00, 0x05, 0x16, 0x07};

// A JPEG image starts with FF D8 and a marker segment: APPn, DQT, SOFn or DHT.
bool HasJpegStart(const std::vector<unsigned char>& bytes) {
    for (std::size_t i = 0; i + 3 < bytes.size(); ++i) {
        if (bytes[i] != 0xFF || bytes[i + 1] != 0xD8 || bytes[i + 2] != 0xFF) {
            continue;
        }
        const unsigned char marker = bytes[i + 3];
        if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xDB ||
            (marker >= 0xC0 && marker <= 0xC4)) {
            return true;
        }
    }
    return false;
}

// A top-level atom of a QuickTime or MP4 file at the start.
bool StartsWithMovieAtom(const std::vector<unsigned char>& bytes) {
    if (bytes.size() < 8) {
        return false;
    }
    static const char* const kTypes[] = {"ftyp", "moov", "mdat", "wide", "free", "skip", "pnot"};
    return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* type) {
        return std::memcmp(bytes.data() + 4, type, 4) == 0;
    });
}

} // namespace

RefusalKind KindOfRefusal(const std::string& path) {
    std::vector<unsigned char> bytes(kLookedAt);
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead)) {
            return RefusalKind::NotMovie;
        }
        bytes.resize(file.Read(bytes.data(), bytes.size()));
        file.Close();
    } catch (const CException&) {
        return RefusalKind::NotMovie;
    }
    if (bytes.empty()) {
        return RefusalKind::Empty;
    }
    if (bytes.size() >= kAppleDouble.size() &&
        std::equal(kAppleDouble.begin(), kAppleDouble.end(), bytes.begin())) {
        return RefusalKind::ResourceFile;
    }
    if (HasJpegStart(bytes)) {
        return RefusalKind::DamagedHeader;
    }
    return StartsWithMovieAtom(bytes) ? RefusalKind::OtherMovie : RefusalKind::NotMovie;
}

std::string RefusalReason(RefusalKind kind, const std::string& repairAdvice) {
    switch (kind) {
    case RefusalKind::Empty:
        return "The file is empty.";
    case RefusalKind::ResourceFile:
        return "It is a macOS resource file that lies beside a movie, not a movie.";
    case RefusalKind::DamagedHeader:
        return "It holds JPEG frames, but its header is damaged; " + repairAdvice + ".";
    case RefusalKind::OtherMovie:
        return "It is a QuickTime movie of another camera or program.";
    case RefusalKind::NotMovie:
        break;
    }
    return "It is not a QuickTime movie.";
}

std::string RefusalText(const std::string& path, const std::string& repairAdvice) {
    return std::string(kNotCameraMovieMessage) + " " +
           RefusalReason(KindOfRefusal(path), repairAdvice);
}
