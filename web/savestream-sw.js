// The service worker's part of savestream.js: a page hands it a stream of a
// file's bytes, then asks for korvex-save/ID/NAME, which it answers with
// that stream as a download of known size. So the browser writes the file
// to the disk as the page makes it, holding none of it whole.
const saves = new Map(); // id → {name, mime, size, stream}

// The page's messages: a save's stream, and while a save runs, a word now
// and then that keeps this worker from being stopped as idle (Firefox
// stops one 30 s after its last event, whatever its downloads).
self.addEventListener('message', (event) => {
  const { data } = event;
  if (data?.type !== 'korvex-save') {
    return;
  }
  if (data.stream) {
    saves.set(data.id, data);
  }
  event.ports[0]?.postMessage('taken');
});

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
  const name = encodeURIComponent(save.name);
  // The worker is kept while the download runs.
  const { readable, writable } = new TransformStream();
  event.waitUntil(save.stream.pipeTo(writable).catch(() => {}));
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
