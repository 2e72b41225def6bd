// Opened as a file (file://), the browser runs neither the page's module nor the engine's
// WebAssembly: instead of a form that cannot work, the page says how to open it. A plain
// script, since a module is what such a page does not run.
if (location.protocol === 'file:') {
    document.getElementById('opened-as-file').hidden = false;
    for (const id of ['FormVellaro', 'options']) document.getElementById(id).hidden = true;
}
