#pragma once

#include "engine/ReadMovieDescription.h"

#include <cstdint>
#include <optional>
#include <vector>

// An MP4 file's H.264 track: frames of Width x Height pixels, each lasting
// Rate.FrameDuration units of which Rate.TimeScale make a second.
struct Mp4Video {
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    FrameRate Rate;
    // The encoder's AVCDecoderConfigurationRecord, the body of the avcC box.
    // The frames are in its form: NAL units each behind its length.
    std::vector<unsigned char> AvcConfiguration;
};

enum class Mp4SoundCodec { Aac, Opus };

// An MP4 file's sound track: AAC-LC (1024 samples a packet) or Opus.
struct Mp4Sound {
    Mp4SoundCodec Codec = Mp4SoundCodec::Opus;
    // The coded stream's rate, the track's time scale: always 48000 for Opus.
    std::uint32_t SampleRate = 0;
    std::uint16_t Channels = 1; // 1 or 2
    // AAC: the AudioSpecificConfig, written into the esds box.
    std::vector<unsigned char> AacConfiguration;
    // Opus: the sound's rate before coding, told in the dOps box.
    std::uint32_t InputSampleRate = 0;
    // The samples the encoder puts in front of the sound: AAC's priming,
    // Opus's pre-skip. The track's edit starts behind them.
    std::uint32_t Priming = 0;
    // How long the sound lasts, at SampleRate: the edit's length, which
    // leaves out the padding behind the last packet's sound. Held to what
    // the packets hold behind the priming.
    std::uint64_t Duration = 0;
};

// One track's samples as a writer laid them out in the file: what its
// sample tables say.
struct Mp4TrackSamples {
    std::vector<std::uint32_t> Sizes;
    std::vector<std::uint32_t> Durations; // in the track's time scale, one a sample
    // Video: the numbers (from 1) of the frames that decode on their own, and
    // each frame's number in the order of presentation (from 0), in decoding
    // order. Sound: empty, every packet decodes on its own.
    std::vector<std::uint32_t> Sync;
    std::vector<std::uint32_t> Presented;
    // Where each chunk's first sample lies in the file, and its sample count.
    std::vector<std::uint64_t> ChunkOffsets;
    std::vector<std::uint32_t> ChunkSamples;
};

// The movie box ("moov") of an MP4 file with these tracks (at least one),
// whose samples lie where frames and packets say: a movie header, then the
// video track and the sound track, each with its edit where one is needed
// (the sound's always: it starts behind the priming and lasts Duration; the
// video's when its frames are reordered), its sample description (avc1 and
// avcC; mp4a and esds, or Opus and dOps) and its tables (stts, ctts where
// frames are reordered, stss where not every sample is a sync sample, stsc,
// stsz, stco, or co64 when a chunk lies past 4 GiB, and the sound's roll
// group). The movie's time scale is the sound's rate, else the video's.
// Fields that do not fit their 32 bits are held at their highest value. A
// plain function of its arguments.
std::vector<unsigned char> Mp4MovieBox(const std::optional<Mp4Video>& video,
                                       const Mp4TrackSamples& frames,
                                       const std::optional<Mp4Sound>& sound,
                                       const Mp4TrackSamples& packets);
