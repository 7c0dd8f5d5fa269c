#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The bytes [offset, offset + count) of an archive; fewer where it ends.
using ZipBytesAt =
    std::function<std::vector<unsigned char>(std::uint64_t offset, std::size_t count)>;

// One entry as its central header and its local header agree on it.
struct ZipListedEntry {
    std::string Name;
    std::uint16_t Flags = 0;
    std::uint16_t Time = 0;
    std::uint16_t Date = 0;
    std::uint32_t Crc = 0;
    std::uint64_t Size = 0;         // stored: compressed and uncompressed alike
    std::uint64_t HeaderOffset = 0; // of the local header
    std::uint64_t DataOffset = 0;   // behind the local header
    bool Zip64Extra = false;        // in either header
};

struct ZipListing {
    // Empty when the archive was read whole; else the first fault found.
    std::string Problem;
    std::vector<ZipListedEntry> Entries;
    bool Zip64End = false; // a ZIP64 end record, found through its locator
    std::uint64_t DirectoryOffset = 0;
    std::uint64_t DirectorySize = 0;
    std::uint64_t EndOffset = 0; // of the first end record (ZIP64's when there is one)
};

// Reads a single-disk ZIP archive of size bytes the plain way, with none of
// the writer's code: the end record (searched back from the end), the ZIP64
// end record where its locator points, then every central header and the
// local header it points to. Strict where readers differ: a 16- or 32-bit
// field of the end record holds its value or, only with a ZIP64 end record,
// all ones; a ZIP64 extra holds exactly the values whose fields are all
// ones; the directory holds exactly the counted entries; every local header
// matches its central one (flags, method 0, time, date, CRC, sizes, name);
// an entry with a ZIP64 extra needs version 4.5. Contents are not read.
ZipListing ListZip(std::uint64_t size, const ZipBytesAt& bytesAt);
// The same for an archive held whole.
ZipListing ListZip(const std::vector<unsigned char>& archive);
