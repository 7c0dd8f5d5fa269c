// A folder's take in one ZIP, the worker's part: every movie of the take
// that was walked is handed to the engine as the page was told of it, then
// the engine lays the ZIP out (KorvexTakeZipMovie, KorvexTakeZip) and tells
// "takeZip". A classic script, for the worker (through importScripts) and
// the worker's tests.
'use strict';

// module: the engine; name: the folder chosen; movies, in the order they
// were listed: {path, folder (the "movie" message's), modified (the file's
// lastModified), pictures (Float64Array of start, end, CRC-32 per picture),
// soundMade, soundPieces, soundName, soundCrc, zipName (the "done"
// message's)}.
function TakeZip(module, name, movies) {
  for (const movie of movies) {
    // The arrays copied into the engine's memory for the call.
    const copies = [movie.pictures, movie.soundMade, movie.soundPieces].map((array) => {
      const at = module._malloc(Math.max(array.byteLength, 1));
      module.HEAPU8.set(new Uint8Array(array.buffer, array.byteOffset, array.byteLength), at);
      return at;
    });
    try {
      module.ccall('KorvexTakeZipMovie', null,
        ['string', 'string', 'number', 'number', 'number', 'number', 'number', 'number', 'string',
          'number', 'string'],
        [movie.path, movie.folder, movie.modified, copies[0], movie.pictures.length / 3,
          copies[1], copies[2], movie.soundPieces.length, movie.soundName, movie.soundCrc,
          movie.zipName]);
    } finally {
      copies.forEach((at) => module._free(at));
    }
  }
  module.ccall('KorvexTakeZip', null, ['string'], [name]);
}
