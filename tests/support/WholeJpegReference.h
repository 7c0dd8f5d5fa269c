#pragma once

#include "engine/FrameSplitter.h"
#include "engine/JpegFrameSize.h"
#include "engine/WholeJpegSplitter.h"
#include "moviemaker/MovieBuilder.h"

#include <optional>
#include <vector>

// Deliberately plain models of the repair's JPEG readers, on bytes in memory,
// each candidate judged from scratch with no state kept between them: what
// the streamed readers of the engine must match exactly. Quadratic for some
// data; keep it small.

// The passes of WholeJpegSplitter over data: a whole JPEG image is a start
// marker FF D8 and a chain of segments up to a scan whose data ends at FF D9,
// a frame header (SOF) somewhere before the first scan, whose header starts
// fewer than mostHeaderBytes behind the start marker, and at most 64 steps
// (segments and fill bytes, the next scan's header included) between one
// scan's data and the next scan. Without a whole image there is no pass.
// The first pass yields the sound in front of the first whole image when
// there is any; each later one an image and the sound behind it up to the next
// whole image, or, behind the last, up to the first start whose chain runs
// into the end of the data (the frame the recording stopped in), if any.
std::vector<FrameRanges>
WholeJpegPasses(const Bytes& data,
                std::size_t mostHeaderBytes = WholeJpegSplitter::kMostHeaderBytes);

// The size the first frame header (SOF0 to SOF15) of image gives, passing
// over the segments in front of it by their lengths, as JpegFrameSize reads
// it; image starts with the two bytes of its start marker, whatever they are.
std::optional<FrameSize> FirstFrameHeaderSize(const Bytes& image);
