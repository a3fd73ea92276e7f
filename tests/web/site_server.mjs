// A plain static file server on 127.0.0.1, as a player's own would be: no special headers (no
// cross-origin isolation), the usual content types. For the browser tests and benchmarks.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.zip': 'application/zip', '.png': 'image/png', '.bmp': 'image/bmp',
  '.webmanifest': 'application/manifest+json',
};

// The folder of a built site that holds the build's files (brask.js, brask.wasm, ...): named by the
// build's hash, beside index.html.
export function buildFolder(siteRoot) {
  const folders = fs.readdirSync(siteRoot, {withFileTypes: true})
      .filter((entry) => entry.isDirectory() && /^[0-9a-f]{12}$/.test(entry.name));
  if (folders.length !== 1) throw new Error(`${siteRoot} holds ${folders.length} build folders, not one`);
  return folders[0].name;
}

// Serves the files under `root`, and `extra` ({'/path': bytes}) beside them; `delayMs`
// ({'/path': ms}) holds those answers back, as a slow network would. Resolves to {server, url} once
// listening on a free port.
export function serveSite(siteRoot, extra = {}, delayMs = {}) {
  const root = path.resolve(siteRoot);
  const server = http.createServer(async (request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (delayMs[name]) await new Promise((resolve) => setTimeout(resolve, delayMs[name]));
    if (extra[name]) {
      response.writeHead(200, {'Content-Type': types[path.extname(name)] || 'application/octet-stream'});
      response.end(extra[name]);
      return;
    }
    const file = path.join(root, path.normalize(name === '/' ? '/index.html' : name));
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
      response.end(bytes);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({server, url: `http://127.0.0.1:${server.address().port}/`}));
  });
}
