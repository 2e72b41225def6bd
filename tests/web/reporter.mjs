// The browser page's test report: one line a test, its failure in full, and a closing
// "N passed, N failed, N skipped" line.
export default async function* report(source) {
    const counts = { passed: 0, failed: 0, skipped: 0 };
    for await (const event of source) {
        const { type, data } = event;
        if ((type !== 'test:pass' && type !== 'test:fail') || data.details?.type === 'suite') continue;
        const indent = '  '.repeat(data.nesting);
        if (type === 'test:pass' && (data.skip || data.todo)) {
            counts.skipped += 1;
            yield `${indent}skipped  ${data.name}: ${data.skip || data.todo}\n`;
        } else if (type === 'test:pass') {
            counts.passed += 1;
            yield `${indent}ok       ${data.name}\n`;
        } else {
            counts.failed += 1;
            const error = data.details?.error;
            yield `${indent}FAILED   ${data.name}\n${error?.cause?.stack ?? error?.stack ?? error}\n`;
        }
    }
    yield `${counts.passed} passed, ${counts.failed} failed, ${counts.skipped} skipped\n`;
}
