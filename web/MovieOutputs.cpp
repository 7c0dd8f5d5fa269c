#include "web/MovieOutputs.h"

#include "engine/Crc32.h"
#include "engine/OutputNamer.h"
#include "engine/WavHeader.h"
#include "engine/WavRate.h"
#include "framework/PathParts.h"

std::string PictureName(const std::string& displayName, std::size_t number) {
    return SuffixedName(BaseName(displayName), static_cast<std::int64_t>(number), ".jpg");
}

MovieOutputs MakeMovieOutputs(const std::string& displayName, const RangeWalk& walk,
                              DosMoment moment) {
    const std::string baseName = BaseName(displayName);
    MovieOutputs outputs;
    const WavRate wav = ChooseWavRate(0, walk.Description);
    outputs.WavRate = wav.Rate;
    outputs.WavProblem = wav.Problem;
    outputs.SoundName = SuffixedName(baseName, 0, wav.Rate != 0 ? ".wav" : ".raw");

    std::uint32_t soundCrc = walk.SoundCrc;
    if (wav.Rate != 0) {
        const auto header = WavHeader(wav.Rate, walk.SoundBytes);
        outputs.Sound.AddMade(header);
        soundCrc = Crc32Combine(Crc32(0, header), walk.SoundCrc, walk.SoundBytes);
    }
    for (const auto& [start, end] : walk.Sound) {
        outputs.Sound.AddMovie(start, end);
    }
    if (wav.Rate != 0 && walk.SoundBytes % 2 != 0) {
        const unsigned char pad[] = {0}; // RIFF pads an odd chunk
        outputs.Sound.AddMade(pad);
        soundCrc = Crc32(soundCrc, pad);
    }

    StoredZip zip(moment.Time, moment.Date);
    for (std::size_t i = 0; i < walk.Pictures.size(); ++i) {
        const PagePicture& picture = walk.Pictures[i];
        zip.AddMovieSlice(PictureName(displayName, i), picture.Crc, picture.Start, picture.End);
    }
    zip.Add(outputs.SoundName, soundCrc, outputs.Sound);
    outputs.ZipName = SuffixedName(baseName, 0, ".zip");
    outputs.Zip = zip.Finish();
    return outputs;
}

double PlaybackFramesPerSecond(const RangeWalk& walk, std::uint32_t wavRate) {
    if (const auto& frames = walk.Description.Frames) {
        return static_cast<double>(frames->TimeScale) / frames->FrameDuration;
    }
    if (wavRate != 0 && walk.SoundBytes != 0) {
        return static_cast<double>(walk.Pictures.size()) * wavRate /
               static_cast<double>(walk.SoundBytes);
    }
    return 0;
}
