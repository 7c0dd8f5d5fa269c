// Saving a large file straight to the disk, never held whole: through the
// page's service worker as an ordinary download of known size
// (savestream-sw.js answers it) when one controls the page. A file of
// movies' pieces (BlobOfPieces' made and pieces) is made there from the
// movie Files themselves (in Chromium; see SavePieces); a stream of any
// other file's bytes is handed over. Without a service worker, a stream goes
// into the file the user picks (File System Access) or a Blob of a few large
// parts, and pieces into the Blob the browser reads from their stream
// (PiecesStream, of pieces.js, loaded by the page as a classic script).
import { Save } from './save.js';

// The Blob's parts when nothing better is at hand: few, since a browser
// handles a Blob of thousands of parts slowly.
const kBlobPart = 16 << 20;
// How long a page just loaded waits for its service worker to take it over.
const kControllerWaitMs = 3000;
// How often a save tells the service worker that it still runs.
const kKeepAliveMs = 10_000;
// How often, in bytes, a Blob in the making tells its progress.
const kProgressBytes = 4 << 20;
// How long a download may take to begin before the save counts as failed.
const kBeginMs = 30_000;
// How long the service worker may take to take a save: one of an older
// build may know nothing of saves.
const kTakeMs = 2000;
// What the service worker says it does with a save (savestream-sw.js).
const kSaveProtocol = 2;

// The service worker that controls the page, or null (none can, or none
// took it over in time).
async function Controller() {
  const container = navigator.serviceWorker;
  if (!container || !(await container.getRegistration())) {
    return null;
  }
  if (container.controller) {
    return container.controller;
  }
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(null), kControllerWaitMs);
    container.addEventListener('controllerchange', () => {
      clearTimeout(timer);
      resolve(container.controller);
    }, { once: true });
  });
}

// Hands the save (name, mime, size, and stream or files, made, pieces) to
// the service worker and starts the download it answers with. Null when
// nothing was saved this way: the save could not be handed over (the
// browser transfers no streams, or the service worker, of another build,
// does not take saves), or its download failed or never began
// before its first byte (Firefox now and then fails a service worker's
// download at once). Else true once the download took the last byte, false
// when it was cancelled (in the browser, or through signal) or failed.
async function ThroughServiceWorker(worker, save, transfer, progress, signal) {
  const id = `${Date.now()}-${Math.random().toString(36).slice(2)}`;
  const channel = new MessageChannel();
  let taken;
  const held = new Promise((resolve) => {
    taken = resolve;
    setTimeout(() => resolve(false), kTakeMs);
  });
  let finish;
  const done = new Promise((resolve) => {
    finish = resolve;
  });
  let begun = false;
  channel.port1.onmessage = ({ data }) => {
    taken(data.protocol === kSaveProtocol);
    begun ||= data.taken > 0 || Boolean(data.done);
    progress(data.taken);
    if (data.done) {
      finish(true);
    } else if (data.failed) {
      finish(begun ? false : null);
    }
  };
  try {
    worker.postMessage({ type: 'korvex-save', id, ...save }, [...transfer, channel.port2]);
  } catch {
    return null;
  }
  if (!(await held)) {
    channel.port1.close();
    return null;
  }
  // The service worker drops the save, or fails its download; its word ends
  // the wait.
  const cancel = () => worker.postMessage({ type: 'korvex-save', cancel: id });
  if (signal?.aborted) {
    cancel();
    channel.port1.close();
    return false;
  }
  signal?.addEventListener('abort', cancel, { once: true });
  const frame = document.createElement('iframe');
  frame.hidden = true;
  frame.src = `korvex-save/${id}/${encodeURIComponent(save.name)}`;
  document.body.append(frame);
  const keep = setInterval(() => worker.postMessage({ type: 'korvex-save' }), kKeepAliveMs);
  const late = setTimeout(() => begun || finish(null), kBeginMs);
  try {
    return await done;
  } finally {
    signal?.removeEventListener('abort', cancel);
    clearInterval(keep);
    clearTimeout(late);
    frame.remove();
    channel.port1.close();
  }
}

