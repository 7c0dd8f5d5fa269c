#include "engine/ExtractFromMovie.h"

#include "engine/FrameSplitter.h"
#include "engine/MovieNames.h"
#include "engine/OutputNamer.h"
#include "engine/ReadCameraMovie.h"
#include "framework/File.h"
#include "framework/FullPath.h"

#include <optional>

namespace {

void WriteRange(CFile& file, const DataArea& area, const ByteRange& range) {
    if (!range.IsEmpty()) {
        file.Write(area.Bytes.get() + range.Start, static_cast<std::size_t>(range.Size()));
    }
}

} // namespace

JobOutcome ExtractFromMovie(const std::string& moviePath, const ExtractionOptions& options,
                            JobReporter& reporter, const std::string& outputFolder,
                            JobSummary* summary) {
    const std::string displayName = DisplayName(moviePath);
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
    const std::string folder = FullPath(outputFolder);
    const bool getPictures = options.GetPictures == 1;
    const bool getSound = options.GetSound == 1;

    if (getSound) {
        OutputNamer soundNamer(folder, baseName, ".raw");
        if (auto created = soundNamer.CreateNext()) {
            created->File.Close();
            done.SoundFile = std::move(created->Name);
        }
    }

    OutputNamer pictureNamer(folder, baseName, ".jpg");
    FrameSplitter splitter(*area);
    while (splitter.HasMore()) {
        reporter.ReportPass(splitter.ProgressPercent(),
                            StatusText(displayName, splitter.PassNumber()));
        const std::optional<FrameRanges> ranges = splitter.NextPass();
        if (!ranges) {
            break;
        }
        if (getPictures) {
            if (auto created = pictureNamer.CreateNext()) {
                WriteRange(created->File, *area, ranges->Picture);
                created->File.Close();
                ++done.PicturesWritten;
            }
        }
        if (getSound && !done.SoundFile.empty()) {
            CFile sound;
            if (sound.Open(done.SoundFile, CFile::modeWrite)) {
                sound.SeekToEnd();
                WriteRange(sound, *area, ranges->Sound);
                sound.Close();
                done.SoundBytes += static_cast<std::uint64_t>(ranges->Sound.Size());
            }
        }
    }

    if (summary != nullptr) {
        *summary = std::move(done);
    }
    return JobOutcome::Completed;
}
