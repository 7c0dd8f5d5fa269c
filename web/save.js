// Saving what the engine laid out: Blobs made of the movie's slices and the
// few bytes the engine made, handed to the browser's ordinary download.

// The Blob of pieces as the worker sends them: made (Uint8Array) and pieces
// (source, start, end per piece), slices of files[source - 1] where source
// is not 0. A Blob of a File's slices holds no copy of them.
export function BlobOfPieces(files, made, pieces, type) {
  const parts = [];
  for (let i = 0; i < pieces.length; i += 3) {
    const [source, start, end] = [pieces[i], pieces[i + 1], pieces[i + 2]];
    parts.push(source ? files[source - 1].slice(start, end) : made.subarray(start, end));
  }
  return new Blob(parts, { type });
}

// The size of the file the pieces make.
export function PiecesSize(pieces) {
  let size = 0;
  for (let i = 0; i < pieces.length; i += 3) {
    size += pieces[i + 2] - pieces[i + 1];
  }
  return size;
}

// Offers blob for download under name.
export function Save(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  // The download has its own hold on the Blob once it has started.
  setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
}
