// The chart under the form: candles of the bars just written, their volume beneath, and a
// line that gives the bar under the pointer. Each file gets a chart of its own, so that
// nothing of one file's axes is left on the next.
import { CandlestickSeries, createChart, HistogramSeries } from 'lightweight-charts';

import { barTimes } from './bars.js';

// The layout code of the quoted files, whose prices have a full stop; the others a comma.
const quotedLayout = 1;

// Draws the bars of one output file in element and its hover line in legend; gives the
// chart's candles and remove(), which takes it away.
export function showBarChart(element, legend, bars, layout) {
    const { dated, times } = barTimes(bars);
    const separator = layout === quotedLayout ? '.' : ',';
    const chart = createChart(element, {
        autoSize: true,
        layout: { background: { color: '#ffffff' }, textColor: '#222' },
        grid: { vertLines: { color: '#eee' }, horzLines: { color: '#eee' } },
        timeScale: dated ? { timeVisible: true, secondsVisible: false }
            : { timeVisible: false, tickMarkFormatter: (t) => String(t) },
        localization: { locale: 'it-IT', timeFormatter: dated ? dateAndTime : (t) => `barra ${t}` },
    });
    // Prices as the file writes them: four decimals and its own separator.
    const candles = chart.addSeries(CandlestickSeries, {
        upColor: '#1a7f37', downColor: '#c62828', borderVisible: false,
        wickUpColor: '#1a7f37', wickDownColor: '#c62828',
        priceFormat: { type: 'custom', minMove: 0.0001,
            formatter: (price) => price.toFixed(4).replace('.', separator) },
    });
    candles.priceScale().applyOptions({ scaleMargins: { top: 0.05, bottom: 0.3 } });
    const volume = chart.addSeries(HistogramSeries, {
        priceScaleId: 'volume', priceFormat: { type: 'volume' }, color: '#8aa4c8',
    });
    volume.priceScale().applyOptions({ scaleMargins: { top: 0.75, bottom: 0 } });
    candles.setData(bars.map((b, i) => ({
        time: times[i], open: b.open, high: b.high, low: b.low, close: b.close,
    })));
    volume.setData(bars.map((b, i) => ({
        time: times[i], value: b.volume,
        color: b.close >= b.open ? '#9fd3ae' : '#f0a8a8',
    })));
    chart.timeScale().fitContent();

    const barAt = new Map(times.map((t, i) => [t, bars[i]]));
    legend.textContent = '';
    chart.subscribeCrosshairMove(({ time }) => {
        const bar = time === undefined ? undefined : barAt.get(time);
        legend.textContent = bar ? hoverLine(bar, layout) : '';
    });
    element.dataset.candles = String(candles.data().length);
    element.dataset.dated = String(dated);
    return {
        candles: candles.data().length,
        remove() {
            chart.remove();
            legend.textContent = '';
        },
    };
}

// The crosshair's "02/01/2004 09:05" of a bar's seconds since 1970, its seconds where it has
// them (the last bar's time can be its last tick's).
function dateAndTime(seconds) {
    const at = new Date(seconds * 1000);
    const two = (n) => String(n).padStart(2, '0');
    const time = `${two(at.getUTCHours())}:${two(at.getUTCMinutes())}`;
    const s = at.getUTCSeconds();
    return `${two(at.getUTCDate())}/${two(at.getUTCMonth() + 1)}/${at.getUTCFullYear()} ${time}` +
        (s ? `:${two(s)}` : '');
}

// "Data 20040102  Ora 09:05:00  Apertura 9,8675 … Volume 12800": the bar's fields as the
// file writes them, the time with colons; the quoted files write no volume.
function hoverLine(bar, layout) {
    const time = bar.time.replace(/^(\d{2})(\d{2})(\d{2})$/, '$1:$2:$3');
    const { open, high, low, close, volume } = bar.texts;
    const fields = [['Data', bar.date], ['Ora', time], ['Apertura', open], ['Massimo', high],
        ['Minimo', low], ['Chiusura', close]];
    if (layout !== quotedLayout) fields.push(['Volume', volume]);
    return fields.map(([label, text]) => `${label} ${text ?? ''}`).join('  ');
}
