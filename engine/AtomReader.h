#pragma once

#include "engine/ByteSource.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

// One QuickTime atom as it lies in the file.
struct Atom {
    std::uint64_t Start = 0; // its header's first byte
    std::uint64_t Body = 0;  // behind the header: 8 bytes, or 16 with a 64-bit size
    std::uint64_t End = 0;
    char Type[4] = {};

    bool Is(std::string_view type) const { return std::string_view(Type, 4) == type; }
    std::uint64_t BodySize() const { return End - Body; }
};

// Reads the atom tree of a QuickTime file that may be damaged or hostile, on
// disk or made of pieces (ByteSource). Sizes are taken as QuickTime defines
// them: 0 reaches to the end of what holds the atom, 1 puts a 64-bit size
// behind the type (which must fit in what holds the atom, and be at least
// the 16 bytes of such a header). Reads a file only with CFile::ReadAt, so
// the file's position stays where it was, nothing past the span it is asked
// to read, and never allocates by a size read from the file: a damaged size,
// an atom that claims more than its parent holds and more than kMostAtoms
// headers in one reader's life end the search where they stand. Throws CFileException when a read
// fails (not at the file's end).
class AtomReader {
  public:
    // Atoms looked at by one reader, at every level together: a real movie
    // has a few dozen; a damaged one must not keep the reader busy.
    static constexpr int kMostAtoms = 10000;

    // The source (or file) must outlive the reader.
    explicit AtomReader(ByteSource& source) : m_source(source) {}
    explicit AtomReader(CFile& file) : m_file(file), m_source(*m_file) {}

    // Calls visit(atom) for the atoms that lie one after another in
    // [begin, end) until visit returns true; false when none did. A damaged
    // header or an atom beyond end ends the run; *reached (when given) then
    // says where the run stopped: end when the atoms fill [begin, end)
    // exactly.
    template <typename Visit>
    bool Children(std::uint64_t begin, std::uint64_t end, Visit visit,
                  std::uint64_t* reached = nullptr) {
        std::uint64_t at = begin;
        bool found = false;
        while (at < end) {
            const std::optional<Atom> atom = HeaderAt(at, end);
            if (!atom) {
                break;
            }
            if (visit(*atom)) {
                found = true;
                break;
            }
            at = atom->End;
        }
        if (reached != nullptr) {
            *reached = at;
        }
        return found;
    }

    // The first child of parent of the given type.
    std::optional<Atom> Child(const Atom& parent, std::string_view type);
    // The atom at the end of a path of first children, e.g. minf/stbl/stsz.
    std::optional<Atom> Path(const Atom& from, std::initializer_list<std::string_view> types);
    // count (1 to 4) bytes at offset in atom's body as a big-endian value;
    // nothing when they lie outside the body or the file.
    std::optional<std::uint32_t> Value(const Atom& atom, std::uint64_t offset, int count);
    // count bytes at offset in atom's body; false when they lie outside the
    // body or the file.
    bool Bytes(const Atom& atom, std::uint64_t offset, void* buffer, int count);

  private:
    std::optional<Atom> HeaderAt(std::uint64_t at, std::uint64_t end);

    std::optional<FileBytes> m_file; // when made for a file
    ByteSource& m_source;
    int m_visited = 0;
};