// A Blob of stream's bytes, in parts of about kBlobPart bytes.
async function BlobOfStream(stream, type) {
  const parts = [];
  let chunks = [];
  let size = 0;
  for (const reader = stream.getReader(); ;) {
    const { done, value } = await reader.read();
    if (done) {
      break;
    }
    chunks.push(value);
    size += value.length;
    if (size >= kBlobPart) {
      parts.push(new Blob(chunks));
      chunks = [];
      size = 0;
    }
  }
  parts.push(new Blob(chunks));
  return new Blob(parts, { type });
}

// Saves the size bytes of stream (a ReadableStream of Uint8Array chunks)
// under name, as a file of MIME type; progress(bytes) is told as the
// browser takes them. Resolves true once it took the last one, false when
// the save was cancelled (the choice of a file, or the download) or failed.
export async function SaveStream(name, type, size, stream, progress = () => {}) {
  const worker = await Controller();
  if (worker) {
    const saved = await ThroughServiceWorker(worker, { name, mime: type, size, stream },
      [stream], progress);
    if (saved !== null || stream.locked) {
      return saved ?? false; // a stream handed over is gone with its download
    }
  }
  let taken = 0;
  const counted = stream.pipeThrough(new TransformStream({
    transform(chunk, controller) {
      controller.enqueue(chunk);
      taken += chunk.length;
      progress(taken);
    },
  }));
  if (window.showSaveFilePicker) {
    let handle;
    try {
      handle = await window.showSaveFilePicker({ suggestedName: name });
    } catch (error) {
      counted.cancel();
      if (error.name === 'AbortError') {
        return false;
      }
      throw error;
    }
    await counted.pipeTo(await handle.createWritable());
    return true;
  }
  Save(await BlobOfStream(counted, type), name);
  return true;
}

// The Blob of the file that pieces of files make, read from their stream
// (a browser keeps a large one in a file of its own: Firefox writes one of
// more than a megabyte to a temporary file; a Blob of the thousands of File
// slices themselves it reads at a third of the speed, and holds in memory);
// progress(bytes) is told as it grows. Null once signal aborts it, or
// once a movie cannot be read.
async function BlobOfPiecesStream(files, made, pieces, type, progress, signal) {
  let taken = 0;
  let told = 0;
  // Cancelled, the stream ends early rather than fails: Firefox tells a
  // failed body's read on the console.
  let stop = null;
  const counted = PiecesStream(files, made, pieces).pipeThrough(new TransformStream({
    start(controller) {
      stop = () => controller.terminate();
      signal?.addEventListener('abort', stop, { once: true });
    },
    transform(chunk, controller) {
      controller.enqueue(chunk);
      taken += chunk.length;
      if (taken - told >= kProgressBytes) {
        told = taken;
        progress(taken);
      }
    },
  }));
  if (signal?.aborted) {
    stop();
  }
  try {
    const blob = await new Response(counted, { headers: { 'Content-Type': type } }).blob();
    return signal?.aborted ? null : blob;
  } catch {
    return null; // a movie unreadable now: the save stopped
  } finally {
    signal?.removeEventListener('abort', stop);
  }
}

// Saves the file that pieces of files make (made and pieces as the worker
// sends them; size bytes) under name, as SaveStream does; signal (an
// AbortSignal) cancels a save that is under way.
//
// The service worker's download is for the browsers that read a Blob of
// thousands of File slices slowly, those of the File System Access API
// (Chromium's, where it runs as fast as a stream of the movie itself
// saved); Firefox makes the Blob of their stream faster than it takes a
// service worker's download, and now and then fails the latter at once.
export async function SavePieces(name, type, size, files, made, pieces, progress = () => {},
  signal = null) {
  const worker = window.showSaveFilePicker ? await Controller() : null;
  if (worker) {
    const saved = await ThroughServiceWorker(worker,
      { name, mime: type, size, files, made, pieces }, [], progress, signal);
    if (saved !== null || signal?.aborted) {
      return saved ?? false;
    }
  }
  const blob = await BlobOfPiecesStream(files, made, pieces, type, progress, signal);
  if (!blob) {
    return false;
  }
  Save(blob, name);
  progress(size);
  return true;
}
