/*
 * Checks a movie's index from the outside in and stops at the first mismatch, which it returns as
 * a phrase. IndexChecker::Read takes the top-level atoms and the movie header first, because the
 * tracks need them: the media data atoms to place sound chunks, the movie's time scale to compare
 * durations. ReadTrack then moves several TableCursors in step over a track's sample tables, so
 * that each video sample's offset and size reach IsWholeFrame with no table held in memory. Counts
 * and the longest duration build up across tracks and are not reset, so one checker serves one
 * Read.
 */
#include "engine/CheckMovieIndex.h"

#include "engine/AtomReader.h"
#include "engine/BigEndianValue.h"
#include "engine/PayloadWindow.h"
#include "engine/WholeJpegSplitter.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The ceiling at which InMovieTime holds a converted duration.
constexpr std::uint64_t kMost32Field = 0xFFFFFFFF;

// A table's fields read one after another through a buffer, so that a table
// of many entries costs few reads and no memory of its size.
class TableCursor {
  public:
    // The offset is held to the body's size so that m_end - m_at in Fill cannot wrap; a cursor set
    // beyond the body simply has no fields.
    TableCursor(ByteSource& source, const Atom& table, std::uint64_t offset)
        : m_source(source), m_at(table.Body + std::min(offset, table.BodySize())),
          m_end(table.End) {}

    // The next field of count bytes (4 or 8); nothing past the table's end.
    std::optional<std::uint64_t> Next(int count) {
        const auto size = static_cast<std::size_t>(count);
        // A field may straddle the buffer's end: after a 4-byte count, 511 fields of 8 bytes reach
        // 4092, and the next has only 4 bytes here. Fill keeps those and reads on; if the field is
        // still short, the table has ended.
        if (m_used + size > m_have) {
            Fill();
            if (m_used + size > m_have) {
                return std::nullopt;
            }
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            // The first byte is the most significant: 00 00 01 02 gives 258.
            value = value << 8 | m_buffer[m_used + i];
        }
        m_used += size;
        return value;
    }

  private:
    void Fill() {
        // The unread bytes move to the front before new ones are read behind them, so a split
        // field becomes contiguous.
        const std::size_t left = m_have - m_used;
        std::copy(m_buffer + m_used, m_buffer + m_have, m_buffer);
        // Bounded by the table's end as well as by the free space, so that the next atom's bytes
        // are never taken for entries.
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof m_buffer - left, m_end - m_at));
        const std::size_t got = wanted == 0 ? 0 : m_source.ReadAt(m_at, m_buffer + left, wanted);
        m_at += got;
        m_have = left + got;
        m_used = 0;
    }

    ByteSource& m_source;
    std::uint64_t m_at;
    std::uint64_t m_end;
    unsigned char m_buffer[4096] = {};
    std::size_t m_have = 0;
    std::size_t m_used = 0;
};

// A header's time scale and duration, version 0 (32-bit) or 1 (64-bit).
struct Timing {
    std::uint64_t TimeScale = 0;
    std::uint64_t Duration = 0;
};

// mvhd and mdhd: dates, then the time scale and the duration.
std::optional<Timing> ReadTiming(AtomReader& reader, const Atom& atom) {
    const auto version = reader.Value(atom, 0, 1);
    // Later versions are refused, since the offsets below hold for these two layouts only.
    if (!version || *version > 1) {
        return std::nullopt;
    }
    // Four bytes of version and flags, then two dates of 4 bytes (4 + 8 = 12) or of 8 (4 + 16 =
    // 20).
    const std::uint64_t dates = *version == 1 ? 20 : 12;
    const auto scale = reader.Value(atom, dates, 4);
    const auto high = reader.Value(atom, dates + 4, 4);
    // Version 0 has no low half; repeating high lets the one test below serve both versions.
    const auto low = *version == 1 ? reader.Value(atom, dates + 8, 4) : high;
    if (!scale || !high || !low) {
        return std::nullopt;
    }
    return Timing{*scale, *version == 1 ? std::uint64_t{*high} << 32 | *low : *high};
}

