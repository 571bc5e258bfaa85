// Keeps the page's files, so that the game plays offline once the page has been opened.
// Each file comes from the network while there is one (a new build shows at once) and from
// what was kept otherwise.
'use strict';
var KEPT = 'backgammon-page';
var FILES = ['index.html', 'index.js', 'index.wasm', 'manifest.webmanifest',
             'backgammon-32.png', 'backgammon-180.png', 'backgammon-192.png', 'backgammon-512.png'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(KEPT).then(function (kept) {
    return kept.addAll(FILES);
  }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', function (event) {
  var request = event.request, url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  // Kept without the address's query: ?time= and ?date= ask for the same files.
  var key = url.origin + url.pathname;
  event.respondWith(fetch(request).then(function (response) {
    if (response.ok) {
      var copy = response.clone();
      caches.open(KEPT).then(function (kept) { return kept.put(key, copy); });
    }
    return response;
  }, function () {
    return caches.open(KEPT).then(function (kept) {
      return kept.match(key).then(function (found) {
        if (found || request.mode !== 'navigate') return found || Response.error();
        return kept.match(new URL('index.html', self.registration.scope).href);
      });
    }).then(function (found) { return found || Response.error(); });
  }));
});
