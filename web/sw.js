// Keeps the page working offline once loaded: every request of the page's
// own files goes to the network first and falls back to the copy kept here.
// The movies are never fetched: they are the user's files, read in place.
//
// Each build keeps its copies apart (its hash, substituted at build time,
// names the cache and the engine's files), and a new build's worker removes
// the older copies once it takes over.
const kBuild = '@KORVEX_BUILD@';
const kCache = `korvex-${kBuild}`;
const kFiles = [@KORVEX_PAGE_FILES@];
importScripts('savestream-sw.js'); // first: its downloads go past the cache below

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(['./', ...kFiles])));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(names
    .filter((name) => name.startsWith('korvex') && name !== kCache)
    .map((name) => caches.delete(name)))));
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
          // Kept alive until the copy is stored.
          const copy = response.clone();
          event.waitUntil(caches.open(kCache).then((cache) => cache.put(request, copy)));
        }
        return response;
      })
      .catch(() => caches.match(request, { ignoreSearch: true })),
  );
});
