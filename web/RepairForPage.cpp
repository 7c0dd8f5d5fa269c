/*
 * Runs one repair for the page and tells it the outcome in messages. The plan is made first, with
 * progress told through the reporter as it goes; its step then picks the one closing message,
 * either the new movie as pieces or the reason nothing was made. No movie is written here: the
 * result only names ranges of the old movie and carries the newly made bytes.
 */
#include "web/RepairForPage.h"

#include "engine/CountText.h"
#include "engine/ExtractFromMovie.h"
#include "engine/RepairedMoviePieces.h"
#include "framework/Exception.h"
#include "framework/FailureMessage.h"
#include "framework/PathParts.h"
#include "jobs/PlanRepair.h"
#include "jobs/RefusalReason.h"
#include "web/WorkerMessages.h"

#include <new>
#include <vector>

namespace {

// Tells the page of a repair's walk at every new percent.
class RepairReporter : public JobReporter {
  public:
    explicit RepairReporter(int movie) : m_movie(movie) {}

    void ReportPass(int percent, const std::string&) override {
        // Starting from -1, the first percent is told even when it is 0; repeats of the last one
        // send nothing.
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

// needsRates is true just where the lack of a rate stopped the repair, so that other failures do
// not make the page ask the user for rates.
void PostUnrepaired(int movie, const std::vector<std::string>& notes, const std::string& text,
                    bool needsRates) {
    MessageBegin("unrepaired", movie);
    MessageTexts("notes", notes);
    MessageText("text", text.c_str());
    MessageNumber("needsRates", needsRates ? 1 : 0);
    MessagePost();
}

void PostRepaired(int movie, const std::string& path, const RepairPlan& plan,
                  const std::vector<std::string>& notes) {
    // Rates is read without a test, so this may be called for a plan at RepairStep::Ready only.
    const RepairRates& rates = *plan.Chosen.Rates;
    BlobPieces pieces;
    // The pieces are laid out before the message is begun, so a failure here leaves no half-built
    // "repaired" message behind.
    for (const RepairPiece& piece : RepairedMoviePieces(plan.Walk, rates)) {
        // A piece without made bytes stands for a range of the old movie: offset 100 and size 50
        // become 100 to 150, the end not included.
        if (piece.Made.empty()) {
            pieces.AddMovie(piece.MovieOffset, piece.MovieOffset + piece.Size);
        } else {
            pieces.AddMade(piece.Made);
        }
    }
    MessageBegin("repaired", movie);
    MessageText("name", (RepairedBaseName(NamePart(path)) + ".mov").c_str());
    MessageText(
        "framesText",
        CountText(static_cast<long long>(plan.Walk.Frames.size()), "frame", "frames").c_str());
    MessageText("fpsText", FramesPerSecondText(rates.Frames).c_str());
    MessageNumber("soundRate", rates.SoundRate);
    MessageTexts("notes", notes);
    MessagePieces("movie", pieces);
    MessagePost();
}

} // namespace

void RepairForPage(int movie, const std::string& path, const RateRequest& request) {
    try {
        RepairReporter reporter(movie);
        RepairPlan plan = PlanRepair(path, request, reporter, nullptr);
        // The pieces are later worked out from the plan's walk and rates, so the file need not
        // stay open for them.
        if (plan.Movie) {
            plan.Movie->File.Close(); // the page copies from its own File
        }
        std::vector<std::string> notes;
        // Gathered before the step is looked at, since a plan that lacks rates shows its notes
        // just as a finished one does.
        for (const std::string& note : plan.Chosen.Notes) {
            notes.push_back(path + ": " + note);
        }
        // Each step posts one closing message and returns.
        switch (plan.Step) {
        case RepairStep::NotCameraMovie:
            PostUnrepaired(movie, {}, path + ": " + RefusalText(path, "it cannot be mended here"),
                           false);
            return;
        case RepairStep::Stopped: // no stop is given here
        case RepairStep::Refused:
            PostUnrepaired(movie, {}, path + ": " + plan.Refusal, false);
            return;
        case RepairStep::NoRates:
            PostUnrepaired(movie, notes, path + ": " + plan.Chosen.Problem, true);
            return;
        case RepairStep::Ready:
            PostRepaired(movie, path, plan, notes);
            return;
        }
    } catch (const CException&) {
        // Failures end as "unrepaired" like the refusals do, so the page still gets a closing
        // message for this movie. Notes gathered before the failure are dropped.
        PostUnrepaired(movie, {}, FailureLine(path), false);
    } catch (const std::bad_alloc&) {
        // Running out of memory is a standard exception, caught by its own type and told the same
        // way; other types go on to the caller.
        PostUnrepaired(movie, {}, FailureLine(path), false);
    }
}
