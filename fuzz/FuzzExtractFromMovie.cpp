// The whole job on arbitrary file bytes, into an empty output folder, the
// payload streamed through windows of many sizes, the sound raw or as a WAV
// file, and for some inputs a stop raised at a pass the input chooses. The
// outputs must be exactly what the literal walk over the expected
// payload yields up to the stop (the picture in hand whole or removed, a WAV
// header counting the sound), no file may appear anywhere else, the movie
// stays as it was, and every file the job opened is closed again.
//
// The target makes its own scratch folder its current directory (to see
// that nothing lands there): give libFuzzer absolute corpus paths.

#include "FuzzCheck.h"

#include "engine/ExtractFromMovie.h"
#include "support/ExpectedPayload.h"
#include "support/ExpectedWavHeader.h"
#include "support/LiteralWalk.h"
#include "support/OpenDescriptors.h"
#include "support/RecordingReporter.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>

#include <stdlib.h>

namespace fs = std::filesystem;

namespace {

// Movie names whose base names are odd: empty, dots only, separators of
// other systems, text that looks like a format, a line break.
const struct {
    const char* movie;
    const char* base;
} kNames[] = {
    {"b.mov", "b"},
    {"clip", ""},
    {".mov", ""},
    {"..mov", "."},
    {"...mov", ".."},
    {"a.b.c.MOV", "a.b.c"},
    {"..\\..\\up.mov", "..\\..\\up"},
    {"C:\\x.mov", "C:\\x"},
    {"%1 %s %n.mov", "%1 %s %n"},
    {"line\nbreak.mov", "line\nbreak"},
    {"\xD0\xBA\xD0\xB8\xD0\xBD\xD0\xBE.mov", "\xD0\xBA\xD0\xB8\xD0\xBD\xD0\xBE"},
    {"b.jpg", "b"},
};

constexpr ExtractionOptions kOptions[] = {{1, 1}, {1, 0}, {0, 1}};

constexpr std::size_t kMostFramesUnwatched = 64;

// The arena: a root holding the movie's folder, the output folder and the
// process's current directory, and nothing else.
struct Arena {
    Arena() : in(root / "in"), out(root / "out"), cwd(root / "cwd") {
        fs::create_directory(in);
        fs::create_directory(out);
        fs::create_directory(cwd);
        fs::current_path(cwd);
    }
    TempFolder root;
    std::string in;
    std::string out;
    std::string cwd;
};

std::map<std::string, Bytes> Contents(const std::string& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        FUZZ_CHECK(entry.is_regular_file() && !entry.is_symlink());
        files[entry.path().filename().string()] = ReadFile(entry.path().string());
    }
    return files;
}

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

