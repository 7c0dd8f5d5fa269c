// The bytes of a file the engine laid out as pieces (slices of the movie, or
// of several movies for a folder's ZIP, and the few bytes it made), as a
// stream: the movies are read in large asynchronous slices, a few at a time,
// never whole. A classic script, for the service worker that answers a
// download with the stream (savestream-sw.js, through importScripts).
'use strict';

// A slice read at once covers movie pieces that lie near each other, and
// a few such reads run ahead of the stream's reader.
const kReadBytes = 4 << 20;
const kNearBytes = 16 << 10;
const kReadsAhead = 4;
// A read of fewer bytes that a larger one before it covers (the sound's
// slices between the frames, which the ZIP stores after every picture) is
// taken from that one instead, as every read costs the browser
// milliseconds whatever its size; up to kHeldBytes of a movie are held for it.
const kSmallRead = 64 << 10;
const kHeldBytes = 32 << 20;
// The stream's chunks: at least this many bytes, where they are at hand.
const kChunkBytes = 1 << 20;

// The reads of pieces (source, start, end per piece, as the worker sends
// them: source 0 for made bytes, else the movie files[source - 1]), in
// order: {source, movie: [start, end] or null, parts: [{source, start,
// end}], from (the index of the read that covers this one), keep (the reads
// that take their bytes from this one)}.
function PlanReads(pieces) {
  const reads = [];
  let read = null;
  for (let i = 0; i < pieces.length; i += 3) {
    const [source, start, end] = [pieces[i], pieces[i + 1], pieces[i + 2]];
    if (source) {
      const joins = read && read.movie && read.source === source && start >= read.movie[1] &&
        start - read.movie[1] <= kNearBytes && end - read.movie[0] <= kReadBytes;
      if (joins) {
        read.movie[1] = end;
      } else if (read && !read.movie) {
        read.source = source;
        read.movie = [start, end];
      } else {
        read = { source, movie: [start, end], parts: [] };
        reads.push(read);
      }
    } else if (!read) {
      read = { source: 0, movie: null, parts: [] };
      reads.push(read);
    }
    read.parts.push({ source, start, end });
  }

  const size = ({ movie }) => movie[1] - movie[0];
  // The large reads of each movie, by where they start.
  const large = new Map();
  reads.forEach((each, index) => {
    if (each.movie && size(each) >= kSmallRead) {
      if (!large.has(each.source)) {
        large.set(each.source, []);
      }
      large.get(each.source).push({ each, index });
    }
  });
  for (const list of large.values()) {
    list.sort((a, b) => a.each.movie[0] - b.each.movie[0]);
  }
  // Counted by movie: a folder's ZIP holds one movie's entries after
  // another, so the bytes held for one are taken before the next one's.
  const held = new Map();
  reads.forEach((small, index) => {
    const holding = held.get(small.source) ?? 0;
    if (!small.movie || size(small) >= kSmallRead || holding + size(small) > kHeldBytes) {
      return;
    }
    // The last large read of its movie that starts at or before this one.
    const covers = large.get(small.source) ?? [];
    let low = 0;
    let high = covers.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (covers[middle].each.movie[0] <= small.movie[0]) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    const cover = covers[low - 1];
    if (cover && cover.index < index && cover.each.movie[1] >= small.movie[1]) {
      small.from = cover.index;
      (cover.each.keep ??= []).push(small);
      held.set(small.source, holding + size(small));
    }
  });
  return reads;
}

// The file's bytes in order, from files (the movies) and made, one chunk a
// read.
function PiecesStream(files, made, pieces) {
  const reads = PlanReads(pieces);
  const pending = []; // the reads begun, in order: promises of their bytes
  let next = 0;
  const begin = () => {
    while (next < reads.length && pending.length < kReadsAhead) {
      const { source, movie, from } = reads[next++];
      pending.push(movie && from === undefined
        ? files[source - 1].slice(movie[0], movie[1]).arrayBuffer() : null);
    }
  };
  return new ReadableStream({
    async pull(controller) {
      // Reads whose bytes are at hand join the chunk: a stream handed to
      // another context costs a message a chunk, and clones each with all
      // of its buffer.
      const parts = [];
      let size = 0;
      for (;;) {
        begin();
        if (pending.length === 0) {
          break;
        }
        const read = reads[next - pending.length];
        const waits = read.from === undefined && read.movie;
        if (waits && parts.length > 0) {
          break;
        }
        const source = pending.shift();
        const bytes = waits ? new Uint8Array(await source) : read.bytes;
        read.bytes = null;
        begin();
        for (const kept of read.keep ?? []) {
          kept.bytes = bytes.slice(kept.movie[0] - read.movie[0], kept.movie[1] - read.movie[0]);
        }
        for (const { source, start, end } of read.parts) {
          parts.push(source ? bytes.subarray(start - read.movie[0], end - read.movie[0])
            : made.subarray(start, end));
          size += end - start;
        }
        if (size >= kChunkBytes) {
          break;
        }
      }
      if (parts.length === 0) {
        controller.close();
        return;
      }
      const chunk = new Uint8Array(size);
      let at = 0;
      for (const part of parts) {
        chunk.set(part, at);
        at += part.length;
      }
      controller.enqueue(chunk);
    },
  }, { highWaterMark: 0 });
}
