/*
 * Reads a ZIP archive's records back and cross-checks them. ListZip wraps the byte source in an
 * Archive, ReadEnd locates the directory, and ReadEntries walks it, with ReadCentral parsing a
 * central header and CheckLocal comparing the local one. ReadEnd has to come first, because it
 * sets the EndOffset that bounds the directory. A Fault thrown on the way ends the reading and
 * becomes the listing's Problem, while the entries accepted before it stay listed.
 */
#include "ListZip.h"

#include <algorithm>
#include <optional>

namespace {

// Signatures are compared as little-endian numbers: 0x04034b50 lies in the archive as the bytes 50
// 4B 03 04, "PK" and two more.
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kLocatorSignature = 0x07064b50;
// Sizes of the fixed parts; names, extras and comments come on top of them.
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
// The end record gives its comment's length in 16 bits, which limits how far back the record can
// start.
constexpr std::size_t kLongestComment = 0xFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kZip64Version = 45;
constexpr std::uint64_t kAllOnes16 = 0xFFFF;
constexpr std::uint64_t kAllOnes32 = 0xFFFFFFFF;
// Larger directories than the tests make are taken as a misread size, so
// that a wrong field does not make the reader hold gigabytes.
constexpr std::uint64_t kLargestDirectory = std::uint64_t{64} << 20;

// What stops the reading: the listing's problem.
struct Fault {
    std::string Text;
};

// The little-endian value of width bytes at offset; a fault past the end.
std::uint64_t At(const std::vector<unsigned char>& bytes, std::size_t offset, int width) {
    if (offset + static_cast<std::size_t>(width) > bytes.size()) {
        throw Fault{"a record runs past its bytes"};
    }
    std::uint64_t value = 0;
    // Goes from the highest byte down: the bytes 50 4B read with width 2 give 0x4B50.
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | bytes[offset + static_cast<std::size_t>(i)];
    }
    return value;
}

