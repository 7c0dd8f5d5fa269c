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
//   movie     path, name: a movie to be walked, in the order of the walks
//   progress  percent (as korvex-cli's), framesText, first, pictures (Float64Array of
//             start, end per picture, from the file's start), names: the
//             pictures found since the last message
//   done      frames, framesText, width, height (0 when unknown), fps (0 when unknown),
//             fpsText, soundName, soundRate (0: raw), sound and zip (pieces),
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
// Pieces: made (Uint8Array) and pieces (Float64Array of fromMovie, start,
// end per piece; see BlobPieces).

#include "engine/ChooseRepairRates.h"
#include "jobs/RateBounds.h"
#include "web/RepairForPage.h"
#include "web/TakeMovies.h"
#include "web/WorkerMessages.h"

#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_arguments;
int g_nextMovie = 0;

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
