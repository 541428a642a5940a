// A static file server for the web page, on 127.0.0.1 only:
//   node tools/web_serve.mjs SITE_DIR [PORT]
// prints the page's address and serves until stopped. Any static server
// serves the site as well; this one needs nothing but node, answers range
// requests (the film's element seeks with them) and gives .wasm its type.
// The tests import serveSite, which can also leave files out.
import {createReadStream, statSync} from "node:fs";
import {createServer} from "node:http";
import {extname, join, normalize, sep} from "node:path";
import {pathToFileURL} from "node:url";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".png": "image/png",
  ".webm": "video/webm",
  ".mod": "audio/mod",
};

// Serves `root` on 127.0.0.1:`port` (0: any free port) and resolves to the
// server once it listens. Paths in `hidden` (relative to the root, as
// "data/intro.png") answer 404 as if absent.
export function serveSite(root, {port = 0, hidden = []} = {}) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname)).replace(/^[/\\]+/, "");
    const file = join(root, path.endsWith(sep) || path === "" || path === "." ? join(path, "index.html") : path);
    let size = -1;
    try {
      const status = statSync(file);
      size = status.isFile() && !hidden.includes(path) && !path.startsWith("..") ? status.size : -1;
    } catch {
      size = -1;
    }
    if (size < 0) {
      response.writeHead(404, {"Content-Type": "text/plain"}).end("not found\n");
      return;
    }
    const headers = {"Content-Type": TYPES[extname(file)] || "application/octet-stream", "Accept-Ranges": "bytes",
                     "Cache-Control": "no-cache", "Cross-Origin-Opener-Policy": "same-origin",
                     "Cross-Origin-Embedder-Policy": "require-corp"};
    const range = /^bytes=(\d*)-(\d*)$/.exec(request.headers.range || "");
    if (range && size > 0) {
      const start = range[1] ? Number(range[1]) : Math.max(0, size - Number(range[2]));
      const end = range[1] && range[2] ? Math.min(Number(range[2]), size - 1) : size - 1;
      if (start > end || start >= size) {
        response.writeHead(416, {"Content-Range": `bytes */${size}`}).end();
        return;
      }
      response.writeHead(206, {...headers, "Content-Range": `bytes ${start}-${end}/${size}`,
                               "Content-Length": end - start + 1});
      createReadStream(file, {start, end}).pipe(response);
      return;
    }
    response.writeHead(200, {...headers, "Content-Length": size});
    if (request.method === "HEAD") {
      response.end();
    } else {
      createReadStream(file).pipe(response);
    }
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

export function siteAddress(server) {
  return `http://127.0.0.1:${server.address().port}/`;
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [root, port] = process.argv.slice(2);
  if (!root) {
    console.error("usage: node tools/web_serve.mjs SITE_DIR [PORT]");
    process.exit(2);
  }
  const server = await serveSite(root, {port: Number(port || 8080)});
  console.log(`tuk's page: ${siteAddress(server)} (Ctrl+C stops the server)`);
}
