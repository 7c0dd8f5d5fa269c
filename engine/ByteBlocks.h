#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Sixteen bytes compared at once, for the splitters' marker searches: GCC and
// Clang make these the processor's vector instructions on every target
// (WebAssembly SIMD in the page), and plain code where it has none. Comparing
// two Blocks gives Lanes: one all-ones byte where the comparison held.

using Block = unsigned char __attribute__((vector_size(16)));
inline constexpr std::size_t kBlock = sizeof(Block);

// The sixteen bytes from bytes, at any alignment.
inline Block LoadBlock(const unsigned char* bytes) {
    Block block;
    std::memcpy(&block, bytes, kBlock);
    return block;
}

// Whether any lane of a comparison's result is set.
template <typename Lanes> bool AnyLaneSet(const Lanes& lanes) {
    static_assert(sizeof(Lanes) == 2 * sizeof(std::uint64_t));
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// The index of the first lane set in a comparison's result; kBlock for none.
template <typename Lanes> std::size_t FirstLane(const Lanes& lanes) {
    std::uint64_t halves[2];
    static_assert(sizeof lanes == sizeof halves);
    std::memcpy(halves, &lanes, sizeof halves);
    for (int half = 0; half < 2; ++half) {
        if (halves[half] != 0) {
            const int bit = std::endian::native == std::endian::little
                                ? std::countr_zero(halves[half])
                                : std::countl_zero(halves[half]);
            return static_cast<std::size_t>(8 * half + bit / 8);
        }
    }
    return kBlock;
}

// One bit for each lane of a comparison's result that is set, lane 0 the
// lowest: the most significant bit of each byte gathered by a multiply.
template <typename Lanes> std::uint32_t LaneBits(const Lanes& lanes) {
    static_assert(std::endian::native == std::endian::little, "lanes as the bytes of halves");
    std::uint64_t halves[2];
    static_assert(sizeof lanes == sizeof halves);
    std::memcpy(halves, &lanes, sizeof halves);
    constexpr std::uint64_t kTops = 0x8080808080808080;
    constexpr std::uint64_t kGather = 0x0002040810204081;
    return static_cast<std::uint32_t>(((halves[0] & kTops) * kGather) >> 56) |
           static_cast<std::uint32_t>(((halves[1] & kTops) * kGather) >> 56) << 8;
}
