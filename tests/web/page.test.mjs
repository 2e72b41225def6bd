// The page in Debian's Chromium, headless, on the site `make web` builds.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { appendFileSync, copyFileSync, readFileSync, utimesSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { bigTickerFile, build, convert, drawnTexts, fileWith, root, scratch, startSite } from './browser.mjs';

let site;
before(async () => { site = await startSite(); });
after(async () => {
    // Nothing any page asked for came from outside the site.
    const outside = site.requests.filter((url) => !url.startsWith(`${site.origin}/`) &&
        !url.startsWith('blob:') && !url.startsWith('data:'));
    await site.close();
    assert.deepEqual(outside, []);
});

const tickerHeader = 'ticker\tdate\ttime\tprice\tvolume\r\n';
const lines = (bytes) => bytes.toString('latin1').split('\r\n').filter((line) => line !== '');
// The ticker example with dates the chart cannot read: its bars are charted in order.
const undatedTicker = () => fileWith('undated.txt',
    readFileSync(path.join(root, 'examples/ticker.txt'), 'latin1').replaceAll('20040102', '2-1-2004'));

describe('conversion', () => {
    test('each example downloads as the bytes kept for it, charted bar for bar', async () => {
        const page = await site.open();
        for (const name of ['quoted', 'ticker', 'desc']) {
            const [result] = await convert(page, path.join(root, `examples/${name}.txt`));
            assert.equal(result.caption, 'Informazioni');
            assert.equal(result.text, 'Operazione completata. ');
            assert.equal(result.name, `${name}.tx2`);
            const expected = readFileSync(path.join(root, `examples/expected/${name}.tx2`));
            assert.ok(result.bytes.equals(expected), name);
            const candles = await page.getAttribute('#chart', 'data-candles');
            assert.equal(Number(candles), lines(expected).length - 1, name);
            // Dates read as YYYYMMDD and as the quoted DD/MM/YY: the chart's axis reads them.
            assert.equal(await page.getAttribute('#chart', 'data-dated'), 'true', name);
            assert.equal(await page.textContent('#status'),
                `Generato ${name}.tx2: ${lines(expected).length - 1} barre, ` +
                `${expected.length.toLocaleString('it-IT')} byte.`);
        }
        // Other dates: the bars in order.
        await convert(page, undatedTicker());
        assert.equal(await page.getAttribute('#chart', 'data-dated'), 'false');
    });

    test("the output box: each new file's name, unless the user typed one", async () => {
        const page = await site.open();
        const dropped = async (name) => {
            const data = await page.evaluateHandle((file) => {
                const transfer = new DataTransfer();
                transfer.items.add(new File(['x'], file));
                return transfer;
            }, name);
            await page.dispatchEvent('#client', 'drop', { dataTransfer: data });
        };
        await page.setInputFiles('#file-chooser', path.join(root, 'examples/ticker.txt'));
        assert.equal(await page.inputValue('#EditOut'), 'ticker.tx2');
        const [chosen] = await convert(page, path.join(root, 'examples/quoted.txt'));
        assert.equal(chosen.name, 'quoted.tx2');
        assert.match(await page.textContent('#status'), /^Generato quoted\.tx2:/);
        await dropped('d.2004.titolo');
        assert.equal(await page.inputValue('#EditOut'), 'd.2004.tx2');
        // Typed, the name stays for every file after; emptied, the next file fills it again.
        await page.fill('#EditOut', 'mio.risultato');
        await dropped('altro.txt');
        const [kept] = await convert(page, path.join(root, 'examples/desc.txt'));
        assert.equal(kept.name, 'mio.risultato');
        await page.fill('#EditOut', '');
        await page.setInputFiles('#file-chooser', fileWith('d.2004.titolo', tickerHeader));
        assert.equal(await page.inputValue('#EditOut'), 'd.2004.tx2');
        await dropped('altro.txt');
        assert.equal(await page.inputValue('#EditOut'), 'altro.tx2');
        // An empty output name reaches the engine, which refuses it.
        await page.fill('#EditOut', '');
        await page.click('#BtnConverti');
        await page.waitForSelector('#box[open]');
        assert.equal(await page.textContent('#box-text'), 'Invalid filename.');
    });

    test('several files at once convert one after another, each to its own download', async () => {
        const page = await site.open();
        const results = await convert(page, [
            path.join(root, 'examples/ticker.txt'), fileWith('bad.txt', 'hello\r\n'),
            path.join(root, 'examples/desc.txt'),
        ]);
        assert.deepEqual(results.map((r) => r.caption), ['Informazioni', 'Vellaro', 'Informazioni']);
        assert.deepEqual(results.filter((r) => r.name).map((r) => r.name), ['ticker.tx2', 'desc.tx2']);
    });

    test('files dropped on the page are taken as chosen', async () => {
        const page = await site.open();
        const ticker = readFileSync(path.join(root, 'examples/ticker.txt'), 'latin1');
        const data = await page.evaluateHandle((text) => {
            const transfer = new DataTransfer();
            transfer.items.add(new File([text], 'uno.txt'));
            transfer.items.add(new File([text], 'due.dat'));
            return transfer;
        }, ticker);
        await page.dispatchEvent('#client', 'dragover', { dataTransfer: data });
        await page.dispatchEvent('#client', 'drop', { dataTransfer: data });
        assert.equal(await page.inputValue('#EditIn'), 'uno.txt; due.dat');
        assert.equal(await page.inputValue('#EditOut'), 'uno.tx2');
        const downloads = [];
        page.on('download', (download) => downloads.push(download.suggestedFilename()));
        await page.click('#BtnConverti');
        for (const shown of ['1', '2']) {
            await page.waitForSelector(`#box[open][data-shown="${shown}"]`);
            await page.click('#box-ok');
        }
        assert.deepEqual(downloads, ['uno.tx2', 'due.tx2']);
    });

    test('failures show the message with its full stop in the box captioned Vellaro', async () => {
        const page = await site.open();
        const cases = [
            [fileWith('metastock.txt', '<ticker>,<date>,<time>\r\n'), '5',
                'Il formato MetaStock ASCII non è supportato.'],
            [fileWith('other.txt', 'Data;Prezzo\r\n'), '5', 'Il file non ha un formato accettabile.'],
            [fileWith('binary.bin', '\x00\x01\x02\xff'.repeat(1000)), '5',
                'Il file non ha un formato accettabile.'],
            [fileWith('period.txt', `${tickerHeader}ENI\t20040102\t090023\t9,8675\t200\r\n`), '2000',
                'Invalid argument to time encode.'],
        ];
        for (const [file, period, message] of cases) {
            await page.fill('#SpinEditPeriodo', '');
            await page.type('#SpinEditPeriodo', period);
            await page.fill('#EditOut', '');
            const [result] = await convert(page, file);
            assert.equal(result.caption, 'Vellaro');
            assert.equal(result.text, message);
            assert.equal(result.name, undefined, 'nothing is downloaded after a failure');
            assert.equal(await page.isVisible('#box-icon'), false);
        }
        // Nothing chosen: the engine is given no file.
        const fresh = await site.open();
        await fresh.click('#BtnConverti');
        await fresh.waitForSelector('#box[open]');
        assert.equal(await fresh.textContent('#box-text'), 'File not found.');
        assert.ok(await fresh.isVisible('#box-icon'), 'the error box has the stop icon');
    });

    test('a file changed after it was chosen fails as a failed read, nothing downloaded', async () => {
        const page = await site.open();
        const file = path.join(scratch, 'changing.txt');
        copyFileSync(path.join(root, 'examples/ticker.txt'), file);
        await page.setInputFiles('#file-chooser', file);
        appendFileSync(file, 'ENI\t20040102\t120023\t9,8675\t200\r\n');
        const later = new Date(Date.now() + 60000);
        utimesSync(file, later, later);
        let downloads = 0;
        page.on('download', () => ++downloads);
        await page.click('#BtnConverti');
        await page.waitForSelector('#box[open]');
        assert.equal(await page.textContent('#box-caption'), 'Vellaro');
        assert.equal(await page.textContent('#box-text'), 'I/O error 1117.');  // EIO's code
        assert.equal(downloads, 0);
    });


    test('a file of LF-only line ends reads as one line: header and the last bar', async () => {
        const page = await site.open();
        const text = tickerHeader.replace('\r\n', '\n') + 'ENI\t20040102\t090023\t9,8675\t200\n';
        const [result] = await convert(page, fileWith('lf.txt', text));
        assert.equal(result.text, 'Operazione completata. ');
        assert.equal(lines(result.bytes).length, 2);
    });

    test('a file of LF-only line ends shows its warning; ticked, a LF ends a line as for --lf', async () => {
        const page = await site.open();
        const text = 'ticker\tdate\ttime\tprice\tvolume\nENI\t20040102\t090023\t9,8675\t200\n' +
            'ENI\t20040102\t091023\t9,8775\t300\n';
        const file = fileWith('lf2.txt', text);
        const [warned] = await convert(page, file);
        assert.equal(warned.text, 'Operazione completata. ');
        // Read as one line, it gives the header and the last bar, which holds no tick.
        assert.deepEqual(warned.warnings.map((w) => w.slice(0, 24)),
            ['le righe finiscono con L', 'è stata scritta una barr']);
        await page.check('#lone-lf');
        const [result] = await convert(page, file);
        assert.deepEqual(result.warnings, []);
        const native = path.join(scratch, 'lf2.tx2');
        execFileSync(process.env.VELLARO_CONVERT, ['-y', '-q', '--lf', '-o', native, file]);
        assert.ok(result.bytes.equals(readFileSync(native)));
    });
});

