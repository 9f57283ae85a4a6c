// The languages whose name lists (those of @faker-js/faker's locales: "en", "en_AU" and "en_GH" are
// one language) hold a word as a given name or a surname, by the word's plain spelling. The place
// gazetteer's generator reads by it which place names are also common names of people.

import { allLocales } from '@faker-js/faker';
import { plainSpelling } from '../plain-spelling.mjs';

function words(value, out) {
    if (Array.isArray(value))
        value.forEach((item) => words(item, out));
    else if (value && typeof value === 'object')
        Object.values(value).forEach((item) => words(item, out));
    else if (typeof value === 'string')
        out.push(plainSpelling(value.trim()));
    return out;
}

export function nameLanguages() {
    const languages = new Map();
    for (const [code, locale] of Object.entries(allLocales)) {
        const person = locale.person;
        if (!person)
            continue;
        const language = code.split('_')[0];
        for (const word of words([person.first_name, person.middle_name, person.last_name], [])) {
            if (!languages.has(word))
                languages.set(word, new Set());
            languages.get(word).add(language);
        }
    }
    return languages;
}