// tkhd: dates, the track's id and a reserved field, then the duration.
std::optional<std::uint64_t> ReadTrackDuration(AtomReader& reader, const Atom& tkhd) {
    const auto version = reader.Value(tkhd, 0, 1);
    if (!version || *version > 1) {
        return std::nullopt;
    }
    if (*version == 0) {
        // 4 bytes of version and flags, 8 of dates, 4 of id and 4 reserved make 20; with 8-byte
        // dates the same sum is 28.
        const auto duration = reader.Value(tkhd, 20, 4);
        return duration ? std::optional<std::uint64_t>(*duration) : std::nullopt;
    }
    const auto high = reader.Value(tkhd, 28, 4);
    const auto low = reader.Value(tkhd, 32, 4);
    if (!high || !low) {
        return std::nullopt;
    }
    return std::uint64_t{*high} << 32 | *low;
}

// duration units of timeScale in movie time, as a track header holds it:
// rounded either way, held at 32 bits.
bool InMovieTime(std::uint64_t held, std::uint64_t duration, std::uint64_t timeScale,
                 std::uint64_t movieScale) {
    if (timeScale == 0) {
        return false;
    }
    // Whole seconds and the remainder are scaled apart, because duration * movieScale could
    // overflow 64 bits. For 100 units at 30 a second and a movie scale of 1000, whole is 3 and
    // part 10 * 1000, so floor is 3000 + 333 = 3333 and ceil 3334; either is accepted.
    const std::uint64_t whole = duration / timeScale;
    const std::uint64_t part = duration % timeScale * movieScale;
    // Leaves before the multiplication below, which fits 64 bits only while both factors are
    // 32-bit values.
    if (whole > kMost32Field) {
        return held == kMost32Field;
    }
    const std::uint64_t floor = whole * movieScale + part / timeScale;
    const std::uint64_t ceil = floor + (part % timeScale != 0 ? 1 : 0);
    return held == std::min(floor, kMost32Field) || held == std::min(ceil, kMost32Field);
}

// Whether the size bytes at offset are one whole JPEG image and nothing more.
bool IsWholeFrame(ByteSource& movie, std::uint64_t offset, std::uint64_t size) {
    const std::optional<ByteSource::InFile> in = movie.Locate(offset, size);
    if (!in || size == 0) {
        return false;
    }
    DataArea area;
    // The window works on the file on disk, so it takes the located offset, not the movie's own,
    // which may differ.
    area.Offset = in->Offset;
    area.Count = area.ClaimedCount = static_cast<std::int64_t>(size);
    PayloadWindow window(*in->File, area);
    WholeJpegSplitter splitter(window);
    const std::optional<FrameRanges> pass = splitter.NextPass();
    // The picture must span the whole area: a 900-byte image in a sample of 1000 bytes gives [0,
    // 900) and fails.
    return pass && pass->Picture == ByteRange{0, area.Count};
}

class IndexChecker {
  public:
    IndexChecker(ByteSource& movie, IndexCheck check, const std::atomic<bool>* stop)
        : m_movie(movie), m_reader(movie), m_check(check), m_stop(stop) {}

