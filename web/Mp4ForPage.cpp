// The engine's side of the page's MP4: the worker (mp4-worker.js) encodes
// the frames and the sound with the browser's encoders and hands every coded
// sample here, where Mp4Writer lays out the file; its bytes go back to the
// worker as they are made (Module.korvexMp4Write), for the disk.
//
// The calls, for job numbers the worker chooses (several may run at once):
//   KorvexMp4Space(size)  room for the next sample, valid until the next call
//   KorvexMp4Begin(job, ...)  the tracks; writes the file type box
//   KorvexMp4Frame(job, size, sync, presented)  the sample in the room
//   KorvexMp4Sound(job, size)  likewise, a sound packet
//   KorvexMp4Finish(job)  writes the rest; the job ends
//   KorvexMp4Drop(job)  ends the job without writing more

#include "engine/Mp4Writer.h"
#include "engine/OpusStream.h"

#include <emscripten.h>

#include <algorithm>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace {

// clang-format off
EM_JS(void, Mp4Out, (int job, const unsigned char* bytes, size_t size), {
    Module.korvexMp4Write(job, HEAPU8.slice(bytes, bytes + size));
});
// clang-format on

class PageSink : public Mp4Sink {
  public:
    explicit PageSink(int job) : m_job(job) {}
    void Write(std::span<const unsigned char> bytes) override {
        Mp4Out(m_job, bytes.data(), bytes.size());
    }

  private:
    int m_job;
};

struct PageMp4 {
    explicit PageMp4(int job, std::optional<Mp4Video> video, std::optional<Mp4Sound> sound)
        : Sink(job), Writer(Sink, std::move(video), std::move(sound)) {}
    PageSink Sink;
    Mp4Writer Writer;
};

std::map<int, std::unique_ptr<PageMp4>> g_jobs;
std::vector<unsigned char> g_space;

std::span<const unsigned char> Space(std::size_t size) {
    return {g_space.data(), std::min(size, g_space.size())};
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE unsigned char* KorvexMp4Space(std::size_t size) {
    g_space.resize(size);
    return g_space.data();
}

// The tracks: width, height and the frame rate (timeScale / frameDuration)
// with the H.264 configuration in the room (avcSize bytes; 0: no video);
// soundCodec 0 (none), 1 (AAC-LC) or 2 (Opus) at soundRate, its
// configuration behind the H.264 one in the room (AAC: the
// AudioSpecificConfig; Opus: its identification header, whose pre-skip is
// the priming), aacPriming the AAC encoder's, and the camera's sound:
// cameraSamples at cameraRate, the length the sound track plays. Returns 0
// when the Opus header cannot be read, 1 when the job began.
EMSCRIPTEN_KEEPALIVE int KorvexMp4Begin(int job, int width, int height, double timeScale,
                                        double frameDuration, std::size_t avcSize, int soundCodec,
                                        double soundRate, int channels, std::size_t configSize,
                                        double aacPriming, double cameraSamples,
                                        double cameraRate) {
    const std::span<const unsigned char> room = Space(avcSize + configSize);
    std::optional<Mp4Video> video;
    if (avcSize != 0) {
        video = Mp4Video{
            static_cast<std::uint16_t>(width),
            static_cast<std::uint16_t>(height),
            {static_cast<std::uint32_t>(timeScale), static_cast<std::uint32_t>(frameDuration)},
            {room.begin(), room.begin() + static_cast<std::ptrdiff_t>(avcSize)}};
    }
    std::optional<Mp4Sound> sound;
    if (soundCodec != 0) {
        const auto config = room.subspan(avcSize);
        sound.emplace();
        sound->SampleRate = static_cast<std::uint32_t>(soundRate);
        sound->Channels = static_cast<std::uint16_t>(channels);
        sound->InputSampleRate = static_cast<std::uint32_t>(cameraRate);
        if (soundCodec == 1) {
            sound->Codec = Mp4SoundCodec::Aac;
            sound->AacConfiguration.assign(config.begin(), config.end());
            sound->Priming = static_cast<std::uint32_t>(aacPriming);
        } else {
            const std::optional<OpusHead> head = ReadOpusHead(config);
            if (!head) {
                return 0;
            }
            sound->Codec = Mp4SoundCodec::Opus;
            sound->Priming = head->PreSkip;
        }
        sound->Duration = static_cast<std::uint64_t>(cameraSamples * soundRate / cameraRate + 0.5);
    }
    g_jobs[job] = std::make_unique<PageMp4>(job, std::move(video), std::move(sound));
    return 1;
}

EMSCRIPTEN_KEEPALIVE void KorvexMp4Frame(int job, std::size_t size, int sync, double presented) {
    g_jobs.at(job)->Writer.AddFrame(Space(size), sync != 0, static_cast<std::uint32_t>(presented));
}

EMSCRIPTEN_KEEPALIVE void KorvexMp4Sound(int job, std::size_t size) {
    g_jobs.at(job)->Writer.AddSound(Space(size));
}

EMSCRIPTEN_KEEPALIVE void KorvexMp4Finish(int job) {
    g_jobs.at(job)->Writer.Finish();
    g_jobs.erase(job);
}

EMSCRIPTEN_KEEPALIVE void KorvexMp4Drop(int job) {
    g_jobs.erase(job);
}
}
