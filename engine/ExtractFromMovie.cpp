#include "engine/ExtractFromMovie.h"

#include "engine/BufferedFile.h"
#include "engine/FrameSplitter.h"
#include "engine/OutputNamer.h"
#include "engine/ReadCameraMovie.h"
#include "engine/StatusText.h"
#include "engine/WavHeader.h"
#include "framework/File.h"
#include "framework/FolderWatch.h"
#include "framework/FullPath.h"
#include "framework/PathParts.h"

#include <memory>
#include <optional>

namespace {

bool StopRaised(const JobSettings& settings) {
    return settings.Stop != nullptr && settings.Stop->load();
}

// Writes the pad byte that RIFF puts behind an odd chunk, then the WAV header
// with the sizes of what the file holds: when the pad cannot be written (a
// full disk), the header still goes in, counting no pad, before the pad's
// failure leaves.
BufferedFile::Finish WavFinish(std::uint32_t rate) {
    return [rate](CFile& file, std::uint64_t appended) {
        std::optional<CFileException> padFailure;
        if (appended % 2 != 0) {
            const unsigned char pad = 0;
            try {
                file.Write(&pad, 1);
            } catch (const CFileException& failure) {
                padFailure = failure;
            }
        }
        const auto header = WavHeader(rate, appended, !padFailure);
        file.Seek(0, CFile::begin);
        file.Write(header.data(), header.size());
        if (padFailure) {
            throw *padFailure;
        }
    };
}

// Runs write, which fills the output and closes it, true when it wrote it
// whole. An output that this job created and could not write whole (a stop,
// a full disk) is removed, so that no file cut short stays under an ordinary
// name; nobody else's file goes, as the name was free when the job made it.
// Returns false when it was removed for a stop; a failure goes on after it.
template <typename Write> bool WriteWholeOrRemove(OutputNamer::Created& created, Write write) {
    bool whole = false;
    try {
        whole = write();
    } catch (...) {
        created.File.Abort();
        CFile::Remove(created.Name);
        throw;
    }
    if (!whole) {
        created.File.Abort();
        CFile::Remove(created.Name);
    }
    return whole;
}

} // namespace

JobOutcome ExtractFromMovie(const std::string& moviePath, const ExtractionOptions& options,
                            JobReporter& reporter, const JobSettings& settings,
                            JobSummary* summary) {
    const std::string displayName = NamePart(moviePath);
    const std::string baseName = BaseName(displayName);

    CFile movie(moviePath, CFile::modeRead);
    const std::optional<DataArea> area = ReadCameraMovie(movie);
    if (!area) {
        movie.Close();
        return JobOutcome::NotCameraMovie;
    }

    JobSummary done;
    done.PayloadBytes = area->Count;
    done.ClaimedPayloadBytes = area->ClaimedCount;
    // Output names are full paths, so that an error names the file exactly.
    const std::string folder = FullPath(settings.OutputFolder);
    const bool getPictures = options.GetPictures == 1;
    const bool getSound = options.GetSound == 1;

    std::optional<BufferedFile> sound;
    if (getSound) {
        const bool wav = settings.WavRate != 0;
        OutputNamer soundNamer(folder, baseName, wav ? ".wav" : ".raw");
        CFileException error;
        if (auto created = soundNamer.CreateNext(CFile::Hold::WhileOpen, &error); !created) {
            done.NotCreated.Add(
                {.SoundFiles = 1, .Folder = folder, .Reason = error.GetErrorMessage()});
        } else {
            done.SoundFile = created->Name;
            if (wav) {
                // Sizes of an empty file until the job ends; a file without
                // its whole header would say nothing true.
                const auto header = WavHeader(settings.WavRate, 0);
                WriteWholeOrRemove(*created, [&] {
                    created->File.Write(header.data(), header.size());
                    return true;
                });
                sound.emplace(std::move(created->File), WavFinish(settings.WavRate));
            } else {
                sound.emplace(std::move(created->File));
            }
        }
    }

    PayloadWindow payload(movie, *area, settings.WindowSize);
    FrameSplitter splitter(payload);
    OutputNamer pictureNamer(folder, baseName, ".jpg");
    // Made before the first picture, so that the namer never trusts what it
    // saw before the watch began.
    std::unique_ptr<FolderWatch> watch;
    if (getPictures && splitter.HasMore()) {
        watch = std::make_unique<FolderWatch>(folder.empty() ? "." : folder);
    }

    JobOutcome outcome = JobOutcome::Completed;
    CFileException error; // why a picture could not be created
    while (splitter.HasMore()) {
        if (StopRaised(settings)) {
            outcome = JobOutcome::Stopped;
            break;
        }
        reporter.ReportPass(splitter.ProgressPercent(),
                            StatusText(displayName, splitter.PassNumber()));
        const std::optional<FrameRanges> ranges = splitter.NextPass();
        if (!ranges) {
            break;
        }
        if (getPictures) {
            TellOfFreedNames(pictureNamer, *watch);
            // Written and closed at once: no lock is worth a call.
            if (auto created = pictureNamer.CreateNext(CFile::Hold::Briefly, &error); !created) {
                done.NotCreated.Add(
                    {.Pictures = 1, .Folder = folder, .Reason = error.GetErrorMessage()});
            } else {
                const bool whole = WriteWholeOrRemove(*created, [&] {
                    if (!payload.WriteRange(created->File, ranges->Picture, settings.Stop)) {
                        return false;
                    }
                    created->File.Close();
                    return true;
                });
                if (!whole) {
                    outcome = JobOutcome::Stopped;
                    break;
                }
                ++done.PicturesWritten;
            }
        }
        if (sound) {
            sound->AppendRange(payload, ranges->Sound);
        }
    }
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
