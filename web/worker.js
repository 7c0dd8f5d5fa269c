// The page's worker: the engine (korvex-engine.js, built from
// KorvexWorker.cpp) takes the chosen movies apart here, off the page's
// thread, and tells the page what it found. The files are read where they
// lie through emscripten's WORKERFS, streamed ahead of the engine where the
// browser lets it wait (readahead.js): nothing is copied whole.
'use strict';

importScripts('readahead.js', 'korvex-engine.js');

const engine = KorvexEngine({
  korvexPost: Post,
  instantiateWasm: WaitingReads('korvex-engine.wasm'),
}).then((module) => {
  ServeReads(module);
  return module;
});
let wasmHeapBytes = () => 0;
engine.then((module) => {
  wasmHeapBytes = () => module.HEAPU8.length;
});
let mounts = 0;
let take = 0; // the page's number of the take in hand
let takenFiles = new Map(); // path → File, of the take in hand

// What the page asks, by message type.
const handlers = {
  take: OnTake,
  repair: OnRepair,
};

// One message at a time, in order: while the engine waits for a read, the
// next must not enter it. A failure of the engine itself is thrown out of
// the chain, so that the page hears of it as before (the worker's error).
let work = Promise.resolve();
onmessage = (event) => {
  const handler = handlers[event.data.type];
  if (handler) {
    work = work
      .then(async () => handler(await engine, event.data))
      .catch((error) => setTimeout(() => {
        throw error;
      }));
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

// Runs work with files ({path, file}, as chosen) mounted read-only at their
// paths under the current folder, as korvex-cli's arguments are relative to
// one.
async function InFolderOf(module, files, work) {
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
    await work();
  } finally {
    FS.chdir('/');
    FS.unmount(folder);
    FS.rmdir(folder);
    takenFiles = new Map();
  }
}

// {type: 'take', take, arguments, files}: korvex-cli's MOVIE arguments,
// relative to a folder holding files ({path, file}) at their paths, as
// chosen; take is the page's number for them, told back with every movie.
function OnTake(module, message) {
  take = message.take;
  return InFolderOf(module, message.files, () => {
    for (const argument of message.arguments) {
      module.ccall('KorvexArgument', null, ['string'], [argument]);
    }
    return CallEngine(module, 'KorvexTake', []);
  });
}

// {type: 'repair', movie, path, files, fps, soundRate}: repairs the movie at
// path among the files of its take, with the rates the user typed (0: none).
function OnRepair(module, message) {
  return InFolderOf(module, message.files, () => CallEngine(module, 'KorvexRepair',
    [message.movie, message.path, message.fps, message.soundRate]));
}
