#include "engine/StoredZip.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kZip64EndOfDirectory = 0x06064b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint16_t kZip64Extra = 0x0001;
// What a 32-bit field holds when the value stands in the ZIP64 extra field.
constexpr std::uint32_t kInZip64 = 0xFFFFFFFFu;
constexpr std::uint16_t kEntriesInZip64 = 0xFFFF;
// The versions that read the archive: 1.0 for stored entries, 4.5 for ZIP64.
constexpr std::uint16_t kVersionStored = 10;
constexpr std::uint16_t kVersionZip64 = 45;
// Flag bit 11: the name is UTF-8.
constexpr std::uint16_t kUtf8Name = 0x0800;

// Little-endian fields appended to a buffer.
class Fields {
  public:
    Fields& U16(std::uint64_t value) { return Put(value, 2); }
    Fields& U32(std::uint64_t value) { return Put(value, 4); }
    Fields& U64(std::uint64_t value) { return Put(value, 8); }
    Fields& Text(const std::string& text) {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    Fields& Append(const Fields& other) {
        m_bytes.insert(m_bytes.end(), other.m_bytes.begin(), other.m_bytes.end());
        return *this;
    }
    const std::vector<unsigned char>& Bytes() const { return m_bytes; }
    std::vector<unsigned char> Release() { return std::move(m_bytes); }

  private:
    Fields& Put(std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            m_bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
        }
        return *this;
    }
    std::vector<unsigned char> m_bytes;
};

std::uint16_t NameFlags(const std::string& name) {
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? 0 : kUtf8Name;
}

bool NeedsZip64(std::uint64_t value) {
    return value >= kInZip64;
}

std::uint32_t Field32(std::uint64_t value) {
    return NeedsZip64(value) ? kInZip64 : static_cast<std::uint32_t>(value);
}

// The end of a central directory of count entries, size bytes, at offset:
// behind a ZIP64 end record and its locator when a value outgrows its field
// or the count reaches 65535, the end record's fields then all ones.
Fields EndRecords(std::uint64_t count, std::uint64_t size, std::uint64_t offset) {
    Fields end;
    if (count >= kEntriesInZip64 || NeedsZip64(size) || NeedsZip64(offset)) {
        const std::uint64_t zip64End = offset + size;
        end.U32(kZip64EndOfDirectory)
            .U64(44) // the record's size after this field
            .U16(kVersionZip64)
            .U16(kVersionZip64)
            .U32(0) // this disk
            .U32(0) // the directory's disk
            .U64(count)
            .U64(count)
            .U64(size)
            .U64(offset);
        end.U32(kZip64Locator).U32(0).U64(zip64End).U32(1);
    }
    end.U32(kEndOfDirectory)
        .U16(0)
        .U16(0)
        .U16(std::min<std::uint64_t>(count, kEntriesInZip64))
        .U16(std::min<std::uint64_t>(count, kEntriesInZip64))
        .U32(Field32(size))
        .U32(Field32(offset))
        .U16(0); // no comment
    return end;
}

} // namespace

StoredZip::StoredZip(std::uint16_t dosTime, std::uint16_t dosDate)
    : m_time(dosTime), m_date(dosDate) {}

void StoredZip::DateNextEntries(std::uint16_t dosTime, std::uint16_t dosDate) {
    m_time = dosTime;
    m_date = dosDate;
}

void StoredZip::AddLocalHeader(const std::string& name, std::uint32_t crc, std::uint64_t size) {
    m_entries.push_back({name, crc, size, m_out.Size(), m_time, m_date});
    const bool zip64 = NeedsZip64(size);
    Fields header;
    header.U32(kLocalHeader)
        .U16(zip64 ? kVersionZip64 : kVersionStored)
        .U16(NameFlags(name))
        .U16(0) // stored
        .U16(m_time)
        .U16(m_date)
        .U32(crc)
        .U32(Field32(size)) // compressed size
        .U32(Field32(size))
        .U16(name.size())
        .U16(zip64 ? 20 : 0)
        .Text(name);
    if (zip64) {
        header.U16(kZip64Extra).U16(16).U64(size).U64(size);
    }
    m_out.AddMade(header.Bytes());
}

void StoredZip::Add(const std::string& name, std::uint32_t crc, const BlobPieces& content,
                    std::uint32_t firstMovie) {
    AddLocalHeader(name, crc, content.Size());
    m_out.AddAll(content, firstMovie);
}

void StoredZip::AddMovieSlice(const std::string& name, std::uint32_t crc, std::uint64_t start,
                              std::uint64_t end, std::uint32_t movie) {
    AddLocalHeader(name, crc, end > start ? end - start : 0);
    m_out.AddMovie(start, end, movie);
}

std::vector<unsigned char> StoredZip::CentralDirectory() const {
    Fields directory;
    for (const Entry& entry : m_entries) {
        // The ZIP64 extra holds, in this order, only the values too large
        // for their fields.
        Fields extra;
        if (NeedsZip64(entry.Size)) {
            extra.U64(entry.Size).U64(entry.Size);
        }
        if (NeedsZip64(entry.Offset)) {
            extra.U64(entry.Offset);
        }
        const bool zip64 = !extra.Bytes().empty();
        const std::size_t extraSize = zip64 ? 4 + extra.Bytes().size() : 0;
        directory.U32(kCentralHeader)
            .U16(kVersionZip64) // made by: 4.5, MS-DOS attributes
            .U16(zip64 ? kVersionZip64 : kVersionStored)
            .U16(NameFlags(entry.Name))
            .U16(0) // stored
            .U16(entry.Time)
            .U16(entry.Date)
            .U32(entry.Crc)
            .U32(Field32(entry.Size))
            .U32(Field32(entry.Size))
            .U16(entry.Name.size())
            .U16(extraSize)
            .U16(0) // no comment
            .U16(0) // on the first disk
            .U16(0) // internal attributes
            .U32(0) // external attributes
            .U32(Field32(entry.Offset))
            .Text(entry.Name);
        if (zip64) {
            directory.U16(kZip64Extra).U16(extra.Bytes().size()).Append(extra);
        }
    }
    return directory.Release();
}

BlobPieces StoredZip::Finish() {
    const std::uint64_t directoryOffset = m_out.Size();
    const std::vector<unsigned char> directory = CentralDirectory();
    m_out.AddMade(directory);
    m_out.AddMade(EndRecords(m_entries.size(), directory.size(), directoryOffset).Bytes());
    m_entries.clear();
    return std::move(m_out);
}

DosMoment ToDosMoment(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1980) {
        return {0, (1 << 5) | 1};
    }
    if (year > 2107) {
        return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
    }
    // Two seconds a step.
    return {static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2)),
            static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day)};
}
