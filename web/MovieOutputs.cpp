/*
 * Turns a finished walk into the files offered for a movie, without reading the movie again:
 * everything is derived from the ranges, counts and CRCs the walk gathered. The sound is composed
 * first, because its rate decides the file's name and its pieces and CRC then go into the ZIP
 * behind the pictures. The same rate, handed back in the outputs, is what the two frame rate
 * functions expect as wavRate when the movie's description gives no frame rate.
 */
#include "web/MovieOutputs.h"

#include "engine/BigEndianValue.h"
#include "engine/Crc32.h"
#include "engine/OutputNamer.h"
#include "engine/WavHeader.h"
#include "engine/WavRate.h"
#include "framework/PathParts.h"

#include <numeric>

DosMoment LocalDosMoment(std::time_t moment) {
    std::tm local{};
    // A moment that cannot be converted falls back to the first date MS-DOS can hold.
    if (::localtime_r(&moment, &local) == nullptr) {
        return ToDosMoment(1980, 1, 1, 0, 0, 0);
    }
    // tm_year counts from 1900 and tm_mon from 0, so 105 and 0 stand for January 2005.
    return ToDosMoment(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min, local.tm_sec);
}

std::string PictureName(const std::string& displayName, std::size_t number) {
    return SuffixedName(BaseName(displayName), static_cast<std::int64_t>(number), ".jpg");
}

MovieOutputs MakeMovieOutputs(const std::string& displayName, const RangeWalk& walk,
                              DosMoment moment, const std::string& folder) {
    const std::string baseName = BaseName(displayName);
    MovieOutputs outputs;
    const WavRate wav = ChooseWavRate(0, walk.Description);
    outputs.WavRate = wav.Rate;
    outputs.WavProblem = wav.Problem;
    outputs.SoundName = SuffixedName(baseName, 0, wav.Rate != 0 ? ".wav" : ".raw");

    // The CRC must follow the bytes in file order: header, sound, pad. Raw sound keeps the walk's
    // CRC unchanged.
    std::uint32_t soundCrc = walk.SoundCrc;
    if (wav.Rate != 0) {
        const auto header = WavHeader(wav.Rate, walk.SoundBytes);
        outputs.Sound.AddMade(header);
        // Joins the header's CRC to the walk's by the sound's length, which spares a second pass
        // over the sound.
        soundCrc = Crc32Combine(Crc32(0, header), walk.SoundCrc, walk.SoundBytes);
    }
    for (const auto& [start, end] : walk.Sound) {
        outputs.Sound.AddMovie(start, end);
    }
    // 1001 sound bytes get one zero byte behind them; the header was still given 1001. Raw sound
    // is never padded.
    if (wav.Rate != 0 && walk.SoundBytes % 2 != 0) {
        const unsigned char pad[] = {0}; // RIFF pads an odd chunk
        outputs.Sound.AddMade(pad);
        soundCrc = Crc32(soundCrc, pad);
    }

    StoredZip zip(moment.Time, moment.Date);
    for (std::size_t i = 0; i < walk.Pictures.size(); ++i) {
        const PagePicture& picture = walk.Pictures[i];
        zip.AddMovieSlice(folder + PictureName(displayName, i), picture.Crc, picture.Start,
                          picture.End);
    }
    outputs.SoundCrc = soundCrc;
    zip.Add(folder + outputs.SoundName, soundCrc, outputs.Sound);
    // Movies of one name from two folders of a take get two archives.
    outputs.ZipName = SuffixedName(
        folder.empty() ? baseName : NamePart(folder.substr(0, folder.size() - 1)) + "_" + baseName,
        0, ".zip");
    outputs.Mp4Name = BaseName(outputs.ZipName) + ".mp4";
    outputs.Zip = zip.Finish();
    return outputs;
}

double PlaybackFramesPerSecond(const RangeWalk& walk, std::uint32_t wavRate) {
    if (const auto& frames = walk.Description.Frames) {
        return static_cast<double>(frames->TimeScale) / frames->FrameDuration;
    }
    // 300 pictures over 160000 sound bytes at 8000 give 300 * 8000 / 160000 = 15.
    if (wavRate != 0 && walk.SoundBytes != 0) {
        return static_cast<double>(walk.Pictures.size()) * wavRate /
               static_cast<double>(walk.SoundBytes);
    }
    return 0;
}

std::optional<FrameRate> Mp4FrameRate(const RangeWalk& walk, std::uint32_t wavRate) {
    if (walk.Description.Frames) {
        return walk.Description.Frames;
    }
    // Without pictures the scale would be 0, which is no rate, so that case gives nothing too.
    if (wavRate == 0 || walk.SoundBytes == 0 || walk.Pictures.empty()) {
        return std::nullopt;
    }
    // Frames a second: frames x rate / samples.
    std::uint64_t scale = std::uint64_t{walk.Pictures.size()} * wavRate;
    std::uint64_t duration = walk.SoundBytes;
    // With 300 pictures, 8000 and 160000 bytes, 2400000 / 160000 is divided by 160000 and becomes
    // 15 / 1.
    const std::uint64_t common = std::gcd(scale, duration);
    scale /= common;
    duration /= common;
    // Halving both parts keeps the ratio nearly the same. Rounding up leaves a 1 at 1, so neither
    // part can reach 0.
    while (scale > kMost32 || duration > kMost32) {
        scale = (scale + 1) / 2;
        duration = (duration + 1) / 2;
    }
    return FrameRate{static_cast<std::uint32_t>(scale), static_cast<std::uint32_t>(duration)};
}
