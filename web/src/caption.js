// A caption as the form gives it to a view (rules.shownCaption): the one '&' left is not
// drawn and underlines the letter after it, "&&" draws one '&'.
export function appendCaption(element, shownCaption) {
    let plain = '';
    const flush = () => {
        if (plain) element.append(plain);
        plain = '';
    };
    for (let i = 0; i < shownCaption.length; ++i) {
        const c = shownCaption[i];
        if (c !== '&') {
            plain += c;
        } else if (shownCaption[i + 1] === '&') {
            plain += '&';
            ++i;
        } else if (i + 1 < shownCaption.length) {
            flush();
            const letter = document.createElement('u');
            letter.textContent = shownCaption[++i];
            element.append(letter);
        }
    }
    flush();
}
