#include "WholeJpegReference.h"

#include <optional>

namespace {

constexpr int kMostSteps = 1000; // the frame-size reader's
constexpr int kMostStepsBetweenScans = 64;

enum class Verdict { Whole, NotAFrame, CutOff };

bool IsFrameHeader(int marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool StandsAlone(int marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// The byte at i, or -1 past the end.
int ByteAt(const Bytes& data, std::size_t i) {
    return i < data.size() ? data[i] : -1;
}

// One step of a chain of segments at at: the next position, or the verdict
// that ends the chain; *scan set when the segment at at is a scan header.
struct Step {
    std::optional<Verdict> Ends;
    std::size_t Next = 0;
    bool Scan = false;
    bool FrameHeader = false;
};

Step StepAt(const Bytes& data, std::size_t at) {
    const int first = ByteAt(data, at);
    const int marker = ByteAt(data, at + 1);
    if (first != -1 && first != 0xFF) {
        return {Verdict::NotAFrame};
    }
    if (first == -1 || marker == -1) {
        return {Verdict::CutOff};
    }
    if (marker == 0xFF) {
        return {std::nullopt, at + 1};
    }
    if (marker < 0xC0 || marker == 0xD8 || marker == 0xD9) {
        return {Verdict::NotAFrame};
    }
    if (at + 4 > data.size()) {
        return {Verdict::CutOff};
    }
    const std::size_t length = std::size_t{data[at + 2]} << 8 | data[at + 3];
    if (length < 2) {
        return {Verdict::NotAFrame};
    }
    if (at + 2 + length > data.size()) {
        return {Verdict::CutOff};
    }
    return {std::nullopt, at + 2 + length, marker == 0xDA, IsFrameHeader(marker)};
}

// Whether the bytes from start (FF D8 FF) are a whole image; its end into
// *end when they are.
Verdict Judge(const Bytes& data, std::size_t start, std::size_t mostHeaderBytes, std::size_t* end) {
    // The header: segments up to the first scan, within mostHeaderBytes.
    std::size_t at = start + 2;
    bool frameHeader = false;
    for (;;) {
        if (at - start >= mostHeaderBytes) {
            return Verdict::NotAFrame;
        }
        const Step step = StepAt(data, at);
        if (step.Ends) {
            return *step.Ends;
        }
        frameHeader = frameHeader || step.FrameHeader;
        at = step.Next;
        if (step.Scan) {
            break;
        }
    }
    if (!frameHeader) {
        return Verdict::NotAFrame;
    }
    for (;;) {
        // The scan's data, byte by byte up to a marker that is not a
        // stuffed byte, a restart or a fill byte.
        for (;; ++at) {
            if (ByteAt(data, at) != 0xFF) {
                if (at >= data.size()) {
                    return Verdict::CutOff;
                }
                continue;
            }
            const int next = ByteAt(data, at + 1);
            if (next == -1) {
                return Verdict::CutOff;
            }
            if (next == 0x00 || StandsAlone(next)) {
                ++at;
            } else if (next == 0xD9) {
                *end = at + 2;
                return Verdict::Whole;
            } else if (next == 0xD8) {
                return Verdict::NotAFrame;
            } else if (next != 0xFF) {
                break; // another segment
            }
        }
        // Tables and the next scan's header, a few steps at most.
        bool scan = false;
        for (int step = 0; step < kMostStepsBetweenScans && !scan; ++step) {
            const Step next = StepAt(data, at);
            if (next.Ends) {
                return *next.Ends;
            }
            at = next.Next;
            scan = next.Scan;
        }
        if (!scan) {
            return Verdict::NotAFrame;
        }
    }
}

bool IsStart(const Bytes& data, std::size_t i) {
    return i + 3 <= data.size() && data[i] == 0xFF && data[i + 1] == 0xD8 && data[i + 2] == 0xFF;
}

// The first whole image at or after from, or where the kept data ends.
struct Next {
    std::optional<ByteRange> Frame;
    std::int64_t KeptEnd = 0;
};

Next NextFrame(const Bytes& data, std::size_t from, std::size_t mostHeaderBytes) {
    Next next;
    next.KeptEnd = static_cast<std::int64_t>(data.size());
    bool cut = false;
    for (std::size_t i = from; i < data.size(); ++i) {
        if (!IsStart(data, i)) {
            continue;
        }
        std::size_t end = 0;
        const Verdict verdict = Judge(data, i, mostHeaderBytes, &end);
        if (verdict == Verdict::Whole) {
            next.Frame = ByteRange{static_cast<std::int64_t>(i), static_cast<std::int64_t>(end)};
            return next;
        }
        if (verdict == Verdict::CutOff && !cut) {
            cut = true;
            next.KeptEnd = static_cast<std::int64_t>(i);
        }
    }
    return next;
}

} // namespace

std::vector<FrameRanges> WholeJpegPasses(const Bytes& data, std::size_t mostHeaderBytes) {
    std::vector<FrameRanges> passes;
    if (data.empty()) {
        return passes;
    }
    Next next = NextFrame(data, 0, mostHeaderBytes);
    if (!next.Frame) {
        return passes; // nothing to yield without a frame
    }
    if (next.Frame->Start > 0) {
        passes.push_back({{}, {0, next.Frame->Start}});
    }
    while (next.Frame) {
        const ByteRange frame = *next.Frame;
        next = NextFrame(data, static_cast<std::size_t>(frame.End), mostHeaderBytes);
        passes.push_back({frame, {frame.End, next.Frame ? next.Frame->Start : next.KeptEnd}});
    }
    return passes;
}

std::optional<FrameSize> FirstFrameHeaderSize(const Bytes& image) {
    std::size_t at = 2;
    for (int step = 0; step < kMostSteps; ++step) {
        if (at + 2 > image.size() || image[at] != 0xFF) {
            return std::nullopt;
        }
        const int marker = image[at + 1];
        if (marker == 0xFF) {
            at += 1;
        } else if (marker == 0xDA || marker == 0xD9) {
            return std::nullopt;
        } else if (StandsAlone(marker)) {
            at += 2;
        } else if (at + 4 > image.size()) {
            return std::nullopt;
        } else if (const std::size_t length = std::size_t{image[at + 2]} << 8 | image[at + 3];
                   length < 2) {
            return std::nullopt;
        } else if (!IsFrameHeader(marker)) {
            at += 2 + length;
        } else if (at + 9 > image.size()) {
            return std::nullopt;
        } else {
            const FrameSize size{static_cast<std::uint16_t>(image[at + 7] << 8 | image[at + 8]),
                                 static_cast<std::uint16_t>(image[at + 5] << 8 | image[at + 6])};
            if (size.Width == 0 || size.Height == 0) {
                return std::nullopt;
            }
            return size;
        }
    }
    return std::nullopt;
}
