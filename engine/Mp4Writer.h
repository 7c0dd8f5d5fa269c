#pragma once

#include "engine/Mp4MovieBox.h"
#include "engine/Mp4Sink.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Writes an MP4 file as its samples come, through sink: the file type box at
// once, then each chunk of samples in a media data box of its own as soon as
// it is complete (about a second, or 1 MiB, of one track; a sample of 1 MiB
// or more alone, handed on without a copy), and the movie box
// with every sample's place at the end, as every player reads it. Nothing
// but the chunk in hand and the sample tables is held, so memory stays small
// whatever the movie's length. The video track, when there is one, is track
// 1. Durations are exact: the video lasts its frames times the frame
// duration; the sound's edit plays Duration samples behind the priming.
// Offsets past 4 GiB make a track's chunk offsets 64-bit (co64).
class Mp4Writer {
  public:
    // At least one of the tracks; the video's configuration and the sound's
    // rate are not empty. Writes the file type box.
    Mp4Writer(Mp4Sink& sink, std::optional<Mp4Video> video, std::optional<Mp4Sound> sound);

    // The next coded frame in decoding order, smaller than 4 GiB less
    // 8 bytes. sync: a frame
    // that decodes on its own (an IDR frame). presented: its number in the
    // order of presentation, from 0; it differs from the decoding order only
    // where the encoder reorders frames, and then the track gets composition
    // offsets and an edit that starts at the first frame shown.
    void AddFrame(std::span<const unsigned char> frame, bool sync, std::uint32_t presented);
    // The next coded sound packet, smaller than 4 GiB less 8 bytes; its duration comes from the
    // codec (AAC: 1024 samples; Opus: its table of contents).
    void AddSound(std::span<const unsigned char> packet);
    // Writes the chunks in hand and the movie box. Nothing may be added
    // after it.
    void Finish();

    // The bytes handed to the sink so far.
    std::uint64_t Size() const { return m_size; }

  private:
    // A track's samples so far and the chunk in hand: a media data box's
    // header, then its samples.
    struct Track {
        Mp4TrackSamples Samples;
        std::vector<unsigned char> Pending;
        std::uint32_t PendingSamples = 0;
        std::uint64_t PendingDuration = 0;
    };

    void Add(Track& track, std::span<const unsigned char> sample, std::uint32_t duration,
             std::uint32_t timeScale);
    void Flush(Track& track);
    void Hand(std::span<const unsigned char> bytes);

    Mp4Sink& m_sink;
    std::optional<Mp4Video> m_video;
    std::optional<Mp4Sound> m_sound;
    Track m_frames;
    Track m_packets;
    std::uint64_t m_size = 0;
};