describe('the chart', () => {
    // The hover line once the pointer is at x (0 to 1) across the chart.
    const hover = async (page, x) => {
        await page.locator('#chart').scrollIntoViewIfNeeded();
        const before = await page.textContent('#chart-legend');
        const box = await page.locator('#chart').boundingBox();
        await page.mouse.move(box.x + box.width * x, box.y + box.height * 0.4);
        await page.waitForFunction((text) => document.getElementById('chart-legend').textContent !== text,
            before, { timeout: 2000 }).catch(() => {});
        return page.textContent('#chart-legend');
    };

    test("each file's chart has its own time axis", async () => {
        const page = await site.open();
        await convert(page, undatedTicker());
        const undated = await drawnTexts(page);
        // Bar numbers on the axis, no times of day.
        assert.ok(undated.some((t) => /^\d{1,2}$/.test(t)), undated.join('|'));
        assert.ok(!undated.some((t) => /^\d\d:\d\d$/.test(t)), undated.join('|'));
        await hover(page, 0.5);
        assert.ok((await drawnTexts(page)).some((t) => /^barra \d+$/.test(t)), 'the crosshair names the bar');
        // A dated file after it: times of day on the axis, dates under the crosshair.
        await convert(page, path.join(root, 'examples/quoted.txt'));
        const dated = await drawnTexts(page);
        assert.ok(dated.some((t) => /^\d\d:\d\d$/.test(t)), dated.join('|'));
        assert.ok(!dated.some((t) => /^\d{9,}$/.test(t)), dated.join('|'));
        await hover(page, 0.5);
        const crosshair = await drawnTexts(page);
        assert.ok(!crosshair.some((t) => t.startsWith('barra')), crosshair.join('|'));
        // The quoted 02/01/04 is 2 January 2004.
        assert.ok(crosshair.some((t) => /^02\/01\/2004 \d\d:\d\d/.test(t)), crosshair.join('|'));
    });

    test("prices on the axis with four decimals and the file's own separator", async () => {
        const page = await site.open();
        for (const [name, price] of [['ticker', /^\d+,\d{4}$/], ['quoted', /^\d+\.\d{4}$/]]) {
            await convert(page, path.join(root, `examples/${name}.txt`));
            const numbers = (await drawnTexts(page)).filter((t) => /^-?\d+[.,]\d+$/.test(t));
            assert.ok(numbers.length > 2 && numbers.every((t) => price.test(t)), `${name}: ${numbers.join('|')}`);
        }
    });

    test("hovering shows the bar's date, time, prices and volume as the file writes them", async () => {
        const page = await site.open();
        // The expected file's bar lines, field by field, in the hover line's order.
        const shown = {
            ticker: (f) => `Data ${f[1]}  Ora ${f[2].replace(/(..)(..)(..)/, '$1:$2:$3')}  ` +
                `Apertura ${f[3]}  Massimo ${f[4]}  Minimo ${f[5]}  Chiusura ${f[6]}  Volume ${f[7]}`,
            quoted: (f) => `Data ${f[0].split(' ')[0]}  Ora ${f[0].split(' ')[1]}  ` +
                `Apertura ${f[4]}  Massimo ${f[1]}  Minimo ${f[2]}  Chiusura ${f[3]}`,
        };
        for (const [name, line] of Object.entries(shown)) {
            await convert(page, path.join(root, `examples/${name}.txt`));
            const expected = lines(readFileSync(path.join(root, `examples/expected/${name}.tx2`))).slice(1)
                .map((l) => line(name === 'quoted' ? l.split(',').map((f) => f.replaceAll('"', '')) : l.split('\t')));
            await page.mouse.move(1, 1);  // off the chart: no hover line
            assert.equal(await page.textContent('#chart-legend'), '');
            const left = await hover(page, 0.2);
            const right = await hover(page, 0.7);
            assert.ok(expected.includes(left), `${name}: ${left}`);
            assert.ok(expected.includes(right) && right !== left, `${name}: ${right}`);
            assert.ok(expected.indexOf(right) > expected.indexOf(left), 'bars in the order of the axis');
            await page.mouse.move(1, 1);
            await page.waitForFunction(() => document.getElementById('chart-legend').textContent === '');
        }
    });
});

