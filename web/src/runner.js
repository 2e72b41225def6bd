// Runs one conversion in a worker, showing its progress (bytes read of the file's size)
// and offering to stop it; a worker that fails by itself is reported in the error box. Stopping ends the worker; the next run starts a fresh one, so
// nothing of a stopped run is left behind and the user's file was only ever read.
export class Runner {
    constructor(view) {
        this.view = view;
        this.worker = null;
        view.stop.addEventListener('click', () => this.stop?.());
    }

    run(settings) {
        const { view } = this;
        this.worker ??= new Worker('worker.js');
        const size = settings.file ? settings.file.size : 0;
        view.file.textContent = settings.file ? settings.file.name : '';
        view.progress.max = Math.max(size, 1);
        view.progress.value = 0;
        view.read.textContent = '';
        view.area.hidden = false;
        const focused = document.activeElement;
        view.stop.focus();
        return new Promise((resolve) => {
            const finish = (result) => {
                this.stop = null;
                view.area.hidden = true;
                focused?.focus?.();
                resolve(result);
            };
            this.stop = () => {
                this.end();
                finish({ stopped: true });
            };
            this.worker.onmessage = ({ data }) => {
                if (data.kind === 'progress') {
                    view.progress.value = data.read;
                    view.read.textContent = `${megabytes(data.read)} di ${megabytes(size)} MB`;
                } else {
                    if (data.broken) {
                        this.end();
                        data.outcome.caption = view.errorCaption;
                    }
                    view.progress.value = data.read;
                    view.area.dataset.memory = String(data.memory);
                    view.area.dataset.read = String(data.read);
                    finish(data);
                }
            };
            this.worker.onerror = (event) => {
                event.preventDefault();
                this.end();
                finish({ outcome: { done: false, caption: view.errorCaption, text: String(event.message) } });
            };
            this.worker.postMessage(settings);
        });
    }

    // Ends the worker at once, wherever its run is; the next run starts a fresh one.
    end() {
        this.worker?.terminate();
        this.worker = null;
    }
}

function megabytes(bytes) {
    return (bytes / 1e6).toLocaleString('it-IT', { maximumFractionDigits: 1 });
}
