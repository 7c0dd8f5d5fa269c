#include "engine/WavRate.h"

#include <utility>

namespace {

WavRate None(std::string problem) {
    return {0, std::move(problem)};
}

// A four-character code as text, a damaged one's bytes shown safely.
std::string Printable(const std::string& code) {
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (const char c : code) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            text += c;
        } else {
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        }
    }
    return text;
}

} // namespace

WavRate ChooseWavRate(std::uint32_t givenRate, const MovieDescription& description) {
    if (givenRate != 0) {
        return {givenRate, {}};
    }
    if (!description.Sound) {
        return None("the movie has no readable sound description");
    }
    const SoundDescription& sound = *description.Sound;
    // Version 2 keeps the rate as a 64-bit float further on and fills the
    // fields read here with fixed values.
    if (sound.Version > 1) {
        return None("the movie's sound description is of version " + std::to_string(sound.Version) +
                    ", which is not read");
    }
    if (sound.Format != "raw ") {
        return None("the movie's sound is of format '" + Printable(sound.Format) +
                    "', not 8-bit unsigned 'raw '");
    }
    if (sound.Channels != 1) {
        return None("the movie's sound has " + std::to_string(sound.Channels) + " channels, not 1");
    }
    if (sound.BitsPerSample != 8) {
        return None("the movie's sound has " + std::to_string(sound.BitsPerSample) +
                    " bits a sample, not 8");
    }
    // 16.16 fixed point, rounded: an old rate like 22254.54 Hz plays as 22255,
    // and none comes above 65536, well under kMostWavRate.
    const std::uint32_t rate =
        static_cast<std::uint32_t>((static_cast<std::uint64_t>(sound.SampleRate) + 0x8000) >> 16);
    if (rate == 0) {
        return None("the movie's sound description gives a rate of " + std::to_string(rate) +
                    " Hz");
    }
    return {rate, {}};
}