// Serves for extras as well as names; the string is then just a container of raw bytes.
std::string Text(const std::vector<unsigned char>& bytes, std::size_t offset, std::size_t count) {
    if (offset + count > bytes.size()) {
        throw Fault{"a name runs past its record"};
    }
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

// Turns the caller's byte source into reads that either give the full count or throw a Fault, so
// the parsers need not check lengths. It holds bytesAt by reference and must not outlive it.
class Archive {
  public:
    Archive(std::uint64_t size, const ZipBytesAt& bytesAt) : m_size(size), m_bytesAt(bytesAt) {}
    std::uint64_t Size() const { return m_size; }
    // Exactly count bytes from offset, or a fault naming what was read.
    std::vector<unsigned char> Read(std::uint64_t offset, std::uint64_t count,
                                    const std::string& what) const {
        // Compared by subtraction, since offset + count could wrap with the 64-bit values a ZIP64
        // record can hold.
        if (offset > m_size || count > m_size - offset) {
            throw Fault{what + " lies past the end of the archive"};
        }
        std::vector<unsigned char> bytes = m_bytesAt(offset, static_cast<std::size_t>(count));
        if (bytes.size() != count) {
            throw Fault{what + ": the archive gave too few bytes"};
        }
        return bytes;
    }

  private:
    std::uint64_t m_size;
    const ZipBytesAt& m_bytesAt;
};

// The directory's place and count as the end records give them.
struct DirectoryPlace {
    std::uint64_t Count = 0;
    std::uint64_t Size = 0;
    std::uint64_t Offset = 0;
};

// A field of the end record: its own value, or the ZIP64 end record's when
// it is all ones; the two must agree where both are given.
std::uint64_t Resolve(std::uint64_t field, std::uint64_t allOnes,
                      const std::optional<std::uint64_t>& wide, const std::string& what) {
    // For the entry count, 0xFFFF with a wide value of 70000 gives 70000; 3 with a wide 3 gives 3;
    // 3 with a wide 4 is a fault.
    if (field == allOnes) {
        if (!wide) {
            throw Fault{"the end record's " + what + " is all ones, without a ZIP64 end record"};
        }
        return *wide;
    }
    if (wide && *wide != field) {
        throw Fault{"the end record's " + what + " (" + std::to_string(field) +
                    ") differs from the ZIP64 end record's (" + std::to_string(*wide) + ")"};
    }
    return field;
}

DirectoryPlace ReadEnd(const Archive& archive, ZipListing& listing) {
    // At most 22 + 65535 = 65557 bytes, enough for an end record with the longest comment.
    const std::uint64_t tailSize =
        std::min<std::uint64_t>(archive.Size(), kEndSize + kLongestComment);
    const std::uint64_t tailStart = archive.Size() - tailSize;
    const std::vector<unsigned char> tail = archive.Read(tailStart, tailSize, "the end");
    std::optional<std::size_t> end;
    // Starts one above the last possible position because at-- lowers it before the body runs. For
    // a 100-byte tail the first position tried is 78; a tail below 22 bytes skips the loop.
    for (std::size_t at = tail.size() >= kEndSize ? tail.size() - kEndSize + 1 : 0; at-- > 0;) {
        // The comment length at offset 20 must make the record finish exactly at the archive's
        // end, so a signature that merely occurs inside a comment does not match unless its length
        // fits too.
        if (At(tail, at, 4) == kEndSignature &&
            at + kEndSize + At(tail, at + 20, 2) == tail.size()) {
            end = at;
            break;
        }
    }
    if (!end) {
        throw Fault{"no end record"};
    }
    const std::uint64_t endOffset = tailStart + *end;
    listing.EndOffset = endOffset;
    // The two disk numbers must be 0, and the entry count for this disk must equal the total.
    if (At(tail, *end + 4, 2) != 0 || At(tail, *end + 6, 2) != 0 ||
        At(tail, *end + 8, 2) != At(tail, *end + 10, 2)) {
        throw Fault{"the end record speaks of other disks"};
    }

    std::optional<std::uint64_t> wideCount;
    std::optional<std::uint64_t> wideSize;
    std::optional<std::uint64_t> wideOffset;
    // The locator, when there is one, lies directly in front of the end record. An archive too
    // short for it is read as a plain one.
    if (endOffset >= kLocatorSize) {
        const std::vector<unsigned char> locator =
            archive.Read(endOffset - kLocatorSize, kLocatorSize, "the ZIP64 locator");
        // Another signature is no fault: those bytes then belong to something else, and the wide
        // values stay unset.
        if (At(locator, 0, 4) == kLocatorSignature) {
            const std::uint64_t recordOffset = At(locator, 8, 8);
            const std::vector<unsigned char> record =
                archive.Read(recordOffset, kZip64EndSize, "the ZIP64 end record");
            if (At(record, 0, 4) != kZip64EndSignature) {
                throw Fault{"the ZIP64 locator points at no ZIP64 end record"};
            }
            // The record's size field leaves out the signature and itself, 12 bytes, so the
            // smallest valid value is 56 - 12 = 44. The two entry counts, this disk's and the
            // total, must agree.
            if (At(record, 4, 8) < kZip64EndSize - 12 || At(record, 24, 8) != At(record, 32, 8)) {
                throw Fault{"the ZIP64 end record is malformed"};
            }
            listing.Zip64End = true;
            // Moved forward to the ZIP64 record, since the directory has to end before the first
            // of the end records.
            listing.EndOffset = recordOffset;
            wideCount = At(record, 32, 8);
            wideSize = At(record, 40, 8);
            wideOffset = At(record, 48, 8);
        }
    }
    DirectoryPlace place;
    // The count is a 16-bit field and the other two are 32-bit, so their all-ones marks differ.
    place.Count = Resolve(At(tail, *end + 10, 2), kAllOnes16, wideCount, "entry count");
    place.Size = Resolve(At(tail, *end + 12, 4), kAllOnes32, wideSize, "directory size");
    place.Offset = Resolve(At(tail, *end + 16, 4), kAllOnes32, wideOffset, "directory offset");
    return place;
}

// The values of a ZIP64 extra among extras, in order, for each field that is
// all ones; nothing when none is. Its size must be exactly theirs.
std::vector<std::uint64_t> Zip64Values(const std::string& extras,
                                       const std::vector<bool>& fieldsAllOnes, bool* found) {
    const std::vector<unsigned char> bytes(extras.begin(), extras.end());
    const auto wanted =
        static_cast<std::size_t>(std::count(fieldsAllOnes.begin(), fieldsAllOnes.end(), true));
    *found = false;
    std::vector<std::uint64_t> values;
    // An extra is a 2-byte id, a 2-byte size and that many bytes of content; ids other than
    // ZIP64's are stepped over.
    for (std::size_t at = 0; at < bytes.size();) {
        const std::uint64_t id = At(bytes, at, 2);
        const std::size_t size = At(bytes, at + 2, 2);
        if (id == kZip64ExtraId) {
            // Two all-ones fields need exactly 16 bytes. When no field is all ones, a ZIP64 extra
            // that carries values is refused.
            if (size != wanted * 8) {
                throw Fault{"a ZIP64 extra of " + std::to_string(size) + " bytes where " +
                            std::to_string(wanted) + " values are all ones"};
            }
            for (std::size_t i = 0; i < wanted; ++i) {
                values.push_back(At(bytes, at + 4 + i * 8, 8));
            }
            *found = true;
        }
        at += 4 + size;
    }
    if (!*found && wanted != 0) {
        throw Fault{"a field is all ones, without a ZIP64 extra"};
    }
    return values;
}

// Takes each all-ones field's value from values, in order.
void TakeWide(std::vector<std::uint64_t*> fields, std::uint64_t allOnes,
              const std::vector<std::uint64_t>& values) {
    // Counts only the fields replaced. Callers must pass the same fields in the same order as to
    // Zip64Values, so that the values match up.
    std::size_t next = 0;
    for (std::uint64_t* field : fields) {
        if (*field == allOnes) {
            *field = values.at(next++);
        }
    }
}

// The central header at *at in directory, moving *at behind it.
ZipListedEntry ReadCentral(const std::vector<unsigned char>& directory, std::size_t* at) {
    const std::size_t start = *at;
    if (At(directory, start, 4) != kCentralSignature) {
        throw Fault{"no central header where one should start"};
    }
    ZipListedEntry entry;
    const std::uint64_t needed = At(directory, start + 6, 2);
    entry.Flags = static_cast<std::uint16_t>(At(directory, start + 8, 2));
    if (At(directory, start + 10, 2) != 0) {
        throw Fault{"a central header's method is not stored"};
    }
    // Time and date stay in their packed 16-bit form, to be compared bit for bit with the local
    // header.
    entry.Time = static_cast<std::uint16_t>(At(directory, start + 12, 2));
    entry.Date = static_cast<std::uint16_t>(At(directory, start + 14, 2));
    entry.Crc = static_cast<std::uint32_t>(At(directory, start + 16, 4));
    std::uint64_t compressed = At(directory, start + 20, 4);
    std::uint64_t size = At(directory, start + 24, 4);
    const std::size_t nameSize = At(directory, start + 28, 2);
    const std::size_t extraSize = At(directory, start + 30, 2);
    const std::size_t commentSize = At(directory, start + 32, 2);
    std::uint64_t disk = At(directory, start + 34, 2);
    std::uint64_t offset = At(directory, start + 42, 4);
    // The name follows the 46 fixed bytes, then come the extras and the comment. The comment is
    // skipped without being read; ReadEntries notices when that carries the position past the
    // directory.
    entry.Name = Text(directory, start + kCentralSize, nameSize);
    const std::string extras = Text(directory, start + kCentralSize + nameSize, extraSize);
    *at = start + kCentralSize + nameSize + extraSize + commentSize;

    bool zip64 = false;
    // A ZIP64 extra holds the uncompressed size before the compressed one, the reverse of the
    // header's own order. With both sizes at all ones and a small offset, two values are wanted
    // and the offset keeps its 32-bit value.
    const std::vector<std::uint64_t> wide = Zip64Values(
        extras, {size == kAllOnes32, compressed == kAllOnes32, offset == kAllOnes32}, &zip64);
    TakeWide({&size, &compressed, &offset}, kAllOnes32, wide);
    // The disk number is not among the fields resolved from the extra, so an all-ones one is
    // refused like other nonzero numbers.
    if (disk == kAllOnes16 || disk != 0) {
        throw Fault{"an entry on another disk"};
    }
    // The needed version is ten times the ZIP version, so 45 stands for 4.5.
    if (zip64 && needed < kZip64Version) {
        throw Fault{"a central header with a ZIP64 extra needs version " + std::to_string(needed)};
    }
    // Compared after widening, so that the true sizes are tested and not the all-ones marks.
    if (compressed != size) {
        throw Fault{"a stored entry whose compressed size differs from its size"};
    }
    entry.Size = size;
    entry.HeaderOffset = offset;
    entry.Zip64Extra = zip64;
    return entry;
}

// Reads entry's local header, which must say what its central one says, and
// sets where its data starts.
void CheckLocal(const Archive& archive, ZipListedEntry& entry) {
    // Read in two steps: the fixed part must be known before the lengths of the name and extras
    // are.
    const std::vector<unsigned char> header =
        archive.Read(entry.HeaderOffset, kLocalSize, "a local header");
    if (At(header, 0, 4) != kLocalSignature) {
        throw Fault{"no local header where its central header points"};
    }
    const std::uint64_t needed = At(header, 4, 2);
    std::uint64_t compressed = At(header, 18, 4);
    std::uint64_t size = At(header, 22, 4);
    const std::size_t nameSize = At(header, 26, 2);
    const std::size_t extraSize = At(header, 28, 2);
    const std::vector<unsigned char> variable = archive.Read(
        entry.HeaderOffset + kLocalSize, nameSize + extraSize, "a local header's name");
    const std::string name = Text(variable, 0, nameSize);
    bool zip64 = false;
    // A local header has no offset field, so at most two values are wanted here, again with the
    // uncompressed size first.
    const std::vector<std::uint64_t> wide =
        Zip64Values(Text(variable, nameSize, extraSize),
                    {size == kAllOnes32, compressed == kAllOnes32}, &zip64);
    TakeWide({&size, &compressed}, kAllOnes32, wide);

    // Throws whenever it is called, so the code behind a comparison runs only when the two headers
    // agree.
    const auto differs = [](const std::string& what) {
        throw Fault{"the local header's " + what + " differs from the central header's"};
    };
    if (At(header, 6, 2) != entry.Flags) {
        differs("flags");
    }
    if (At(header, 8, 2) != 0) {
        differs("method");
    }
    if (At(header, 10, 2) != entry.Time || At(header, 12, 2) != entry.Date) {
        differs("time");
    }
    if (At(header, 14, 4) != entry.Crc) {
        differs("CRC");
    }
    // Both sizes are compared after widening, so one header may use a ZIP64 extra where the other
    // does not.
    if (size != entry.Size || compressed != entry.Size) {
        differs("size");
    }
    if (name != entry.Name) {
        differs("name");
    }
    if (zip64 && needed < kZip64Version) {
        throw Fault{"a local header with a ZIP64 extra needs version " + std::to_string(needed)};
    }
    entry.Zip64Extra = entry.Zip64Extra || zip64;
    // Uses the local header's own extra length, which may differ from the central one's. A header
    // at 0 with a 5-byte name and no extras puts the data at 35.
    entry.DataOffset = entry.HeaderOffset + kLocalSize + nameSize + extraSize;
}

void ReadEntries(const Archive& archive, const DirectoryPlace& place, ZipListing& listing) {
    // The offset is tested first so that the subtraction cannot wrap. A gap between the directory
    // and the end records is allowed.
    if (place.Offset > listing.EndOffset || place.Size > listing.EndOffset - place.Offset) {
        throw Fault{"the directory runs into the end records"};
    }
    if (place.Size > kLargestDirectory) {
        throw Fault{"a directory of " + std::to_string(place.Size) + " bytes"};
    }
    const std::vector<unsigned char> directory =
        archive.Read(place.Offset, place.Size, "the directory");
    std::size_t at = 0;
    // A count that is too large cannot keep this loop going: it faults as soon as the directory's
    // bytes are used up.
    for (std::uint64_t i = 0; i < place.Count; ++i) {
        if (at >= directory.size()) {
            throw Fault{"the directory ends after " + std::to_string(i) + " of " +
                        std::to_string(place.Count) + " entries"};
        }
        ZipListedEntry entry = ReadCentral(directory, &at);
        // Adds the entry's number and name to a local header's fault. Faults from ReadCentral pass
        // on without them.
        try {
            CheckLocal(archive, entry);
        } catch (const Fault& fault) {
            throw Fault{"entry " + std::to_string(i) + " (" + entry.Name + "): " + fault.Text};
        }
        // With the directory at 200 and data starting at 150, a size of 50 just fits and 51 is a
        // fault.
        if (entry.DataOffset > place.Offset || entry.Size > place.Offset - entry.DataOffset) {
            throw Fault{"entry " + std::to_string(i) + " (" + entry.Name +
                        "): its data runs into the directory"};
        }
        listing.Entries.push_back(std::move(entry));
    }
    // Catches bytes left over behind the last counted entry, and also a last comment that runs
    // past the directory's end.
    if (at != directory.size()) {
        throw Fault{"the directory holds more than its " + std::to_string(place.Count) +
                    " entries"};
    }
}

} // namespace

