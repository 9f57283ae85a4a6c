// Writes the masker's name lexicon as C++ source: every given name and surname of the name lists
// of @faker-js/faker's locales and of @cspell/dict-people-names, lower-cased, one a line, each
// behind a letter for its kind: "g" given name, "s" surname, "b" both, "n" a name of either kind.
// A name written with accents or letters such as "ß" and "ø" is there in its plain spelling too
// ("jürgen" and "jurgen", "søren" and "soren"), of the kinds of all the names that spell so: people
// write their names without accents on many keyboards and forms.
// Usage: node make-lexicon.mjs <output.cpp>

import { allLocales } from '@faker-js/faker';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { writeChunkedSource } from '../chunked-source.mjs';
import { plainSpelling } from '../plain-spelling.mjs';

const given = new Set(), surnames = new Set(), others = new Set();

// Letters (any script, with their marks), inside which a hyphen or an apostrophe may stand.
const nameWord = /^[\p{L}\p{M}]+(?:['’-][\p{L}\p{M}]+)*$/u;
function add(set, value) {
    if (Array.isArray(value)) {
        for (const item of value)
            add(set, item);
    } else if (value && typeof value === 'object') {
        for (const item of Object.values(value))
            add(set, item);
    } else if (typeof value === 'string') {
        const word = value.trim().toLowerCase();
        if (nameWord.test(word) && [...word].length >= 2)
            set.add(word);
    }
}

for (const locale of Object.values(allLocales)) {
    const person = locale.person;
    if (!person)
        continue;
    add(given, person.first_name);
    add(given, person.middle_name);
    add(surnames, person.last_name);
}
const dictionary = join(dirname(fileURLToPath(import.meta.url)), 'node_modules/@cspell/dict-people-names/dict/people-names.txt');
for (const line of readFileSync(dictionary, 'utf8').split('\n'))
    if (line && !line.startsWith('#'))
        add(others, line);

const kinds = new Map();
for (const word of others)
    kinds.set(word, 'n');
for (const word of surnames)
    kinds.set(word, 's');
for (const word of given)
    kinds.set(word, surnames.has(word) ? 'b' : 'g');

// The plain spellings, with the kinds of every name that spells so ("n" only when all are "n").
const bits = { n: 0, g: 1, s: 2, b: 3 };
const letter = ['n', 'g', 's', 'b'];
const plain = new Map();
for (const [word, kind] of kinds) {
    const spelling = plainSpelling(word);
    if (spelling !== word && nameWord.test(spelling))
        plain.set(spelling, (plain.get(spelling) ?? 0) | bits[kind]);
}
let plainAdded = 0;
for (const [spelling, kindBits] of plain) {
    if (!kinds.has(spelling))
        ++plainAdded;
    kinds.set(spelling, letter[(kinds.has(spelling) ? bits[kinds.get(spelling)] : 0) | kindBits]);
}

const lines = [...kinds.keys()].sort().map((word) => kinds.get(word) + word);
const body = lines.join('\n') + '\n';
const chunkCount = writeChunkedSource(process.argv[2], {
    generatedFrom: 'Platform/PersonNames/make-lexicon.mjs from the npm packages @faker-js/faker and\n// @cspell/dict-people-names',
    namespace: 'PersonNames',
    name: 'lexicon',
    lines,
});
console.log(`${lines.length} names (${given.size} given, ${surnames.size} surnames, ${others.size} others, ${plainAdded} plain spellings added) in ${chunkCount} chunks, ${body.length} characters`);
