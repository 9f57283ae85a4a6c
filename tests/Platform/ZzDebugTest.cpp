/*
 * Prints, for reading by eye, what the tagger, the name runs and the word classes make of one
 * sample text and a list of single words. It expects nothing, so wrong output alone can't make it
 * fail.
 */
#include "MaskingMarks.h"
#include "Platform/LanguageTagger.h"
#include "Platform/Masking/NameWords.h"
#include "Platform/Masking/NameRuns.h"
#include "Platform/Masking/RunReadings.h"
#include "Platform/Masking/StructureReaders.h"
#include "Platform/Masking/MaskingText.h"
#include <gtest/gtest.h>
#include <iostream>
#include "Platform/LanguageTaggerLexicon.h"
#include "Platform/FirstNames.h"
TEST(ZzDebug, Words) {
    using namespace NameMasking;
    const LanguageTagger &tg = *LanguageTagger::shared();
    NameWords w(tg);
    // The sample mixes comma-separated rows, header included, with an ordinary sentence, so both
    // kinds of text show up in one printout.
    const QString text = QString::fromUtf8("Name,Email,Amount,Gift Aid\nHarriet Osei,h.osei@example.com,25,Y\nReminder: Yoga with Svetlana on Wednesday");
    MaskingText t(text);
    auto runs = nameRuns(t, w);
    auto rs = readRuns(t, w, runs, tg.nameTokens(text));
    // A run's end is one past its last unit, hence the minus one: from 3 to 5 covers units 3 and
    // 4. Readings are matched to runs by index.
    for (int k = 0; k < runs.size(); ++k) std::cout << text.sliced(t.units()[runs[k].from].start, t.units()[runs[k].to-1].end - t.units()[runs[k].from].start).toStdString() << " -> " << int(rs[k]) << "\n";
    std::cout << markedRanges(text, structuredPeople(t, w)).toStdString() << "\n";
    // The tag is optional, so it is tested before it is read.
    for (auto tok : tg.nameTokens(text)) if (tok.tag) std::cout << "tag " << text.sliced(tok.start, tok.length).toStdString() << " " << int(*tok.tag) << "\n";
    for (const char *s : {"name", "yoga", "clay", "heath", "points", "fair", "ivy", "basil", "wren", "violet", "marsh", "grace", "hope", "will", "mark", "rose", "love", "storm", "patience", "temperance", "faith", "pearl", "ruby", "amanda", "sage", "harmony", "journey", "spring", "reminder", "april", "august", "bank", "college", "saffron", "summer", "easter", "dawn", "joy", "sunny", "river", "rain", "chase", "hunter", "bill", "pat", "sue", "rob", "art", "guy", "frank", "page"}) std::cout << s << " first=" << FirstNames::contains(QString::fromUtf8(s)) << " given=" << w.given(s) << " surname=" << w.surname(s) << " ord=" << w.ordinary(s) << " n=" << tg.lexicon().count(QString::fromUtf8(s), TaggerLexicon::nounPos) << " v=" << tg.lexicon().count(QString::fromUtf8(s), TaggerLexicon::verbPos) << " a=" << tg.lexicon().count(QString::fromUtf8(s), TaggerLexicon::adjPos) << "\n";
}
