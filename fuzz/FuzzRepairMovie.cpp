// The repair over arbitrary file bytes: the walk (WalkWholeFrames), the rate
// choice from descriptions read out of the input (ChooseRepairRates) and the
// repaired movie's pieces (RepairedMoviePieces), judged by a plain reading of
// their bytes (tests/support/MovieIndex), never by the writer's own code: the
// front as it was, each old index made "free", or made anew as the camera
// lays it out; a media data atom holding exactly the kept payload; a movie
// atom behind it up to the file's end; samples that lie in the media data and
// cover it exactly, the frames being the walk's; durations that agree with
// the counts and the rates. Then the promise every front end gives: the
// repair as korvex-cli does it (PlanRepair, then WriteRepairedMovie) either
// writes nothing or writes a movie that reads whole, by the plain reading.
//
// The input's last byte chooses what the user gives (--fps, --rate, --like),
// which sources can be read, where their descriptions start in the input,
// and whether a stop is raised before the copy.

#include "FuzzCheck.h"

#include "engine/BigEndianValue.h"
#include "engine/ChooseRepairRates.h"
#include "engine/MovieAtom.h"
#include "engine/WriteRepairedMovie.h"
#include "framework/File.h"
#include "jobs/PlanRepair.h"
#include "support/BigEndianAt.h"
#include "support/ExpectedDescription.h"
#include "support/MovieIndex.h"
#include "support/RecordingReporter.h"
#include "support/TempFolder.h"
#include "support/WholeJpegReference.h"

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
    // four cannot be read, and "o.mov" and "like.mov" may have a frame size
    // of their own.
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
        const unsigned char otherSize = path == "o.mov" ? 0x20 : path == "like.mov" ? 0x40 : 0;
        if (walk.Size && (control & otherSize) != 0) {
            source.Size->Width = static_cast<std::uint16_t>(source.Size->Width + 1);
        }
        offered.push_back(source.Description);
        return source;
    };
    const ChosenRates chosen = ChooseRepairRates(walk, request, neighbours, reader);

    // Rates, or one sentence why none: a rate missing, or a --like movie of
    // another frame size, which ends the choice before any neighbour.
    const bool likeOfOtherSize = read.contains("like.mov") && walk.Size && (control & 0x40) != 0;
    FUZZ_CHECK(chosen.Refusal.empty() != likeOfOtherSize);
    FUZZ_CHECK(!likeOfOtherSize || (read.size() == 1 && chosen.Problem.empty()));
    FUZZ_CHECK(chosen.Rates.has_value() == (chosen.Problem.empty() && chosen.Refusal.empty()));
    FUZZ_CHECK(chosen.Rates || EndsWithFullStop(chosen.Problem + chosen.Refusal));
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

// The front a repaired movie makes anew: the camera's preview atom and a
// "free" atom holding V = 155, the media data's header at 257.
Bytes CameraFront() {
    Bytes front(257, 0);
    PutBigEndian(front.data(), 20, 4);
    std::copy_n("pnot", 4, front.begin() + 4);
    std::copy_n("PICT", 4, front.begin() + 14);
    PutBigEndian(front.data() + 18, 1, 2);
    PutBigEndian(front.data() + 20, 237, 4);
    std::copy_n("free", 4, front.begin() + 24);
    PutBigEndian(front.data() + 94, 155, 2);
    return front;
}