describe('opened as a file', () => {
    test('the page says how to open it instead of an empty form', async () => {
        const page = await (await site.browser.newContext()).newPage();
        await page.goto(`file://${path.join(build, 'site/index.html')}`);
        await page.waitForSelector('#opened-as-file', { state: 'visible', timeout: 5000 });
        assert.match(await page.textContent('#opened-as-file'), /make web-run.*qualsiasi server web/s);
        assert.equal(await page.isVisible('#FormVellaro'), false);
    });
});

describe('failure messages', () => {
    test("a refused field's bytes shown as the command shows them", async () => {
        const page = await site.open();
        const field = (text) => `${tickerHeader}ENI\t20040102\t090023\t${text}\t200\r\n`;
        const cases = [
            // [file, message, as the command's own escape of a byte that is not UTF-8 gives it]
            [fileWith('latin1.txt', field('9,8\xe9')), "'9,8\\xE9' is not a valid floating point value."],
            [fileWith('quoted_latin1.txt', '"Date","Price","Volume"\r\n"02/01/04 09:00:07","16.\xe9\xff","1"\r\n'),
                "'16.\\xE9\\xFF' is not a valid floating point value."],
            [fileWith('utf8.txt', field('9,8\xc3\xa9')), "'9,8é' is not a valid floating point value."],
            [fileWith('long.txt', field(`9,${'8'.repeat(70)}\xe9`)),
                `'9,${'8'.repeat(58)}…' is not a valid floating point value.`],
        ];
        for (const [file, message] of cases) {
            await page.fill('#EditOut', '');
            const [result] = await convert(page, file);
            assert.equal(result.text, message);
            const command = spawnSync(process.env.VELLARO_CONVERT, ['-y', '-o', path.join(scratch, 'x.tx2'), file]);
            const said = command.stderr.subarray(command.stderr.indexOf('riga 2: ') + 8, -1);
            assert.ok(Buffer.from(result.text, 'utf8').equals(said), `${said.toString('latin1')}`);
        }
    });
});

