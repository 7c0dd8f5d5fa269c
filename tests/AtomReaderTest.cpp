#include "engine/AtomReader.h"

#include "engine/BigEndianValue.h"
#include "moviemaker/MovieBuilder.h"
#include "support/MovieIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// Bytes in memory as a source, remembering how far any read reached.
class MemoryBytes final : public ByteSource {
  public:
    explicit MemoryBytes(const Bytes& bytes) : m_bytes(bytes) {}

    std::uint64_t Length() override { return m_bytes.size(); }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
        m_reached = std::max(m_reached, offset + count);
        if (offset >= m_bytes.size()) {
            return 0;
        }
        const std::size_t got = std::min<std::size_t>(count, m_bytes.size() - offset);
        std::memcpy(buffer, m_bytes.data() + offset, got);
        return got;
    }
    std::optional<InFile> Locate(std::uint64_t, std::uint64_t) override { return std::nullopt; }

    std::uint64_t Reached() const { return m_reached; }

  private:
    const Bytes& m_bytes;
    std::uint64_t m_reached = 0;
};

// An atom's header: a 32-bit size (or 1 and a 64-bit one), its type.
Bytes Header(std::uint64_t size, const char* type, std::optional<std::uint64_t> wide = {}) {
    Bytes header(wide ? 16 : 8);
    PutBigEndian(header.data(), size, 4);
    std::copy_n(type, 4, header.begin() + 4);
    if (wide) {
        PutBigEndian(header.data() + 8, *wide, 8);
    }
    return header;
}

} // namespace

// The atoms the reader finds one after another in a span, against the plain
// model of the tests (AtomRun): sizes 0 (to the end of the span, wherever the
// atom starts) and 1 (a 64-bit size of at least the 16 bytes of its header,
// the header itself inside the span); and nothing is ever read past the span.
TEST(AtomReader, ReadsTheAtomsOfASpanAsTheModelDoes) {
    const Bytes junk(8, 0x55);
    const struct {
        const char* name;
        Bytes bytes;
        std::uint64_t begin, end;
        std::size_t atoms; // what both must find
    } cases[] = {
        {"two atoms filling the span", Concat({Header(8, "free"), Header(12, "skip"), junk}), 0, 20,
         2},
        {"a size of 0 behind another reaches the span's end",
         Concat({junk, Header(8, "free"), Header(0, "mdat"), junk, junk}), 8, 40, 2},
        {"a size of 0 at the span's start", Concat({Header(0, "mdat"), junk}), 0, 16, 1},
        {"a 64-bit size of 16", Concat({Header(1, "mdat", 16), Header(8, "moov")}), 0, 24, 2},
        {"a 64-bit size of 8 to 15 is no atom", Concat({Header(1, "mdat", 12), junk}), 0, 24, 0},
        {"a 64-bit header across the span's end",
         Concat({Header(8, "free"), Header(1, "mdat", 16), junk}), 0, 20, 1},
        {"an atom longer than the span", Concat({Header(8, "free"), Header(64, "moov")}), 0, 16, 1},
        {"a size below its header", Concat({Header(4, "free"), junk}), 0, 16, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryBytes source(c.bytes);
        AtomReader reader(source);
        std::vector<AtomSpan> found;
        reader.Children(c.begin, c.end, [&](const Atom& atom) {
            found.push_back({atom.Start, atom.Body, atom.End, std::string(atom.Type, 4)});
            return false;
        });
        const std::vector<AtomSpan> model = AtomRun(c.bytes, c.begin, c.end);
        ASSERT_EQ(found.size(), c.atoms);
        ASSERT_EQ(model.size(), c.atoms);
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].Start, model[i].Start);
            EXPECT_EQ(found[i].Body, model[i].Body);
            EXPECT_EQ(found[i].End, model[i].End);
            EXPECT_EQ(found[i].Type, model[i].Type);
        }
        EXPECT_LE(source.Reached(), c.end) << "read past the span";
    }
}