    // Runs from cheap structural tests to the frames themselves, so a broken layout is reported
    // before any image is read.
    IndexReading Read() {
        const std::uint64_t length = m_movie.Length();
        std::vector<Atom> movieAtoms;
        std::uint64_t reached = 0;
        m_reader.Children(
            0, length,
            [&](const Atom& atom) {
                if (atom.Is("moov")) {
                    movieAtoms.push_back(atom);
                } else if (atom.Is("mdat")) {
                    // Gathered in full before a track is read, so media data may stand before or
                    // behind the index.
                    m_mediaData.push_back(atom);
                }
                return false;
            },
            &reached);
        // Bytes left over after the last atom, or an atom cut short, leave reached different from
        // the length.
        if (reached != length) {
            return Fail("its atoms do not fill the file: they end at byte " +
                        std::to_string(reached) + " of " + std::to_string(length));
        }
        if (movieAtoms.size() != 1) {
            return Fail(movieAtoms.empty() ? "it has no index (\"moov\" atom)"
                                           : "it has more than one index");
        }
        const Atom& moov = movieAtoms.front();
        if (!Fills(moov)) {
            return Fail("its index's atoms do not fill it");
        }
        const std::optional<Atom> mvhd = m_reader.Child(moov, "mvhd");
        const std::optional<Timing> movieTiming = mvhd ? ReadTiming(m_reader, *mvhd) : std::nullopt;
        if (!movieTiming) {
            return Fail("its index has no readable movie header");
        }
        // Must be set before the tracks are read: CheckDurations converts with this time scale.
        m_movieTiming = *movieTiming;
        std::string problem;
        m_reader.Children(moov.Body, moov.End, [&](const Atom& trak) {
            if (trak.Is("trak")) {
                problem = ReadTrack(trak);
            }
            // True ends the walk, so the first bad track's problem is the one kept and no later
            // track overwrites it.
            return !problem.empty() || m_stopped;
        });
        // Tested before the frame count: a stop ahead of the first frame leaves m_frames at 0,
        // which would otherwise be reported as an index without frames.
        if (m_stopped) {
            IndexReading reading;
            reading.Stopped = true;
            return reading;
        }
        if (!problem.empty()) {
            return Fail(problem);
        }
        if (m_frames == 0) {
            return Fail("its index lists no frame");
        }
        // Compared exactly, without the rounding allowed to a track. Only video and sound tracks
        // count towards the longest; ReadTrack leaves the others before it records a duration.
        if (m_check == IndexCheck::Exact && m_longestTrack != m_movieTiming.Duration) {
            return Fail("its movie header's duration is not its longest track's");
        }
        return {};
    }

  private:
    static IndexReading Fail(std::string problem) {
        IndexReading reading;
        reading.Problem = std::move(problem);
        return reading;
    }

    // Whether the atom's children fill its body exactly, as a player reads
    // them one behind the other.
    bool Fills(const Atom& parent) {
        std::uint64_t reached = parent.Body;
        // The callback only keeps the walk going; what matters is where the last child ends.
        m_reader.Children(
            parent.Body, parent.End, [](const Atom&) { return false; }, &reached);
        return reached == parent.End;
    }

