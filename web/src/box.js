// The modal boxes: the completion box ("Informazioni") and the error box ("Vellaro", with
// the stop icon). Resolves when OK closes it.
const dialog = document.getElementById('box');

export function showBox({ caption, text, written = '', warnings = [], download = null, stop = false }) {
    document.getElementById('box-caption').textContent = caption;
    document.getElementById('box-text').textContent = text;
    document.getElementById('box-written').textContent = written;
    const list = document.getElementById('box-warnings');
    list.replaceChildren(...warnings.map((warning) => {
        const item = document.createElement('li');
        item.textContent = warning;
        return item;
    }));
    const place = document.getElementById('box-download');
    place.replaceChildren();
    if (download) {
        const link = document.createElement('a');
        link.href = download.url;
        link.download = download.name;
        link.textContent = `Scarica di nuovo ${download.name}`;
        place.append(link);
    }
    dialog.classList.toggle('stop', stop);
    const focused = document.activeElement;
    dialog.showModal();
    dialog.dataset.shown = String(Number(dialog.dataset.shown ?? 0) + 1);  // boxes shown so far
    document.getElementById('box-ok').focus();
    return new Promise((resolve) => {
        dialog.addEventListener('close', () => {
            focused?.focus?.();
            dialog.dataset.closed = dialog.dataset.shown;  // boxes closed, focus given back
            resolve();
        }, { once: true });
    });
}
