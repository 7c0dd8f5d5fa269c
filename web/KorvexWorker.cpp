// The web page's worker: the engine over the files the page hands it, as
// korvex-cli takes its arguments. The worker's script (worker.js) mounts the
// chosen files read-only under the current folder, names them with
// KorvexArgument and calls KorvexTake, or calls KorvexRepair for one of
// them; everything found goes back to the page as messages (worker.js's
// korvexPost), which say ranges of the movie and the few bytes made here,
// never the movie's bytes.
//
// Messages, each with "type" and, but for "argument", "movie" (its number):
//   argument  text: why an argument stands for no movie, or a subfolder
//             skipped (korvex-cli -r's line)
//   movie     path, name: a movie to be walked, in the order of the walks
//   progress  percent (as korvex-cli's), framesText, first, pictures (Float64Array of
//             start, end per picture, from the file's start), names: the
//             pictures found since the last message
//   done      frames, framesText, width, height (0 when unknown), fps (0 when unknown),
//             fpsText, soundName, soundRate (0: raw), sound and zip (pieces),
//             mp4Name, frameTimeScale and frameDuration (the MP4's exact rate;
//             0 when unknown),
//             zipName, notes (korvex-cli's warnings), repairable (1 when the
//             movie's index is lost, or disagrees with the walk or the file:
//             the page offers the repair)
//   refused   text: korvex-cli's line for a file that is no camera movie
//   failed    text: korvex-cli's line for a failure
// and for a repair (KorvexRepair):
//   repairing percent (as korvex-cli --repair's)
//   repaired  name (the new movie's, as korvex-cli --repair names it in an
//             empty folder), framesText, fpsText, soundRate, notes
//             (korvex-cli --repair's lines on the rates), movie (pieces)
//   unrepaired notes, text: korvex-cli --repair's lines and why nothing was
//             made; needsRates (1 when a frame rate or a sound rate is missing:
//             the user may give them)
// Pieces: made (Uint8Array) and pieces (Float64Array of fromMovie, start,
// end per piece; see BlobPieces).

#include "cli/CommandLine.h"
#include "cli/MovieArguments.h"
#include "cli/MovieSummary.h"
#include "cli/RepairCommand.h"
#include "engine/ChooseRepairRates.h"
#include "engine/CountText.h"
#include "engine/ExtractFromMovie.h"
#include "engine/MovieAtom.h"
#include "engine/OpenCameraMovie.h"
#include "engine/RepairMovie.h"
#include "framework/Exception.h"
#include "framework/FailureMessage.h"
#include "framework/PathParts.h"
#include "web/MovieOutputs.h"
#include "web/Mp4ForPage.h"
#include "web/WalkForPage.h"

#include <emscripten.h>

#include <ctime>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// The message under construction lives in JavaScript; these fill it field by
// field and hand it to Module.korvexPost.
// clang-format off
EM_JS(void, MessageBegin, (const char* type, int movie), {
    Module.korvexOut = {type: UTF8ToString(type)};
    if (movie >= 0) Module.korvexOut.movie = movie;
});
EM_JS(void, MessageText, (const char* key, const char* value), {
    Module.korvexOut[UTF8ToString(key)] = UTF8ToString(value);
});
EM_JS(void, MessageNumber, (const char* key, double value), {
    Module.korvexOut[UTF8ToString(key)] = value;
});
EM_JS(void, MessageBytes, (const char* key, const unsigned char* bytes, size_t size), {
    Module.korvexOut[UTF8ToString(key)] = HEAPU8.slice(bytes, bytes + size);
});
EM_JS(void, MessageNumbers, (const char* key, const double* numbers, size_t count), {
    Module.korvexOut[UTF8ToString(key)] = HEAPF64.slice(numbers >> 3, (numbers >> 3) + count);
});
EM_JS(void, MessageTexts, (const char* key, const char* joined, size_t count), {
    var texts = [];
    for (var i = 0, at = joined; i < count; ++i) {
        var end = at;
        while (HEAPU8[end] != 0) ++end;
        texts.push(UTF8ToString(at, end - at));
        at = end + 1;
    }
    Module.korvexOut[UTF8ToString(key)] = texts;
});
EM_JS(void, MessagePost, (), {
    var message = Module.korvexOut;
    Module.korvexOut = null;
    Module.korvexPost(message);
});
// clang-format on

