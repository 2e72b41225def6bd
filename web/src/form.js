// The form drawn from the window's description (ui/form/, through rules.js): the controls
// where the form puts them, its captions, hints and accelerators, its tab order (which
// wraps, as the window's does) and the period box's rules.
import { appendCaption } from './caption.js';

export function buildForm(client, rules, actions) {
    const { form } = rules;
    const elements = new Map();
    const place = (element, c) => {
        Object.assign(element.style, {
            left: `${c.left}px`, top: `${c.top}px`, width: `${c.width}px`, height: `${c.height}px`,
        });
        element.id = c.name;
        elements.set(c.name, element);
        client.append(element);
        return element;
    };
    for (const c of form.controls) {
        if (c.kind === 'label') {
            const label = document.createElement(c.step_number ? 'div' : 'label');
            label.className = c.step_number ? 'step' : 'caption-label';
            if (c.buddy) label.htmlFor = c.buddy;
            appendCaption(label, rules.shownCaption(c.caption));
            place(label, c);
        } else if (c.kind === 'edit') {
            const edit = document.createElement('input');
            edit.type = 'text';
            edit.value = c.caption;
            edit.autocomplete = 'off';
            edit.spellcheck = false;
            place(edit, c);
        } else if (c.kind === 'button') {
            const button = document.createElement('button');
            button.type = 'button';
            appendCaption(button, rules.shownCaption(c.caption));
            if (c.hint) button.title = c.hint;
            place(button, c);
        } else if (c.kind === 'check_box') {
            const label = document.createElement('label');
            label.className = 'check';
            const box = document.createElement('input');
            box.type = 'checkbox';
            box.checked = form.last_bar_at_start;
            const caption = document.createElement('span');
            appendCaption(caption, rules.shownCaption(c.caption));
            label.append(box, caption);
            place(label, c);
            box.id = c.name;
            label.id = `${c.name}-caption`;
            elements.set(c.name, box);
        } else if (c.kind === 'spin_edit') {
            const spin = document.createElement('div');
            spin.className = 'spin';
            const edit = document.createElement('input');
            edit.type = 'text';
            edit.value = c.caption;
            edit.inputMode = 'numeric';
            edit.autocomplete = 'off';
            const arrows = document.createElement('div');
            arrows.className = 'arrows';
            for (const [text, steps] of [['\u25b2', 1], ['\u25bc', -1]]) {
                const arrow = document.createElement('button');
                arrow.type = 'button';
                arrow.tabIndex = -1;
                arrow.textContent = text;
                arrow.dataset.steps = String(steps);
                arrow.setAttribute('aria-label', steps > 0 ? 'Aumenta' : 'Diminuisci');
                arrows.append(arrow);
            }
            spin.append(edit, arrows);
            place(spin, c);
            spin.id = `${c.name}-spin`;
            edit.id = c.name;
            elements.set(c.name, edit);
        }
    }
    const tabStops = form.tab_order.map((name) => elements.get(name));
    tabStops.forEach((element, i) => { element.tabIndex = 0; element.dataset.tabOrder = String(i); });
    setUpPeriodBox(elements.get('SpinEditPeriodo'), rules);
    setUpKeyboard(form, rules, elements, tabStops);
    return elements;
}

// Every change of the text: a value below 1 becomes 1, which is written back as text.
function correctPeriod(edit, rules) {
    const value = rules.periodValue(edit.value);
    const corrected = rules.correctedPeriod(value);
    if (corrected !== value) edit.value = String(corrected);
}

function stepPeriod(edit, rules, steps) {
    edit.value = String(rules.steppedPeriod(rules.periodValue(edit.value), steps));
    correctPeriod(edit, rules);
}

// A refused key: the window beeps; the page flashes the box.
function refuse(edit) {
    edit.classList.remove('refused');
    void edit.offsetWidth;
    edit.classList.add('refused');
}

function setUpPeriodBox(edit, rules) {
    edit.addEventListener('beforeinput', (event) => {
        // Typing is filtered character by character; pasting is not.
        if (event.inputType !== 'insertText' || event.data === null) return;
        if (![...event.data].every((c) => rules.periodAcceptsTyped(c))) {
            event.preventDefault();
            refuse(edit);
        }
    });
    edit.addEventListener('input', () => correctPeriod(edit, rules));
    edit.addEventListener('keydown', (event) => {
        if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
            event.preventDefault();
            stepPeriod(edit, rules, event.key === 'ArrowUp' ? 1 : -1);
        } else if (event.key === 'Enter') {
            event.preventDefault();
            refuse(edit);
        }
    });
    for (const arrow of edit.parentElement.querySelectorAll('.arrows button')) {
        let repeat = null;
        const stop = () => { clearTimeout(repeat); repeat = null; };
        arrow.addEventListener('pointerdown', (event) => {
            event.preventDefault();
            edit.focus();
            const step = (delay) => {
                stepPeriod(edit, rules, Number(arrow.dataset.steps));
                repeat = setTimeout(() => step(50), delay);
            };
            step(400);
        });
        for (const name of ['pointerup', 'pointerleave', 'pointercancel']) {
            arrow.addEventListener(name, stop);
        }
    }
}

function focusSelected(element) {
    element.focus();
    if (element.select) element.select();
}

function setUpKeyboard(form, rules, elements, tabStops) {
    const accelerators = new Map();
    for (const c of form.controls) {
        const letter = rules.acceleratorOf(c.caption);
        if (!letter || accelerators.has(letter)) continue;
        if (c.kind === 'label' && c.buddy) {
            accelerators.set(letter, () => focusSelected(elements.get(c.buddy)));
        } else if (c.kind === 'check_box') {
            accelerators.set(letter, () => { const box = elements.get(c.name); box.focus(); box.click(); });
        } else if (c.kind === 'button') {
            accelerators.set(letter, () => { elements.get(c.name).focus(); elements.get(c.name).click(); });
        }
    }
    document.addEventListener('keydown', (event) => {
        if (document.querySelector('dialog[open]')) return;
        if (event.altKey && !event.ctrlKey && !event.metaKey && event.key.length === 1) {
            const action = accelerators.get(event.key.toLowerCase());
            if (action) {
                event.preventDefault();
                action();
            }
        } else if (event.key === 'Tab' && !event.altKey && !event.ctrlKey) {
            const at = tabStops.indexOf(document.activeElement);
            if (at < 0) return;
            event.preventDefault();
            const next = (at + (event.shiftKey ? -1 : 1) + tabStops.length) % tabStops.length;
            focusSelected(tabStops[next]);
        }
    });
}
