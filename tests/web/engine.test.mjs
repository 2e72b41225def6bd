// The WebAssembly engine under node: the same bytes as the native program, the same
// messages. VELLARO_WEB_BUILD names the WebAssembly build folder (build-web).
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { loadEngine } from '../../web/node/engine.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(root, process.env.VELLARO_WEB_BUILD ?? 'build-web');
const engine = await loadEngine(path.join(build, 'web/vellaro_node.js'));
const dir = mkdtempSync(path.join(tmpdir(), 'vellaro-web-'));

function convert(input, period = '5', lastBar = true, loneLf = false) {
    const output = path.join(dir, path.basename(input) + '.out');
    return { outcome: engine.convert(input, output, period, lastBar, loneLf), output };
}

function fileWith(name, text) {
    const file = path.join(dir, name);
    writeFileSync(file, text, 'latin1');
    return file;
}

test('examples and long numbers convert to the kept bytes', () => {
    const cases = [
        ['examples/quoted.txt', 'examples/expected/quoted.tx2'],
        ['examples/ticker.txt', 'examples/expected/ticker.tx2'],
        ['examples/desc.txt', 'examples/expected/desc.tx2'],
        // Prices past 15 digits and values from 1E18 up: the portable number path.
        ['tests/web/fixtures/long_numbers.txt', 'tests/web/fixtures/long_numbers.tx2'],
    ];
    for (const [input, expected] of cases) {
        const { outcome, output } = convert(path.join(root, input));
        assert.equal(outcome.done, true, input);
        assert.equal(outcome.text, 'Operazione completata. ');
        assert.equal(outcome.caption, 'Informazioni');
        assert.ok(readFileSync(output).equals(readFileSync(path.join(root, expected))), input);
    }
});

test('failures carry the message with its full stop, in the box captioned Vellaro', () => {
    const ticker = 'ticker\tdate\ttime\tprice\tvolume\r\nENI\t20040102\t090023\t9,8\t200\r\n';
    const cases = [
        [fileWith('metastock.txt', '<ticker>,<date>\r\n'), '5',
            'Il formato MetaStock ASCII non è supportato.'],
        [fileWith('unknown.txt', 'hello\r\n'), '5', 'Il file non ha un formato accettabile.'],
        [fileWith('period.txt', ticker), '2000', 'Invalid argument to time encode.'],
        [fileWith('price.txt', ticker.replace('9,8', '9.8')), '5',
            "'9.8' is not a valid floating point value."],
        [path.join(dir, 'missing.txt'), '5', 'File not found.'],
        // The file's text is shown escaped, on one line, and cut after 60 characters.
        [fileWith('hostile.txt', ticker.replace('9,8', '9\n\x1b]0;x\x07\x1b[2J' + '7'.repeat(100))),
            '5', "'9\\n\\x1B]0;x\\x07\\x1B[2J" + '7'.repeat(38) +
            "\u2026' is not a valid floating point value."],
    ];
    for (const [input, period, message] of cases) {
        const { outcome } = convert(input, period);
        assert.equal(outcome.done, false, input);
        assert.equal(outcome.text, message);
        assert.equal(outcome.caption, 'Vellaro');
    }
});

test('the period text is read by the form rule, sign included', () => {
    const input = fileWith('t.txt', 'ticker\tdate\ttime\tprice\tvolume\r\n');
    assert.equal(convert(input, '+7').outcome.done, true);
    assert.equal(convert(input, '-5').outcome.text, 'Invalid argument to time encode.');
});

test('a completed run gives the command line\'s warnings and the bars it wrote', () => {
    const header = 'ticker\tdate\ttime\tprice\tvolume\r\n';
    const tick = (date, time) => `ENI\t${date}\t${time}\t9,8\t200\r\n`;
    const cases = [
        // [name, text, last bar, warnings, bars]
        ['plain', header + tick('20040102', '090023') + tick('20040102', '091023'), false, [], 1],
        ['lone LF', header.replace('\r\n', '\n') + tick('20040102', '0900').replace('\r\n', '\n'), false,
            ['le righe finiscono con LF senza CR, e il file si legge come una riga sola: ' +
                'convertirlo di nuovo spuntando «Anche un LF da solo termina una riga» sotto la finestra'], 0],
        ['two dates', header + tick('20040102', '090023') + tick('20040105', '091023'), false,
            ['le quotazioni hanno più di una data (la data cambia 1 volta): ' +
                'le barre si formano per ora del giorno, senza distinguere i giorni'], 1],
        ['backwards', header + tick('20040102', '090523') + tick('20040102', '090023'), false,
            ["l'ora torna indietro 1 volta, la prima alla riga 3: le quotazioni non sono in ordine di tempo"], 0],
        ['no tick', header, true,
            ['è stata scritta una barra senza quotazioni: i suoi prezzi valgono -1'], 1],
        // A CR LF header, then quoted lines ending with LF alone: one data line.
        ['quoted lone LF', '"Date","Close"\r\n' + '"20040102 09:00:00","9.8","200"\n'.repeat(3), true,
            ['un LF senza CR, alla riga 2, non termina la riga, e quel che lo segue si legge come parte ' +
                'di essa: convertirlo di nuovo spuntando «Anche un LF da solo termina una riga» sotto la finestra'],
            1],
        ['price without digits', header + tick('20040102', '0900') + 'ENI\t20040102\t0901\t,\t200\r\n', true,
            ['un prezzo senza cifre alla riga 3: vale 0'], 1],
        // Two names mixed, a time as a spreadsheet writes it, and a gap of an hour.
        ['names, a time and a gap', header + tick('20040102', '09:00:23') +
            'FIAT\t20040102\t0901\t2,8\t100\r\n' + tick('20040102', '1000'), false,
            ["più di un nome nel file: 'ENI' e, dalla riga 3, 'FIAT': le loro quotazioni si mescolano " +
                'nelle stesse barre; mettere ogni nome in un file a sé',
            'la quotazione delle 10:00 alla riga 4 viene 55 minuti dopo la fine della barra delle 09:05, ' +
                'più di un periodo: le barre che seguono portano orari anteriori a quelli delle loro ' +
                "quotazioni; per barre all'ora delle quotazioni, convertire a parte le quotazioni da quella " +
                'riga in poi',
            'un orario che non comincia con quattro cifre (HHMM) alla riga 2: si legge 09:00; scrivere ' +
                'ore e minuti con due cifre ciascuno, senza separatori (0930)'], 1],
    ];
    for (const [name, text, lastBar, warnings, bars] of cases) {
        const { outcome } = convert(fileWith(`${name}.txt`, text), '5', lastBar);
        assert.equal(outcome.done, true, name);
        assert.deepEqual(outcome.warnings, warnings, name);
        assert.equal(outcome.bars, bars, name);
    }
    // Told that a LF alone ends a line, the same file reads as two lines and warns no more.
    const lf = fileWith('lf.txt', 'ticker\tdate\ttime\tprice\tvolume\nENI\t20040102\t0900\t9,8\t200\n');
    const { outcome, output } = convert(lf, '5', true, true);
    assert.deepEqual(outcome.warnings, []);
    assert.equal(readFileSync(output, 'latin1').split('\r\n').length - 1, 2);
});
