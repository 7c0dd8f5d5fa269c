#include "web/TakeMovies.h"

#include "engine/ChooseRepairRates.h"
#include "engine/CountText.h"
#include "engine/ExtractFromMovie.h"
#include "framework/Exception.h"
#include "framework/FailureMessage.h"
#include "framework/PathParts.h"
#include "jobs/JobNotes.h"
#include "jobs/MovieArguments.h"
#include "jobs/RefusalReason.h"
#include "jobs/SameNames.h"
#include "web/MovieOutputs.h"
#include "web/WalkRanges.h"
#include "web/WorkerMessages.h"

#include <ctime>
#include <new>
#include <utility>

#include <sys/stat.h>

namespace {

// What the page offers for a movie whose header is damaged.
const char kPageRepairAdvice[] = "Repair may mend it";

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
    void Walked(const RangeWalk& walk) { m_walk = &walk; }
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
        MessageTexts("names", names);
        MessagePost();
        m_posted = count;
    }

  private:
    int m_movie;
    std::string m_displayName;
    int m_percent = -1;
    const RangeWalk* m_walk = nullptr;
    std::size_t m_posted = 0;
};

// The movie's modification time, as ZIP dates its entries.
DosMoment ModifiedMoment(const std::string& path) {
    struct stat info {};
    return LocalDosMoment(::stat(path.c_str(), &info) == 0 ? info.st_mtime : 0);
}

// What korvex-cli -w says of a movie that it took apart whole, and whether a
// repair may help it.
void PostNotes(const std::string& path, const RangeWalk& walk, const MovieOutputs& outputs) {
    std::vector<std::string> notes;
    if (!outputs.WavProblem.empty()) {
        notes.push_back(path + ": " + RawSoundNote(outputs.WavProblem) + ".");
    }
    JobSummary summary;
    summary.FramesWalked = static_cast<std::int64_t>(walk.Pictures.size());
    summary.PayloadBytes = walk.Area.Count;
    summary.ClaimedPayloadBytes = walk.Area.ClaimedCount;
    const std::vector<std::string> warnings = Warnings(summary, walk.Description);
    for (const std::string& warning : warnings) {
        notes.push_back(path + ": warning: " + warning);
    }
    MessageTexts("notes", notes);
    MessageNumber("repairable", RepairMayHelp(walk.Description, warnings) ? 1 : 0);
}

// Where the movie at path lay below the item it was taken through: the
// folders between the item ("card") and the movie, each followed by "/";
// empty for a movie chosen by itself or lying directly in the item.
std::string FolderBelowItem(const std::string& path) {
    const std::string folder = FolderPart(path);
    const auto first = folder.find('/');
    return first == std::string::npos ? std::string() : folder.substr(first + 1);
}

void PostDone(int movie, const std::string& path, const RangeWalk& walk) {
    const std::string displayName = NamePart(path);
    const MovieOutputs outputs =
        MakeMovieOutputs(displayName, walk, ModifiedMoment(path), FolderBelowItem(path));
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
    MessagePieces("sound", outputs.Sound);
    MessageNumber("soundCrc", outputs.SoundCrc);
    std::vector<double> crcs;
    crcs.reserve(walk.Pictures.size());
    for (const PagePicture& picture : walk.Pictures) {
        crcs.push_back(picture.Crc);
    }
    MessageNumbers("crcs", crcs.data(), crcs.size());
    MessageText("zipName", outputs.ZipName.c_str());
    MessagePieces("zip", outputs.Zip);
    MessageText("mp4Name", outputs.Mp4Name.c_str());
    const std::optional<FrameRate> mp4Rate = Mp4FrameRate(walk, outputs.WavRate);
    MessageNumber("frameTimeScale", mp4Rate ? mp4Rate->TimeScale : 0);
    MessageNumber("frameDuration", mp4Rate ? mp4Rate->FrameDuration : 0);
    PostNotes(path, walk, outputs);
    MessagePost();
}

// One movie at the boundary, as korvex-cli's: a refusal or a failure is told
// in its words on the movie's card, and the next movie goes on.
void TakeMovie(int movie, const std::string& path) {
    try {
        PageReporter reporter(movie, NamePart(path));
        const auto walk =
            WalkRanges(path, reporter, [&](const RangeWalk& so) { reporter.Walked(so); });
        if (!walk) {
            const RefusalKind kind = KindOfRefusal(path);
            MessageBegin("refused", movie);
            MessageText("text", (path + ": " + kNotCameraMovieMessage + " " +
                                 RefusalReason(kind, kPageRepairAdvice))
                                    .c_str());
            MessageNumber("repairable", kind == RefusalKind::DamagedHeader ? 1 : 0);
            MessagePost();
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

} // namespace

void TakeMovies(const std::vector<std::string>& arguments, int* nextMovie) {
    // Every argument expanded first: the folders of the outputs keep movies
    // of one name apart across the arguments, as korvex-cli -r -o does.
    struct Expanded {
        MovieArgument Argument;
        std::string Failure; // when not empty: the argument's failure, and nothing else
    };
    std::vector<Expanded> expanded;
    std::vector<FolderMovie> all;
    for (const std::string& argument : arguments) {
        try {
            expanded.push_back({ExpandMovieArgument(argument, true), {}});
            all.insert(all.end(), expanded.back().Argument.Movies.begin(),
                       expanded.back().Argument.Movies.end());
        } catch (const CException&) {
            expanded.push_back({{}, FailureLine(argument)});
        }
    }
    KeepSameNamesApart(all);

    std::vector<std::pair<int, std::string>> movies;
    auto inOutputs = all.begin();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto& [expansion, failure] = expanded[i];
        if (!failure.empty()) {
            PostText("argument", -1, failure);
            continue;
        }
        for (const UnreadFolder& unread : expansion.Unread) {
            PostText("argument", -1, unread.Path + ": skipped: " + unread.Reason);
        }
        if (!expansion.Problem.empty()) {
            PostText("argument", -1, arguments[i] + ": " + expansion.Problem);
        }
        for (const FolderMovie& found : expansion.Movies) {
            const int movie = (*nextMovie)++;
            movies.emplace_back(movie, found.Path);
            std::string folder;
            for (const std::string& part : (inOutputs++)->Subfolders) {
                folder += part + "/";
            }
            MessageBegin("movie", movie);
            MessageText("path", found.Path.c_str());
            MessageText("name", NamePart(found.Path).c_str());
            MessageText("folder", folder.c_str());
            MessagePost();
        }
    }
    for (const auto& [movie, path] : movies) {
        TakeMovie(movie, path);
    }
}
