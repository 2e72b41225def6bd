// Writes the site, static files only, into BUILD/site/: the page and its worker bundled
// with the chart library (nothing is loaded from elsewhere), the engine's vellaro.js and
// vellaro.wasm beside them. Usage: node web/build.mjs BUILD
import { build } from 'esbuild';
import { copyFileSync, mkdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const buildFolder = path.resolve(process.argv[2] ?? 'build-web');
const site = path.join(buildFolder, 'site');
rmSync(site, { recursive: true, force: true });
mkdirSync(site, { recursive: true });

const common = { bundle: true, minify: true, target: 'es2022', logLevel: 'warning', legalComments: 'linked' };
await build({ ...common, entryPoints: [path.join(here, 'src/page.js')], format: 'esm',
    outfile: path.join(site, 'page.js') });
await build({ ...common, entryPoints: [path.join(here, 'src/worker.js')], format: 'iife',
    outfile: path.join(site, 'worker.js') });
for (const name of ['index.html', 'page.css', 'opened_as_file.js']) {
    copyFileSync(path.join(here, 'src', name), path.join(site, name));
}
copyFileSync(path.join(here, '../data/icons/it.vellaro.Vellaro.svg'), path.join(site, 'vellaro.svg'));
for (const name of ['vellaro.js', 'vellaro.wasm']) {
    copyFileSync(path.join(buildFolder, 'web', name), path.join(site, name));
}
console.log(`The site is in ${site}`);
