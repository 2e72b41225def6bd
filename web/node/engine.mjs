// The WebAssembly engine under node, on the machine's own files: what the tests and the
// benchmark run. Usage as a program:
//   node web/node/engine.mjs ENGINE.js INPUT OUTPUT [PERIOD [LAST_BAR]]
// prints the run's outcome as JSON and ends with status 0 when the run completed.
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

export async function loadEngine(enginePath) {
    const createVellaro = createRequire(import.meta.url)(enginePath);
    const module = await createVellaro();
    return {
        convert(input, output, periodText = '5', lastBar = true, loneLf = false) {
            const text = module.ccall('vellaro_convert', 'string',
                ['string', 'string', 'string', 'number', 'number'],
                [input, output, periodText, lastBar ? 1 : 0, loneLf ? 1 : 0]);
            return JSON.parse(text);
        },
        module,
    };
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
    const [enginePath, input, output, period = '5', lastBar = '1'] = process.argv.slice(2);
    const engine = await loadEngine(enginePath);
    const outcome = engine.convert(input, output, period, lastBar !== '0');
    console.log(JSON.stringify(outcome));
    process.exitCode = outcome.done ? 0 : 1;
}
