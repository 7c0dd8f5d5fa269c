#include "engine/WriteRepairedMovie.h"

#include "engine/OutputNamer.h"
#include "engine/PayloadWindow.h"
#include "framework/File.h"
#include "framework/FullPath.h"

namespace {

// Copies go through the window's own pieces; it needs no bytes of its own.
constexpr std::size_t kCopyWindow = kSmallestPayloadWindow;

// Copies count bytes of movie from offset to out's position; false when the
// stop came first.
bool Copy(CFile& movie, std::uint64_t offset, std::uint64_t count, CFile& out,
          const std::atomic<bool>* stop) {
    DataArea part;
    part.Offset = offset;
    part.Count = static_cast<std::int64_t>(count);
    part.ClaimedCount = part.Count;
    PayloadWindow window(movie, part, kCopyWindow);
    return window.WriteRange(out, {0, part.Count}, stop);
}

} // namespace

RepairOutcome WriteRepairedMovie(OpenedMovie& movie, const std::string& displayName,
                                 const WholeFrameWalk& walk, const RepairRates& rates,
                                 const std::string& outputFolder, const std::atomic<bool>* stop,
                                 RepairedMovie* repaired, CFileException* error) {
    const std::vector<RepairPiece> pieces = RepairedMoviePieces(walk, rates);
    OutputNamer namer(FullPath(outputFolder), RepairedBaseName(displayName), ".mov");
    std::optional<OutputNamer::Created> created = namer.CreateNext(CFile::Hold::WhileOpen, error);
    if (!created) {
        return RepairOutcome::NotCreated;
    }
    CFile& out = created->File;
    try {
        for (const RepairPiece& piece : pieces) {
            if (!piece.Made.empty()) {
                out.Write(piece.Made.data(), piece.Made.size());
            } else if (!Copy(movie.File, piece.MovieOffset, piece.Size, out, stop)) {
                created->Discard();
                return RepairOutcome::Stopped;
            }
        }
        out.Close();
    } catch (...) {
        created->Discard(); // made by this repair and not whole
        throw;
    }
    if (repaired != nullptr) {
        repaired->Path = std::move(created->Name);
    }
    return RepairOutcome::Repaired;
}
