#include "engine/ExtractFromMovie.h"

#include "engine/FrameSplitter.h"
#include "engine/OpenCameraMovie.h"
#include "engine/OutputNamer.h"
#include "engine/RunPasses.h"
#include "engine/SoundOutput.h"
#include "framework/File.h"
#include "framework/FolderWatch.h"
#include "framework/FullPath.h"
#include "framework/PathParts.h"

#include <memory>
#include <optional>
#include <string_view>

namespace {

// Creates the pass's picture under the next free name and writes it whole,
// counting it in done as written or not created. Written and closed at once:
// no lock is worth a call. A picture that a stop or a failure cuts short is
// removed, so that no file cut short stays under an ordinary name; nobody
// else's file goes, as the name was free when the job made it. Returns false
// when it was removed for a stop; a failure goes on after it.
bool WritePicture(OutputNamer& namer, PayloadWindow& payload, const ByteRange& picture,
                  const std::string& folder, const JobSettings& settings, JobSummary& done) {
    CFileException error;
    auto created = namer.CreateNext(CFile::Hold::Briefly, &error);
    if (!created) {
        done.NotCreated.Add({.Pictures = 1, .Folder = folder, .Reason = error.GetErrorMessage()});
        return true;
    }
    bool whole = false;
    try {
        whole = payload.WriteRange(created->File, picture, settings.Stop);
        if (whole) {
            created->File.Close();
        }
    } catch (...) {
        created->Discard();
        throw;
    }
    if (!whole) {
        created->Discard();
        return false;
    }
    ++done.PicturesWritten;
    return true;
}

// What the job's summary tells of the movie's layout: the payload's size and
// claim, and whether the media header lies where the layout says (read
// beside the layout, for the warning of a layout that leads nowhere).
JobSummary LayoutSummary(CFile& movie, const DataArea& area) {
    JobSummary done;
    done.PayloadBytes = area.Count;
    done.ClaimedPayloadBytes = area.ClaimedCount;
    done.MediaHeaderAt = area.Offset - area.HeaderSize;
    char type[4] = {};
    done.MediaHeaderFound =
        movie.ReadAt(done.MediaHeaderAt + 4, type, 4) == 4 && std::string_view(type, 4) == "mdat";
    done.FileBytes = movie.GetLength();
    return done;
}

} // namespace

JobOutcome ExtractFromMovie(const std::string& moviePath, const ExtractionOptions& options,
                            JobReporter& reporter, const JobSettings& settings,
                            JobSummary* summary) {
    const std::string displayName = NamePart(moviePath);
    const std::string baseName = BaseName(displayName);

    std::optional<OpenedMovie> opened = OpenCameraMovie(moviePath);
    if (!opened) {
        return JobOutcome::NotCameraMovie;
    }
    CFile& movie = opened->File;
    const DataArea& area = opened->Area;

    JobSummary done = LayoutSummary(movie, area);
    // Output names are full paths, so that an error names the file exactly.
    const std::string folder = FullPath(settings.OutputFolder);
    const bool getPictures = options.GetPictures == 1;
    const bool getSound = options.GetSound == 1;

    std::optional<SoundOutput> sound;
    if (getSound) {
        sound.emplace(folder, baseName, settings.WavRate, done.NotCreated,
                      settings.SoundBufferSize);
        done.SoundFile = sound->Name();
    }

    PayloadWindow payload(movie, area, settings.WindowSize);
    FrameSplitter splitter(payload);
    OutputNamer pictureNamer(folder, baseName, ".jpg");
    // Made before the first picture, so that the namer never trusts what it
    // saw before the watch began.
    std::unique_ptr<FolderWatch> watch;
    if (getPictures && splitter.HasMore()) {
        watch = std::make_unique<FolderWatch>(folder.empty() ? "." : folder);
    }

    const WalkOutcome walked =
        RunPasses(splitter, displayName, reporter, settings.Stop, [&](const FrameRanges& ranges) {
            if (done.FirstFrameAt == 0) {
                done.FirstFrameAt = area.Offset + static_cast<std::uint64_t>(ranges.Picture.Start);
            }
            if (getPictures) {
                TellOfFreedNames(pictureNamer, *watch);
                if (!WritePicture(pictureNamer, payload, ranges.Picture, folder, settings, done)) {
                    return false;
                }
            }
            if (sound) {
                sound->AppendRange(payload, ranges.Sound);
            }
            return true;
        });
    const JobOutcome outcome =
        walked == WalkOutcome::Stopped ? JobOutcome::Stopped : JobOutcome::Completed;
    done.FramesWalked = splitter.FramesWalked();
    if (sound) {
        done.SoundBytes = sound->Appended();
        sound->Close();
    }
    movie.Close();

    if (summary != nullptr) {
        *summary = std::move(done);
    }
    return outcome;
}
