// Keeps the page working offline once loaded: every request of the page's
// own files goes to the network first and falls back to the copy kept here.
// The movies are never fetched: they are the user's files, read in place.
importScripts('savestream-sw.js'); // first: its downloads go past the cache below

const kCache = 'korvex';
const kFiles = ['./', 'index.html', 'style.css', 'app.js', 'choose.js', 'card.js', 'player.js',
  'save.js', 'savestream.js', 'pieces.js', 'worker.js', 'readahead.js', 'korvex-engine.js',
  'korvex-engine.wasm'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          caches.open(kCache).then((cache) => cache.put(request, copy));
        }
        return response;
      })
      .catch(() => caches.match(request, { ignoreSearch: true })),
  );
});
