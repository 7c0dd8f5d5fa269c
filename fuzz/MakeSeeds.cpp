// Writes the seed corpus: payloads for the splitters' targets and movie files
// for the reader's and the job's, each a case the unit tests name, small; the
// payloads of the movies korvex-make-movie put in the corpus as built-*, and
// their movie atoms in other surroundings for the description's target; the
// built movies cut and damaged as the repair meets them, for the repair's
// target; their frames for the frame-size reader's.
//
// usage: korvex-fuzz-seeds CORPUS_FOLDER (writes CORPUS_FOLDER/payloads,
// CORPUS_FOLDER/movies, CORPUS_FOLDER/descriptions, CORPUS_FOLDER/repairs and
// CORPUS_FOLDER/jpegs, replacing files of the same names)

#include "moviemaker/MovieBuilder.h"
#include "support/ExpectedPayload.h"
#include "support/MovieIndex.h"
#include "support/TempFolder.h"
#include "support/WholeJpegReference.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Seeds = std::vector<std::pair<std::string, Bytes>>;

// A small whole JPEG image as the repair takes one: a frame header, a scan
// with a stuffed byte and a restart marker in its data, the end marker.
Bytes WholeJpeg(unsigned char value) {
    return {0xFF, 0xD8,  0xFF, 0xC0, 0x00,  0x0B, 0x08, 0x00,  0x10, 0x00, 0x10, 0x01,
            0x01, 0x11,  0x00, 0xFF, 0xDA,  0x00, 0x08, 0x01,  0x01, 0x00, 0x00, 0x3F,
            0x00, value, 0xFF, 0x00, value, 0xFF, 0xD0, value, 0xFF, 0xD9};
}

Seeds Payloads() {
    const Bytes f1 = Frame(40, 0x11);
    const Bytes f2 = Frame(24, 0x22);
    const Bytes s1 = Sound(30, 0x80);
    const Bytes s2 = Sound(20, 0x81);
    Bytes startRun;
    for (int i = 0; i < 50; ++i) {
        startRun.insert(startRun.end(), {0xFF, 0xD8, 0xFF});
    }
    startRun.insert(startRun.end(), {0xFF, 0xD9});
    Bytes manyFrames;
    for (int i = 0; i < 40; ++i) {
        manyFrames = Concat({manyFrames, Frame(3, static_cast<unsigned char>(i)), Sound(2, 0x80)});
    }
    // Sound near full scale: a start marker whose "segments" claim bytes up
    // to the next frame, and one whose claim runs past the end of the data.
    const Bytes loud = {0x80, 0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x06, 0xF0, 0x10, 0x7F};
    const Bytes whole = WholeJpeg(0x22);
    const Bytes cutFrame(whole.begin(), whole.end() - 5);
    const Bytes claimPastEnd = {0x81, 0xFF, 0xD8, 0xFF, 0xE1, 0xFE, 0x00, 0x82};
    return {
        {"whole-jpegs-loud-sound", Concat({WholeJpeg(0x11), loud, WholeJpeg(0x22), s2})},
        {"whole-jpeg-claim-past-end", Concat({WholeJpeg(0x11), s1, claimPastEnd})},
        {"whole-jpeg-cut-by-the-end", Concat({WholeJpeg(0x11), s1, cutFrame})},
        {"two-frames", Concat({f1, s1, f2, s2})},
        {"leading-bytes", Concat({Sound(3, 0x7F), f1, s1})},
        {"end-marker-first", Concat({{0x00, 0xFF, 0xD9, 0x05}, f1, s1})},
        {"embedded-start", Concat({{0xFF, 0xD8, 0xFF, 0xE0, 0x09}, f1, s1})},
        {"end-marker-missing", Concat({f1, s1, {0xFF, 0xD8, 0xFF, 0x00}})},
        {"back-to-back", Concat({f1, f2})},
        {"markers-cut-by-the-end", Concat({f1, {0x00, 0xFF, 0xD8}})},
        {"ff-d8-without-ff", {0xFF, 0xD8, 0x00, 0xFF, 0xD9}},
        {"start-markers-before-one-end", startRun},
        {"many-small-frames", manyFrames},
        {"empty", {}},
    };
}

