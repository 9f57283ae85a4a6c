#pragma once

// A stage of name masking: the people that the layout of a text names, whatever their words are:
// cells under a header that names people's columns ("first name,surname"; tab-, comma-,
// semicolon- or bar-separated), chat and messenger speakers ("[10:02] Name: …", "12/03/2024,
// 21:09 - Name: …", "Name: …" on lines of a chat or a list), field values (several fields on a
// line, brackets in labels, values in capitals), the line below a closing or above a street line,
// a CV's name line, a name in brackets after a kinship word ("Wife (Clementina)"); with them the
// records (RecordReaders) and the names their shape or place gives away (PersonPositions). Linear
// in the text. Any thread.

#include "Platform/Masking/MaskingText.h"

#include <QList>

namespace NameMasking {

class NameWords;

// `labels`, when given, receives the labels and keys of the people's fields read, which stay in
// clear (outsideLabels).
QList<Range> structuredPeople(const MaskingText &text, const NameWords &words, QList<Range> *labels = nullptr);

} // namespace NameMasking
