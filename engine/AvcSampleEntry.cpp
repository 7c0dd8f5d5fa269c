#include "engine/AvcSampleEntry.h"

#include "engine/Mp4BoxFields.h"

void AvcSampleEntry(AtomWriter& w, const Mp4Video& video) {
    const auto avc1 = w.Begin("avc1");
    SampleEntryStart(w);
    w.Zeros(16); // pre-defined and reserved
    w.U16(video.Width);
    w.U16(video.Height);
    w.U32(0x00480000); // 72 dpi across, 16.16 fixed
    w.U32(0x00480000); // 72 dpi down
    w.U32(0);          // reserved
    w.U16(1);          // frames per sample
    w.PascalString("", 32);
    w.U16(0x18);   // depth: colour without alpha
    w.U16(0xFFFF); // pre-defined: -1
    const auto avcC = w.Begin("avcC");
    w.Bytes(video.AvcConfiguration);
    w.End(avcC);
    w.End(avc1);
}
