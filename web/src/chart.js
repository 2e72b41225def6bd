// The chart under the form: candles of the bars just written, their volume beneath.
import { CandlestickSeries, createChart, HistogramSeries } from 'lightweight-charts';

import { barTimes } from './bars.js';

export function createBarChart(element) {
    const chart = createChart(element, {
        autoSize: true,
        layout: { background: { color: '#ffffff' }, textColor: '#222' },
        grid: { vertLines: { color: '#eee' }, horzLines: { color: '#eee' } },
        timeScale: { timeVisible: true, secondsVisible: false },
        localization: { locale: 'it-IT' },
    });
    const candles = chart.addSeries(CandlestickSeries, {
        upColor: '#1a7f37', downColor: '#c62828', borderVisible: false,
        wickUpColor: '#1a7f37', wickDownColor: '#c62828',
    });
    candles.priceScale().applyOptions({ scaleMargins: { top: 0.05, bottom: 0.3 } });
    const volume = chart.addSeries(HistogramSeries, {
        priceScaleId: 'volume', priceFormat: { type: 'volume' }, color: '#8aa4c8',
    });
    volume.priceScale().applyOptions({ scaleMargins: { top: 0.75, bottom: 0 } });

    return {
        // Shows the bars; gives how many candles the chart holds.
        show(bars) {
            const { dated, times } = barTimes(bars);
            chart.applyOptions({
                timeScale: { timeVisible: dated },
                localization: { locale: 'it-IT', timeFormatter: dated ? undefined : (t) => `barra ${t}` },
            });
            chart.timeScale().applyOptions({
                tickMarkFormatter: dated ? undefined : (t) => String(t),
            });
            candles.setData(bars.map((b, i) => ({
                time: times[i], open: b.open, high: b.high, low: b.low, close: b.close,
            })));
            volume.setData(bars.map((b, i) => ({
                time: times[i], value: b.volume,
                color: b.close >= b.open ? '#9fd3ae' : '#f0a8a8',
            })));
            chart.timeScale().fitContent();
            element.dataset.candles = String(candles.data().length);
            element.dataset.dated = String(dated);
            return candles.data().length;
        },
    };
}