void Texts(const char* key, const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) {
        joined += text;
        joined += '\0';
    }
    MessageTexts(key, joined.c_str(), texts.size());
}

void Pieces(const char* prefix, const BlobPieces& pieces) {
    std::vector<double> numbers;
    numbers.reserve(pieces.Pieces().size() * 3);
    for (const BlobPiece& piece : pieces.Pieces()) {
        numbers.push_back(piece.FromMovie ? 1 : 0);
        numbers.push_back(static_cast<double>(piece.Start));
        numbers.push_back(static_cast<double>(piece.End));
    }
    const std::string made = std::string(prefix) + "Made";
    const std::string list = std::string(prefix) + "Pieces";
    MessageBytes(made.c_str(), pieces.Made().data(), pieces.Made().size());
    MessageNumbers(list.c_str(), numbers.data(), numbers.size());
}

void PostText(const char* type, int movie, const std::string& text) {
    MessageBegin(type, movie);
    MessageText("text", text.c_str());
    MessagePost();
}

// Tells the page of the walk's progress, with the pictures found since it
// last told: at every new percent and at the end, so that a long movie costs
// about a hundred messages, not one a frame.
class PageReporter : public JobReporter {
  public:
    PageReporter(int movie, const std::string& displayName)
        : m_movie(movie), m_displayName(displayName) {}

    void ReportPass(int percent, const std::string&) override {
        if (percent != m_percent) {
            m_percent = percent;
            Post();
        }
    }
    void Walked(const PageWalk& walk) { m_walk = &walk; }
    void Post() {
        MessageBegin("progress", m_movie);
        MessageNumber("percent", m_percent);
        const std::size_t count = m_walk != nullptr ? m_walk->Pictures.size() : 0;
        MessageText("framesText",
                    CountText(static_cast<long long>(count), "frame", "frames").c_str());
        MessageNumber("first", static_cast<double>(m_posted));
        std::vector<double> ranges;
        std::vector<std::string> names;
        for (std::size_t i = m_posted; i < count; ++i) {
            ranges.push_back(static_cast<double>(m_walk->Pictures[i].Start));
            ranges.push_back(static_cast<double>(m_walk->Pictures[i].End));
            names.push_back(PictureName(m_displayName, i));
        }
        MessageNumbers("pictures", ranges.data(), ranges.size());
        Texts("names", names);
        MessagePost();
        m_posted = count;
    }

  private:
    int m_movie;
    std::string m_displayName;
    int m_percent = -1;
    const PageWalk* m_walk = nullptr;
    std::size_t m_posted = 0;
};

// The movie's modification time, as ZIP dates its entries.
DosMoment ModifiedMoment(const std::string& path) {
    struct stat info {};
    std::tm local{};
    if (::stat(path.c_str(), &info) != 0 || ::localtime_r(&info.st_mtime, &local) == nullptr) {
        return ToDosMoment(1980, 1, 1, 0, 0, 0);
    }
    return ToDosMoment(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min, local.tm_sec);
}