Seeds Movies() {
    const Bytes twoFrames = Concat({Frame(40, 0x11), Sound(30, 0x80), Frame(24, 0x22)});
    const auto movie = [&](auto change) {
        MovieBuilder builder;
        builder.payload = twoFrames;
        change(builder);
        return builder.Build();
    };
    const Bytes plain = movie([](MovieBuilder&) {});
    const auto prefix = [&](std::size_t size) {
        return Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(size));
    };
    const Bytes nextAtom = {0, 0, 0, 8, 'f', 'r', 'e', 'e'};
    return {
        {"two-frames.mov", plain},
        {"v-156-atom-behind.mov", movie([&](MovieBuilder& m) {
             m.v = 156;
             m.trailer = nextAtom;
         })},
        {"v-1000.mov", movie([](MovieBuilder& m) { m.v = 1000; })},
        {"a-8.mov", movie([](MovieBuilder& m) { m.atomSize = 8; })},
        {"a-shorter-than-payload.mov", movie([](MovieBuilder& m) { m.atomSize = 60; })},
        {"a-beyond-the-file.mov", movie([](MovieBuilder& m) { m.atomSize = 0xFFFFFFFF; })},
        {"leading-bytes.mov", movie([](MovieBuilder& m) {
             m.payload = Concat({Sound(3, 0x7F), Frame(10, 0x01), Sound(5, 0x80)});
         })},
        {"many-small-frames.mov", movie([](MovieBuilder& m) {
             m.payload.clear();
             for (int i = 0; i < 30; ++i) {
                 m.payload = Concat({m.payload, Frame(2, 0x01), Sound(2, 0x80)});
             }
         })},
        {"type-pnou.mov", movie([](MovieBuilder& m) { m.previewType = "pnou"; })},
        {"size-21.mov", movie([](MovieBuilder& m) { m.previewSize = 21; })},
        {"v-154.mov", movie([](MovieBuilder& m) { m.v = 154; })},
        {"a-7.mov", movie([](MovieBuilder& m) { m.atomSize = 7; })},
        {"cut-in-first-block.mov", prefix(100)},
        {"cut-in-media-header.mov", prefix(262)},
    };
}

// The payloads of the movies built by korvex-make-movie (real JPEG frames
// and sound), for the splitter's target.
Seeds BuiltPayloads(const fs::path& movies) {
    Seeds seeds;
    for (const auto& entry : fs::directory_iterator(movies)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("built-", 0) != 0) {
            continue;
        }
        if (const auto payload = ExpectedPayload(ReadFile(entry.path().string()))) {
            seeds.emplace_back(entry.path().stem().string(), *payload);
        }
    }
    return seeds;
}

// Movie atoms in other surroundings, for the description's target: each
// built movie's "moov" alone, with size 0 (up to the file's end), and behind
// a media data atom that has a 64-bit size.
Seeds Descriptions(const fs::path& movies) {
    Seeds seeds;
    for (const auto& entry : fs::directory_iterator(movies)) {
        const std::string name = entry.path().stem().string();
        if (name.rfind("built-", 0) != 0) {
            continue;
        }
        const Bytes movie = ReadFile(entry.path().string());
        Bytes front; // every top-level atom before the movie atom
        Bytes moov;
        Bytes longMdat;
        for (std::size_t at = 0; at + 8 <= movie.size();) {
            const std::size_t size = std::size_t{movie[at]} << 24 |
                                     std::size_t{movie[at + 1]} << 16 |
                                     std::size_t{movie[at + 2]} << 8 | movie[at + 3];
            if (size < 8 || size > movie.size() - at) {
                break;
            }
            const auto begin = movie.begin() + static_cast<std::ptrdiff_t>(at);
            const Bytes atom(begin, begin + static_cast<std::ptrdiff_t>(size));
            const std::string type(atom.begin() + 4, atom.begin() + 8);
            if (type == "moov") {
                moov = atom;
            } else if (type == "mdat") {
                const std::size_t longSize = size + 8;
                longMdat = Concat({{0, 0, 0, 1, 'm', 'd', 'a', 't', 0, 0, 0, 0,
                                    static_cast<unsigned char>(longSize >> 24),
                                    static_cast<unsigned char>(longSize >> 16),
                                    static_cast<unsigned char>(longSize >> 8),
                                    static_cast<unsigned char>(longSize)},
                                   Bytes(atom.begin() + 8, atom.end())});
            }
            at += size;
        }
        if (moov.empty() || longMdat.empty()) {
            continue;
        }
        Bytes sizeZero = moov;
        std::fill(sizeZero.begin(), sizeZero.begin() + 4, 0);
        seeds.emplace_back(name + "-moov-only", moov);
        seeds.emplace_back(name + "-moov-size-0", Concat({longMdat, sizeZero}));
        seeds.emplace_back(name + "-long-mdat", Concat({longMdat, moov}));
    }
    return seeds;
}

Bytes Part(const Bytes& bytes, std::uint64_t begin, std::uint64_t end) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                 bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

void PutSize(Bytes& bytes, std::uint64_t at, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) {
        bytes[at + static_cast<std::uint64_t>(i)] =
            static_cast<unsigned char>(value >> (8 * (count - 1 - i)));
    }
}

