// The bytes of a file the engine laid out as pieces (slices of the movie, or
// of several movies for a folder's ZIP, and the few bytes it made), as a
// stream: the movies are read in large runs from streams of their Files, a
// few runs ahead, never whole. A classic script, for the service worker that
// answers a download with the stream (savestream-sw.js, through
// importScripts) and for the page, which saves the Blob read from it where
// no service worker does (savestream.js).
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
// A pull gives at least this many bytes, where they are at hand.
const kChunkBytes = 1 << 20;
// Parts smaller than this are joined into one chunk with their neighbours.
const kJoinBelow = 4 << 10;
// A read that starts further than this past the last one's end begins a
// new stream of the movie there rather than read through the bytes between.
const kSkipBytes = 8 << 20;

// A movie's large reads, in the order they are asked and mostly one after
// another in the file: taken from one stream of the File, the fastest way a
// browser reads one (asynchronous slices read a third to a half as fast).
// A read behind the stream's place is a slice of its own.
class MovieReads {
  constructor(file) {
    this.file = file;
    this.reader = null;
    this.chunk = null; // the stream's bytes at hand, from at on
    this.at = 0;
    this.queue = Promise.resolve();
  }

  // A promise of [start, end)'s bytes: Uint8Arrays that follow each other
  // (the stream's own chunks where they serve, as a fresh buffer costs the
  // browser about as much as reading its bytes).
  Read(start, end) {
    if (this.reader && start < this.at) {
      return this.file.slice(start, end).arrayBuffer().then((bytes) => [new Uint8Array(bytes)]);
    }
    const read = this.queue.then(() => this.Take(start, end));
    this.queue = read.catch(() => {});
    return read;
  }

  async Take(start, end) {
    if (!this.reader || start < this.at || start - this.at > kSkipBytes) {
      this.Cancel();
      this.reader = this.file.slice(start).stream().getReader();
      this.at = start;
    }
    const parts = [];
    while (this.at < end) {
      if (!this.chunk || this.chunk.length === 0) {
        const { done, value } = await this.reader.read();
        if (done) {
          throw new Error(`${this.file.name} ended before its byte ${end}`);
        }
        this.chunk = value;
      }
      const count = Math.min(this.chunk.length, (this.at < start ? start : end) - this.at);
      if (this.at >= start) {
        parts.push(this.chunk.subarray(0, count));
      }
      this.chunk = this.chunk.subarray(count);
      this.at += count;
    }
    return parts;
  }

  Cancel() {
    this.reader?.cancel().catch(() => {});
    this.reader = null;
    this.chunk = null;
  }
}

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

// The views of parts (Uint8Arrays that follow each other) that hold their
// bytes [from, to).
function ViewsOf(parts, from, to) {
  const views = [];
  let at = 0;
  for (const part of parts) {
    const end = at + part.length;
    if (end > from && at < to) {
      views.push(part.subarray(Math.max(from, at) - at, Math.min(to, end) - at));
    }
    if (end >= to) {
      break;
    }
    at = end;
  }
  return views;
}

// Enqueues parts: a picture's bytes as the view of the stream's chunk they
// are (a fresh buffer costs the browser about as much as reading its bytes),
// a run of small parts (the headers made, the sound's pieces) joined.
function EnqueueJoined(controller, parts) {
  let run = [];
  let runSize = 0;
  const flush = () => {
    if (run.length === 1) {
      controller.enqueue(run[0]);
    } else if (run.length > 1) {
      const joined = new Uint8Array(runSize);
      let at = 0;
      for (const part of run) {
        joined.set(part, at);
        at += part.length;
      }
      controller.enqueue(joined);
    }
    run = [];
    runSize = 0;
  };
  for (const part of parts) {
    if (part.length >= kJoinBelow) {
      flush();
      controller.enqueue(part);
    } else {
      run.push(part);
      runSize += part.length;
    }
  }
  flush();
}

// The file's bytes in order, from files (the movies) and made, a read's
// worth (or kChunkBytes) a pull.
function PiecesStream(files, made, pieces) {
  const reads = PlanReads(pieces);
  const movies = files.map((file) => new MovieReads(file));
  const pending = []; // the reads begun, in order: promises of their bytes
  let next = 0;
  const begin = () => {
    while (next < reads.length && pending.length < kReadsAhead) {
      const { source, movie, from } = reads[next++];
      pending.push(movie && from === undefined ? movies[source - 1].Read(movie[0], movie[1]) : null);
    }
  };
  return new ReadableStream({
    async pull(controller) {
      // Reads whose bytes are at hand go on with this pull.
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
        const held = waits ? await source : read.held;
        read.held = null;
        begin();
        const base = read.movie?.[0];
        for (const kept of read.keep ?? []) {
          // A copy: a view would keep the stream's whole chunk.
          const views = ViewsOf(held, kept.movie[0] - base, kept.movie[1] - base);
          kept.held = [new Uint8Array(kept.movie[1] - kept.movie[0])];
          let at = 0;
          for (const view of views) {
            kept.held[0].set(view, at);
            at += view.length;
          }
        }
        for (const { source, start, end } of read.parts) {
          parts.push(...(source ? ViewsOf(held, start - base, end - base)
            : [made.subarray(start, end)]));
          size += end - start;
        }
        if (size >= kChunkBytes) {
          break;
        }
      }
      if (parts.length === 0) {
        movies.forEach((each) => each.Cancel());
        controller.close();
        return;
      }
      EnqueueJoined(controller, parts);
    },
    cancel() {
      movies.forEach((each) => each.Cancel());
    },
  }, { highWaterMark: 0 });
}
