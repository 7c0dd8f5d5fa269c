/*
 * Reads a movie atom's tables into plain structs and throws as soon as a size or count disagrees
 * with what holds it. ReadMovieIndex goes through the tracks, ReadTrack reads a track's headers,
 * and ReadSampleTable combines the chunk and size tables into file positions. They find atoms
 * through Children and Only, which rest on AtomRun, and read fields through At, whose offsets
 * count from the atom's body. The span passed in must lie within the bytes given with it.
 */
#include "MovieIndex.h"

#include "BigEndianAt.h"

#include <stdexcept>

namespace {

// Ends the reading with an exception, so code behind a failed check can rely on what was checked.
[[noreturn]] void Fail(const std::string& what, const AtomSpan& atom) {
    throw std::runtime_error(what + " (" + atom.Type + " at " + std::to_string(atom.Start) + ")");
}

// A value of count bytes at offset in atom's body, which must hold it.
std::uint64_t At(const Bytes& file, const AtomSpan& atom, std::uint64_t offset, int count) {
    // The body's length is compared before the position is formed, so a field cannot be read from
    // the atom that follows.
    if (atom.End - atom.Body < offset + static_cast<std::uint64_t>(count)) {
        Fail("field at " + std::to_string(offset) + " outside the body", atom);
    }
    return BigEndianAt(file, static_cast<std::size_t>(atom.Body + offset), count);
}

std::uint32_t U32(const Bytes& file, const AtomSpan& atom, std::uint64_t offset) {
    return static_cast<std::uint32_t>(At(file, atom, offset, 4));
}

std::uint16_t U16(const Bytes& file, const AtomSpan& atom, std::uint64_t offset) {
    return static_cast<std::uint16_t>(At(file, atom, offset, 2));
}

// The children of parent, which must fill its body exactly.
std::vector<AtomSpan> Children(const Bytes& file, const AtomSpan& parent, std::uint64_t skip = 0) {
    // AtomRun stops silently at a malformed atom, so a last End short of the parent's End reveals
    // it. skip passes over fields in front of the children; a skip beyond the body gives an empty
    // run and fails the same check.
    std::vector<AtomSpan> run = AtomRun(file, parent.Body + skip, parent.End);
    const std::uint64_t end = run.empty() ? parent.Body + skip : run.back().End;
    if (end != parent.End) {
        Fail("children do not fill the body", parent);
    }
    return run;
}

// Finds the one child of this type and throws when there is none or a second. The span is returned
// by value because found points into the local vector.
AtomSpan Only(const Bytes& file, const AtomSpan& parent, const std::string& type) {
    const AtomSpan* found = nullptr;
    std::vector<AtomSpan> children = Children(file, parent);
    for (const AtomSpan& child : children) {
        if (child.Type == type) {
            if (found != nullptr) {
                Fail("two " + type, parent);
            }
            found = &child;
        }
    }
    if (found == nullptr) {
        Fail("no " + type, parent);
    }
    return *found;
}

// A full atom's version must be 0: the only one the writer writes.
void VersionZero(const Bytes& file, const AtomSpan& atom) {
    if (At(file, atom, 0, 1) != 0) {
        Fail("version not 0", atom);
    }
}

// A table's entry count, checked against the room its entries take.
std::uint32_t Entries(const Bytes& file, const AtomSpan& table, std::uint64_t countAt,
                      std::uint64_t entrySize) {
    const std::uint32_t count = U32(file, table, countAt);
    // The product is taken in 64 bits, so a huge count cannot wrap round to a matching size. Two
    // 8-byte entries with the count at 4 need a body of 4 + 4 + 16 = 24 bytes.
    if (table.End - table.Body != countAt + 4 + count * entrySize) {
        Fail("entry count does not match the size", table);
    }
    return count;
}

// Fills track from the sample table. track.Kind must be set already, since it decides how the
// sample description is read.
void ReadSampleTable(const Bytes& file, const AtomSpan& stbl, TrackIndex& track) {
    const AtomSpan stsd = Only(file, stbl, "stsd");
    VersionZero(file, stsd);
    if (U32(file, stsd, 4) != 1) {
        Fail("not one sample description", stsd);
    }
    // The 8 bytes skipped are version and flags, then the entry count.
    const std::vector<AtomSpan> descriptions = Children(file, stsd, 8);
    const AtomSpan& entry = descriptions.at(0);
    track.Format = entry.Type;
    // The boxes a description holds start behind its fields: 78 bytes of a
    // visual description, 28 of a sound one.
    std::uint64_t fields = 0;
    // Offsets count from behind the description's 8-byte header. Any kind other than "vide" is
    // read with the sound layout.
    if (track.Kind == "vide") {
        track.Width = U16(file, entry, 24);
        track.Height = U16(file, entry, 26);
        fields = 78;
    } else {
        track.Channels = U16(file, entry, 16);
        track.Bits = U16(file, entry, 18);
        track.SampleRate = U32(file, entry, 24);
        fields = 28;
    }
    // Fails unless the boxes end exactly where the description does; a description without boxes
    // must end right behind its fields.
    for (const AtomSpan& box : Children(file, entry, fields)) {
        track.Extensions.emplace_back(box.Type,
                                      Bytes(file.begin() + static_cast<std::ptrdiff_t>(box.Body),
                                            file.begin() + static_cast<std::ptrdiff_t>(box.End)));
    }

    const AtomSpan stts = Only(file, stbl, "stts");
    VersionZero(file, stts);
    const std::uint32_t runs = Entries(file, stts, 4, 8);
    for (std::uint32_t i = 0; i < runs; ++i) {
        track.TimeToSample.emplace_back(U32(file, stts, 8 + 8 * i), U32(file, stts, 12 + 8 * i));
    }

    // These two tables are optional, so the children are looped over; Only would throw when one is
    // missing.
    for (const AtomSpan& child : Children(file, stbl)) {
        if (child.Type == "ctts") {
            VersionZero(file, child);
            const std::uint32_t count = Entries(file, child, 4, 8);
            for (std::uint32_t i = 0; i < count; ++i) {
                track.CompositionOffsets.emplace_back(U32(file, child, 8 + 8 * i),
                                                      U32(file, child, 12 + 8 * i));
            }
        } else if (child.Type == "stss") {
            VersionZero(file, child);
            // Set apart from the list, because a table with no entries is not the same as no
            // table.
            track.HasSyncTable = true;
            const std::uint32_t count = Entries(file, child, 4, 4);
            for (std::uint32_t i = 0; i < count; ++i) {
                track.SyncSamples.push_back(U32(file, child, 8 + 4 * i));
            }
        }
    }

    const AtomSpan stsz = Only(file, stbl, "stsz");
    VersionZero(file, stsz);
    const std::uint32_t uniform = U32(file, stsz, 4);
    track.SampleCount = U32(file, stsz, 8);
    // A uniform size of 0 means one 4-byte size per sample follows, so Entries is called just for
    // its check. Otherwise the body ends behind the count, at 4 + 4 + 4 = 12 bytes.
    if (uniform == 0) {
        Entries(file, stsz, 8, 4);
    } else if (stsz.End - stsz.Body != 12) {
        Fail("sizes behind a uniform size", stsz);
    }

    std::vector<std::uint64_t> offsets;
    bool found = false;
    for (const AtomSpan& child : Children(file, stbl)) {
        if (child.Type != "stco" && child.Type != "co64") {
            continue;
        }
        if (found) {
            Fail("two chunk offset tables", stbl);
        }
        found = true;
        track.OffsetTable = child.Type;
        VersionZero(file, child);
        // Both tables share one layout apart from the entry width, so offsets from either end up
        // in the same 64-bit list.
        const int width = child.Type == "co64" ? 8 : 4;
        const std::uint32_t count = Entries(file, child, 4, static_cast<std::uint64_t>(width));
        for (std::uint32_t i = 0; i < count; ++i) {
            offsets.push_back(At(file, child, 8 + std::uint64_t{i} * width, width));
        }
    }
    if (!found) {
        Fail("no chunk offset table", stbl);
    }

    const AtomSpan stsc = Only(file, stbl, "stsc");
    VersionZero(file, stsc);
    const std::uint32_t stscRuns = Entries(file, stsc, 4, 12);
    std::vector<std::array<std::uint32_t, 2>> perChunk; // first chunk, samples
    for (std::uint32_t i = 0; i < stscRuns; ++i) {
        const std::uint32_t first = U32(file, stsc, 8 + 12 * i);
        // The first run must start at chunk 1 and later ones must rise, since the loop over the
        // chunks below moves forward through the runs and never back.
        if ((i == 0 && first != 1) || (i > 0 && first <= perChunk.back()[0])) {
            Fail("sample-to-chunk runs out of order", stsc);
        }
        if (U32(file, stsc, 16 + 12 * i) != 1) {
            Fail("a sample description other than 1", stsc);
        }
        perChunk.push_back({first, U32(file, stsc, 12 + 12 * i)});
    }
    // Without this check, perChunk[run] below would index an empty vector.
    if (!offsets.empty() && perChunk.empty()) {
        Fail("chunks without a sample-to-chunk run", stsc);
    }

    std::uint64_t sample = 0; // samples used up by the chunks so far
    std::size_t run = 0;
    for (std::size_t chunk = 0; chunk < offsets.size(); ++chunk) {
        // A run holds until the next one's first chunk, and chunk counts from 0 while the table
        // counts from 1. With runs {1, 5} and {4, 3}, chunks 1 to 3 hold five samples each; at
        // chunk index 3, 4 <= 4 moves on to the run of three.
        while (run + 1 < perChunk.size() && perChunk[run + 1][0] <= chunk + 1) {
            ++run;
        }
        const std::uint64_t samples = perChunk[run][1];
        // Checked before the sizes are read, so sample + i stays below the sample count that the
        // size table was checked against.
        if (sample + samples > track.SampleCount) {
            Fail("chunks hold more samples than the count", stsz);
        }
        std::uint64_t bytes = 0;
        for (std::uint64_t i = 0; i < samples; ++i) {
            const std::uint32_t size =
                uniform != 0 ? uniform : U32(file, stsz, 12 + 4 * (sample + i));
            // Samples lie back to back in a chunk. A chunk at 1000 with sizes 10 and 20 gives
            // samples at 1000 and 1010, and the chunk is kept as 1000 with 30 bytes.
            track.Samples.emplace_back(offsets[chunk] + bytes, size);
            bytes += size;
        }
        sample += samples;
        track.Chunks.emplace_back(offsets[chunk], bytes);
    }
    // The loop has ruled out too many samples, so a difference here means samples that no chunk
    // holds.
    if (sample != track.SampleCount) {
        Fail("chunks hold fewer samples than the count", stsz);
    }
}

// Reads one track from the outside in: track header, edits, media header, handler, then the sample
// table, which needs the handler's subtype.
TrackIndex ReadTrack(const Bytes& file, const AtomSpan& trak) {
    TrackIndex track;
    const AtomSpan tkhd = Only(file, trak, "tkhd");
    VersionZero(file, tkhd);
    track.TrackDuration = U32(file, tkhd, 20);
    // The edit list is optional: without an edts atom, Edits stays empty.
    for (const AtomSpan& child : Children(file, trak)) {
        if (child.Type != "edts") {
            continue;
        }
        const AtomSpan elst = Only(file, child, "elst");
        VersionZero(file, elst);
        const std::uint32_t count = Entries(file, elst, 4, 12);
        for (std::uint32_t i = 0; i < count; ++i) {
            // The rate is 16.16 fixed point, so 0x00010000 is 1.0.
            if (U32(file, elst, 16 + 12 * i) != 0x00010000) {
                Fail("an edit at a rate other than 1", elst);
            }
            // The media time is signed: 0xFFFFFFFF becomes -1, which marks an empty edit.
            track.Edits.emplace_back(U32(file, elst, 8 + 12 * i),
                                     static_cast<std::int32_t>(U32(file, elst, 12 + 12 * i)));
        }
    }
    const AtomSpan mdia = Only(file, trak, "mdia");
    const AtomSpan mdhd = Only(file, mdia, "mdhd");
    VersionZero(file, mdhd);
    track.MediaTimeScale = U32(file, mdhd, 12);
    track.MediaDuration = U32(file, mdhd, 16);
    const AtomSpan hdlr = Only(file, mdia, "hdlr");
    const std::uint32_t subtype = U32(file, hdlr, 8);
    // Takes the four characters from the highest byte down: 0x76696465 becomes "vide".
    for (int shift = 24; shift >= 0; shift -= 8) {
        track.Kind.push_back(static_cast<char>(subtype >> shift));
    }
    const AtomSpan minf = Only(file, mdia, "minf");
    ReadSampleTable(file, Only(file, minf, "stbl"), track);
    return track;
}

} // namespace

