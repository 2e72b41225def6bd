// What the page's tests share: the site served on 127.0.0.1, Debian's Chromium driven
// headless by playwright-core, and every request a page makes, kept for the check that
// none leaves the site's origin.
import { createWriteStream, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from '../../web/node_modules/playwright-core/index.mjs';
import { serve } from '../../web/serve.mjs';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const build = path.resolve(root, process.env.VELLARO_WEB_BUILD ?? 'build-web');
export const scratch = mkdtempSync(path.join(tmpdir(), 'vellaro-page-'));

export async function startSite() {
    const server = await serve(path.join(build, 'site'), 0);
    const origin = `http://127.0.0.1:${server.address().port}`;
    const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true });
    const requests = [];
    return {
        origin,
        requests,
        browser,
        // A fresh page on the site, the form drawn.
        async open() {
            const context = await browser.newContext({ acceptDownloads: true });
            // Every text drawn on a canvas, kept in `drawn`: the chart's axis and crosshair
            // labels, which are nowhere else to be read.
            await context.addInitScript(() => {
                globalThis.drawn = [];
                const fillText = CanvasRenderingContext2D.prototype.fillText;
                CanvasRenderingContext2D.prototype.fillText = function (text, ...rest) {
                    globalThis.drawn.push(String(text));
                    return fillText.call(this, text, ...rest);
                };
            });
            const page = await context.newPage();
            context.on('request', (request) => requests.push(request.url()));
            page.on('pageerror', (error) => { throw error; });
            await page.goto(`${origin}/`);
            await page.waitForSelector('#BtnConverti');
            return page;
        },
        async close() {
            await browser.close();
            server.close();
        },
    };
}

// Chooses files, presses "Vai !" and gives each file's download (its name and bytes) and
// box (caption and text), pressing OK on each box.
export async function convert(page, files) {
    await page.setInputFiles('#file-chooser', files);
    const results = [];
    const downloads = [];
    page.on('download', (download) => downloads.push(download));
    const shown = Number(await page.getAttribute('#box', 'data-shown') ?? 0);
    await page.click('#BtnConverti');
    for (let i = 0; i < [].concat(files).length; ++i) {
        await page.waitForSelector(`#box[open][data-shown="${shown + i + 1}"]`);
        const result = {
            caption: await page.textContent('#box-caption'),
            text: await page.textContent('#box-text'),
            warnings: await page.$$eval('#box-warnings li', (items) => items.map((li) => li.textContent)),
        };
        await page.click('#box-ok');
        // The box gives the focus back once closed: typing before that would go astray.
        await page.waitForSelector(`#box[data-closed="${shown + i + 1}"]`, { state: 'attached' });
        results.push(result);
    }
    for (const [i, download] of downloads.entries()) {
        results[i].name = download.suggestedFilename();
        results[i].bytes = readFileSync(await download.path());
    }
    return results;
}

// The texts drawn on the page's canvases since the last call, once the chart has drawn.
export async function drawnTexts(page) {
    await page.evaluate(() => new Promise((resolve) =>
        requestAnimationFrame(() => requestAnimationFrame(resolve))));
    return page.evaluate(() => globalThis.drawn.splice(0));
}

export function fileWith(name, text) {
    const file = path.join(scratch, name);
    writeFileSync(file, text, 'latin1');
    return file;
}

// A ticker file of about `megabytes` MB: one day of ticks a second apart, over and over.
export async function bigTickerFile(name, megabytes) {
    const file = path.join(scratch, name);
    const lines = [];
    for (let s = 0; s < 8 * 3600; ++s) {
        const t = 9 * 3600 + s;
        const hms = [t / 3600, (t / 60) % 60, t % 60].map((v) => String(Math.floor(v)).padStart(2, '0')).join('');
        lines.push(`ENI\t20040102\t${hms}\t${(9 + (s % 997) / 1000).toFixed(4).replace('.', ',')}\t${100 + (s % 50)}\r\n`);
    }
    const day = Buffer.from(lines.join(''), 'latin1');
    const out = createWriteStream(file);
    out.write('ticker\tdate\ttime\tprice\tvolume\r\n');
    for (let written = 0; written < megabytes * 1e6; written += day.length) {
        if (!out.write(day)) await new Promise((resolve) => out.once('drain', resolve));
    }
    await new Promise((resolve) => out.end(resolve));
    return file;
}
