#pragma once

#include "engine/BlobPieces.h"

#include <cstdint>
#include <string>
#include <vector>

// A ZIP archive whose entries are stored as they are (JPEG does not shrink),
// laid out as BlobPieces: the entries' contents stay slices of the movie and
// only the headers and the central directory are made here. ZIP64 records are
// written where a size or an offset reaches 4 GiB or the entries reach 65535,
// and only there, so that every unzip reads a small archive.
class StoredZip {
  public:
    // dosTime and dosDate: every entry's modification time, in MS-DOS form.
    StoredZip(std::uint16_t dosTime, std::uint16_t dosDate);

    // The entries added from now on are dated so (an archive of several
    // movies dates each one's entries by its own time).
    void DateNextEntries(std::uint16_t dosTime, std::uint16_t dosDate);

    // Appends an entry named name (UTF-8, "/" between folders) holding
    // content, whose CRC-32 is crc; content's movies are numbered from
    // firstMovie on in the archive (BlobPieces::AddAll).
    void Add(const std::string& name, std::uint32_t crc, const BlobPieces& content,
             std::uint32_t firstMovie = 0);
    // The same for content that is one slice [start, end) of movie number
    // movie.
    void AddMovieSlice(const std::string& name, std::uint32_t crc, std::uint64_t start,
                       std::uint64_t end, std::uint32_t movie = 0);

    // The whole archive: the entries, the central directory and its end.
    // The writer is spent afterwards.
    BlobPieces Finish();

  private:
    struct Entry {
        std::string Name;
        std::uint32_t Crc;
        std::uint64_t Size;
        std::uint64_t Offset; // of its local header
        std::uint16_t Time;
        std::uint16_t Date;
    };
    void AddLocalHeader(const std::string& name, std::uint32_t crc, std::uint64_t size);
    // One central header per entry, in order.
    std::vector<unsigned char> CentralDirectory() const;

    std::uint16_t m_time;
    std::uint16_t m_date;
    BlobPieces m_out;
    std::vector<Entry> m_entries;
};

// The MS-DOS time and date of a moment in local time (from 1980 to 2107;
// earlier moments give 1 January 1980, later ones the last of 2107).
struct DosMoment {
    std::uint16_t Time = 0;
    std::uint16_t Date = 0;
};
DosMoment ToDosMoment(int year, int month, int day, int hour, int minute, int second);