describe('a large file', () => {
    let big;
    before(async () => { big = await bigTickerFile('big.txt', 200); });

    test('converts to the native program\'s bytes with progress shown and little memory', async () => {
        const page = await site.open();
        await page.setInputFiles('#file-chooser', big);
        // Every progress value the bar shows while the run lasts.
        await page.evaluate(() => {
            globalThis.seen = [];
            new MutationObserver(() => seen.push(Number(document.getElementById('progress').value)))
                .observe(document.getElementById('progress'), { attributes: true });
            const progress = document.getElementById('progress');
            const watch = () => { seen.push(progress.value); requestAnimationFrame(watch); };
            watch();
        });
        const download = page.waitForEvent('download');
        await page.click('#BtnConverti');
        const bytes = readFileSync(await (await download).path());
        const size = (await import('node:fs')).statSync(big).size;
        const seen = await page.evaluate(() => seen);
        assert.ok(seen.some((v) => v > 0 && v < size), 'a value between 0 and the size was shown');
        assert.equal(Number(await page.getAttribute('#run', 'data-read')), size);
        // The engine's memory stays at what it starts with, whatever the file's size.
        assert.ok(Number(await page.getAttribute('#run', 'data-memory')) <= 32 << 20);
        const native = path.join(scratch, 'big.tx2');
        execFileSync(process.env.VELLARO_CONVERT, ['-y', '-o', native, big]);
        assert.ok(bytes.equals(readFileSync(native)));
        await page.click('#box-ok');
    });

    test('stopping a run ends it with nothing downloaded; the next run works', async () => {
        const page = await site.open();
        let downloads = 0;
        page.on('download', () => ++downloads);
        await page.setInputFiles('#file-chooser', big);
        await page.click('#BtnConverti');
        await page.waitForFunction(() => document.getElementById('progress').value > 0);
        assert.ok(await page.evaluate(() => document.activeElement.id === 'stop'));
        await page.click('#stop');
        await page.waitForSelector('#run', { state: 'hidden' });
        // The run's worker is gone: nothing moves the bar any more.
        const stoppedAt = await page.evaluate(() => document.getElementById('progress').value);
        await page.waitForTimeout(500);
        assert.equal(await page.evaluate(() => document.getElementById('progress').value), stoppedAt);
        assert.match(await page.textContent('#status'), /interrotta/);
        assert.equal(await page.isVisible('#box'), false);
        const [result] = await convert(page, path.join(root, 'examples/ticker.txt'));
        assert.equal(result.text, 'Operazione completata. ');
        assert.equal(downloads, 1);
    });

    test('reloading the page in the middle of a run leaves a page that converts', async () => {
        const page = await site.open();
        await page.setInputFiles('#file-chooser', big);
        await page.click('#BtnConverti');
        await page.waitForFunction(() => document.getElementById('progress').value > 0);
        await page.reload();
        await page.waitForSelector('#BtnConverti');
        assert.equal(await page.inputValue('#EditIn'), '');
        const [result] = await convert(page, path.join(root, 'examples/desc.txt'));
        assert.ok(result.bytes.equals(readFileSync(path.join(root, 'examples/expected/desc.tx2'))));
    });
});

