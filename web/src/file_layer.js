// The browser's file layer under the engine, in the worker. The user's file is mounted
// read-only with emscripten's WORKERFS, which reads each block the engine asks for as one
// slice through FileReaderSync; the output goes to a memory file, handed to the page once
// the run ends. Every read is counted for the progress bar, and a read that the browser
// refuses (a file removed or changed meanwhile, a folder) is the engine's failed read.
const EIO = 29;  // emscripten's code for an input or output error

export function mountInput(module, file, onRead) {
    const FS = module.FS;
    const WORKERFS = FS.filesystems.WORKERFS;
    if (!WORKERFS.stream_ops.counted) {
        const read = WORKERFS.stream_ops.read;
        WORKERFS.stream_ops.read = (stream, buffer, offset, length, position) => {
            let count;
            try {
                count = read(stream, buffer, offset, length, position);
            } catch (error) {
                throw new FS.ErrnoError(EIO);
            }
            WORKERFS.stream_ops.onRead?.(position + count);
            return count;
        };
        WORKERFS.stream_ops.counted = true;
    }
    let highest = 0;
    WORKERFS.stream_ops.onRead = (end) => {
        highest = Math.max(highest, end);
        onRead(highest);
    };
    for (const folder of ['/input', '/output']) {
        if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
    }
    if (!file) return { path: '', read: () => 0, unmount() {} };
    FS.mount(WORKERFS, { files: [file] }, '/input');
    return {
        path: `/input/${file.name}`,
        read: () => highest,
        unmount: () => FS.unmount('/input'),
    };
}

// The output's bytes, the memory file removed; null where none was made.
export function readOutput(module, path) {
    const FS = module.FS;
    if (!path || !FS.analyzePath(path).exists) return null;
    const bytes = FS.readFile(path);
    FS.unlink(path);
    return bytes;
}
