// The page's archives, made natively: laid out as pieces, then read back by
// the plain reader (support/ListZip) everywhere, and where they are small
// enough to write, by unzip -t and Python's zipfile as well. The archives of
// several GiB are never written: their entries are slices of a movie that
// need not exist, so the reader sees the made bytes where they lie and the
// movie's only where a wrong offset would send it.

#include "engine/StoredZip.h"
#include "engine/Crc32.h"
#include "support/ListZip.h"
#include "support/TempFolder.h"

#ifndef _WIN32
#include "support/ChildProcess.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr std::uint64_t kAllOnes32 = 0xFFFFFFFF;
// Archives below this are written out and given to the peers.
constexpr std::uint64_t kLargestWritten = std::uint64_t{64} << 20;
// The local header of an entry without a ZIP64 extra: 30 bytes and the name.
constexpr std::uint64_t kLocalHeader = 30;

// The byte at position of the movie the entries are sliced from: a pattern
// with no ZIP signature in it, as long as any slice needs.
unsigned char MovieByte(std::uint64_t position) {
    return static_cast<unsigned char>((position * 2654435761u) >> 24);
}

// One entry: made bytes (a WAV header, say) followed by the movie's
// [Start, End); an entry with no made bytes is a movie slice.
struct EntrySpec {
    std::string Name;
    std::string Made;
    std::uint64_t Start = 0;
    std::uint64_t End = 0;

    std::uint64_t Size() const { return Made.size() + (End - Start); }
};

struct ZipCase {
    const char* Name;
    // Made on demand: some cases hold 66,000 entries.
    std::function<std::vector<EntrySpec>()> Entries;
    bool Zip64End;
};

// An archive's pieces placed end to end, read as bytes or described.
class Layout {
  public:
    explicit Layout(const BlobPieces& pieces) : m_pieces(pieces) {
        std::uint64_t at = 0;
        for (const BlobPiece& piece : pieces.Pieces()) {
            m_starts.push_back(at);
            at += piece.End - piece.Start;
        }
    }

    // The archive's bytes [offset, offset + count), fewer at its end.
    std::vector<unsigned char> Bytes(std::uint64_t offset, std::size_t count) const {
        std::vector<unsigned char> bytes;
        ForEachPart(offset, count,
                    [&](const BlobPiece& piece, std::uint64_t from, std::uint64_t to) {
                        for (std::uint64_t at = from; at < to; ++at) {
                            bytes.push_back(piece.FromMovie ? MovieByte(at) : m_pieces.Made()[at]);
                        }
                    });
        return bytes;
    }

    // What [offset, offset + count) is made of: "made:" and the bytes in hex
    // for made bytes, "movie:START-END" for a slice of the movie.
    std::vector<std::string> Describe(std::uint64_t offset, std::uint64_t count) const {
        std::vector<std::string> parts;
        ForEachPart(
            offset, count, [&](const BlobPiece& piece, std::uint64_t from, std::uint64_t to) {
                if (piece.FromMovie) {
                    parts.push_back("movie:" + std::to_string(from) + "-" + std::to_string(to));
                    return;
                }
                std::string text = "made:";
                for (std::uint64_t at = from; at < to; ++at) {
                    char hex[3];
                    std::snprintf(hex, sizeof hex, "%02x", m_pieces.Made()[at]);
                    text += hex;
                }
                parts.push_back(text);
            });
        return parts;
    }

  private:
    // Calls part(piece, from, to) for the piece's own [from, to) inside each
    // piece that overlaps the archive's [offset, offset + count).
    template <class Part>
    void ForEachPart(std::uint64_t offset, std::uint64_t count, Part part) const {
        const auto first = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
        for (auto i = static_cast<std::size_t>(
                 std::max<std::ptrdiff_t>(std::distance(m_starts.begin(), first) - 1, 0));
             i < m_starts.size() && m_starts[i] < offset + count; ++i) {
            const BlobPiece& piece = m_pieces.Pieces()[i];
            const std::uint64_t skip = offset > m_starts[i] ? offset - m_starts[i] : 0;
            const std::uint64_t length = piece.End - piece.Start;
            const std::uint64_t take = std::min(length, offset + count - m_starts[i]);
            if (skip < take) {
                part(piece, piece.Start + skip, piece.Start + take);
            }
        }
    }

    const BlobPieces& m_pieces;
    std::vector<std::uint64_t> m_starts; // each piece's offset in the archive
};