    // Why the track does not read whole; empty when it does.
    std::string ReadTrack(const Atom& trak) {
        if (!Fills(trak)) {
            return "a track's atoms do not fill it";
        }
        const std::optional<Atom> mdia = m_reader.Child(trak, "mdia");
        const std::optional<Atom> hdlr = mdia ? m_reader.Child(*mdia, "hdlr") : std::nullopt;
        char kind[4] = {};
        // The handler type follows 4 bytes of version and flags and 4 more. Passing this test also
        // proves mdia present, on which the later *mdia relies.
        if (!hdlr || !m_reader.Bytes(*hdlr, 8, kind, 4)) {
            return "a track of its index has no readable handler";
        }
        const std::string_view handler(kind, 4);
        const bool video = handler == "vide";
        if (!video && handler != "soun") {
            return {}; // no track of frames or sound: nothing a player needs of it here
        }
        const char* const what = video ? "its video track" : "its sound track";
        const std::optional<Atom> tkhd = m_reader.Child(trak, "tkhd");
        const std::optional<Atom> mdhd = m_reader.Child(*mdia, "mdhd");
        const std::optional<Atom> minf = m_reader.Child(*mdia, "minf");
        const std::optional<Atom> stbl = minf ? m_reader.Child(*minf, "stbl") : std::nullopt;
        const std::optional<Timing> timing = mdhd ? ReadTiming(m_reader, *mdhd) : std::nullopt;
        const std::optional<std::uint64_t> trackDuration =
            tkhd ? ReadTrackDuration(m_reader, *tkhd) : std::nullopt;
        // A present stbl implies a present minf, so the dereferences below hold.
        if (!timing || !trackDuration || !stbl) {
            return std::string(what) + " has no readable headers";
        }
        if (!Fills(*mdia) || !Fills(*minf) || !Fills(*stbl)) {
            return std::string(what) + "'s atoms do not fill their parents";
        }
        const std::optional<Atom> stts = m_reader.Child(*stbl, "stts");
        const std::optional<Atom> stsc = m_reader.Child(*stbl, "stsc");
        const std::optional<Atom> stsz = m_reader.Child(*stbl, "stsz");
        std::optional<Atom> offsets = m_reader.Child(*stbl, "stco");
        // The 32-bit table is preferred when both exist; wide sets the size of each offset read
        // below.
        const bool wide = !offsets;
        if (wide) {
            offsets = m_reader.Child(*stbl, "co64");
        }
        if (!stts || !stsc || !stsz || !offsets) {
            return std::string(what) + " lacks a sample table";
        }

        // The chunks, their samples and where each lies.
        TableCursor sizes(m_movie, *stsz, 4);
        // A uniform size other than 0 applies to every sample; at 0, one size per sample follows
        // the count, and the loop below draws them from this same cursor.
        const std::optional<std::uint64_t> uniform = sizes.Next(4);
        const std::optional<std::uint64_t> samples = sizes.Next(4);
        TableCursor runs(m_movie, *stsc, 4);
        const std::optional<std::uint64_t> runCount = runs.Next(4);
        TableCursor chunkOffsets(m_movie, *offsets, 4);
        const std::optional<std::uint64_t> chunks = chunkOffsets.Next(4);
        if (!uniform || !samples || !runCount || !chunks) {
            return std::string(what) + " has damaged sample tables";
        }
        std::uint64_t runsLeft = *runCount;
        std::optional<std::uint64_t> nextFirst;
        std::uint64_t perChunk = 0;
        // Reads one run ahead: returns its first chunk and leaves its sample count in
        // m_pendingSamples. Gives nothing once the runs are used up or the table ends early.
        const auto nextRun = [&]() -> std::optional<std::uint64_t> {
            if (runsLeft == 0) {
                return std::nullopt;
            }
            --runsLeft;
            const auto first = runs.Next(4);
            const auto count = runs.Next(4);
            // Not used, but it must be read to bring the cursor to the next run.
            const auto description = runs.Next(4);
            if (!first || !count || !description) {
                return std::nullopt;
            }
            // Held back from perChunk, because the current run's count applies until this run's
            // first chunk is reached.
            m_pendingSamples = *count;
            return first;
        };
        nextFirst = nextRun();
        // If the first run began later, the chunks before it would have no sample count.
        if (*chunks > 0 && (!nextFirst || *nextFirst != 1)) {
            return std::string(what) + "'s chunks have no samples";
        }
        std::uint64_t sample = 0;
        for (std::uint64_t chunk = 1; chunk <= *chunks; ++chunk) {
            // A run lasts until the next one's first chunk. With runs (1, 3 samples) and (4, 2
            // samples) over 5 chunks, chunks 1 to 3 hold 3 each and chunks 4 and 5 hold 2, 13
            // samples in all.
            while (nextFirst && *nextFirst <= chunk) {
                perChunk = m_pendingSamples;
                nextFirst = nextRun();
                // First chunks must rise strictly; a second run starting at this chunk or earlier
                // would make the count ambiguous.
                if (nextFirst && *nextFirst <= chunk) {
                    return std::string(what) + "'s sample-to-chunk table is out of order";
                }
            }
            const std::optional<std::uint64_t> at = chunkOffsets.Next(wide ? 8 : 4);
            // Tested before the samples are walked, so an inflated count ends here: with 10
            // samples listed and 8 passed, a chunk of 3 exceeds the 2 left.
            if (!at || perChunk > *samples - std::min(sample, *samples)) {
                return std::string(what) + "'s sample tables do not agree";
            }
            std::uint64_t offset = *at;
            std::uint64_t bytes = 0;
            for (std::uint64_t i = 0; i < perChunk; ++i, ++sample) {
                const std::optional<std::uint64_t> size = *uniform != 0 ? uniform : sizes.Next(4);
                if (!size) {
                    return std::string(what) + "'s sample tables do not agree";
                }
                if (video) {
                    // Looked at once per frame, since each frame costs file reads; sound samples
                    // only add up sizes.
                    if (m_stop != nullptr && m_stop->load(std::memory_order_relaxed)) {
                        m_stopped = true;
                        // An empty result normally means a good track; m_stopped is what tells
                        // Read otherwise.
                        return {};
                    }
                    // Counted before the test, so that messages number frames from 1, running on
                    // across video tracks.
                    ++m_frames;
                    if (!IsWholeFrame(m_movie, offset, *size)) {
                        return "frame " + std::to_string(m_frames) +
                               " is no whole JPEG image where its index says";
                    }
                    // Samples of a chunk lie end to end, so each size leads to the next frame;
                    // only a chunk's first offset is stored.
                    offset += *size;
                }
                bytes += *size;
            }
            // A sound chunk is tested as one run of bytes, once its sizes are summed.
            if (!video && !InMediaData(*at, bytes)) {
                return "a chunk of its sound lies outside its media data";
            }
        }
        // Catches chunks that hold fewer samples than the size table lists; too many were refused
        // above.
        if (sample != *samples) {
            return std::string(what) + "'s sample tables do not agree";
        }
        if (m_check == IndexCheck::Exact) {
            std::string problem = CheckDurations(*stts, *samples, *timing, *trackDuration, what);
            if (!problem.empty()) {
                return problem;
            }
        }
        m_longestTrack = std::max(m_longestTrack, *trackDuration);
        return {};
    }