ZipListing ListZip(std::uint64_t size, const ZipBytesAt& bytesAt) {
    ZipListing listing;
    try {
        const Archive archive(size, bytesAt);
        const DirectoryPlace place = ReadEnd(archive, listing);
        // Stored before the entries are read, so that the listing still shows the directory's
        // place when ReadEntries faults.
        listing.DirectoryOffset = place.Offset;
        listing.DirectorySize = place.Size;
        ReadEntries(archive, place, listing);
    } catch (const Fault& fault) {
        // Only a Fault becomes a Problem; another exception, such as one thrown by bytesAt,
        // reaches the caller.
        listing.Problem = fault.Text;
    }
    return listing;
}

ZipListing ListZip(const std::vector<unsigned char>& archive) {
    // Capturing the archive by reference is enough, because the listing is finished before this
    // call returns and does not keep the function.
    return ListZip(archive.size(), [&archive](std::uint64_t offset, std::size_t count) {
        // Both ends are clamped to the archive, so a range beyond it gives fewer bytes, as
        // ZipBytesAt promises, instead of an invalid iterator.
        const std::size_t start = std::min<std::uint64_t>(offset, archive.size());
        const std::size_t end = std::min<std::uint64_t>(start + count, archive.size());
        return std::vector<unsigned char>(archive.begin() + static_cast<std::ptrdiff_t>(start),
                                          archive.begin() + static_cast<std::ptrdiff_t>(end));
    });
}