std::vector<std::string> ExpectedParts(const EntrySpec& spec) {
    std::vector<std::string> parts;
    if (!spec.Made.empty()) {
        std::string text = "made:";
        for (const char c : spec.Made) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
            text += hex;
        }
        parts.push_back(text);
    }
    if (spec.End > spec.Start) {
        parts.push_back("movie:" + std::to_string(spec.Start) + "-" + std::to_string(spec.End));
    }
    return parts;
}

// The CRC of an entry small enough to sum; a stand-in for the others, whose
// bytes no test reads.
std::uint32_t CrcOf(const EntrySpec& spec, std::size_t index) {
    if (spec.Size() > kLargestWritten) {
        return 0x5EED0000u + static_cast<std::uint32_t>(index);
    }
    std::vector<unsigned char> bytes(spec.Made.begin(), spec.Made.end());
    for (std::uint64_t at = spec.Start; at < spec.End; ++at) {
        bytes.push_back(MovieByte(at));
    }
    return Crc32(0, bytes);
}

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// count pictures of 1 to 5 bytes each, named as the page names them.
std::vector<EntrySpec> Pictures(std::size_t count) {
    std::vector<EntrySpec> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t start = i * 37 % 60000;
        entries.push_back({"clip_" + std::to_string(i + 1) + ".jpg", "", start, start + 1 + i % 5});
    }
    return entries;
}

// A 44-byte WAV header's first bytes, made rather than sliced.
const std::string kWavStart = std::string("RIFF\x24\x10\0\0WAVEfmt ", 16);

const ZipCase kCases[] = {
    {"Empty", [] { return std::vector<EntrySpec>{}; }, false},
    {"OneEntry",
     [] {
         return std::vector<EntrySpec>{{"clip_1.jpg", "", 100, 1100}};
     },
     false},
    {"NonAsciiNamesAndMadeBytes",
     [] {
         return std::vector<EntrySpec>{
             {"\xD0\xBA\xD0\xB8\xD0\xBD\xD0\xBE_1.jpg", "", 0, 500}, // кино_1.jpg
             {"\xE6\x97\xA5\xE6\x9C\xAC.wav", kWavStart, 500, 900},  // 日本.wav
             {"plain.jpg", "", 900, 901},
             {"empty.raw", "", 901, 901},
         };
     },
     false},
    // A size of all ones cannot stand in its field.
    {"SizeOfExactlyAllOnes",
     [] {
         return std::vector<EntrySpec>{{"big.jpg", "", 0, kAllOnes32}, {"after.jpg", "", 7, 9}};
     },
     true},
    {"SizeJustBelowAllOnes",
     [] {
         return std::vector<EntrySpec>{{"big.jpg", "", 1, kAllOnes32}, {"after.jpg", "", 7, 9}};
     },
     true},
    // The second local header starts at 0xFFFFFFFF.
    {"OffsetOfExactlyAllOnes",
     [] {
         return std::vector<EntrySpec>{{"a.jpg", "", 0, kAllOnes32 - kLocalHeader - 5},
                                       {"b.jpg", "", 3, 13}};
     },
     true},
    {"DirectoryAtExactlyAllOnes",
     [] {
         return std::vector<EntrySpec>{{"a.jpg", "", 0, kAllOnes32 - kLocalHeader - 5}};
     },
     true},
    // Everything fits: the directory starts at 0xFFFFFFFE.
    {"DirectoryJustBelowAllOnes",
     [] {
         return std::vector<EntrySpec>{{"a.jpg", "", 1, kAllOnes32 - kLocalHeader - 5}};
     },
     false},
    {"EntriesPastFourGiB",
     [] {
         std::vector<EntrySpec> entries;
         for (std::uint64_t i = 0; i < 4; ++i) {
             entries.push_back({"part_" + std::to_string(i) + ".jpg", "", i * 3 * kGiB / 2,
                                (i + 1) * 3 * kGiB / 2});
         }
         entries.push_back({"small.jpg", "", 5, 50});
         return entries;
     },
     true},
    {"EntryOverFourGiB",
     [] {
         return std::vector<EntrySpec>{{"huge.raw", kWavStart, 0, 5 * kGiB},
                                       {"next.jpg", "", 5 * kGiB, 5 * kGiB + 100}};
     },
     true},
    {"Entries65534", [] { return Pictures(65534); }, false},
    {"Entries65535", [] { return Pictures(65535); }, true},
    {"Entries65536", [] { return Pictures(65536); }, true},
    {"Entries66000", [] { return Pictures(66000); }, true},
};

