// The repair over arbitrary file bytes: the walk (WalkWholeFrames), the rate
// choice from descriptions read out of the input (ChooseRepairRates) and the
// repaired movie written into an empty folder (WriteRepairedMovie). The file
// written is judged by a plain reading of its bytes (tests/support/
// MovieIndex), never by the writer's own code: the bytes in front of the
// media data as they were, each old index made "free"; a media data atom
// holding exactly the kept payload; a movie atom behind it up to the file's
// end; samples that lie in the media data and cover it exactly, the frames
// being the walk's; durations that agree with the counts and the rates.
//
// The input's last byte chooses what the user gives (--fps, --rate, --like),
// which sources can be read, where their descriptions start in the input,
// and whether a stop is raised before the copy.

#include "FuzzCheck.h"

#include "engine/ChooseRepairRates.h"
#include "engine/MovieAtom.h"
#include "engine/WriteRepairedMovie.h"
#include "framework/File.h"
#include "support/ExpectedDescription.h"
#include "support/MovieIndex.h"
#include "support/RecordingReporter.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>

namespace {

constexpr std::uint64_t kMost32Field = 0xFFFFFFFF; // the checks keep their own

bool EndsWithFullStop(const std::string& text) {
    return !text.empty() && text.back() == '.';
}

// The whole sound rate that a description's 16.16 rate rounds to.
std::uint32_t WholeRate(const SoundDescription& sound) {
    return static_cast<std::uint32_t>((std::uint64_t{sound.SampleRate} + 0x8000) >> 16);
}

// Runs the rate choice with sources read from slices of the input and checks
// what any choice must show; gives the rates chosen.
std::optional<RepairRates> ChooseRates(const WholeFrameWalk& walk, const Bytes& input,
                                       unsigned char control) {
    RateRequest request;
    if ((control & 1) != 0) {
        request.Fps = 1 + input[input.size() / 3] % 250;
    }
    if ((control & 2) != 0) {
        request.SoundRate =
            1 + static_cast<std::uint32_t>(input[input.size() / 4] << 8 | input[input.size() / 5]) %
                    kMostMovieSoundRate;
    }
    if ((control & 4) != 0) {
        request.Like = "like.mov";
    }
    const std::vector<std::string> neighbours = {"m_repaired.mov", "n.mov", "o.mov"};
    // Each source's description starts somewhere else in the input; one in
    // four cannot be read, and "o.mov" has a frame size of its own.
    const std::map<std::string, std::size_t> starts = {
        {"like.mov", 0},
        {"n.mov", (control >> 3) * input.size() / 32},
        {"o.mov", input.size() / 2},
    };
    std::set<std::string> read;
    std::vector<MovieDescription> offered = {walk.Description};
    const SourceReader reader = [&](const std::string& path) -> std::optional<RateSource> {
        FUZZ_CHECK(path.find("_repaired") == std::string::npos);
        FUZZ_CHECK(read.insert(path).second); // each source once
        const auto start = starts.find(path);
        FUZZ_CHECK(start != starts.end());
        if ((control >> 3) % 4 == 3 && path != "like.mov") {
            return std::nullopt;
        }
        RateSource source;
        source.Description = ExpectedDescription(
            Bytes(input.begin() + static_cast<std::ptrdiff_t>(start->second), input.end()));
        source.Size = walk.Size;
        if (path == "o.mov" && walk.Size) {
            source.Size->Width =
                static_cast<std::uint16_t>(source.Size->Width + ((control & 0x20) != 0 ? 1 : 0));
        }
        offered.push_back(source.Description);
        return source;
    };
    const ChosenRates chosen = ChooseRepairRates(walk, request, neighbours, reader);

    FUZZ_CHECK(chosen.Rates.has_value() == chosen.Problem.empty());
    FUZZ_CHECK(chosen.Rates || EndsWithFullStop(chosen.Problem));
    for (const std::string& note : chosen.Notes) {
        FUZZ_CHECK(EndsWithFullStop(note));
    }
    if (request.Fps != 0 && request.SoundRate != 0) {
        FUZZ_CHECK(read.empty()); // nothing is read once the user gave both
    }
    if (!walk.Size) {
        FUZZ_CHECK(!read.contains("n.mov") && !read.contains("o.mov"));
    }
    if (!chosen.Rates) {
        return std::nullopt;
    }
    const RepairRates& rates = *chosen.Rates;
    FUZZ_CHECK(rates.Frames.TimeScale > 0 && rates.Frames.FrameDuration > 0);
    FUZZ_CHECK(rates.SoundRate >= 1 && rates.SoundRate <= kMostMovieSoundRate);
    // Each rate is the user's or one that a source read offers.
    if (request.Fps != 0) {
        FUZZ_CHECK(rates.Frames == (FrameRate{request.Fps, 1}));
    } else {
        FUZZ_CHECK(std::any_of(offered.begin(), offered.end(), [&](const MovieDescription& d) {
            return d.Frames == rates.Frames;
        }));
    }
    if (request.SoundRate != 0) {
        FUZZ_CHECK(rates.SoundRate == request.SoundRate);
    } else {
        FUZZ_CHECK(std::any_of(offered.begin(), offered.end(), [&](const MovieDescription& d) {
            return d.Sound && WholeRate(*d.Sound) == rates.SoundRate;
        }));
    }
    return rates;
}

// duration units of timeScale in movie time, as a track header must hold
// it: rounded either way, held at 32 bits.
bool InMovieTime(std::uint32_t held, std::uint64_t duration, std::uint32_t timeScale,
                 std::uint32_t movieScale) {
    const std::uint64_t whole = duration / timeScale;
    if (whole > kMost32Field) {
        return held == kMost32Field;
    }
    const std::uint64_t part = duration % timeScale * movieScale;
    const std::uint64_t floor = whole * movieScale + part / timeScale;
    const std::uint64_t ceil = floor + (part % timeScale != 0 ? 1 : 0);
    return held == std::min(floor, kMost32Field) || held == std::min(ceil, kMost32Field);
}

void CheckTrackTimes(const TrackIndex& track, const MovieIndex& index, std::uint32_t timeScale,
                     std::uint64_t samples, std::uint64_t sampleDuration) {
    const std::uint64_t duration = samples * sampleDuration;
    FUZZ_CHECK(track.MediaTimeScale == timeScale);
    FUZZ_CHECK(track.MediaDuration == std::min(duration, kMost32Field));
    FUZZ_CHECK(InMovieTime(track.TrackDuration, duration, timeScale, index.TimeScale));
    FUZZ_CHECK(track.TimeToSample.size() == 1);
    FUZZ_CHECK(track.TimeToSample[0].first == samples);
    FUZZ_CHECK(track.TimeToSample[0].second == sampleDuration);
}

// The repaired movie's bytes against the input it was made from.
void CheckRepaired(const Bytes& input, const Bytes& out, const WholeFrameWalk& walk,
                   const RepairRates& rates) {
    const std::uint64_t front = walk.Area.Offset - walk.Area.HeaderSize;
    const auto kept = static_cast<std::uint64_t>(walk.End());
    FUZZ_CHECK(out.size() > front);

    // In front of the media data: the input's bytes, every top-level movie
    // atom there renamed "free".
    Bytes expectedFront(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(front));
    const std::vector<AtomSpan> frontAtoms = AtomRun(input, 0, front);
    for (const AtomSpan& atom : frontAtoms) {
        if (atom.Type == "moov") {
            std::copy_n("free", 4,
                        expectedFront.begin() + static_cast<std::ptrdiff_t>(atom.Start + 4));
        }
    }
    FUZZ_CHECK(std::equal(expectedFront.begin(), expectedFront.end(), out.begin()));

    // Behind it only the media data and the movie atom, up to the file's end.
    const std::vector<AtomSpan> back = AtomRun(out, front, out.size());
    FUZZ_CHECK(back.size() == 2);
    const AtomSpan& mdat = back[0];
    const AtomSpan& moov = back[1];
    FUZZ_CHECK(mdat.Type == "mdat" && moov.Type == "moov");
    FUZZ_CHECK(mdat.End - mdat.Body == kept);
    FUZZ_CHECK(moov.End == out.size());
    const auto payload = input.begin() + static_cast<std::ptrdiff_t>(walk.Area.Offset);
    FUZZ_CHECK(std::equal(payload, payload + static_cast<std::ptrdiff_t>(kept),
                          out.begin() + static_cast<std::ptrdiff_t>(mdat.Body)));
    // Where the atoms in front add up to the media data's header, the whole
    // file's do to its size.
    if (frontAtoms.empty() ? front == 0 : frontAtoms.back().End == front) {
        const std::vector<AtomSpan> all = AtomRun(out, 0, out.size());
        FUZZ_CHECK(!all.empty() && all.back().End == out.size());
    }

    const MovieIndex index = ReadMovieIndex(out, moov);
    std::uint64_t soundBytes = 0;
    for (const ByteRange& chunk : walk.SoundChunks) {
        soundBytes += static_cast<std::uint64_t>(chunk.Size());
    }
    FUZZ_CHECK(index.TimeScale > 0);
    FUZZ_CHECK(index.Tracks.size() == (soundBytes > 0 ? 2u : 1u));
    std::uint32_t longest = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pieces;
    for (const TrackIndex& track : index.Tracks) {
        longest = std::max(longest, track.TrackDuration);
        pieces.insert(pieces.end(), track.Chunks.begin(), track.Chunks.end());
        if (track.Kind == "vide") {
            FUZZ_CHECK(track.Format == "jpeg");
            FUZZ_CHECK(walk.Size && track.Width == walk.Size->Width &&
                       track.Height == walk.Size->Height);
            FUZZ_CHECK(track.SampleCount == walk.Frames.size());
            FUZZ_CHECK(track.Chunks.size() == walk.Frames.size());
            CheckTrackTimes(track, index, rates.Frames.TimeScale, walk.Frames.size(),
                            rates.Frames.FrameDuration);
            for (const auto& [offset, size] : track.Chunks) {
                FUZZ_CHECK(size >= 4 && offset >= mdat.Body && offset + size <= mdat.End);
                FUZZ_CHECK(out[offset] == 0xFF && out[offset + 1] == 0xD8);
                FUZZ_CHECK(out[offset + size - 2] == 0xFF && out[offset + size - 1] == 0xD9);
            }
        } else {
            FUZZ_CHECK(track.Kind == "soun");
            FUZZ_CHECK(track.Format == "raw " && track.Channels == 1 && track.Bits == 8);
            FUZZ_CHECK(track.SampleRate == rates.SoundRate << 16);
            FUZZ_CHECK(track.SampleCount == soundBytes);
            CheckTrackTimes(track, index, rates.SoundRate, soundBytes, 1);
        }
    }
    FUZZ_CHECK(index.Tracks[0].Kind == "vide");
    FUZZ_CHECK(index.Duration == longest);
    // Frames and sound together cover the kept payload exactly.
    std::sort(pieces.begin(), pieces.end());
    std::uint64_t at = mdat.Body;
    for (const auto& [offset, size] : pieces) {
        FUZZ_CHECK(offset == at && size > 0);
        at += size;
    }
    FUZZ_CHECK(at == mdat.End);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TempFolder folder;
    static const std::string path = folder / "movie.mov";
    static const TempFolder outputs;
    if (size == 0) {
        return 0;
    }
    const Bytes input(data, data + size);
    const unsigned char control = input.back();
    WriteFile(path, input);

    std::optional<OpenedMovie> movie = OpenCameraMovie(path);
    if (!movie) {
        return 0;
    }
    RecordingReporter reporter;
    WholeFrameWalk walk;
    FUZZ_CHECK(WalkWholeFrames(*movie, "movie.mov", reporter, nullptr, &walk) ==
               WalkOutcome::Walked);
    FUZZ_CHECK(walk.End() <= movie->Area.Count);

    std::optional<RepairRates> rates = ChooseRates(walk, input, control);
    if (walk.Frames.empty() || !walk.Size) {
        return 0; // nothing the repair writes
    }
    if (!rates) {
        // Rates the input gives, so that every walk reaches the writer.
        rates = RepairRates{{1u + input[0], 1u + input[size / 2]},
                            1u + input[size / 3] * 257u % kMostMovieSoundRate};
    }
    const std::atomic<bool> stop = (control & 0xC0) == 0xC0;
    RepairedMovie repaired;
    const RepairOutcome outcome = WriteRepairedMovie(*movie, "movie.mov", walk, *rates,
                                                     outputs.Path().string(), &stop, &repaired);
    movie->File.Close();
    if (outcome == RepairOutcome::Stopped) {
        FUZZ_CHECK(stop);
        FUZZ_CHECK(outputs.Names().empty()); // nothing half written stays
        return 0;
    }
    FUZZ_CHECK(outcome == RepairOutcome::Repaired);
    FUZZ_CHECK(outputs.Names() == std::set<std::string>{"movie_repaired.mov"});
    const Bytes out = ReadFile(repaired.Path);
    std::filesystem::remove(repaired.Path);
    CheckRepaired(input, out, walk, *rates);
    FUZZ_CHECK(ReadFile(path) == input); // the damaged movie as it was
    return 0;
}
