#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

class CFile;

// A file's bytes, wherever they come from: a file on disk (FileBytes), or a
// movie not yet written, made of pieces of another (RepairedMovieBytes), so
// that the readers of atoms read either alike.
class ByteSource {
  public:
    // Where a run of the source's bytes lies in a file on disk.
    struct InFile {
        CFile* File = nullptr;
        std::uint64_t Offset = 0;
    };

    virtual ~ByteSource() = default;

    virtual std::uint64_t Length() = 0;
    // Up to count bytes at offset, fewer only at the end (none at or beyond
    // it). Throws CFileException when a read fails.
    virtual std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) = 0;
    // Where the size bytes at offset lie in one file on disk, when they do.
    virtual std::optional<InFile> Locate(std::uint64_t offset, std::uint64_t size) = 0;
};

// An open file as a byte source; the file must outlive it.
class FileBytes final : public ByteSource {
  public:
    explicit FileBytes(CFile& file) : m_file(file) {}

    std::uint64_t Length() override;
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override;
    std::optional<InFile> Locate(std::uint64_t offset, std::uint64_t size) override;

  private:
    CFile& m_file;
};