// Every entry's time: 17 May 2024, 13:45:58.
const DosMoment kMoment = ToDosMoment(2024, 5, 17, 13, 45, 58);

#ifndef _WIN32
const std::string kUnzip = UNZIP_PATH;
const std::string kPython = PYTHON3_PATH;

// Python's view of the archive: a line per entry (name, size, UTF-8 flag,
// time), then what testzip() found wrong, after reading every entry.
const char kPythonListing[] = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    bad = archive.testzip()
    out = sys.stdout.buffer
    for info in archive.infolist():
        line = '%s\t%d\t%d\t%04d-%02d-%02d %02d:%02d:%02d\n' % (
            (info.filename, info.file_size, info.flag_bits & 0x800) + info.date_time)
        out.write(line.encode('utf-8'))
    out.write(('bad: %s\n' % bad).encode())
)";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

void CheckWithPeers(const std::string& path, const std::vector<EntrySpec>& specs) {
    const ProgramResult unzip = RunProgram(kUnzip, {"-t", path});
    if (specs.empty()) {
        EXPECT_EQ(unzip.ExitCode, 1) << unzip.Out << unzip.Err;
        EXPECT_NE(unzip.Out.find("zipfile is empty"), std::string::npos) << unzip.Out << unzip.Err;
    } else {
        EXPECT_EQ(unzip.ExitCode, 0) << unzip.Out.substr(0, 2000) << unzip.Err;
        EXPECT_NE(unzip.Out.find("No errors detected"), std::string::npos)
            << unzip.Out.substr(0, 2000);
    }

    std::vector<std::string> expected;
    for (const EntrySpec& spec : specs) {
        expected.push_back(spec.Name + "\t" + std::to_string(spec.Size()) + "\t" +
                           (IsAscii(spec.Name) ? "0" : "2048") + "\t2024-05-17 13:45:58");
    }
    expected.push_back("bad: None");
    const ProgramResult python = RunProgram(kPython, {"-c", kPythonListing, path});
    ASSERT_EQ(python.ExitCode, 0) << python.Err;
    // Line by line: a whole listing of 66,000 entries is too long to diff.
    const std::vector<std::string> lines = Lines(python.Out);
    for (std::size_t i = 0; i < std::max(lines.size(), expected.size()); ++i) {
        ASSERT_EQ(i < lines.size() ? lines[i] : "(none)",
                  i < expected.size() ? expected[i] : "(none)")
            << "line " << i + 1;
    }
}
#endif

// A case shows as its name in ctest's list and in failures.
void PrintTo(const ZipCase& zipCase, std::ostream* out) {
    *out << zipCase.Name;
}

class StoredZipLayout : public testing::TestWithParam<ZipCase> {};

TEST_P(StoredZipLayout, ReadsBackAsMade) {
    const std::vector<EntrySpec> specs = GetParam().Entries();
    StoredZip zip(kMoment.Time, kMoment.Date);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const EntrySpec& spec = specs[i];
        if (spec.Made.empty()) {
            zip.AddMovieSlice(spec.Name, CrcOf(spec, i), spec.Start, spec.End);
            continue;
        }
        BlobPieces content;
        content.AddMade(
            std::span(reinterpret_cast<const unsigned char*>(spec.Made.data()), spec.Made.size()));
        content.AddMovie(spec.Start, spec.End);
        zip.Add(spec.Name, CrcOf(spec, i), content);
    }
    const BlobPieces archive = zip.Finish();
    const Layout layout(archive);

    const bool written = archive.Size() < kLargestWritten;
    const TempFolder folder;
    const std::string path = folder / "archive.zip";
    ZipListing listing;
    if (written) {
        WriteFile(path, layout.Bytes(0, archive.Size()));
        listing = ListZip(ReadFile(path));
    } else {
        listing = ListZip(archive.Size(), [&layout](std::uint64_t offset, std::size_t count) {
            return layout.Bytes(offset, count);
        });
    }
    ASSERT_EQ(listing.Problem, "");
    EXPECT_EQ(listing.Zip64End, GetParam().Zip64End);
    ASSERT_EQ(listing.Entries.size(), specs.size());

    // Back to back: every header behind the data before it, the directory
    // behind the last, the end records behind the directory.
    std::uint64_t next = 0;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const EntrySpec& spec = specs[i];
        const ZipListedEntry& entry = listing.Entries[i];
        SCOPED_TRACE(spec.Name);
        ASSERT_EQ(entry.Name, spec.Name);
        ASSERT_EQ(entry.HeaderOffset, next);
        ASSERT_EQ(entry.Size, spec.Size());
        ASSERT_EQ(entry.Crc, CrcOf(spec, i));
        ASSERT_EQ(entry.Flags, IsAscii(spec.Name) ? 0 : 0x0800);
        ASSERT_EQ(entry.Time, kMoment.Time);
        ASSERT_EQ(entry.Date, kMoment.Date);
        // ZIP64 only where a value does not fit, so that every unzip reads a
        // small archive.
        ASSERT_EQ(entry.Zip64Extra, entry.Size >= kAllOnes32 || entry.HeaderOffset >= kAllOnes32);
        ASSERT_EQ(layout.Describe(entry.DataOffset, entry.Size), ExpectedParts(spec));
        next = entry.DataOffset + entry.Size;
    }
    EXPECT_EQ(listing.DirectoryOffset, next);
    EXPECT_EQ(listing.DirectoryOffset + listing.DirectorySize, listing.EndOffset);