// The built movies as the repair meets them: cut inside the last frame, the
// index behind the media data zeroed or cut away, the media data atom with a
// 64-bit size, and an old index in front behind an atom with a 64-bit size.
Seeds Repairs(const fs::path& movies) {
    Seeds seeds;
    for (const auto& entry : fs::directory_iterator(movies)) {
        const std::string name = entry.path().stem().string();
        if (name.rfind("built-", 0) != 0) {
            continue;
        }
        const Bytes movie = ReadFile(entry.path().string());
        const std::vector<AtomSpan> top = AtomRun(movie, 0, movie.size());
        const auto mdat = std::find_if(top.begin(), top.end(),
                                       [](const AtomSpan& atom) { return atom.Type == "mdat"; });
        if (mdat == top.end()) {
            continue;
        }
        const std::vector<FrameRanges> passes = WholeJpegPasses(Part(movie, mdat->Body, mdat->End));
        if (!passes.empty() && !passes.back().Picture.IsEmpty()) {
            const ByteRange last = passes.back().Picture;
            seeds.emplace_back(
                name + "-cut-in-last-frame",
                Part(movie, 0,
                     mdat->Body + static_cast<std::uint64_t>((last.Start + last.End) / 2)));
        }
        for (auto atom = mdat + 1; atom != top.end(); ++atom) {
            if (atom->Type != "moov") {
                continue;
            }
            Bytes zeroed = movie;
            std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(atom->Start),
                      zeroed.begin() + static_cast<std::ptrdiff_t>(atom->End), 0);
            seeds.emplace_back(name + "-index-zeroed", zeroed);
            seeds.emplace_back(name + "-index-cut-away", Part(movie, 0, atom->Start));
        }
        Bytes longMdat = Part(movie, 0, mdat->Start);
        const Bytes header = {0, 0, 0, 1, 'm', 'd', 'a', 't', 0, 0, 0, 0, 0, 0, 0, 0};
        longMdat.insert(longMdat.end(), header.begin(), header.end());
        PutSize(longMdat, mdat->Start + 8, mdat->End - mdat->Start + 8, 8);
        const Bytes rest = Part(movie, mdat->Body, movie.size());
        longMdat.insert(longMdat.end(), rest.begin(), rest.end());
        seeds.emplace_back(name + "-long-mdat", longMdat);
        // The atom in front of an old index, its first 16 bytes made a header
        // with a 64-bit size (the camera's free atom has zeros there).
        for (auto atom = top.begin(); atom != mdat; ++atom) {
            if (atom + 1 != mdat && (atom + 1)->Type == "moov" && atom->Type == "free" &&
                atom->End - atom->Start >= 16) {
                Bytes wide = movie;
                PutSize(wide, atom->Start, 1, 4);
                PutSize(wide, atom->Start + 8, atom->End - atom->Start, 8);
                seeds.emplace_back(name + "-old-index-behind-long-atom", wide);
            }
        }
    }
    return seeds;
}

// The frames of the built movies, whole and cut in their segments, for the
// frame-size reader; its target takes where the image starts and how much
// more it claims from the first two bytes.
Seeds Jpegs(const fs::path& movies) {
    Seeds seeds;
    for (const auto& entry : fs::directory_iterator(movies)) {
        const std::string name = entry.path().stem().string();
        if (name.rfind("built-", 0) != 0) {
            continue;
        }
        const auto payload = ExpectedPayload(ReadFile(entry.path().string()));
        if (!payload) {
            continue;
        }
        for (const FrameRanges& pass : WholeJpegPasses(*payload)) {
            if (pass.Picture.IsEmpty()) {
                continue;
            }
            const Bytes frame = Part(*payload, static_cast<std::uint64_t>(pass.Picture.Start),
                                     static_cast<std::uint64_t>(pass.Picture.End));
            seeds.emplace_back(name + "-frame", Concat({{0, 0}, frame}));
            seeds.emplace_back(name + "-frame-cut-claiming-more",
                               Concat({{0, 0xF1}, Part(frame, 0, frame.size() / 8)}));
            break;
        }
    }
    const Bytes fill = {0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xC0, 0x00, 0x0B, 0x08,
                        0x00, 0x30, 0x00, 0x40, 0x01, 0x01, 0x11, 0x00};
    seeds.emplace_back("fill-bytes-in-front-of-the-header-at-3", Concat({{3, 0}, {1, 2, 3}, fill}));
    return seeds;
}

void Write(const fs::path& folder, const Seeds& seeds, const Bytes& prefix = {}) {
    fs::create_directories(folder);
    for (const auto& [name, bytes] : seeds) {
        WriteFile((folder / name).string(), Concat({prefix, bytes}));
    }
}

// The splitter's target takes its window's size from the first byte: 4
// bytes here, so that the seeds' markers lie across the window's edges.
const Bytes kWindowChoice = {1};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path corpus = argv[1];
    Write(corpus / "payloads", Payloads(), kWindowChoice);
    Write(corpus / "movies", Movies());
    Write(corpus / "payloads", BuiltPayloads(corpus / "movies"), kWindowChoice);
    Write(corpus / "descriptions", Descriptions(corpus / "movies"));
    Write(corpus / "repairs", Repairs(corpus / "movies"));
    Write(corpus / "jpegs", Jpegs(corpus / "movies"));
    return 0;
}
