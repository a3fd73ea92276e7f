// The page's service worker: this build's files, kept whole, so that the page starts from them and
// plays with no network; castles opened by a link kept as they come. The build writes its hash and
// its file list into the line below; every file of the build but the page itself sits in a folder
// named by that hash, so two builds never share a name and never mix.
const build = {hash: 'unbuilt', files: []};  // written by the build

const buildCache = 'brask-build-' + build.hash;
// Castles fetched by a link (?castle=NAME.zip), shared by every build.
const castleCache = 'brask-castles';
// The addresses of the game's page: the site's folder, and index.html in it.
const siteFolder = new URL('./', self.location).pathname;
const pagePaths = [siteFolder, siteFolder + 'index.html'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(buildCache).then((cache) => cache.addAll(['./', ...build.files])));
});

// The old build's files go once the new one is in charge: only when the player reloads for it (or
// on the first visit, when there is nothing to take over from).
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('brask-build-') && name !== buildCache) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

// A castle zip: the network's newest when there is a network, the kept copy when not.
async function castle(request) {
  const cache = await caches.open(castleCache);
  try {
    const response = await fetch(request);
    if (response.ok) await cache.put(request, response.clone());
    return response;
  } catch (error) {
    const kept = await cache.match(request);
    if (kept) return kept;
    throw error;
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  if (request.mode === 'navigate' && pagePaths.includes(url.pathname)) {
    // The page from this build, whatever castle its address names. Other pages of the site (the
    // licences, anything beside the game) are theirs, not the game's.
    event.respondWith(caches.open(buildCache).then((cache) => cache.match('./'))
      .then((page) => page || fetch(request)));
  } else if (url.pathname.endsWith('.zip')) {
    event.respondWith(castle(request));
  } else {
    event.respondWith(caches.open(buildCache).then((cache) => cache.match(request))
      .then((kept) => kept || fetch(request)));
  }
});
