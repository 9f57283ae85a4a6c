#pragma once

// The first stage of name masking: the runs of words that stand where a name stands. A run is a
// row of capitalised words ("Pieter van der Berg", "H. Ellery"), of words in capitals ("ROSAMUND
// PELLEW"), or of names of the lexicon in small letters ("kavitha ramasamy"), of any length; a
// title, a kinship word or a greeting in front of it is not part of it but is noted ("Aunt
// April" gives "April", led). Linear in the text. Any thread.

#include "Platform/Masking/MaskingText.h"

#include <QList>

namespace NameMasking {

class NameWords;

struct NameRun {
    qsizetype from; // units [from, to)
    qsizetype to;
    Shape shape;
    bool led = false; // a title, a kinship word or a greeting stands before it
};

QList<NameRun> nameRuns(const MaskingText &text, const NameWords &words);

} // namespace NameMasking
