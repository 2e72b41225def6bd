// Serves a folder of static files on 127.0.0.1 and prints its address; nothing else.
// Usage: node web/serve.mjs FOLDER [PORT]  (PORT 0 takes any free one)
import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const types = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.txt': 'text/plain',
};

export function serve(folder, port = 0) {
    const root = path.resolve(folder);
    const server = createServer((request, response) => {
        const url = new URL(request.url, 'http://127.0.0.1');
        const file = path.join(root, decodeURIComponent(url.pathname === '/' ? '/index.html' : url.pathname));
        let found = false;
        try {
            found = file.startsWith(root + path.sep) && statSync(file).isFile();
        } catch {}
        if (request.method !== 'GET' && request.method !== 'HEAD') {
            response.writeHead(405).end();
        } else if (!found) {
            response.writeHead(404, { 'Content-Type': 'text/plain' }).end('Not found\n');
        } else {
            response.writeHead(200, {
                'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
                'Cache-Control': 'no-cache', 'X-Content-Type-Options': 'nosniff',
            });
            if (request.method === 'HEAD') response.end();
            else createReadStream(file).pipe(response);
        }
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => resolve(server));
    });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
    const [folder, port = '8025'] = process.argv.slice(2);
    const server = await serve(folder, Number(port)).catch((error) => {
        console.error(error.code === 'EADDRINUSE'
            ? `Port ${port} is taken: choose another with WEB_PORT=N (make web-run WEB_PORT=8026).`
            : `Cannot serve ${folder}: ${error.message}`);
        process.exit(1);
    });
    console.log(`Vellaro: http://127.0.0.1:${server.address().port}/  (Ctrl+C to stop)`);
}
