#pragma once

// The first stage of name masking: the runs of words that stand where a name stands. A run is a
// row of capitalised words ("Pieter van der Berg", "H. Ellery"), of words in capitals ("ROSAMUND
// PELLEW"), or of names of the lexicon in small letters ("kavitha ramasamy"), of any length; a
// title, a kinship word or a greeting in front of it is not part of it but is noted ("Aunt
// April" gives "April", led); post-nominals after it are not part of it either ("Orrin Vell MBE" gives
// "Orrin Vell", honoured). A word of a name's shape with a digit for a letter ("1" for "l", "0" for "o"), as text
// recognition writes one, counts as the name it spells. Linear in the text. Any thread.

#include "Platform/Masking/MaskingText.h"

#include <QList>

namespace NameMasking {

class NameWords;

struct NameRun {
    qsizetype from; // units [from, to)
    qsizetype to;
    Shape shape;
    bool led = false;      // a title, a kinship word or a greeting stands before it
    bool honoured = false; // a post-nominal follows it, not part of it ("MBE", "PhD", "QC")
};

QList<NameRun> nameRuns(const MaskingText &text, const NameWords &words);

// Honours, degrees and ranks written after a name, as written ("MBE", "PhD", "BVSc"): the name
// ends before them.
bool postNominal(const QString &word);

} // namespace NameMasking
