// The page in Debian's Chromium, headless, on the site `make web` builds.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, copyFileSync, readFileSync, utimesSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { bigTickerFile, convert, fileWith, root, scratch, startSite } from './browser.mjs';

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
            // The output box keeps the first choice's name, as the window's does.
            await page.fill('#EditOut', '');
        }
        // Where dates read as YYYYMMDD the chart's axis reads them; otherwise bars in order.
        assert.equal(await page.getAttribute('#chart', 'data-dated'), 'true');
        await convert(page, path.join(root, 'examples/quoted.txt'));
        assert.equal(await page.getAttribute('#chart', 'data-dated'), 'false');
    });

    test('the output box: filled from the input only when empty, then as typed', async () => {
        const page = await site.open();
        await page.fill('#EditOut', 'mio.risultato');
        const [kept] = await convert(page, path.join(root, 'examples/desc.txt'));
        assert.equal(kept.name, 'mio.risultato');
        await page.fill('#EditOut', '');
        await page.setInputFiles('#file-chooser', fileWith('d.2004.titolo', tickerHeader));
        assert.equal(await page.inputValue('#EditOut'), 'd.2004.tx2');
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
