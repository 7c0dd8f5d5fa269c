// The page's worker: the engine (korvex-engine.js, built from
// KorvexWorker.cpp) takes the chosen movies apart here, off the page's
// thread, and tells the page what it found. The files are read where they
// lie, a window at a time, through emscripten's WORKERFS: nothing is copied.
'use strict';

importScripts('korvex-engine.js');

const engine = KorvexEngine({ korvexPost: Post }).then(ReadFailuresAsErrors);
let wasmHeapBytes = () => 0;
engine.then((module) => {
  wasmHeapBytes = () => module.HEAPU8.length;
});
let takes = 0;
let takenFiles = new Map(); // path → File, of the take in hand

// What the page asks, by message type. The repair will come here too.
const handlers = {
  take: OnTake,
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
  }
  if (message.type === 'done') {
    message.heapBytes = wasmHeapBytes(); // for the benchmark: the heap never shrinks
  }
  const transfer = Object.values(message)
    .filter((value) => ArrayBuffer.isView(value))
    .map((value) => value.buffer);
  postMessage(message, transfer);
}

// A file that the browser can no longer read (removed, or its folder gone)
// is an I/O error for the engine, which tells it as korvex-cli does.
function ReadFailuresAsErrors(module) {
  const { FS } = module;
  const operations = FS.filesystems.WORKERFS.stream_ops;
  const read = operations.read;
  const kIoError = 29; // EIO in emscripten's numbering
  operations.read = (...args) => {
    try {
      return read(...args);
    } catch (error) {
      throw error instanceof FS.ErrnoError ? error : new FS.ErrnoError(kIoError);
    }
  };
  return module;
}

// {type: 'take', arguments, files}: korvex-cli's MOVIE arguments, relative
// to a folder holding files ({path, file}) at their paths, as chosen.
function OnTake(module, message) {
  const { FS } = module;
  const folder = `/take${++takes}`;
  FS.mkdir(folder);
  FS.mount(
    FS.filesystems.WORKERFS,
    { blobs: message.files.map(({ path, file }) => ({ name: path, data: file })) },
    folder,
  );
  takenFiles = new Map(message.files.map(({ path, file }) => [path, file]));
  // The ZIP dates its entries by the movie's own time.
  for (const { path, file } of message.files) {
    FS.lookupPath(`${folder}/${path}`).node.timestamp = file.lastModified;
  }
  FS.chdir(folder);
  try {
    for (const argument of message.arguments) {
      module.ccall('KorvexArgument', null, ['string'], [argument]);
    }
    module.ccall('KorvexTake', null, [], []);
  } finally {
    FS.chdir('/');
    FS.unmount(folder);
    FS.rmdir(folder);
    takenFiles = new Map();
  }
}