#ifndef _WIN32
    if (written) {
        CheckWithPeers(path, specs);
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredZipLayout, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ZipCase>& info) {
                             return std::string(info.param.Name);
                         });

// A folder's archive: the entries of several movies, each dated by its own
// movie and sliced from it.
TEST(StoredZip, EntriesOfSeveralMoviesKeepTheirMovieAndTheirDate) {
    const DosMoment first = ToDosMoment(2024, 5, 17, 13, 45, 58);
    const DosMoment second = ToDosMoment(2025, 1, 2, 3, 4, 6);
    StoredZip zip(first.Time, first.Date);
    zip.AddMovieSlice("100OLYMP/P1010001.jpg", 1, 100, 150);
    zip.DateNextEntries(second.Time, second.Date);
    zip.AddMovieSlice("101OLYMP/P1010001.jpg", 2, 100, 160, 1);
    BlobPieces sound;
    const unsigned char header[] = {'R', 'I', 'F', 'F'};
    sound.AddMade(header);
    sound.AddMovie(200, 220);
    zip.Add("101OLYMP/P1010001.wav", 3, sound, 1);
    const BlobPieces archive = zip.Finish();

    std::vector<BlobPiece> slices;
    std::copy_if(archive.Pieces().begin(), archive.Pieces().end(), std::back_inserter(slices),
                 [](const BlobPiece& piece) { return piece.FromMovie; });
    const std::vector<BlobPiece> expected = {
        {true, 100, 150, 0}, {true, 100, 160, 1}, {true, 200, 220, 1}};
    EXPECT_EQ(slices, expected);
    const ZipListing listing = ListZip(Layout(archive).Bytes(0, archive.Size()));
    ASSERT_EQ(listing.Problem, "");
    ASSERT_EQ(listing.Entries.size(), 3u);
    const DosMoment dates[] = {first, second, second};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(listing.Entries[i].Time, dates[i].Time) << i;
        EXPECT_EQ(listing.Entries[i].Date, dates[i].Date) << i;
    }
}

TEST(StoredZip, DosMomentsStepTwoSecondsAndClampToTheirRange) {
    const struct {
        int year, month, day, hour, minute, second;
        std::uint16_t time, date; // hour:5 minute:6 second/2:5; year-1980:7 month:4 day:5
    } cases[] = {
        {2024, 5, 17, 13, 45, 58, 0x6DBD, 0x58B1}, // 13:45:58 is 29 two-second steps
        {2024, 5, 17, 13, 45, 59, 0x6DBD, 0x58B1}, // odd seconds round down
        {1980, 1, 1, 0, 0, 0, 0x0000, 0x0021},
        {1980, 1, 1, 0, 0, 1, 0x0000, 0x0021},
        {2107, 12, 31, 23, 59, 59, 0xBF7D, 0xFF9F},
        {1979, 12, 31, 23, 59, 59, 0x0000, 0x0021}, // before the first: its first moment
        {2108, 1, 1, 0, 0, 0, 0xBF7D, 0xFF9F},      // after the last: its last moment
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + " " + std::to_string(c.second));
        const DosMoment moment = ToDosMoment(c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(moment.Time, c.time);
        EXPECT_EQ(moment.Date, c.date);
    }
}

} // namespace