void PostDone(int movie, const std::string& path, const PageWalk& walk) {
    const std::string displayName = NamePart(path);
    const MovieOutputs outputs = MakeMovieOutputs(displayName, walk, ModifiedMoment(path));
    MessageBegin("done", movie);
    MessageNumber("frames", static_cast<double>(walk.Pictures.size()));
    MessageText("framesText",
                CountText(static_cast<long long>(walk.Pictures.size()), "frame", "frames").c_str());
    MessageNumber("width", walk.Size ? walk.Size->Width : 0);
    MessageNumber("height", walk.Size ? walk.Size->Height : 0);
    MessageNumber("fps", PlaybackFramesPerSecond(walk, outputs.WavRate));
    MessageText("fpsText", walk.Description.Frames
                               ? FramesPerSecondText(*walk.Description.Frames).c_str()
                               : "");
    MessageText("soundName", outputs.SoundName.c_str());
    MessageNumber("soundRate", outputs.WavRate);
    Pieces("sound", outputs.Sound);
    MessageText("zipName", outputs.ZipName.c_str());
    Pieces("zip", outputs.Zip);
    MessageText("mp4Name", Mp4Name(outputs.ZipName).c_str());
    const std::optional<FrameRate> mp4Rate = Mp4FrameRate(walk, outputs.WavRate);
    MessageNumber("frameTimeScale", mp4Rate ? mp4Rate->TimeScale : 0);
    MessageNumber("frameDuration", mp4Rate ? mp4Rate->FrameDuration : 0);

    // What korvex-cli -w says of a movie that it took apart whole.
    std::vector<std::string> notes;
    if (!outputs.WavProblem.empty()) {
        notes.push_back(
            path + ": the sound was written raw, not as a WAV file: " + outputs.WavProblem + ".");
    }
    JobSummary summary;
    summary.FramesWalked = static_cast<std::int64_t>(walk.Pictures.size());
    summary.PayloadBytes = walk.Area.Count;
    summary.ClaimedPayloadBytes = walk.Area.ClaimedCount;
    const std::vector<std::string> warnings = Warnings(summary, walk.Description);
    for (const std::string& warning : warnings) {
        notes.push_back(path + ": warning: " + warning);
    }
    Texts("notes", notes);
    // Lost ("moov atom not found"), or not this movie's, or cut off: what a
    // repair mends; a whole movie has nothing to gain by one.
    MessageNumber("repairable", !walk.Description.VideoSamples || !warnings.empty() ? 1 : 0);
    MessagePost();
}

// One movie at the boundary, as korvex-cli's: a refusal or a failure is told
// in its words on the movie's card, and the next movie goes on.
void TakeMovie(int movie, const std::string& path) {
    try {
        PageReporter reporter(movie, NamePart(path));
        const auto walk =
            WalkForPage(path, reporter, [&](const PageWalk& so) { reporter.Walked(so); });
        if (!walk) {
            PostText("refused", movie, path + ": " + kNotCameraMovieMessage);
            return;
        }
        reporter.Walked(*walk);
        reporter.Post();
        PostDone(movie, path, *walk);
    } catch (const CException&) {
        PostText("failed", movie, FailureLine(path));
    } catch (const std::bad_alloc&) {
        PostText("failed", movie, FailureLine(path));
    }
}

// Tells the page of a repair's walk at every new percent.
class RepairReporter : public JobReporter {
  public:
    explicit RepairReporter(int movie) : m_movie(movie) {}

    void ReportPass(int percent, const std::string&) override {
        if (percent == m_percent) {
            return;
        }
        m_percent = percent;
        MessageBegin("repairing", m_movie);
        MessageNumber("percent", percent);
        MessagePost();
    }

  private:
    int m_movie;
    int m_percent = -1;
};

void PostUnrepaired(int movie, const std::vector<std::string>& notes, const std::string& text,
                    bool needsRates) {
    MessageBegin("unrepaired", movie);
    Texts("notes", notes);
    MessageText("text", text.c_str());
    MessageNumber("needsRates", needsRates ? 1 : 0);
    MessagePost();
}

