// The page's worker: the engine (korvex-engine.js, built from
// KorvexWorker.cpp) takes the chosen movies apart here, off the page's
// thread, and tells the page what it found. The files are read where they
// lie, a block at a time, through emscripten's WORKERFS: nothing is copied
// whole.
'use strict';

importScripts('korvex-engine.js', 'mp4-worker.js');

const engine = KorvexEngine({ korvexPost: Post }).then(ReadAhead);
let wasmHeapBytes = () => 0;
engine.then((module) => {
  wasmHeapBytes = () => module.HEAPU8.length;
});
let mounts = 0;
let take = 0; // the page's number of the take in hand
let takenFiles = new Map(); // path → File, of the take in hand
let readBlock = null; // {node, start, bytes}: the block read ahead

// What the page asks, by message type.
const handlers = {
  take: OnTake,
  repair: OnRepair,
  mp4: OnMp4, // mp4-worker.js
  mp4Cancel: OnMp4Cancel,
};

onmessage = async (event) => {
  const handler = handlers[event.data.type];
  if (handler) {
    handler(await engine, event.data);
  }
};

// Hands a message of the engine to the page; its arrays move, not copied.
function Post(message) {
  if (message.type === 'movie') {
    message.file = takenFiles.get(message.path);
    message.take = take;
  }
  if (message.type === 'done') {
    message.heapBytes = wasmHeapBytes(); // for the benchmark: the heap never shrinks
  }
  const transfer = Object.values(message)
    .filter((value) => ArrayBuffer.isView(value))
    .map((value) => value.buffer);
  postMessage(message, transfer);
}

// The engine reads through WORKERFS, whose every read is one FileReaderSync
// call on a slice of the File; each call costs milliseconds whatever its
// size, so reads are served from one block of kReadBlock bytes read ahead
// (held outside the engine's heap). A file that the browser can no longer
// read (removed, or its folder gone) is an I/O error for the engine, which
// tells it as korvex-cli does.
const kReadBlock = 4 << 20;

function ReadAhead(module) {
  const { FS } = module;
  const operations = FS.filesystems.WORKERFS.stream_ops;
  const read = operations.read;
  const kIoError = 29; // EIO in emscripten's numbering
  const reader = new FileReaderSync();
  const ReadBlock = (stream, buffer, offset, length, position) => {
    const { node } = stream;
    if (position >= node.size) {
      return 0;
    }
    const count = Math.min(length, node.size - position);
    const block = readBlock;
    if (!block || block.node !== node || position < block.start ||
      position + count > block.start + block.bytes.length) {
      if (count >= kReadBlock) {
        return read(stream, buffer, offset, count, position);
      }
      readBlock = null; // the old block may go before the new one comes
      const slice = node.contents.slice(position, Math.min(node.size, position + kReadBlock));
      readBlock = { node, start: position, bytes: new Uint8Array(reader.readAsArrayBuffer(slice)) };
    }
    const from = position - readBlock.start;
    buffer.set(readBlock.bytes.subarray(from, from + count), offset);
    return count;
  };
  operations.read = (...args) => {
    try {
      return ReadBlock(...args);
    } catch (error) {
      readBlock = null;
      throw error instanceof FS.ErrnoError ? error : new FS.ErrnoError(kIoError);
    }
  };
  return module;
}

// Runs work with files ({path, file}, as chosen) mounted read-only at their
// paths under the current folder, as korvex-cli's arguments are relative to
// one.
function InFolderOf(module, files, work) {
  const { FS } = module;
  const folder = `/take${++mounts}`;
  FS.mkdir(folder);
  FS.mount(
    FS.filesystems.WORKERFS,
    { blobs: files.map(({ path, file }) => ({ name: path, data: file })) },
    folder,
  );
  takenFiles = new Map(files.map(({ path, file }) => [path, file]));
  // The ZIP dates its entries by the movie's own time.
  for (const { path, file } of files) {
    FS.lookupPath(`${folder}/${path}`).node.timestamp = file.lastModified;
  }
  FS.chdir(folder);
  try {
    work();
  } finally {
    FS.chdir('/');
    FS.unmount(folder);
    FS.rmdir(folder);
    takenFiles = new Map();
    readBlock = null;
  }
}

// {type: 'take', take, arguments, files}: korvex-cli's MOVIE arguments,
// relative to a folder holding files ({path, file}) at their paths, as
// chosen; take is the page's number for them, told back with every movie.
function OnTake(module, message) {
  take = message.take;
  InFolderOf(module, message.files, () => {
    for (const argument of message.arguments) {
      module.ccall('KorvexArgument', null, ['string'], [argument]);
    }
    module.ccall('KorvexTake', null, [], []);
  });
}

// {type: 'repair', movie, path, files, fps, soundRate}: repairs the movie at
// path among the files of its take, with the rates the user typed (0: none).
function OnRepair(module, message) {
  InFolderOf(module, message.files, () => {
    module.ccall('KorvexRepair', null, ['number', 'string', 'number', 'number'],
      [message.movie, message.path, message.fps, message.soundRate]);
  });
}
