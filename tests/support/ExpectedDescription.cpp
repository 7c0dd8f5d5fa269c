/*
 * Works out a movie's description from QuickTime atoms held in memory. Atoms cuts a byte range
 * into sibling Spans, First picks one of them by type, and Table goes down from a track's mdia to
 * one of its sample tables. ExpectedDescription walks the trak atoms in order and fills
 * VideoSamples, Frames and Sound independently, so they can come from different tracks. A missing
 * or short atom leaves its field unset instead of raising an error.
 */
#include "ExpectedDescription.h"

#include "BigEndianAt.h"

#include <string_view>
#include <vector>

namespace {

struct Span {
    std::size_t Begin = 0; // the body, behind the header
    std::size_t End = 0;
    std::string Type;
};

// Every atom that lies one after another in [begin, end), up to the first
// that cannot be sized.
std::vector<Span> Atoms(const Bytes& file, std::size_t begin, std::size_t end) {
    std::vector<Span> atoms;
    std::size_t at = begin;
    // The unsigned difference cannot wrap: at advances only by a size already checked against end
    // - at.
    while (end - at >= 8) {
        std::uint64_t size = BigEndianAt(file, at, 4);
        std::size_t header = 8;
        if (size == 0) {
            // Size 0 takes all that is left, so the run ends behind this atom.
            size = end - at;
        } else if (size == 1) {
            if (end - at < 16) {
                break;
            }
            size = BigEndianAt(file, at + 8, 8);
            header = 16;
        }
        // With 20 bytes left, a size of 24 overruns the parent and a size of 4 is below the 8-byte
        // header; both end the run. The lower bound also makes the loop advance by 8 bytes or
        // more, so it terminates.
        if (size < header || size > end - at) {
            break;
        }
        const auto type = reinterpret_cast<const char*>(file.data() + at + 4);
        atoms.push_back({at + header, at + static_cast<std::size_t>(size), std::string(type, 4)});
        at += static_cast<std::size_t>(size);
    }
    return atoms;
}

std::optional<Span> First(const std::vector<Span>& atoms, std::string_view type) {
    for (const Span& atom : atoms) {
        if (atom.Type == type) {
            return atom;
        }
    }
    return std::nullopt;
}

// count bytes at offset in the body of atom, when the body holds them.
bool Holds(const Span& atom, std::size_t offset, std::size_t count) {
    // Needs Begin <= End, which Atoms ensures. A 12-byte body holds 4 bytes at offset 8; an
    // 11-byte body does not.
    return atom.End - atom.Begin >= offset + count;
}

// Follows the first minf and its first stbl only: when the table is not there, later siblings are
// not tried.
std::optional<Span> Table(const Bytes& file, const Span& mdia, std::string_view type) {
    const auto minf = First(Atoms(file, mdia.Begin, mdia.End), "minf");
    const auto stbl = minf ? First(Atoms(file, minf->Begin, minf->End), "stbl") : std::nullopt;
    return stbl ? First(Atoms(file, stbl->Begin, stbl->End), type) : std::nullopt;
}

} // namespace

MovieDescription ExpectedDescription(const Bytes& file) {
    MovieDescription description;
    const std::vector<Span> top = Atoms(file, 0, file.size());
    const auto moov = First(top, "moov");
    if (!moov) {
        return description;
    }
    for (const Span& trak : Atoms(file, moov->Begin, moov->End)) {
        // The three fields keep the first value found, so later tracks cannot change a full
        // description.
        if (description.VideoSamples && description.Sound && description.Frames) {
            break;
        }
        if (trak.Type != "trak") {
            continue;
        }
        const auto mdia = First(Atoms(file, trak.Begin, trak.End), "mdia");
        const auto hdlr = mdia ? First(Atoms(file, mdia->Begin, mdia->End), "hdlr") : std::nullopt;
        // The track kind is the four characters at offset 8 of the hdlr body, behind version and
        // flags and the component type.
        if (!hdlr || !Holds(*hdlr, 8, 4)) {
            continue;
        }
        const std::string kind(reinterpret_cast<const char*>(file.data() + hdlr->Begin + 8), 4);
        if (kind == "vide") {
            const auto stsz = Table(file, *mdia, "stsz");
            if (!description.VideoSamples && stsz && Holds(*stsz, 8, 4)) {
                description.VideoSamples =
                    static_cast<std::uint32_t>(BigEndianAt(file, stsz->Begin + 8, 4));
            }
            // mdhd: version and flags, two dates, the time scale; stts:
            // version and flags, entry count, then count and duration.
            const auto mdhd = First(Atoms(file, mdia->Begin, mdia->End), "mdhd");
            const auto stts = Table(file, *mdia, "stts");
            // A time scale of 600 and a first duration of 20 give FrameRate{600, 20}, 30 frames a
            // second. The entry count is tested because without an entry the bytes at 12 are no
            // duration.
            if (!description.Frames && mdhd && Holds(*mdhd, 12, 4) && stts && Holds(*stts, 12, 4) &&
                BigEndianAt(file, stts->Begin + 4, 4) != 0 &&
                BigEndianAt(file, mdhd->Begin + 12, 4) != 0 &&
                BigEndianAt(file, stts->Begin + 12, 4) != 0) {
                description.Frames =
                    FrameRate{static_cast<std::uint32_t>(BigEndianAt(file, mdhd->Begin + 12, 4)),
                              static_cast<std::uint32_t>(BigEndianAt(file, stts->Begin + 12, 4))};
            }
        } else if (kind == "soun" && !description.Sound) {
            // The first entry: size, format, 6 reserved, data reference,
            // version, revision, vendor, channels, bits, compression, packet
            // size, rate: 36 bytes at least.
            const auto stsd = Table(file, *mdia, "stsd");
            // Twelve bytes cover version and flags, the entry count and the first entry's size, so
            // the read of entrySize below stays in the body.
            if (!stsd || !Holds(*stsd, 0, 12) || BigEndianAt(file, stsd->Begin + 4, 4) == 0) {
                continue;
            }
            const std::size_t entry = stsd->Begin + 8;
            const std::uint64_t entrySize = BigEndianAt(file, entry, 4);
            // The last field read below ends at byte 36 of the entry, so the lower bound covers
            // those reads and the upper one keeps the entry inside stsd.
            if (entrySize < 36 || entrySize > stsd->End - entry) {
                continue;
            }
            SoundDescription sound;
            sound.Format.assign(reinterpret_cast<const char*>(file.data() + entry + 4), 4);
            sound.Version = static_cast<std::uint16_t>(BigEndianAt(file, entry + 16, 2));
            sound.Channels = static_cast<std::uint16_t>(BigEndianAt(file, entry + 24, 2));
            sound.BitsPerSample = static_cast<std::uint16_t>(BigEndianAt(file, entry + 26, 2));
            // Kept as the raw 16.16 fixed-point value: 22050 Hz is 0x56220000.
            sound.SampleRate = static_cast<std::uint32_t>(BigEndianAt(file, entry + 32, 4));
            description.Sound = sound;
        }
    }
    return description;
}
