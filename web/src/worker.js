// The conversion's worker: the engine in WebAssembly on the user's file, read in slices
// through the file layer (file_layer.js), so that the page stays live and memory stays at a
// few blocks whatever the file's size. One message in ({file, output, periodText,
// lastBar, loneLf}), progress out while it runs, then the outcome with the output's bytes.
import { mountInput, readOutput } from './file_layer.js';

importScripts('vellaro.js');
const ready = globalThis.createVellaro();

self.onmessage = async ({ data }) => {
    try {
        self.postMessage(...(await convert(await ready, data)));
    } catch (error) {
        // The engine itself stopped (out of memory, say): the page says so and ends this
        // worker, whose module cannot run again.
        self.postMessage({
            kind: 'done', broken: true, bytes: null, read: 0, memory: 0,
            outcome: { done: false, text: String(error?.message ?? error) },
        });
    }
};

async function convert(module, settings) {
    let lastReport = 0;
    const progress = (read) => {
        const now = performance.now();
        if (now - lastReport < 50) return;
        lastReport = now;
        self.postMessage({ kind: 'progress', read });
    };
    const input = mountInput(module, settings.file, progress);
    const output = settings.output ? '/output/bars' : '';
    let outcome, bytes;
    try {
        outcome = JSON.parse(module.ccall('vellaro_convert', 'string',
            ['string', 'string', 'string', 'number', 'number'],
            [input.path, output, settings.periodText, settings.lastBar ? 1 : 0,
                settings.loneLf ? 1 : 0]));
        bytes = readOutput(module, output);
    } finally {
        input.unmount();
    }
    const done = { kind: 'done', outcome, bytes, read: input.read(), memory: module.HEAP8.buffer.byteLength };
    return [done, bytes ? [bytes.buffer] : []];
}
