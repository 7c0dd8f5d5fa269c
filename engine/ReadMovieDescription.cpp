/*
 * Collects the frame count, frame timing and sound format that a movie's own index states. One
 * AtomReader serves the whole search: it finds the top-level moov, then goes through its trak
 * atoms, and each track's handler subtype decides which tables are looked up. The two helpers turn
 * a table into a finished struct or into nothing, so a damaged table leaves its field empty and a
 * later track can still fill it.
 */
#include "engine/ReadMovieDescription.h"

#include "engine/AtomReader.h"
#include "framework/File.h"

namespace {

// Offsets inside an atom's body.
constexpr std::uint64_t kHandlerSubtype = 8;   // hdlr: version and flags, component type
constexpr std::uint64_t kSampleCount = 8;      // stsz: version and flags, sample size
constexpr std::uint64_t kFirstDescription = 8; // stsd: version and flags, entry count
constexpr std::uint64_t kDescriptionEntries = 4;
constexpr std::uint64_t kTimeScale = 12;     // mdhd: version and flags, two dates
constexpr std::uint64_t kFirstDuration = 12; // stts: version and flags, entry count, sample count
// Inside a sound sample description, from its start (size and format first).
constexpr std::uint64_t kSoundFormat = 4;
// These offsets count from the entry's size field. The last field read is the 4-byte rate at 32,
// so an entry needs 32 + 4 = 36 bytes to hold them all.
constexpr std::uint64_t kSoundVersion = 16;
constexpr std::uint64_t kSoundChannels = 24;
constexpr std::uint64_t kSoundBits = 26;
constexpr std::uint64_t kSoundRate = 32;
constexpr std::uint64_t kSoundDescriptionSize = 36;

std::optional<SoundDescription> ReadSoundDescription(AtomReader& reader, const Atom& stsd) {
    const auto entries = reader.Value(stsd, kDescriptionEntries, 4);
    // The entry's size is tested against the body left behind the 8 bytes in front of it: in a
    // body of 60 bytes an entry may claim 36 to 52.
    const auto entrySize = reader.Value(stsd, kFirstDescription, 4);
    if (!entries || *entries == 0 || !entrySize || *entrySize < kSoundDescriptionSize ||
        *entrySize > stsd.BodySize() - kFirstDescription) {
        return std::nullopt;
    }
    // The entry is treated as an atom whose body starts at its own size field, so the offsets
    // above apply unchanged and End marks where this entry stops.
    Atom entry;
    entry.Body = stsd.Body + kFirstDescription;
    entry.End = entry.Body + *entrySize;
    char format[4];
    const auto version = reader.Value(entry, kSoundVersion, 2);
    const auto channels = reader.Value(entry, kSoundChannels, 2);
    const auto bits = reader.Value(entry, kSoundBits, 2);
    const auto rate = reader.Value(entry, kSoundRate, 4);
    if (!reader.Bytes(entry, kSoundFormat, format, 4) || !version || !channels || !bits || !rate) {
        return std::nullopt;
    }
    SoundDescription sound;
    sound.Format.assign(format, 4);
    sound.Version = static_cast<std::uint16_t>(*version);
    sound.Channels = static_cast<std::uint16_t>(*channels);
    sound.BitsPerSample = static_cast<std::uint16_t>(*bits);
    sound.SampleRate = *rate;
    return sound;
}

std::optional<FrameRate> ReadFrameRate(AtomReader& reader, const Atom& mdia) {
    const std::optional<Atom> mdhd = reader.Child(mdia, "mdhd");
    const std::optional<Atom> stts = reader.Path(mdia, {"minf", "stbl", "stts"});
    if (!mdhd || !stts) {
        return std::nullopt;
    }
    // 0 stands for a field that cannot be read: none of the three may be 0.
    const std::uint32_t entries = reader.Value(*stts, kDescriptionEntries, 4).value_or(0);
    const std::uint32_t timeScale = reader.Value(*mdhd, kTimeScale, 4).value_or(0);
    const std::uint32_t duration = reader.Value(*stts, kFirstDuration, 4).value_or(0);
    if (entries == 0 || timeScale == 0 || duration == 0) {
        return std::nullopt;
    }
    return FrameRate{timeScale, duration};
}

} // namespace

MovieDescription ReadMovieDescription(CFile& movie) {
    AtomReader reader(movie);
    MovieDescription description;

    std::optional<Atom> moov;
    // Returning true ends the search, so the first moov counts.
    reader.Children(0, movie.GetLength(), [&](const Atom& atom) {
        if (atom.Is("moov")) {
            moov = atom;
        }
        return moov.has_value();
    });
    if (!moov) {
        return description;
    }

    reader.Children(moov->Body, moov->End, [&](const Atom& trak) {
        if (!trak.Is("trak")) {
            return false;
        }
        const std::optional<Atom> mdia = reader.Child(trak, "mdia");
        // A handler is only looked for inside an mdia, so once the subtype is known, mdia can be
        // dereferenced below.
        const std::optional<Atom> hdlr = mdia ? reader.Child(*mdia, "hdlr") : std::nullopt;
        char subtype[4];
        if (!hdlr || !reader.Bytes(*hdlr, kHandlerSubtype, subtype, 4)) {
            return false;
        }
        const std::string_view kind(subtype, 4);
        if (kind == "vide") {
            // The two video fields are filled independently: if the first video track has a sample
            // count but no usable timing, the timing may come from a later one.
            if (!description.VideoSamples) {
                if (const auto stsz = reader.Path(*mdia, {"minf", "stbl", "stsz"})) {
                    description.VideoSamples = reader.Value(*stsz, kSampleCount, 4);
                }
            }
            if (!description.Frames) {
                description.Frames = ReadFrameRate(reader, *mdia);
            }
        } else if (kind == "soun" && !description.Sound) {
            if (const auto stsd = reader.Path(*mdia, {"minf", "stbl", "stsd"})) {
                description.Sound = ReadSoundDescription(reader, *stsd);
            }
        }
        // Stops once all three parts are known; a movie without sound has its tracks searched to
        // the end.
        return description.VideoSamples.has_value() && description.Sound.has_value() &&
               description.Frames.has_value();
    });
    return description;
}
