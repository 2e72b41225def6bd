// A caption as the window draws it: each '&' is not drawn and underlines the letter after
// it, "&&" draws one '&'. Which letter is the accelerator is the form's rule (rules.js).
export function appendCaption(element, caption) {
    let plain = '';
    const flush = () => {
        if (plain) element.append(plain);
        plain = '';
    };
    for (let i = 0; i < caption.length; ++i) {
        const c = caption[i];
        if (c !== '&') {
            plain += c;
        } else if (caption[i + 1] === '&') {
            plain += '&';
            ++i;
        } else if (i + 1 < caption.length) {
            flush();
            const letter = document.createElement('u');
            letter.textContent = caption[++i];
            element.append(letter);
        }
    }
    flush();
}
