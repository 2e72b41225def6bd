// The page: the form, the runs in the worker one file after another, the boxes, the
// download and the chart.
import { barsOf } from './bars.js';
import { showBarChart } from './chart.js';
import { buildForm } from './form.js';
import { loadRules } from './rules.js';
import { showBox } from './box.js';
import { Runner } from './runner.js';

// What the engine says of a folder given as an input.
const folderMessage = 'File access denied';

// Opened as a file, opened_as_file.js has said how to open the page instead.
if (location.protocol === 'file:') throw new Error('pagina aperta come file');

const rules = await loadRules().catch((error) => {
    // A browser without WebAssembly's vectors or exceptions cannot run the engine.
    document.getElementById('status').textContent =
        `Questo browser non può eseguire il convertitore: ${error.message ?? error}`;
    throw error;
});
document.title = rules.form.caption;
document.getElementById('caption').textContent = rules.form.caption;
const client = document.getElementById('client');
let chart = null;  // the last file's chart
let chosen = [];  // the files of the last choice or drop
let outputTyped = false;  // the output box holds a name the user typed
let running = false;

const elements = buildForm(client, rules);
const editIn = elements.get('EditIn');
const editOut = elements.get('EditOut');
const chooser = document.getElementById('file-chooser');
editIn.readOnly = true;  // a page opens only the files the user gives it
editIn.focus();

// A name the user typed stays; any other is the new input's, so that a second file is not
// downloaded under the first one's name.
editOut.addEventListener('input', () => { outputTyped = editOut.value !== ''; });

function choose(files) {
    chosen = [...files];
    if (chosen.length === 0) return;
    editIn.value = chosen.map((file) => file.name).join('; ');
    const output = rules.outputForChosenInput(chosen[0].name, outputTyped ? editOut.value : '');
    if (output !== null) editOut.value = output;
}

elements.get('BtnSfogliaIn').addEventListener('click', () => chooser.click());
chooser.addEventListener('change', () => {
    choose(chooser.files);
    chooser.value = '';
});
// There is no save dialog: the output is offered as a download under the name in the box.
elements.get('BtnSfogliaOut').addEventListener('click', () => {
    editOut.focus();
    editOut.select();
});

// Files dropped anywhere on the page are taken as chosen with the first step's button.
document.addEventListener('dragover', (event) => {
    event.preventDefault();
    client.classList.add('dropping');
});
document.addEventListener('dragleave', () => client.classList.remove('dropping'));
document.addEventListener('drop', async (event) => {
    event.preventDefault();
    client.classList.remove('dropping');
    if (running || document.querySelector('dialog[open]')) return;
    const items = [...event.dataTransfer.items];
    if (items.some((item) => item.webkitGetAsEntry?.()?.isDirectory)) {
        await showBox({ caption: rules.form.error_caption, text: rules.withFullStop(folderMessage),
            stop: true });
        return;
    }
    choose(event.dataTransfer.files);
});

const runner = new Runner({
    progress: document.getElementById('progress'),
    area: document.getElementById('run'),
    file: document.getElementById('run-file'),
    read: document.getElementById('run-read'),
    stop: document.getElementById('stop'),
    errorCaption: rules.form.error_caption,
});
const status = document.getElementById('status');

elements.get('BtnConverti').addEventListener('click', async () => {
    if (running) return;
    running = true;
    try {
        await convertAll();
    } finally {
        running = false;
    }
});

// Each file in turn, each to its own download: one file under the output box's name,
// several each under its own name with the form's extension.
async function convertAll() {
    const files = chosen.length ? chosen : [null];
    for (const file of files) {
        const output = files.length === 1
            ? editOut.value
            : rules.outputForChosenInput(file.name, '');
        const settings = {
            file, output, periodText: elements.get('SpinEditPeriodo').value,
            lastBar: elements.get('CheckBoxUltimaBarra').checked,
            loneLf: document.getElementById('lone-lf').checked,
        };
        const result = await runner.run(settings);
        if (result.stopped) {
            status.textContent = `Conversione interrotta${file ? ` (${file.name})` : ''}: nessun file generato.`;
            return;
        }
        await report(settings, result);
    }
}

async function report(settings, { outcome, bytes }) {
    if (!outcome.done) {
        status.textContent = '';
        await showBox({ caption: outcome.caption, text: outcome.text, stop: true });
        return;
    }
    const text = new TextDecoder('latin1').decode(bytes);
    const bars = barsOf(text, outcome.layout);
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    download(url, settings.output);
    const candles = showChart(bars, outcome.layout, settings.output);
    const written = `Generato ${settings.output}: ${outcome.bars} ${outcome.bars === 1 ? 'barra' : 'barre'}, ` +
        `${bytes.length.toLocaleString('it-IT')} byte.`;
    status.textContent = written;
    await showBox({
        caption: outcome.caption, text: outcome.text, written, warnings: outcome.warnings,
        download: { url, name: settings.output }, candles,
    });
}

function download(url, name) {
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
}

function showChart(bars, layout, name) {
    const area = document.getElementById('chart-area');
    area.hidden = false;
    document.getElementById('chart-title').textContent = `Barre di ${name}`;
    chart?.remove();
    chart = showBarChart(document.getElementById('chart'), document.getElementById('chart-legend'),
        bars, layout);
    return chart.candles;
}