// The repair of one movie as korvex-cli --repair makes it (RepairOne is the
// model): the walk, the rates from the user's, the movie's own description,
// then the movies beside it, and the new movie as pieces of this one.
void RepairMovie(int movie, const std::string& path, const RateRequest& request) {
    const std::string displayName = NamePart(path);
    const auto lines = [&](const std::vector<std::string>& texts) {
        std::vector<std::string> told;
        for (const std::string& text : texts) {
            told.push_back(path + ": " + text);
        }
        return told;
    };
    try {
        std::optional<OpenedMovie> opened = OpenCameraMovie(path);
        if (!opened) {
            PostUnrepaired(movie, {}, path + ": " + kNotCameraMovieMessage, false);
            return;
        }
        RepairReporter reporter(movie);
        MovieWalk walk;
        WalkForRepair(*opened, displayName, reporter, nullptr, &walk);
        opened->File.Close();
        if (const std::string refusal = RepairRefusal(walk); !refusal.empty()) {
            PostUnrepaired(movie, {}, path + ": " + refusal, false);
            return;
        }
        const ChosenRates chosen =
            ChooseRepairRates(walk, request, NeighboursNearestFirst(path), ReadRateSource);
        if (!chosen.Rates) {
            PostUnrepaired(movie, lines(chosen.Notes), path + ": " + chosen.Problem, true);
            return;
        }
        BlobPieces pieces;
        for (const RepairPiece& piece : RepairedMoviePieces(walk, *chosen.Rates)) {
            if (piece.Made.empty()) {
                pieces.AddMovie(piece.MovieOffset, piece.MovieOffset + piece.Size);
            } else {
                pieces.AddMade(piece.Made);
            }
        }
        MessageBegin("repaired", movie);
        MessageText("name", (RepairedBaseName(displayName) + ".mov").c_str());
        MessageText(
            "framesText",
            CountText(static_cast<long long>(walk.Frames.size()), "frame", "frames").c_str());
        MessageText("fpsText", FramesPerSecondText(chosen.Rates->Frames).c_str());
        MessageNumber("soundRate", chosen.Rates->SoundRate);
        Texts("notes", lines(chosen.Notes));
        Pieces("movie", pieces);
        MessagePost();
    } catch (const CException&) {
        PostUnrepaired(movie, {}, FailureLine(path), false);
    } catch (const std::bad_alloc&) {
        PostUnrepaired(movie, {}, FailureLine(path), false);
    }
}

std::vector<std::string> g_arguments;
int g_nextMovie = 0;

} // namespace

extern "C" {

// Names one more argument for the next KorvexTake, as korvex-cli's MOVIE: a
// file or a folder, relative to the current folder.
EMSCRIPTEN_KEEPALIVE void KorvexArgument(const char* argument) {
    g_arguments.emplace_back(argument);
}

// Expands the arguments named so far as korvex-cli -r does (a folder stands
// for the .mov files of its whole tree, a card's DCIM/100OLYMP/... among
// them), announces every movie, then walks them one by one. Movie numbers go
// on from one call to the next.
EMSCRIPTEN_KEEPALIVE void KorvexTake() {
    std::vector<std::string> arguments;
    arguments.swap(g_arguments);
    std::vector<std::pair<int, std::string>> movies;
    for (const std::string& argument : arguments) {
        try {
            const MovieArgument expanded = ExpandMovieArgument(argument, true);
            for (const UnreadFolder& unread : expanded.Unread) {
                PostText("argument", -1, unread.Path + ": skipped: " + unread.Reason);
            }
            if (!expanded.Problem.empty()) {
                PostText("argument", -1, argument + ": " + expanded.Problem);
            }
            for (const FolderMovie& found : expanded.Movies) {
                const std::string& path = found.Path;
                const int movie = g_nextMovie++;
                movies.emplace_back(movie, path);
                MessageBegin("movie", movie);
                MessageText("path", path.c_str());
                MessageText("name", NamePart(path).c_str());
                MessagePost();
            }
        } catch (const CException&) {
            PostText("argument", -1, FailureLine(argument));
        }
    }
    for (const auto& [movie, path] : movies) {
        TakeMovie(movie, path);
    }
}

// Repairs the movie number movie at path (relative to the current folder,
// where the movies chosen with it lie as they did for KorvexTake), with the
// frame rate and sound rate the user gave (0: not given; NaN: not a number);
// tells the page "repairing", then "repaired" or "unrepaired".
EMSCRIPTEN_KEEPALIVE void KorvexRepair(int movie, const char* path, double fps, double soundRate) {
    // The bounds of korvex-cli's --fps and --rate: what it would refuse.
    const auto given = [](double rate, std::uint32_t most) {
        return rate == 0 || (rate >= 1 && rate <= most && rate == static_cast<std::uint32_t>(rate));
    };
    if (!given(fps, kMostFps) || !given(soundRate, kMostMovieSoundRate)) {
        PostUnrepaired(movie, {},
                       "The frame rate is a whole number from 1 to " + std::to_string(kMostFps) +
                           ", the sound rate one from 1 to " + std::to_string(kMostMovieSoundRate) +
                           " Hz.",
                       true);
        return;
    }
    RepairMovie(
        movie, path,
        RateRequest{static_cast<std::uint32_t>(fps), static_cast<std::uint32_t>(soundRate), {}});
}
}
