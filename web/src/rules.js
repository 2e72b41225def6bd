// The window's rules, asked of the form compiled to WebAssembly (web/engine/form_exports.cpp)
// so that none is written a second time here.
export async function loadRules() {
    const module = await globalThis.createVellaro();
    const text = (pointer) => (pointer ? module.UTF8ToString(pointer) : null);
    const call = (name, returns, types, args) => module.ccall(name, returns, types, args);
    return {
        form: JSON.parse(text(call('vellaro_form', 'number', [], []))),
        // The output box's new text after choosing an input, or null to keep it.
        outputForChosenInput: (input, current) =>
            text(call('vellaro_output_for_chosen_input', 'number', ['string', 'string'],
                [input, current])),
        periodValue: (periodText) => call('vellaro_period_value', 'number', ['string'], [periodText]),
        correctedPeriod: (value) => call('vellaro_corrected_period', 'number', ['number'], [value]),
        steppedPeriod: (value, steps) =>
            call('vellaro_stepped_period', 'number', ['number', 'number'], [value, steps]),
        periodAcceptsTyped: (character) =>
            call('vellaro_period_accepts_typed', 'number', ['number'], [character.codePointAt(0)]) !== 0,
        // The caption's accelerator letter, lower case; '' for none.
        acceleratorOf: (caption) => {
            const code = call('vellaro_accelerator_of', 'number', ['string'], [caption]);
            return code ? String.fromCharCode(code) : '';
        },
        // The caption as a view draws it: only the accelerator's '&' left ("&&" stays).
        shownCaption: (caption) => text(call('vellaro_shown_caption', 'number', ['string'], [caption])),
        withFullStop: (message) => text(call('vellaro_with_full_stop', 'number', ['string'], [message])),
    };
}
