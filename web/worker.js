// The page's worker: the engine (korvex-engine-HASH.js, built from
// KorvexWorker.cpp) takes the chosen movies apart here, off the page's
// thread, and tells the page what it found. The files are read where they
// lie through emscripten's WORKERFS, streamed ahead of the engine where the
// browser lets it wait for a read (readahead.js): nothing is copied whole.
//
// The page hands one job at a time, each with its number (job):
//   list    groups [{arguments, files: [{path, file}]}]: announces the movies
//           the arguments stand for ("argument" and "movie" messages, each
//           movie with its group and file), walking none
//   walk    path, file: takes one movie apart
//   repair  movie, path, files, fps, soundRate: repairs the movie at path
//           among the files of its group, with the rates typed (0: none)
//   mp4     the MP4 of a walked movie (mp4-worker.js tells its fields)
//   zipTake name, movies: the ZIP of a folder's take (take-zip.js tells
//           its fields), told in one "takeZip" message
// Every message of the engine goes back with the job's number, then
// {type: 'finished', job}. When the engine or this script fails, the worker
// says {type: 'broken', text} and closes: the page starts another.
'use strict';

// The engine's files carry the build's hash (substituted at build time), so
// that this script never meets the engine of another build.
const kEngine = '@KORVEX_ENGINE@';
importScripts('readahead.js', `${kEngine}.js`, 'take-zip.js', 'mp4-encoders.js', 'mp4-output.js',
  'mp4-worker.js');

const engine = KorvexEngine({
  korvexPost: Post,
  locateFile: (name, folder) => folder + (name.endsWith('.wasm') ? `${kEngine}.wasm` : name),
  instantiateWasm: WaitingReads(`${kEngine}.wasm`),
}).then((module) => {
  ServeReads(module);
  return module;
});
let wasmHeapBytes = () => 0;
engine.then((module) => {
  wasmHeapBytes = () => module.HEAPU8.length;
});
let mounts = 0;
let job = null; // the page's number of the job in hand
let listing = null; // while listing: {group, files: path → File}

// What the page asks, by message type.
const handlers = {
  list: OnList,
  walk: OnWalk,
  repair: OnRepair,
  zipTake: (module, message) => TakeZip(module, message.name, message.movies), // take-zip.js
  mp4: OnMp4, // mp4-worker.js; ends when its MP4 is written
};

// One job at a time, in order, even if the page sent two: while the engine
// waits for a read, no other job may enter it.
let jobs = Promise.resolve();
onmessage = (event) => {
  const handler = handlers[event.data.type];
  if (handler) {
    jobs = jobs.then(() => RunJob(handler, event));
  }
};

async function RunJob(handler, event) {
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
}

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
    // For the benchmark: the heap never shrinks; the bytes read ahead lie
    // beside it.
    message.heapBytes = wasmHeapBytes();
    message.readAheadBytes = ReadAheadPeak();
  }
  const transfer = Object.values(message)
    .filter((value) => ArrayBuffer.isView(value))
    .map((value) => value.buffer);
  postMessage(message, transfer);
}

// Runs work with files ({path, file}) mounted read-only at their paths under
// a folder of their own, the current folder meanwhile, as korvex-cli's
// arguments are relative to one. data(file) is what a path holds.
async function InFolderOf(module, files, work, data = (file) => file) {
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
    await work();
  } finally {
    FS.chdir('/');
    FS.unmount(folder);
    FS.rmdir(folder);
  }
}

// Each group's arguments expanded as korvex-cli -r expands them, in a folder
// of the group's own. The engine lists by names alone; the files stand in
// empty, so that its walk of each, which only the announcement is wanted
// from, ends at once.
async function OnList(module, message) {
  const empty = new Blob([]);
  for (const [index, group] of message.groups.entries()) {
    listing = { group: index, files: new Map(group.files.map(({ path, file }) => [path, file])) };
    try {
      await InFolderOf(module, group.files, () => Take(module, group.arguments), () => empty);
    } finally {
      listing = null;
    }
  }
}

// One movie taken apart, alone in its folder at the path it was listed by.
function OnWalk(module, message) {
  return InFolderOf(module, [{ path: message.path, file: message.file }],
    () => Take(module, [message.path]));
}

function Take(module, args) {
  for (const argument of args) {
    module.ccall('KorvexArgument', null, ['string'], [argument]);
  }
  return CallEngine(module, 'KorvexTake', []);
}

// Repairs the movie at path among the files of its group, with the rates
// the user typed (0: none).
function OnRepair(module, message) {
  return InFolderOf(module, message.files, () => CallEngine(module, 'KorvexRepair',
    [message.movie, message.path, message.fps, message.soundRate]));
}
