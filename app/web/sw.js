// The page's offline copy. At install it stores every file the game needs in a cache named
// after this build (the version is a hash of the build's files, written in when the page is
// built: app/web/publish.py), and from then on answers the page from it, so the game starts
// and plays with no network. A new build is a new worker with a new cache name: it fills
// its cache, takes over at once and deletes the caches of older builds. A page already
// running keeps the files it has loaded; its next load is the new build.
'use strict';
const VERSION = '@TRUCKLOAD_VERSION@';
const PREFIX = 'truckload-';
const CACHE = PREFIX + VERSION;
const FILES = @TRUCKLOAD_FILES@;
const PAGE = 'truckload.html';

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Asked of the server again ('no-cache' revalidates; a file the browser holds and the
    // server has not changed costs no download), so an older copy of a file in the
    // browser's own cache never slips into a new build's set.
    await cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(request, { ignoreSearch: true });
    if (hit) return hit;
    try {
      return await fetch(request);
    } catch (err) {
      // Offline, any address of the game's folder opens the game.
      if (request.mode === 'navigate') {
        const page = await cache.match(PAGE);
        if (page) return page;
      }
      throw err;
    }
  })());
});
