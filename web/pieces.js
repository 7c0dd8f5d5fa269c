// The bytes of a file the engine laid out as pieces (slices of the movie and
// the few bytes it made), as a stream: the movie is read in large
// asynchronous slices, a few at a time, never whole.

// A slice read at once covers movie pieces that lie near each other, and
// a few such reads run ahead of the stream's reader.
const kReadBytes = 4 << 20;
const kNearBytes = 16 << 10;
const kReadsAhead = 4;

// The reads of pieces (made: Uint8Array; pieces: fromMovie, start, end per
// piece, as the worker sends them): [{movie: [start, end] or null, parts:
// [{fromMovie, start, end}]}], each read covering its parts' movie bytes.
function PlanReads(pieces) {
  const reads = [];
  let read = null;
  for (let i = 0; i < pieces.length; i += 3) {
    const [fromMovie, start, end] = [pieces[i], pieces[i + 1], pieces[i + 2]];
    if (fromMovie) {
      const joins = read && read.movie && start >= read.movie[1] &&
        start - read.movie[1] <= kNearBytes && end - read.movie[0] <= kReadBytes;
      if (joins) {
        read.movie[1] = end;
      } else if (read && !read.movie) {
        read.movie = [start, end];
      } else {
        read = { movie: [start, end], parts: [] };
        reads.push(read);
      }
    } else if (!read) {
      read = { movie: null, parts: [] };
      reads.push(read);
    }
    read.parts.push({ fromMovie, start, end });
  }
  return reads;
}

// The file's bytes in order, from file (the movie) and made, one chunk a
// read.
export function PiecesStream(file, made, pieces) {
  const reads = PlanReads(pieces);
  const pending = []; // promises of the reads begun, in order
  let next = 0;
  const begin = () => {
    while (next < reads.length && pending.length < kReadsAhead) {
      const { movie } = reads[next++];
      pending.push(movie ? file.slice(movie[0], movie[1]).arrayBuffer() : Promise.resolve(null));
    }
  };
  return new ReadableStream({
    async pull(controller) {
      begin();
      if (pending.length === 0) {
        controller.close();
        return;
      }
      const read = reads[next - pending.length];
      const bytes = new Uint8Array(await pending.shift());
      begin();
      // One chunk a read: a stream handed to another context clones each
      // chunk with all of its buffer.
      let size = 0;
      for (const { start, end } of read.parts) {
        size += end - start;
      }
      const chunk = new Uint8Array(size);
      let at = 0;
      for (const { fromMovie, start, end } of read.parts) {
        chunk.set(fromMovie ? bytes.subarray(start - read.movie[0], end - read.movie[0])
          : made.subarray(start, end), at);
        at += end - start;
      }
      controller.enqueue(chunk);
    },
  }, { highWaterMark: 0 });
}

// The size of the file the pieces make.
export function PiecesSize(pieces) {
  let size = 0;
  for (let i = 0; i < pieces.length; i += 3) {
    size += pieces[i + 2] - pieces[i + 1];
  }
  return size;
}
