// The plain spelling of a word, shared by the generators of the name lexicon and of the place
// gazetteer, and the same as PlainSpelling.cpp's: lower-cased, accents and other marks dropped,
// and the letters that carry no separable mark written as their plain letters ("ß" as "ss",
// "ø" as "o", "ł" as "l", "æ" as "ae"). The two must agree: the program looks up words in the
// spelling these scripts write.

const letters = {
    'ß': 'ss', 'ø': 'o', 'ł': 'l', 'æ': 'ae', 'œ': 'oe', 'đ': 'd', 'ð': 'd', 'þ': 'th', 'ı': 'i',
    'ħ': 'h', 'ŧ': 't', 'ŀ': 'l',
};
const special = new RegExp('[' + Object.keys(letters).join('') + ']', 'gu');

export function plainSpelling(text) {
    return text.toLowerCase().normalize('NFD').replace(/\p{Mn}/gu, '').replace(special, (c) => letters[c]).normalize('NFC');
}
