#pragma once

#include <string>

// Why a file that the camera's layout refuses is no camera movie, as far as
// its first bytes tell.
enum class RefusalKind {
    Empty,         // nothing in it
    ResourceFile,  // macOS's AppleDouble file beside a movie ("._P1010001.MOV")
    DamagedHeader, // JPEG frames near its start, the layout in front of them damaged
    OtherMovie,    // a QuickTime or MP4 file of another kind
    NotMovie,      // anything else
};

// Looks at the first bytes of the file at path (at most 128 KiB). A file
// that cannot be read is NotMovie: its reading fails elsewhere with its
// reason.
RefusalKind KindOfRefusal(const std::string& path);

// One sentence, ending with a full stop, that follows the refusal's own text
// ("It is not file of OLYMPUS FE-150!"); repairAdvice ends the sentence of a
// damaged header (what the front end offers: "--repair may mend it").
std::string RefusalReason(RefusalKind kind, const std::string& repairAdvice);

// The refusal of the file at path as every front end but the dialog tells
// it: the refusal's own text, then RefusalReason.
std::string RefusalText(const std::string& path, const std::string& repairAdvice);
