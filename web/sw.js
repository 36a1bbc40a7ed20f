// The page's service worker: after one visit the game's files of this version are kept in
// the browser, and the page starts from them with the network off. A new version's worker
// (its name changes with the files: tools/web.sh fills it in) keeps the new files, takes
// over at once and deletes the older versions' files; the page opened next plays the new
// version, the one already open keeps playing its own.
"use strict";

const version = "@PROJECT_VERSION@+%FILES_ID%";
const prefix = "vorlix-";
const kept = prefix + version;
// What the page needs to start. The rest (the larger icons, the licences) is kept as it is
// first asked for.
const files = ["./", "index.html", "vorlix.js", "vorlix.wasm", "vorlix.data", "manifest.webmanifest", "icon.png"];

self.addEventListener("install", (event) => {
  // Revalidated rather than fetched again: right after the first visit the browser's HTTP
  // cache holds them, and the server answers "not modified".
  event.waitUntil(caches.open(kept)
    .then((cache) => cache.addAll(files.map((file) => new Request(file, { cache: "no-cache" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith(prefix) && name !== kept)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(kept).then((cache) => cache.match(request, { ignoreSearch: true })
    .then((hit) => hit || fetch(request).then((response) => {
      if (response.ok && response.type === "basic") cache.put(request, response.clone());
      return response;
    }))));
});
