// The service worker's part of savestream.js: a page hands it a file to
// save, either as a stream of its bytes or as pieces of movie Files
// (pieces.js makes their stream here, so no byte crosses from the page),
// then asks for korvex-save/ID/NAME, which it answers with those bytes as a
// download of known size. So the browser writes the file to the disk as it
// is made, holding none of it whole. The page's port hears how many bytes
// the download took, and 'done' or 'failed' at the end; the page may cancel
// a save, which fails its download.
importScripts('pieces.js');

const saves = new Map(); // id → {name, mime, size, stream or files, made, pieces; port}
const downloads = new Map(); // id → fails the download of a save under way

// How often the page hears of the download's progress.
const kProgressMs = 100;

// The page's messages: a save, a save cancelled, and while a save runs, a
// word now and then that keeps this worker from being stopped as idle
// (Firefox stops one 30 s after its last event, whatever its downloads).
self.addEventListener('message', (event) => {
  const { data } = event;
  if (data?.type !== 'korvex-save') {
    return;
  }
  if (data.id) {
    saves.set(data.id, { ...data, port: event.ports[0] });
    // The page's savestream.js knows this protocol by its number.
    event.ports[0].postMessage({ taken: 0, protocol: 2 });
  } else if (data.cancel) {
    const waiting = saves.get(data.cancel);
    saves.delete(data.cancel);
    waiting?.port.postMessage({ taken: 0, failed: true });
    downloads.get(data.cancel)?.();
  }
});

// The save's bytes, counted to its page as the download takes them.
function Counted(save) {
  const source = save.stream ?? PiecesStream(save.files, save.made, save.pieces);
  const reader = source.getReader();
  let taken = 0;
  let told = 0;
  let ended = false;
  const end = (message) => {
    if (!ended) {
      ended = true;
      downloads.delete(save.id);
      save.port.postMessage({ taken, ...message });
    }
  };
  return new ReadableStream({
    start(controller) {
      downloads.set(save.id, () => {
        end({ failed: true });
        controller.error(new Error('cancelled'));
        reader.cancel().catch(() => {});
      });
    },
    async pull(controller) {
      try {
        const { done, value } = await reader.read();
        if (done) {
          controller.close();
          end({ done: true });
          return;
        }
        controller.enqueue(value);
        taken += value.length;
        if (performance.now() - told >= kProgressMs) {
          told = performance.now();
          save.port.postMessage({ taken });
        }
      } catch (error) {
        end({ failed: true });
        throw error;
      }
    },
    cancel(reason) {
      end({ failed: true });
      return reader.cancel(reason);
    },
  }, { highWaterMark: 0 });
}

// Before the page's other fetch handlers (importScripts first in sw.js):
// a save's request is answered here and goes no further.
self.addEventListener('fetch', (event) => {
  const match = /\/korvex-save\/([^/]+)\//.exec(new URL(event.request.url).pathname);
  if (!match) {
    return;
  }
  event.stopImmediatePropagation();
  const save = saves.get(match[1]);
  saves.delete(match[1]);
  if (!save) {
    event.respondWith(new Response('This download is over.', { status: 404 }));
    return;
  }
  // The worker is kept while the download runs.
  const { readable, writable } = new TransformStream();
  event.waitUntil(Counted(save).pipeTo(writable).catch(() => {}));
  const name = encodeURIComponent(save.name);
  event.respondWith(new Response(readable, {
    headers: {
      'Content-Type': save.mime || 'application/octet-stream',
      'Content-Length': String(save.size),
      'Content-Disposition': `attachment; filename*=UTF-8''${name}`,
    },
  }));
});

// A page loaded before its first service worker is taken over at once, so
// that its first download already goes through here.
self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});