    // Sums the time-to-sample runs: 100 samples of 40 units and 1 of 20 give 101 samples and 4020
    // units, which must equal the size table's count and the media header's duration. The track
    // header is then compared in movie time.
    std::string CheckDurations(const Atom& stts, std::uint64_t samples, const Timing& timing,
                               std::uint64_t trackDuration, const char* what) {
        TableCursor entries(m_movie, stts, 4);
        const std::optional<std::uint64_t> count = entries.Next(4);
        std::uint64_t counted = 0;
        std::uint64_t duration = 0;
        // Without a readable count the loop is skipped, and the test after it reports the failure.
        for (std::uint64_t i = 0; count && i < *count; ++i) {
            const auto run = entries.Next(4);
            const auto each = entries.Next(4);
            if (!run || !each) {
                return std::string(what) + "'s time-to-sample table is damaged";
            }
            counted += *run;
            // Two 32-bit factors, so the product fits 64 bits.
            duration += *run * *each;
        }
        if (!count || counted != samples || duration != timing.Duration) {
            return std::string(what) + "'s durations do not agree with its samples";
        }
        if (!InMovieTime(trackDuration, timing.Duration, timing.TimeScale,
                         m_movieTiming.TimeScale)) {
            return std::string(what) + "'s header gives another duration than its media";
        }
        return {};
    }

    // The run must lie within a single media data atom; one that crosses from one into the next
    // fails. Testing offset against End first keeps the subtraction from wrapping.
    bool InMediaData(std::uint64_t offset, std::uint64_t size) const {
        return std::any_of(m_mediaData.begin(), m_mediaData.end(), [&](const Atom& atom) {
            return offset >= atom.Body && offset <= atom.End && size <= atom.End - offset;
        });
    }

    ByteSource& m_movie;
    AtomReader m_reader;
    IndexCheck m_check;
    const std::atomic<bool>* m_stop;
    std::vector<Atom> m_mediaData;
    // Holds zeros until Read has found the movie header.
    Timing m_movieTiming;
    std::uint64_t m_frames = 0;
    std::uint64_t m_longestTrack = 0;
    // Sample count of the run nextRun read last, which may not have begun yet.
    std::uint64_t m_pendingSamples = 0;
    bool m_stopped = false;
};

} // namespace

// A new checker for each call, so no count carries over from another movie.
IndexReading CheckMovieIndex(ByteSource& movie, IndexCheck check, const std::atomic<bool>* stop) {
    return IndexChecker(movie, check, stop).Read();
}
