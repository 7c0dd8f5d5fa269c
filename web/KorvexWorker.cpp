// The web page's worker: the engine over the files the page hands it, as
// korvex-cli takes its arguments. The worker's script (worker.js) mounts the
// chosen files read-only under the current folder, names them with
// KorvexArgument and calls KorvexTake (TakeMovies), or calls KorvexRepair
// (RepairForPage) for one of them; everything found goes back to the page as
// messages (WorkerMessages, worker.js's korvexPost), which say ranges of the movie and the few
// bytes made here, never the movie's bytes.
//
// Messages, each with "type" and, but for "argument", "movie" (its number):
//   argument  text: why an argument stands for no movie, or a subfolder
//             skipped (korvex-cli -r's line)
//   movie     path, name, folder (where its outputs go below korvex-cli -r
//             -o's DIR: "100OLYMP/", or empty): a movie to be walked, in the
//             order of the walks
//   progress  percent (as korvex-cli's), framesText, first, pictures (Float64Array of
//             start, end per picture, from the file's start), names: the
//             pictures found since the last message
//   done      frames, framesText, width, height (0 when unknown), fps (0 when unknown),
//             fpsText, soundName, soundRate (0: raw), sound and zip (pieces),
//             soundCrc and crcs (the CRC-32 of the sound file and of each
//             picture, a Float64Array, for a take's ZIP),
//             zipName, mp4Name, frameTimeScale and frameDuration (the MP4's
//             exact rate; 0 when unknown), notes (korvex-cli's warnings),
//             repairable (1 when the movie's index is lost, or disagrees
//             with the walk or the file: the page offers the repair)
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
// and for a folder's take (KorvexTakeZipMovie, KorvexTakeZip):
//   takeZip   name, zip (pieces): every movie handed, in one ZIP
// Pieces: made (Uint8Array) and pieces (Float64Array of source, start, end
// per piece: 0 for made bytes, else 1 + the movie's number; see BlobPieces).

#include "engine/ChooseRepairRates.h"
#include "jobs/RateBounds.h"
#include "web/MovieOutputs.h"
#include "web/RepairForPage.h"
#include "web/TakeMovies.h"
#include "web/TakeZip.h"
#include "web/WorkerMessages.h"

#include <emscripten.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> g_arguments;
int g_nextMovie = 0;
std::vector<TakeZipMovie> g_takeMovies;

// Pieces as the page holds them (MessagePieces' two fields), of one movie.
BlobPieces PagePieces(const unsigned char* made, const double* pieces, int count) {
    BlobPieces blob;
    for (int i = 0; i + 2 < count; i += 3) {
        const auto start = static_cast<std::uint64_t>(pieces[i + 1]);
        const auto end = static_cast<std::uint64_t>(pieces[i + 2]);
        if (pieces[i] != 0) {
            blob.AddMovie(start, end);
        } else {
            blob.AddMade(std::span(made + start, made + end));
        }
    }
    return blob;
}

} // namespace

extern "C" {

// Names one more argument for the next KorvexTake, as korvex-cli's MOVIE: a
// file or a folder, relative to the current folder.
EMSCRIPTEN_KEEPALIVE void KorvexArgument(const char* argument) {
    g_arguments.emplace_back(argument);
}

// Takes the arguments named so far (TakeMovies). Movie numbers go on from one
// call to the next.
EMSCRIPTEN_KEEPALIVE void KorvexTake() {
    std::vector<std::string> arguments;
    arguments.swap(g_arguments);
    TakeMovies(arguments, &g_nextMovie);
}

// Hands one walked movie of a folder's take to the next KorvexTakeZip, as
// the page was told of it: path and folder ("movie"), the file's
// modification time (milliseconds since 1970, as the walk's ZIP is dated),
// pictures (start, end and CRC-32 per picture; pictureCount of them), the
// sound file's pieces, name and CRC-32 and the card's ZIP's name ("done").
EMSCRIPTEN_KEEPALIVE void KorvexTakeZipMovie(const char* path, const char* folder, double modified,
                                             const double* pictures, int pictureCount,
                                             const unsigned char* soundMade,
                                             const double* soundPieces, int soundPieceCount,
                                             const char* soundName, double soundCrc,
                                             const char* cardZipName) {
    TakeZipMovie movie;
    movie.Path = path;
    movie.Folder = folder;
    movie.Moment = LocalDosMoment(static_cast<std::time_t>(std::floor(modified / 1000)));
    movie.Pictures.reserve(static_cast<std::size_t>(pictureCount));
    for (int i = 0; i < pictureCount; ++i) {
        movie.Pictures.push_back({static_cast<std::uint64_t>(pictures[3 * i]),
                                  static_cast<std::uint64_t>(pictures[3 * i + 1]),
                                  static_cast<std::uint32_t>(pictures[3 * i + 2])});
    }
    movie.SoundName = soundName;
    movie.Sound = PagePieces(soundMade, soundPieces, soundPieceCount);
    movie.SoundCrc = static_cast<std::uint32_t>(soundCrc);
    movie.CardZipName = cardZipName;
    g_takeMovies.push_back(std::move(movie));
}

// Lays out the ZIP of the movies handed since the last call (MakeTakeZip),
// named after folderName, the folder chosen; tells the page "takeZip".
EMSCRIPTEN_KEEPALIVE void KorvexTakeZip(const char* folderName) {
    std::vector<TakeZipMovie> movies;
    movies.swap(g_takeMovies);
    const TakeZip take = MakeTakeZip(folderName, movies);
    MessageBegin("takeZip", -1);
    MessageText("name", take.Name.c_str());
    MessagePieces("zip", take.Zip);
    MessagePost();
}

// Repairs the movie number movie at path (relative to the current folder,
// where the movies chosen with it lie as they did for KorvexTake), with the
// frame rate and sound rate the user gave (0: not given; NaN: not a number);
// tells the page "repairing", then "repaired" or "unrepaired".
EMSCRIPTEN_KEEPALIVE void KorvexRepair(int movie, const char* path, double fps, double soundRate) {
    if (const std::string problem = RepairRatesProblem(fps, soundRate); !problem.empty()) {
        MessageBegin("unrepaired", movie);
        MessageTexts("notes", {});
        MessageText("text", problem.c_str());
        MessageNumber("needsRates", 1);
        MessagePost();
        return;
    }
    RepairForPage(
        movie, path,
        RateRequest{static_cast<std::uint32_t>(fps), static_cast<std::uint32_t>(soundRate), {}});
}
}
