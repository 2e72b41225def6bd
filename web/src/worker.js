// The conversion's worker: the engine in WebAssembly on the user's file, read in slices
// through the file layer (file_layer.js), so that the page stays live and memory stays at a
// few blocks whatever the file's size. One message in ({file, output, periodText,
// lastBar}), progress out while it runs, then the outcome with the output's bytes.
import { readOutput, mountInput } from './file_layer.js';

importScripts('vellaro.js');
const ready = globalThis.createVellaro();

self.onmessage = async ({ data }) => {
    const module = await ready;
    let lastReport = 0;
    const progress = (read) => {
        const now = performance.now();
        if (now - lastReport < 50) return;
        lastReport = now;
        self.postMessage({ kind: 'progress', read });
    };
    const input = mountInput(module, data.file, progress);
    const output = data.output ? '/output/bars' : '';
    const outcome = JSON.parse(module.ccall('vellaro_convert', 'string',
        ['string', 'string', 'string', 'number'],
        [input.path, output, data.periodText, data.lastBar ? 1 : 0]));
    const bytes = readOutput(module, output);
    input.unmount();
    self.postMessage({
        kind: 'done', outcome, bytes, read: input.read(),
        memory: module.HEAP8.buffer.byteLength,
    }, bytes ? [bytes.buffer] : []);
};
