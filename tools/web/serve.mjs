// A static server for the browser build's tests and benchmark, on 127.0.0.1, as a real host
// serves the folder: the precompressed .br or .gz beside a file when the browser accepts it
// (nginx's brotli_static and gzip_static), dates for revalidation ("not modified"), and a
// way to cut the network at once.
//   const server = await serve(folder);  server.address, server.state.bytes_sent, await server.cut()
// A server started again on the same port (`port`) serves the same origin: its worker and storage.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";

const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream", ".png": "image/png",
                ".webmanifest": "application/manifest+json" };

export async function serve(folder, { compressed = true, port = 0 } = {}) {
  folder = path.resolve(folder);
  const sockets = new Set();
  const state = { bytes_sent: 0, requests: [] };
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const file = path.join(folder, name === "/" ? "index.html" : name);
    if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    const modified = fs.statSync(file).mtime;
    modified.setMilliseconds(0);
    const since = request.headers["if-modified-since"];
    state.requests.push(name);
    if (since && new Date(since) >= modified) {
      response.writeHead(304, { "Last-Modified": modified.toUTCString() }).end();
      return;
    }
    const headers = { "Content-Type": types[path.extname(file)] ?? "application/octet-stream",
                      "Last-Modified": modified.toUTCString(), "Vary": "Accept-Encoding" };
    const accepted = request.headers["accept-encoding"] ?? "";
    let sent = file;
    for (const [encoding, suffix] of [["br", ".br"], ["gzip", ".gz"]]) {
      if (compressed && accepted.includes(encoding) && fs.existsSync(file + suffix)) {
        headers["Content-Encoding"] = encoding;
        sent = file + suffix;
        break;
      }
    }
    headers["Content-Length"] = fs.statSync(sent).size;
    state.bytes_sent += headers["Content-Length"];
    response.writeHead(200, headers);
    fs.createReadStream(sent).pipe(response);
  });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
  return {
    address: `http://127.0.0.1:${server.address().port}/`,
    port: server.address().port,
    state,
    // The network cut: no connection is left, and none is taken.
    cut: () => new Promise((resolve) => {
      server.close(() => resolve());
      for (const socket of sockets) socket.destroy();
    }),
  };
}
