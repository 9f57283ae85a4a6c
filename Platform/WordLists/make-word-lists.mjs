// Writes the masker's word lists as C++ source, one file per table: the words of Debian's word
// lists (/usr/share/dict, packages wamerican, wbritish, wngerman, wfrench, wspanish, witalian,
// wdutch, wpolish, wportuguese) that the dictionary writes in small letters, lower-cased; for
// German also its capitalised words (its nouns, with some proper names among them) as a table of
// their own. English keeps "I'd", "I'll", "I'm" and "I've". Polish keeps its forms of at most ten
// letters: its list holds every inflected form (four million words), and the longer forms are
// never names. The words are sorted by their UTF-8 bytes and front-coded: each line starts with
// one character, "0" plus the number of bytes it shares with the line before, then the rest; every
// 32nd line shares nothing, so a reader can search the block heads.
// Usage: node make-word-lists.mjs <output folder> [<dictionary folder>]

import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { writeChunkedSource } from '../chunked-source.mjs';

const out = process.argv[2];
const dict = process.argv[3] ?? '/usr/share/dict';
const block = 32;

const tables = [
    { name: 'english', files: ['american-english', 'british-english'] },
    { name: 'german', files: ['ngerman'] },
    { name: 'germanNouns', files: ['ngerman'], capitalised: true },
    { name: 'french', files: ['french'] },
    { name: 'spanish', files: ['spanish'] },
    { name: 'italian', files: ['italian'] },
    { name: 'dutch', files: ['dutch'] },
    { name: 'polish', files: ['polish'], longest: 10 },
    { name: 'portuguese', files: ['portuguese'] },
];

const startsSmall = (word) => /^\p{Ll}/u.test(word);
const startsCapital = (word) => /^\p{Lu}\p{Ll}/u.test(word);
const letters = /^[\p{L}\p{M}]+(?:['’.-][\p{L}\p{M}]+)*$/u;

function frontCoded(words) {
    const bytes = words.map((w) => Buffer.from(w, 'utf8'));
    bytes.sort(Buffer.compare);
    const lines = [];
    let previous = Buffer.alloc(0);
    bytes.forEach((word, k) => {
        let shared = 0;
        if (k % block !== 0)
            while (shared < Math.min(word.length, previous.length, 40) && word[shared] === previous[shared])
                ++shared;
        // A cut inside a letter's bytes moves back to the letter's start.
        while (shared > 0 && (word[shared] & 0xc0) === 0x80)
            --shared;
        lines.push(String.fromCharCode(48 + shared) + word.subarray(shared).toString('utf8'));
        previous = word;
    });
    return lines;
}

for (const table of tables) {
    const words = new Set();
    for (const file of table.files) {
        for (const raw of readFileSync(join(dict, file), 'utf8').split('\n')) {
            const word = raw.trim();
            if (!word || (table.longest && word.length > table.longest && [...word].length > table.longest))
                continue;
            const kept = table.capitalised ? startsCapital(word)
                                           : startsSmall(word) || (table.name === 'english' && /^I['’]/.test(word));
            if (!kept || !letters.test(word))
                continue;
            words.add(word.toLowerCase().replace(/’/g, "'"));
        }
    }
    const lines = frontCoded([...words]);
    const chunks = writeChunkedSource(join(out, `WordList_${table.name}.cpp`), {
        generatedFrom: `Platform/WordLists/make-word-lists.mjs from Debian's word list(s) ${table.files.join(', ')}`,
        namespace: 'WordLists',
        name: table.name,
        lines,
    });
    const size = lines.reduce((sum, line) => sum + Buffer.byteLength(line) + 1, 0);
    console.log(`${table.name}: ${lines.length} words in ${chunks} chunks, ${size} bytes`);
}
