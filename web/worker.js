// The page's worker: the engine (korvex-engine-HASH.js, built from
// KorvexWorker.cpp) takes the chosen movies apart here, off the page's
// thread, and tells the page what it found. The files are read where they
// lie, a block at a time, through emscripten's WORKERFS: nothing is copied
// whole.
//
// The page hands one job at a time, each with its number (job):
//   list    groups [{arguments, files: [{path, file}]}]: announces the movies
//           the arguments stand for ("argument" and "movie" messages, each
//           movie with its group and file), walking none
//   walk    path, file: takes one movie apart
//   repair  movie, path, files, fps, soundRate: repairs the movie at path
//           among the files of its group, with the rates typed (0: none)
//   mp4     the MP4 of a walked movie (mp4-worker.js tells its fields)
// Every message of the engine goes back with the job's number, then
// {type: 'finished', job}. When the engine or this script fails, the worker
// says {type: 'broken', text} and closes: the page starts another.
'use strict';

// The engine's files carry the build's hash (substituted at build time), so
// that this script never meets the engine of another build.
const kEngine = '@KORVEX_ENGINE@';
importScripts(`${kEngine}.js`, 'mp4-encoders.js', 'mp4-output.js', 'mp4-worker.js');

const engine = KorvexEngine({
  korvexPost: Post,
  locateFile: (name, folder) => folder + (name.endsWith('.wasm') ? `${kEngine}.wasm` : name),
}).then(ReadAhead);
let wasmHeapBytes = () => 0;
engine.then((module) => {
  wasmHeapBytes = () => module.HEAPU8.length;
});
let mounts = 0;
let job = null; // the page's number of the job in hand
let listing = null; // while listing: {group, files: path → File}
let readBlock = null; // {node, start, bytes}: the block read ahead

// What the page asks, by message type.
const handlers = {
  list: OnList,
  walk: OnWalk,
  repair: OnRepair,
  mp4: OnMp4, // mp4-worker.js; ends when its MP4 is written
};

onmessage = async (event) => {
  const handler = handlers[event.data.type];
  if (!handler) {
    return;
  }
  try {
    const module = await engine;
    job = event.data.job;
    await handler(module, event.data);
    postMessage({ type: 'finished', job });
  } catch (error) {
    // The engine aborted or this script broke: nothing here can be trusted.
    postMessage({ type: 'broken', text: String(error && error.message ? error.message : error) });
    close();
  }
};

// Hands a message of the engine to the page; its arrays move, not copied.
// While listing, only what the arguments stand for goes on: the walks of the
// empty stand-ins are not the movies'.
function Post(message) {
  if (listing) {
    if (message.type !== 'movie' && message.type !== 'argument') {
      return;
    }
    if (message.type === 'movie') {
      message.group = listing.group;
      message.file = listing.files.get(message.path);
    }
  }
  message.job = job;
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

// Runs work with files ({path, file}) mounted read-only at their paths under
// a folder of their own, the current folder meanwhile, as korvex-cli's
// arguments are relative to one. data(file) is what a path holds.
function InFolderOf(module, files, work, data = (file) => file) {
  const { FS } = module;
  const folder = `/take${++mounts}`;
  FS.mkdir(folder);
  FS.mount(
    FS.filesystems.WORKERFS,
    { blobs: files.map(({ path, file }) => ({ name: path, data: data(file) })) },
    folder,
  );
  // The ZIP dates its entries by the movie's own time.
  for (const { path, file } of files) {
    FS.utime(`${folder}/${path}`, file.lastModified, file.lastModified);
  }
  FS.chdir(folder);
  try {
    work();
  } finally {
    FS.chdir('/');
    FS.unmount(folder);
    FS.rmdir(folder);
    readBlock = null;
  }
}

// Each group's arguments expanded as korvex-cli -r expands them, in a folder
// of the group's own. The engine lists by names alone; the files stand in
// empty, so that its walk of each, which only the announcement is wanted
// from, ends at once.
function OnList(module, message) {
  const empty = new Blob([]);
  message.groups.forEach((group, index) => {
    listing = { group: index, files: new Map(group.files.map(({ path, file }) => [path, file])) };
    try {
      InFolderOf(module, group.files, () => Take(module, group.arguments), () => empty);
    } finally {
      listing = null;
    }
  });
}

// One movie taken apart, alone in its folder at the path it was listed by.
function OnWalk(module, message) {
  InFolderOf(module, [{ path: message.path, file: message.file }],
    () => Take(module, [message.path]));
}

function Take(module, args) {
  for (const argument of args) {
    module.ccall('KorvexArgument', null, ['string'], [argument]);
  }
  module.ccall('KorvexTake', null, [], []);
}

// Repairs the movie at path among the files of its group, with the rates
// the user typed (0: none).
function OnRepair(module, message) {
  InFolderOf(module, message.files, () => {
    module.ccall('KorvexRepair', null, ['number', 'string', 'number', 'number'],
      [message.movie, message.path, message.fps, message.soundRate]);
  });
}
