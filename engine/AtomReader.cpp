/*
 * Finds atoms by walking headers: Path calls Child for each step, Child stops Children at the
 * first match, and Children takes each atom from HeaderAt, which checks its size. An atom found
 * this way lies within the span searched, so Value and Bytes need to check offsets only against
 * its body.
 */
#include "engine/AtomReader.h"

#include "engine/BigEndianValue.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kHeaderSize = 8;
constexpr std::uint64_t kLongHeaderSize = 16;

} // namespace

std::optional<Atom> AtomReader::Child(const Atom& parent, std::string_view type) {
    std::optional<Atom> found;
    Children(parent.Body, parent.End, [&](const Atom& child) {
        if (child.Is(type)) {
            found = child;
        }
        return found.has_value();
    });
    return found;
}

std::optional<Atom> AtomReader::Path(const Atom& from,
                                     std::initializer_list<std::string_view> types) {
    // An empty path gives back from itself.
    std::optional<Atom> at = from;
    for (const std::string_view type : types) {
        if (!at) {
            break;
        }
        at = Child(*at, type);
    }
    return at;
}

std::optional<std::uint32_t> AtomReader::Value(const Atom& atom, std::uint64_t offset, int count) {
    unsigned char bytes[4];
    if (!Bytes(atom, offset, bytes, count)) {
        return std::nullopt;
    }
    return BigEndianValue(bytes, count);
}

bool AtomReader::Bytes(const Atom& atom, std::uint64_t offset, void* buffer, int count) {
    const auto size = static_cast<std::uint64_t>(count);
    // The size is tested first so that the unsigned subtraction cannot wrap, and offset + size,
    // which could overflow, is not formed. In a body of 8 bytes, 4 bytes fit at offsets 0 to 4.
    return atom.BodySize() >= size && offset <= atom.BodySize() - size &&
           m_source.ReadAt(atom.Body + offset, buffer, size) == size;
}

std::optional<Atom> AtomReader::HeaderAt(std::uint64_t at, std::uint64_t end) {
    if (++m_visited > kMostAtoms || end - at < kHeaderSize) {
        return std::nullopt;
    }
    unsigned char header[kLongHeaderSize];
    if (m_source.ReadAt(at, header, kHeaderSize) != kHeaderSize) {
        return std::nullopt;
    }
    Atom atom;
    atom.Start = at;
    std::copy(header + 4, header + 8, atom.Type);
    std::uint64_t size = BigEndianValue(header, 4);
    std::uint64_t headerSize = kHeaderSize;
    if (size == 0) {
        size = end - at; // reaches to the end of what holds it
    } else if (size == 1) {
        headerSize = kLongHeaderSize;
        if (end - at < kLongHeaderSize ||
            m_source.ReadAt(at + kHeaderSize, header + kHeaderSize, 8) != 8) {
            return std::nullopt;
        }
        size =
            (std::uint64_t{BigEndianValue(header + 8, 4)} << 32) | BigEndianValue(header + 12, 4);
    }
    // A size smaller than the header would put End before Body, and a run that goes on at End
    // could stop advancing. Comparing with end - at keeps a huge 64-bit size from wrapping in at +
    // size.
    if (size < headerSize || size > end - at) {
        return std::nullopt;
    }
    atom.Body = at + headerSize;
    atom.End = at + size;
    return atom;
}
