#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

// Where the chain of segments from a position of a frame's header leads, as
// far as a walk of WholeJpegSplitter has followed it, so that no later start
// walks that chain again: data crafted as one long chain of segments with a
// start marker inside every segment would otherwise be judged in time
// quadratic in its size.
//
// A link of a position says that the chain (segments and fill bytes, before
// the first scan) leads from there to Target, where it Continues (followed no
// further yet), holds a scan's header (Scan), breaks (Broken: no segment can
// begin there) or runs into the end of the data (Cut); FrameHeader tells
// whether a frame header (SOF) lies on the way, the position itself included
// and Target left out. Links are facts of the data alone, whichever start's
// walk found them.
//
// Links are kept for the positions within kReach of one another: a position
// forgets its link when one kReach positions further on is linked, and never
// takes another position's link for its own (a slot names its position's
// kReach-th part modulo 255; the links are all forgotten when positions pass
// into the next 255 of them, which a walk does once in 64 MiB). Memory: 1 MiB,
// taken at the first Set (zeroed by the system as it is touched). Throws
// CMemoryException when it cannot be had.
class SegmentLinks {
  public:
    enum class Kind : std::uint8_t { None, Continues, Scan, Broken, Cut };

    struct Link {
        Kind Is = Kind::None; // None: no walk has been here
        std::int64_t Target = 0;
        bool FrameHeader = false;

        friend bool operator==(const Link&, const Link&) = default;
    };

    // The farthest a link may lead, and the span of positions whose links
    // are all kept together.
    static constexpr std::int64_t kReach = std::int64_t{1} << 18;

    Link At(std::int64_t position) const {
        const std::uint32_t entry = EntryOf(position);
        if (entry == 0) {
            return {};
        }
        return {static_cast<Kind>((entry >> kKindShift) & kKindMask),
                position + static_cast<std::int64_t>(entry & kTargetMask),
                (entry & kFrameHeaderBit) != 0};
    }

    // Whether a walk has been at position: At(position).Is != None.
    bool Known(std::int64_t position) const { return EntryOf(position) != 0; }

    // position <= link.Target < position + kReach.
    void Set(std::int64_t position, const Link& link) {
        if (!m_entries || position / kReach / kTags != m_round) {
            Begin(position / kReach / kTags);
        }
        m_entries[Slot(position)] = static_cast<std::uint32_t>(link.Target - position) |
                                    static_cast<std::uint32_t>(link.Is) << kKindShift |
                                    (link.FrameHeader ? kFrameHeaderBit : 0) |
                                    Tag(position) << kTagShift;
    }

  private:
    static constexpr std::uint32_t kTargetMask = (std::uint32_t{1} << 20) - 1;
    static constexpr int kKindShift = 20;
    static constexpr std::uint32_t kKindMask = 7;
    static constexpr std::uint32_t kFrameHeaderBit = std::uint32_t{1} << 23;
    static constexpr int kTagShift = 24;
    static constexpr std::int64_t kTags = 255; // a tag of 0 marks an empty slot

    static std::size_t Slot(std::int64_t position) {
        return static_cast<std::size_t>(position & (kReach - 1));
    }
    static std::uint32_t Tag(std::int64_t position) {
        return static_cast<std::uint32_t>(position / kReach % kTags) + 1;
    }
    // The slot's entry when it holds position's link; 0 otherwise.
    std::uint32_t EntryOf(std::int64_t position) const {
        if (!m_entries || position / kReach / kTags != m_round) {
            return 0;
        }
        const std::uint32_t entry = m_entries[Slot(position)];
        return entry >> kTagShift == Tag(position) ? entry : 0;
    }
    // Makes the links (afresh) those of the round-th 255 parts of positions.
    void Begin(std::int64_t round);

    struct Free {
        void operator()(std::uint32_t* entries) const { std::free(entries); }
    };
    std::unique_ptr<std::uint32_t[], Free> m_entries;
    std::int64_t m_round = 0;
};