std::vector<AtomSpan> AtomRun(const Bytes& bytes, std::uint64_t begin, std::uint64_t end) {
    std::vector<AtomSpan> atoms;
    // Testing end >= 8 first keeps end - 8 from wrapping below zero. The loop goes on while at
    // least a plain header fits.
    for (std::uint64_t at = begin; end >= 8 && at <= end - 8;) {
        std::uint64_t size = BigEndianAt(bytes, static_cast<std::size_t>(at), 4);
        std::uint64_t header = 8;
        if (size == 0) {
            size = end - at;
        } else if (size == 1) {
            // The 64-bit size lies in bytes 8 to 15 of the atom, so the longer header has to fit
            // before it is read.
            if (end - at < 16) {
                break;
            }
            size = BigEndianAt(bytes, static_cast<std::size_t>(at + 8), 8);
            header = 16;
        }
        // A size below the header could leave at where it is and loop forever, as a 64-bit size of
        // 0 would. Comparing with end - at avoids a sum that could overflow.
        if (size < header || size > end - at) {
            break;
        }
        // The type stands at byte 4 with either header, as a 64-bit size comes behind it.
        const auto type = reinterpret_cast<const char*>(bytes.data() + at + 4);
        atoms.push_back({at, at + header, at + size, std::string(type, 4)});
        at += size;
    }
    return atoms;
}

// Tracks are kept in the order of their atoms; children of other types are passed over, though
// their sizes must still add up.
MovieIndex ReadMovieIndex(const Bytes& file, const AtomSpan& moov) {
    MovieIndex index;
    const AtomSpan mvhd = Only(file, moov, "mvhd");
    VersionZero(file, mvhd);
    index.TimeScale = U32(file, mvhd, 12);
    index.Duration = U32(file, mvhd, 16);
    for (const AtomSpan& child : Children(file, moov)) {
        if (child.Type == "trak") {
            index.Tracks.push_back(ReadTrack(file, child));
        }
    }
    return index;
}