// The repaired movie's bytes against the input it was made from.
void CheckRepaired(const Bytes& input, const Bytes& out, const WholeFrameWalk& walk,
                   const RepairRates& rates) {
    const auto kept = static_cast<std::uint64_t>(walk.End());
    // In front of the media data: the input's bytes, every top-level movie
    // atom there made a "free" one of its size, V leading to the media data;
    // or, where the input keeps no front of atoms, the camera's made anew.
    Bytes expectedFront = CameraFront();
    if (walk.Front > 0) {
        expectedFront.assign(input.begin(),
                             input.begin() + static_cast<std::ptrdiff_t>(walk.Front));
        const std::vector<AtomSpan> frontAtoms = AtomRun(input, 0, walk.Front);
        FUZZ_CHECK(!frontAtoms.empty() && frontAtoms.back().End == walk.Front);
        for (const AtomSpan& atom : frontAtoms) {
            FUZZ_CHECK(BigEndianAt(input, static_cast<std::size_t>(atom.Start), 4) != 0);
            if (atom.Type == "moov") {
                const auto at = expectedFront.begin() + static_cast<std::ptrdiff_t>(atom.Start);
                if (atom.Body - atom.Start == 8) {
                    PutBigEndian(&*at, atom.End - atom.Start, 4);
                }
                std::copy_n("free", 4, at + 4);
            }
        }
        if (walk.NewV) {
            PutBigEndian(expectedFront.data() + 94, *walk.NewV, 2);
        }
    }
    const std::uint64_t front = expectedFront.size();
    FUZZ_CHECK(out.size() > front);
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
    // The front's atoms add up to the media data's header: the whole file's
    // do to its size.
    const std::vector<AtomSpan> all = AtomRun(out, 0, out.size());
    FUZZ_CHECK(!all.empty() && all.back().End == out.size());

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

// A movie that reads whole by the plain reading: its top-level atoms fill it,
// one index among them reads without a sum that does not add up, and every
// frame it lists is one whole JPEG image and nothing more.
void CheckReadsWhole(const Bytes& out) {
    const std::vector<AtomSpan> top = AtomRun(out, 0, out.size());
    FUZZ_CHECK(!top.empty() && top.back().End == out.size());
    const auto isMoov = [](const AtomSpan& atom) { return atom.Type == "moov"; };
    FUZZ_CHECK(std::count_if(top.begin(), top.end(), isMoov) == 1);
    const MovieIndex index = ReadMovieIndex(out, *std::find_if(top.begin(), top.end(), isMoov));
    std::size_t frames = 0;
    for (const TrackIndex& track : index.Tracks) {
        if (track.Kind != "vide") {
            continue;
        }
        for (const auto& [offset, size] : track.Chunks) {
            FUZZ_CHECK(offset + size <= out.size());
            const Bytes frame(out.begin() + static_cast<std::ptrdiff_t>(offset),
                              out.begin() + static_cast<std::ptrdiff_t>(offset + size));
            const std::vector<FrameRanges> passes = WholeJpegPasses(frame);
            FUZZ_CHECK(!passes.empty() &&
                       passes.front().Picture == (ByteRange{0, static_cast<std::int64_t>(size)}));
            ++frames;
        }
    }
    FUZZ_CHECK(frames > 0);
}

class NullReporter final : public JobReporter {
  public:
    void ReportPass(int, const std::string&) override {}
};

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

    std::optional<CFile> movie;
    movie.emplace(path, CFile::modeRead);
    RecordingReporter reporter;
    WholeFrameWalk walk;
    const WalkOutcome walked = WalkWholeFrames(*movie, "movie.mov", reporter, nullptr, &walk);
    FUZZ_CHECK(walked != WalkOutcome::Stopped);
    if (walked == WalkOutcome::NotCameraMovie) {
        return 0;
    }
    FUZZ_CHECK(walk.End() <= walk.Area.Count);

    std::optional<RepairRates> rates = ChooseRates(walk, input, control);
    if (!walk.Frames.empty() && walk.Size) {
        if (!rates) {
            // Rates the input gives, so that every walk reaches the pieces.
            rates = RepairRates{{1u + input[0], 1u + input[size / 2]},
                                1u + input[size / 3] * 257u % kMostMovieSoundRate};
        }
        const std::atomic<bool> stop = (control & 0xC0) == 0xC0;
        RepairedMovie repaired;
        const RepairOutcome outcome =
            WriteRepairedMovie(*movie, "movie.mov", RepairedMoviePieces(walk, *rates),
                               outputs.Path().string(), &stop, &repaired);
        if (outcome == RepairOutcome::Stopped) {
            FUZZ_CHECK(stop);
            FUZZ_CHECK(outputs.Names().empty()); // nothing half written stays
        } else {
            FUZZ_CHECK(outcome == RepairOutcome::Repaired);
            FUZZ_CHECK(outputs.Names() == std::set<std::string>{"movie_repaired.mov"});
            const Bytes out = ReadFile(repaired.Path);
            std::filesystem::remove(repaired.Path);
            CheckRepaired(input, out, walk, *rates);
        }
    }
    movie->Close();

    // The promise: a repair that ends Ready writes a movie that reads whole.
    NullReporter quiet;
    RepairPlan plan = PlanRepair(path, RateRequest{15, 8000, {}}, quiet, nullptr);
    if (plan.Step == RepairStep::Ready) {
        RepairedMovie repaired;
        FUZZ_CHECK(WriteRepairedMovie(*plan.Movie, "movie.mov", plan.Pieces,
                                      outputs.Path().string(), nullptr,
                                      &repaired) == RepairOutcome::Repaired);
        plan.Movie->Close();
        const Bytes out = ReadFile(repaired.Path);
        std::filesystem::remove(repaired.Path);
        CheckReadsWhole(out);
    } else {
        FUZZ_CHECK(!plan.Movie);
    }
    FUZZ_CHECK(outputs.Names().empty());
    FUZZ_CHECK(ReadFile(path) == input); // the damaged movie as it was
    return 0;
}
