#include "engine/ReadMovieDescription.h"

#include "engine/BigEndianValue.h"
#include "framework/File.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace {

// Atoms looked at in one description, at every level together: a real
// movie has a few dozen; a damaged one must not keep the reader busy.
constexpr int kMostAtoms = 10000;
constexpr std::uint64_t kHeaderSize = 8;
constexpr std::uint64_t kLongHeaderSize = 16;

// Offsets inside an atom's body.
constexpr std::uint64_t kHandlerSubtype = 8;   // hdlr: version and flags, component type
constexpr std::uint64_t kSampleCount = 8;      // stsz: version and flags, sample size
constexpr std::uint64_t kFirstDescription = 8; // stsd: version and flags, entry count
constexpr std::uint64_t kDescriptionEntries = 4;
constexpr std::uint64_t kTimeScale = 12;     // mdhd: version and flags, two dates
constexpr std::uint64_t kFirstDuration = 12; // stts: version and flags, entry count, sample count
// Inside a sound sample description, from its start (size and format first).
constexpr std::uint64_t kSoundFormat = 4;
constexpr std::uint64_t kSoundVersion = 16;
constexpr std::uint64_t kSoundChannels = 24;
constexpr std::uint64_t kSoundBits = 26;
constexpr std::uint64_t kSoundRate = 32;
constexpr std::uint64_t kSoundDescriptionSize = 36;

struct Atom {
    std::uint64_t Body = 0; // behind the header
    std::uint64_t End = 0;
    char Type[4] = {};

    bool Is(std::string_view type) const { return std::string_view(Type, 4) == type; }
    std::uint64_t BodySize() const { return End - Body; }
};

class AtomReader {
  public:
    explicit AtomReader(CFile& movie) : m_movie(movie) {}

    // Calls visit(child) for the atoms that lie one after another in
    // [begin, end) until visit returns true; false when none did. A damaged
    // header or an atom beyond end ends the run.
    template <typename Visit> bool Children(std::uint64_t begin, std::uint64_t end, Visit visit) {
        for (std::uint64_t at = begin; at < end;) {
            const std::optional<Atom> atom = HeaderAt(at, end);
            if (!atom) {
                return false;
            }
            if (visit(*atom)) {
                return true;
            }
            at = atom->End;
        }
        return false;
    }

    // The first child of parent of the given type.
    std::optional<Atom> Child(const Atom& parent, std::string_view type) {
        std::optional<Atom> found;
        Children(parent.Body, parent.End, [&](const Atom& child) {
            if (child.Is(type)) {
                found = child;
            }
            return found.has_value();
        });
        return found;
    }

    // The atom at the end of a path of first children, e.g. minf/stbl/stsz.
    std::optional<Atom> Path(const Atom& from, std::initializer_list<std::string_view> types) {
        std::optional<Atom> at = from;
        for (const std::string_view type : types) {
            if (!at) {
                break;
            }
            at = Child(*at, type);
        }
        return at;
    }

    // count (1 to 4) bytes at offset in atom's body as a big-endian value;
    // nothing when they lie outside the body or the file.
    std::optional<std::uint32_t> Value(const Atom& atom, std::uint64_t offset, int count) {
        unsigned char bytes[4];
        if (!Bytes(atom, offset, bytes, count)) {
            return std::nullopt;
        }
        return BigEndianValue(bytes, count);
    }

    bool Bytes(const Atom& atom, std::uint64_t offset, void* buffer, int count) {
        const auto size = static_cast<std::uint64_t>(count);
        return atom.BodySize() >= size && offset <= atom.BodySize() - size &&
               m_movie.ReadAt(atom.Body + offset, buffer, size) == size;
    }

  private:
    std::optional<Atom> HeaderAt(std::uint64_t at, std::uint64_t end) {
        if (++m_visited > kMostAtoms || end - at < kHeaderSize) {
            return std::nullopt;
        }
        unsigned char header[kLongHeaderSize];
        if (m_movie.ReadAt(at, header, kHeaderSize) != kHeaderSize) {
            return std::nullopt;
        }
        Atom atom;
        std::copy(header + 4, header + 8, atom.Type);
        std::uint64_t size = BigEndianValue(header, 4);
        std::uint64_t headerSize = kHeaderSize;
        if (size == 0) {
            size = end - at; // reaches to the end of what holds it
        } else if (size == 1) {
            // A 64-bit size behind the type.
            headerSize = kLongHeaderSize;
            if (end - at < kLongHeaderSize ||
                m_movie.ReadAt(at + kHeaderSize, header + kHeaderSize, 8) != 8) {
                return std::nullopt;
            }
            size = (std::uint64_t{BigEndianValue(header + 8, 4)} << 32) |
                   BigEndianValue(header + 12, 4);
        }
        if (size < headerSize || size > end - at) {
            return std::nullopt;
        }
        atom.Body = at + headerSize;
        atom.End = at + size;
        return atom;
    }

    CFile& m_movie;
    int m_visited = 0;
};

std::optional<SoundDescription> ReadSoundDescription(AtomReader& reader, const Atom& stsd) {
    const auto entries = reader.Value(stsd, kDescriptionEntries, 4);
    const auto entrySize = reader.Value(stsd, kFirstDescription, 4);
    if (!entries || *entries == 0 || !entrySize || *entrySize < kSoundDescriptionSize ||
        *entrySize > stsd.BodySize() - kFirstDescription) {
        return std::nullopt;
    }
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
        const std::optional<Atom> hdlr = mdia ? reader.Child(*mdia, "hdlr") : std::nullopt;
        char subtype[4];
        if (!hdlr || !reader.Bytes(*hdlr, kHandlerSubtype, subtype, 4)) {
            return false;
        }
        const std::string_view kind(subtype, 4);
        if (kind == "vide") {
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
        return description.VideoSamples.has_value() && description.Sound.has_value() &&
               description.Frames.has_value();
    });
    return description;
}