describe('keyboard and period box', () => {
    test('Tab runs through the form in its order and wraps', async () => {
        const page = await site.open();
        assert.equal(await page.evaluate(() => document.activeElement.id), 'EditIn');
        const order = [];
        for (let i = 0; i < 7; ++i) {
            await page.keyboard.press('Tab');
            order.push(await page.evaluate(() => document.activeElement.id));
        }
        assert.deepEqual(order, ['BtnSfogliaIn', 'EditOut', 'BtnSfogliaOut', 'BtnConverti',
            'CheckBoxUltimaBarra', 'SpinEditPeriodo', 'EditIn']);
        await page.keyboard.press('Shift+Tab');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'SpinEditPeriodo');
    });

    test('the accelerators focus, toggle and click as the captions mark them', async () => {
        const page = await site.open();
        const focused = () => page.evaluate(() => document.activeElement.id);
        await page.fill('#EditOut', 'uscita.tx2');
        await page.keyboard.press('Alt+g');
        assert.equal(await focused(), 'EditOut');
        assert.equal(await page.evaluate(() => getSelection().toString() ||
            document.activeElement.value.slice(document.activeElement.selectionStart,
                document.activeElement.selectionEnd)), 'uscita.tx2');
        await page.keyboard.press('Alt+p');
        assert.equal(await focused(), 'SpinEditPeriodo');
        await page.keyboard.press('Alt+f');
        assert.equal(await focused(), 'EditIn');
        await page.keyboard.press('Alt+o');  // the second marked letter is bound to nothing
        assert.equal(await focused(), 'EditIn');
        await page.keyboard.press('Alt+e');
        assert.equal(await focused(), 'CheckBoxUltimaBarra');
        assert.equal(await page.isChecked('#CheckBoxUltimaBarra'), false);
        await page.keyboard.press('Alt+v');
        await page.waitForSelector('#box[open]');
        assert.equal(await page.textContent('#box-caption'), 'Vellaro');
        // Underlined letters: the accelerators alone, the second '&' of "&File &Originale:"
        // drawn as nothing.
        assert.deepEqual(await page.$$eval('#client u', (us) => us.map((u) => u.textContent)),
            ['F', 'G', 'P', 'E', 'V']);
        assert.equal(await page.getAttribute('#BtnConverti', 'title'), 'Esegue la conversione');
        assert.equal(await page.getAttribute('#BtnSfogliaIn', 'title'), 'Sfoglia');
    });

    test('the period box: values below 1 become 1, typing is filtered, arrows step', async () => {
        const page = await site.open();
        const box = '#SpinEditPeriodo';
        const cases = [
            // [caret in "5" (-1: all of it selected), keys typed, text after]
            [1, '12', '512'], [-1, '2000', '2000'], [-1, '0', '1'], [0, '-', '1'],
            [-1, 'Backspace', '1'], [0, '+', '+5'], [1, 'a x', '5'], [1, 'Enter', '5'],
            [1, '.', '1'],  // "5." is no integer: 0, so 1
        ];
        for (const [caret, keys, expected] of cases) {
            await page.fill(box, '5');
            await page.focus(box);
            await page.evaluate(([selector, at]) => {
                const edit = document.querySelector(selector);
                if (at < 0) edit.select();
                else edit.setSelectionRange(at, at);
            }, [box, caret]);
            if (keys === 'Backspace' || keys === 'Enter') await page.keyboard.press(keys);
            else await page.keyboard.type(keys);
            assert.equal(await page.inputValue(box), expected, `${caret} ${keys}`);
        }
        await page.fill(box, '5');
        await page.keyboard.press('ArrowUp');
        await page.keyboard.press('ArrowUp');
        assert.equal(await page.inputValue(box), '7');
        await page.fill(box, '1');
        await page.keyboard.press('ArrowDown');
        assert.equal(await page.inputValue(box), '1');
        await page.keyboard.press('Enter');
        assert.equal(await page.inputValue(box), '1');
        assert.equal(await page.isVisible('#box'), false);
        await page.click('#SpinEditPeriodo-spin .arrows button >> nth=0');
        assert.equal(await page.inputValue(box), '2');
    });
});