Bytes Slice(const Bytes& data, const ByteRange& range) {
    if (range.IsEmpty()) {
        return {};
    }
    return Bytes(data.begin() + range.Start, data.begin() + range.End);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Arena arena;

    const Bytes movie(data, data + size);
    const auto& name = kNames[size % std::size(kNames)];
    const ExtractionOptions options = kOptions[size / std::size(kNames) % std::size(kOptions)];
    const std::string moviePath = arena.in + "/" + name.movie;
    const std::string base = name.base;

    const std::optional<Bytes> payload = ExpectedPayload(movie);
    const Walk walk = payload ? LiteralWalk(*payload) : Walk{};
    // Small windows for most inputs, so that markers and ranges fall across
    // the window's edge; the job's own window for the rest.
    const std::size_t window = size % 7 == 6 ? kPayloadWindowSize : 3 + size % 29;
    // The namer with its folder watch and without it. Without, it tries
    // n(n + 1) / 2 names for n frames: only for inputs of few frames. With
    // it: for inputs of many frames, and half of the others.
    const bool watch = size / (std::size(kNames) * std::size(kOptions)) % 2 == 0 ||
                       walk.ranges.size() > kMostFramesUnwatched;
    ::setenv("KORVEX_FOLDER_WATCH", watch ? "on" : "off", 1);
    // The last byte chooses the sound's form and the stop: raised during the
    // report of that pass, or never when the walk has no such pass.
    const unsigned last = size == 0 ? 0 : data[size - 1];
    const std::uint32_t wavRate = (last & 1) != 0 ? 1 + last * 97 : 0;
    const std::size_t stopAt = (last >> 1) % (walk.percents.size() + 2);

    WriteFile(moviePath, movie);
    const int descriptors = OpenDescriptorCount();
    std::atomic<bool> stop{false};
    RecordingReporter reporter;
    reporter.onReport = [&](std::size_t index) { stop = stop || index == stopAt; };
    JobSummary summary;
    JobSettings settings{arena.out, window, wavRate, &stop};
    // Sound buffers of a few bytes for most inputs, so that appends larger
    // than the buffer go straight to the file between flushes.
    settings.SoundBufferSize = size % 5 == 4 ? kAppendBufferSize : size % 23;
    const JobOutcome outcome = ExtractFromMovie(moviePath, options, reporter, settings, &summary);
    const std::map<std::string, Bytes> outputs = Contents(arena.out);

    // The passes done: all, or up to the stop's pass, which is done unless
    // the stop came while its picture was copied and removed it.
    std::size_t done = walk.ranges.size();
    bool pictureRemoved = false;
    if (stopAt < walk.ranges.size()) {
        const std::string inHand =
            base + (stopAt == 0 ? "" : "_" + std::to_string(stopAt)) + ".jpg";
        pictureRemoved = options.GetPictures == 1 && outputs.count(inHand) == 0;
        done = pictureRemoved ? stopAt : stopAt + 1;
    }
    const bool stopped = pictureRemoved || (stopAt + 1 < walk.percents.size());

    std::map<std::string, Bytes> expected;
    if (payload && options.GetPictures == 1) {
        for (std::size_t i = 0; i < done; ++i) {
            const std::string suffix = i == 0 ? "" : "_" + std::to_string(i);
            expected[base + suffix + ".jpg"] = Slice(*payload, walk.ranges[i].Picture);
        }
    }
    const std::string soundName = base + (wavRate != 0 ? ".wav" : ".raw");
    if (payload && options.GetSound == 1) {
        Bytes sound;
        for (std::size_t i = 0; i < done; ++i) {
            const Bytes piece = Slice(*payload, walk.ranges[i].Sound);
            sound.insert(sound.end(), piece.begin(), piece.end());
        }
        if (wavRate != 0) {
            const Bytes pad = sound.size() % 2 != 0 ? Bytes{0} : Bytes{};
            sound = Concat(
                {ExpectedWavHeader(wavRate, static_cast<std::uint32_t>(sound.size())), sound, pad});
        }
        expected[soundName] = sound;
    }

    FUZZ_CHECK(OpenDescriptorCount() == descriptors);
    FUZZ_CHECK(outcome == (!payload  ? JobOutcome::NotCameraMovie
                           : stopped ? JobOutcome::Stopped
                                     : JobOutcome::Completed));
    const std::size_t reports = payload ? std::min(walk.percents.size(), stopAt + 1) : 0;
    FUZZ_CHECK(reporter.reports.size() == reports);
    for (std::size_t i = 0; i < reporter.reports.size(); ++i) {
        FUZZ_CHECK(reporter.reports[i].percent == walk.percents[i]);
    }
    FUZZ_CHECK(outputs == expected);
    if (payload) {
        const std::size_t walked = std::min(walk.ranges.size(), stopAt + 1);
        FUZZ_CHECK(summary.FramesWalked == static_cast<std::int64_t>(walked));
        FUZZ_CHECK(summary.PicturesWritten ==
                   (options.GetPictures == 1 ? static_cast<std::int64_t>(done) : 0));
        FUZZ_CHECK(summary.SoundFile ==
                   (options.GetSound == 1 ? arena.out + "/" + soundName : std::string()));
    }

    // Nothing anywhere else, and the movie untouched.
    FUZZ_CHECK(Names(arena.root.Path().string()) == (std::set<std::string>{"in", "out", "cwd"}));
    FUZZ_CHECK(Names(arena.in) == std::set<std::string>{name.movie});
    FUZZ_CHECK(Names(arena.cwd).empty());
    FUZZ_CHECK(ReadFile(moviePath) == movie);

    for (const auto& entry : fs::directory_iterator(arena.out)) {
        fs::remove(entry.path());
    }
    fs::remove(moviePath);
    return 0;
}
