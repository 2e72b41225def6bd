// The browser's file layer under the engine, in the worker. The user's file is mounted
// read-only with emscripten's WORKERFS, whose reads go through readThroughSlice: a slice of
// a few MiB at a time through FileReaderSync; the output goes to a memory file, handed to
// the page once the run ends. Every read is counted for the progress bar, and a read that the browser
// refuses (a file removed or changed meanwhile, a folder) is the engine's failed read.
const EIO = 29;  // emscripten's code for an input or output error

// Each FileReaderSync call costs about two milliseconds whatever its size, against a fraction
// of that for the engine's 128 KiB block itself: the file is read in slices of this size
// and each block copied from the slice that holds it.
const sliceBytes = 16 << 20;

export function mountInput(module, file, onRead) {
    const FS = module.FS;
    const WORKERFS = FS.filesystems.WORKERFS;
    if (!WORKERFS.stream_ops.counted) {
        WORKERFS.stream_ops.read = (stream, buffer, offset, length, position) => {
            let count;
            try {
                count = readThroughSlice(stream.node.contents, buffer, offset, length, position);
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

let slice = { blob: null, start: 0, bytes: new Uint8Array(0) };
const reader = new FileReaderSync();

function readThroughSlice(blob, buffer, offset, length, position) {
    if (position >= blob.size) return 0;
    const inSlice = (at) => slice.blob === blob && at >= slice.start &&
        at < slice.start + slice.bytes.length;
    if (!inSlice(position)) {
        slice = { blob: null, start: 0, bytes: new Uint8Array(0) };  // the old one may go
        const part = blob.slice(position, position + Math.max(sliceBytes, length));
        slice = { blob, start: position, bytes: new Uint8Array(reader.readAsArrayBuffer(part)) };
    }
    const from = position - slice.start;
    const count = Math.min(length, slice.bytes.length - from);
    buffer.set(slice.bytes.subarray(from, from + count), offset);
    return count;
}

// The output's bytes, the memory file removed; null where none was made.
export function readOutput(module, path) {
    const FS = module.FS;
    if (!path || !FS.analyzePath(path).exists) return null;
    const bytes = FS.readFile(path);
    FS.unlink(path);
    return bytes;
}
