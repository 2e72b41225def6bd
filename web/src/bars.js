// The bars of an output file, read back for the chart: the layout's bar line, field by
// field (layout codes as the engine gives them: 1 quoted, 2 ticker, 3 desc). Each bar keeps
// its fields' text too, as the file writes them, for the chart's hover line.
//   quoted: "DATE HH:MM:SS","high","low","close","open"
//   ticker, desc: name TAB date TAB HHMMSS TAB open TAB high TAB low TAB close TAB volume,
//   with ',' for the decimal point.
export function barsOf(text, layout) {
    const lines = text.split('\r\n');
    if (lines.at(-1) === '') lines.pop();
    return lines.slice(1).map((line) => (layout === 1 ? quotedBar(line) : tabbedBar(line)));
}

function number(text) {
    return Number(text.replace(',', '.'));
}

function quotedBar(line) {
    const fields = line.split(',').map((field) => field.replace(/^"|"$/g, ''));
    const [stamp = '', high, low, close, open] = fields;
    const [date = '', time = ''] = stamp.split(' ');
    return { date, time: time.replaceAll(':', ''), open: number(open ?? ''), high: number(high ?? ''),
        low: number(low ?? ''), close: number(close ?? ''), volume: 0,
        texts: { open, high, low, close, volume: '' } };
}

function tabbedBar(line) {
    const [name = '', date = '', time = '', open, high, low, close, volume] = line.split('\t');
    return { name, date, time, open: number(open ?? ''), high: number(high ?? ''),
        low: number(low ?? ''), close: number(close ?? ''), volume: number(volume ?? ''),
        texts: { open, high, low, close, volume } };
}

// Year, month and day of a date written YYYYMMDD (the ticker and desc files), DD/MM/YY (the
// quoted files; 69 to 99 are 1969 to 1999, 00 to 68 are 2000 to 2068) or DD/MM/YYYY.
function dateParts(text) {
    const compact = /^(\d{4})(\d{2})(\d{2})$/.exec(text);
    if (compact) return compact.slice(1).map(Number);
    const slashed = /^(\d{2})\/(\d{2})\/(\d{2}|\d{4})$/.exec(text);
    if (!slashed) return null;
    const [d, mo, y] = slashed.slice(1).map(Number);
    const year = slashed[3].length === 4 ? y : y + (y >= 69 ? 1900 : 2000);
    return [year, mo, d];
}

// Seconds since 1970 of a bar whose date reads as dateParts reads it and whose time is
// HHMMSS; null otherwise.
export function barSeconds(bar) {
    const date = dateParts(bar.date);
    const time = /^(\d{2})(\d{2})(\d{2})$/.exec(bar.time);
    if (!date || !time) return null;
    const [y, mo, d] = date;
    const [h, mi, s] = time.slice(1).map(Number);
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 24 || mi > 59 || s > 59) return null;
    return Date.UTC(y, mo - 1, d, h, mi, s) / 1000;
}

// The chart's time of each bar: its date and time where every bar has them and they never
// go back (a bar stamped as the one before it, as the last bar can be, is put a second
// after it, since the chart's times must rise), or else its place in the file (1, 2, 3 …),
// so that any other date still charts.
export function barTimes(bars) {
    const seconds = bars.map(barSeconds);
    const dated = seconds.every((s, i) => s !== null && (i === 0 || s >= seconds[i - 1]));
    if (!dated) return { dated, times: bars.map((_, i) => i + 1) };
    for (let i = 1; i < seconds.length; ++i) seconds[i] = Math.max(seconds[i], seconds[i - 1] + 1);
    return { dated, times: seconds };
}
