#include "web/TakeZip.h"

#include "engine/OutputNamer.h"
#include "framework/FolderMovies.h"
#include "framework/PathParts.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

namespace {

// The names made so far below an empty output folder, by their path, letters
// folded to lower case.
class MadeNames {
  public:
    bool IsFree(const std::string& path) const { return !m_made.contains(Folded(path)); }
    void Make(const std::string& path) { m_made.insert(Folded(path)); }

  private:
    static std::string Folded(std::string path) {
        std::transform(path.begin(), path.end(), path.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        return path;
    }
    std::set<std::string> m_made;
};

// OutputNamer's choices in a folder that held nothing before this take: the
// first use takes the name without a suffix where it is free, every use
// after it the lowest suffix from 1 on that is free.
class TakeNamer {
  public:
    TakeNamer(MadeNames& made, std::string folder, std::string baseName, std::string extension)
        : m_made(made), m_folder(std::move(folder)), m_baseName(std::move(baseName)),
          m_extension(std::move(extension)) {}

    // The path of the next output below the top.
    std::string Next() {
        std::string path = m_folder + SuffixedName(m_baseName, 0, m_extension);
        if (m_used || !m_made.IsFree(path)) {
            // Names are only ever made: the lowest free suffix never falls.
            while (
                !m_made.IsFree(path = m_folder + SuffixedName(m_baseName, m_suffix, m_extension))) {
                ++m_suffix;
            }
        }
        m_used = true;
        m_made.Make(path);
        return path;
    }

  private:
    MadeNames& m_made;
    std::string m_folder;
    std::string m_baseName;
    std::string m_extension;
    bool m_used = false;
    std::int64_t m_suffix = 1;
};

} // namespace

TakeZip MakeTakeZip(const std::string& folderName, const std::vector<TakeZipMovie>& movies) {
    TakeZip take;
    for (std::int64_t number = 0;; ++number) {
        take.Name = SuffixedName(folderName, number, ".zip");
        if (std::none_of(movies.begin(), movies.end(), [&](const TakeZipMovie& movie) {
                return SameNameFolded(movie.CardZipName, take.Name);
            })) {
            break;
        }
    }

    MadeNames made;
    StoredZip zip(0, 0);
    for (std::uint32_t number = 0; number < movies.size(); ++number) {
        const TakeZipMovie& movie = movies[number];
        zip.DateNextEntries(movie.Moment.Time, movie.Moment.Date);
        const std::string baseName = BaseName(NamePart(movie.Path));
        TakeNamer pictures(made, movie.Folder, baseName, ".jpg");
        for (const PagePicture& picture : movie.Pictures) {
            zip.AddMovieSlice(pictures.Next(), picture.Crc, picture.Start, picture.End, number);
        }
        const std::string extension = movie.SoundName.substr(BaseName(movie.SoundName).size());
        zip.Add(TakeNamer(made, movie.Folder, baseName, extension).Next(), movie.SoundCrc,
                movie.Sound, number);
    }
    take.Zip = zip.Finish();
    return take;
}
