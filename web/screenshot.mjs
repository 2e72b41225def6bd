// The README's picture of the page, docs/web.png: the site of BUILD/site served, an
// example converted, its box closed, the form and the chart of its bars in view.
// Usage: node web/screenshot.mjs BUILD [EXAMPLE]
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from './node_modules/playwright-core/index.mjs';
import { serve } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const build = path.resolve(process.argv[2] ?? 'build-web');
const example = process.argv[3] ?? 'ticker';
const server = await serve(path.join(build, 'site'), 0);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true });
try {
    const page = await browser.newPage({ viewport: { width: 1000, height: 900 }, acceptDownloads: true });
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForSelector('#BtnConverti');
    await page.setInputFiles('#file-chooser', path.join(here, `../examples/${example}.txt`));
    await page.click('#BtnConverti');
    await page.waitForSelector('#box[open]');
    await page.click('#box-ok');
    await page.waitForSelector('#chart canvas');
    await page.waitForTimeout(300);  // the chart draws on the next frames
    const output = path.join(here, '../docs/web.png');
    await page.screenshot({ path: output, fullPage: true });
    console.log(`Wrote ${output}`);
} finally {
    await browser.close();
    server.close();
}
