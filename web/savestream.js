// Saving a file of known size from a stream of its bytes, straight to the
// disk where the browser can, so that a file as large as a movie is never
// held whole: through the page's service worker as an ordinary download
// (savestream-sw.js answers it with the stream) when one controls the page,
// else into the file the user picks (File System Access), else as a Blob of
// a few large parts.
import { Save } from './save.js';

// The Blob's parts when nothing better is at hand: few, since a browser
// handles a Blob of thousands of parts slowly.
const kBlobPart = 16 << 20;

// How long a page just loaded waits for its service worker to take it over.
const kControllerWaitMs = 3000;
// How often a save tells the service worker that it still runs.
const kKeepAliveMs = 10_000;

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

// Hands stream to the service worker and starts the download it answers
// with it; false when the browser cannot hand a stream over (nothing was
// started and the stream is still this page's).
async function SaveThroughServiceWorker(worker, name, type, size, stream) {
  const id = `${Date.now()}-${Math.random().toString(36).slice(2)}`;
  const channel = new MessageChannel();
  const taken = new Promise((resolve) => {
    channel.port1.onmessage = () => resolve();
  });
  try {
    worker.postMessage({ type: 'korvex-save', id, name, mime: type, size, stream },
      [stream, channel.port2]);
  } catch {
    return false;
  }
  await taken;
  const frame = document.createElement('iframe');
  frame.hidden = true;
  frame.src = `korvex-save/${id}/${encodeURIComponent(name)}`;
  document.body.append(frame);
  // The download holds the stream once it has begun.
  setTimeout(() => frame.remove(), 60_000);
  return true;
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
// under name, as a file of MIME type. progress(bytes) is told as the
// browser takes the bytes. Resolves true once it has taken the last one,
// false when the save was cancelled (the choice of a file, or the download)
// or failed.
export async function SaveStream(name, type, size, stream, progress = () => {}) {
  let taken = 0;
  let finished;
  const done = new Promise((resolve) => {
    finished = resolve;
  });
  const reader = stream.getReader();
  const counted = new ReadableStream({
    async pull(controller) {
      try {
        const { done: end, value } = await reader.read();
        if (end) {
          controller.close();
          finished(true);
          return;
        }
        controller.enqueue(value);
        taken += value.length;
        progress(taken);
      } catch (error) {
        finished(false);
        throw error;
      }
    },
    cancel(reason) {
      finished(false);
      return reader.cancel(reason);
    },
  }, { highWaterMark: 0 });
  const worker = await Controller();
  if (worker && await SaveThroughServiceWorker(worker, name, type, size, counted)) {
    const keep = setInterval(() => worker.postMessage({ type: 'korvex-save' }), kKeepAliveMs);
    try {
      return await done;
    } finally {
      clearInterval(keep);
    }
  }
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
    return done;
  }
  Save(await BlobOfStream(counted, type), name);
  return done;
}
