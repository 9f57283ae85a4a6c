#include "Platform/Masking/NameRuns.h"

#include "Platform/Masking/NameWords.h"
#include "Platform/Masking/PersonPositions.h"

namespace NameMasking {

namespace {

bool leadWord(const QString &lower)
{
    return NameWords::title(lower) || NameWords::kin(lower) || NameWords::greeting(lower);
}

// A title written small that is also a word leads no name: "I miss Paris".
bool wordTitle(const Unit &u)
{
    static const QSet<QString> words{QStringLiteral("miss"), QStringLiteral("sir"), QStringLiteral("dame"),
                                     QStringLiteral("lady"), QStringLiteral("lord"), QStringLiteral("professor"),
                                     QStringLiteral("officer"), QStringLiteral("nurse"),
                                     QStringLiteral("judge"), QStringLiteral("justice"), QStringLiteral("canon")};
    return u.shape == Shape::small && words.contains(u.lower);
}


// A word of a name's shape with a digit for a letter that spells a name of the lexicon: "0" for
// "o", "1" for "l" or "i", "5" for "s", "3" for "e", "8" for "b".
bool garbledName(const Unit &x, const NameWords &w)
{
    if (x.shape != Shape::other || x.text.size() < 4 || !x.text[0].isUpper())
        return false;
    int digits = 0;
    for (QChar c : x.text) {
        if (c.isDigit())
            ++digits;
        else if (!c.isLetter())
            return false;
    }
    if (digits == 0 || digits > 2 || x.text.back().isDigit())
        return false;
    QString spelt = x.lower;
    const auto spell = [&](QChar l) {
        QString s = x.lower;
        for (QChar &c : s)
            if (c == u'0')
                c = u'o';
            else if (c == u'1')
                c = l;
            else if (c == u'5')
                c = u's';
            else if (c == u'3')
                c = u'e';
            else if (c == u'8')
                c = u'b';
        return s;
    };
    for (const QChar l : {QChar(u'l'), QChar(u'i')}) {
        const QString s = spell(l);
        if ((w.given(s) || w.surname(s)) && !w.ordinary(s))
            return true;
    }
    return false;
}

class RunFinder {
public:
    RunFinder(const MaskingText &text, const NameWords &words)
        : t(text)
        , w(words)
        , u(text.units())
    {
    }

    QList<NameRun> find()
    {
        QList<NameRun> runs;
        qsizetype k = 0;
        while (k < u.size()) {
            const qsizetype end = runEnd(k);
            if (end == k) {
                ++k;
                continue;
            }
            const Shape shape = garbled(k) ? Shape::capitalised : u[k].shape;
            // A title inside the run parts it: "Kære Fru Skovgaard" is "Kære" and a led "Skovgaard".
            qsizetype from = k;
            for (qsizetype p = k + 1; p + 1 < end; ++p)
                if (NameWords::title(u[p].lower) && u[p].shape != Shape::small) {
                    append(runs, NameRun{from, p, shape});
                    from = p;
                    break;
                }
            append(runs, NameRun{from, end, shape});
            k = end;
        }
        return runs;
    }

private:
    const MaskingText &t;
    const NameWords &w;
    const QList<Unit> &u;

    bool garbled(qsizetype k) const { return garbledName(u[k], w); }

    void append(QList<NameRun> &runs, NameRun run) const
    {
        trimLeads(run);
        while (run.to - run.from > 1 && postNominal(u[run.to - 1].text) && run.shape != Shape::capitals) {
            run.honoured = true;
            --run.to;
        }
        if (run.from < run.to)
            runs.append(run);
    }

    bool initial(qsizetype k) const
    {
        return u[k].text.size() == 1 && u[k].text[0].isUpper() && k + 1 < u.size() && t.gapBefore(k + 1) == Gap::stop;
    }

    // A word that may open or go on in a run of its shape.
    bool member(qsizetype k, Shape shape) const
    {
        const Unit &x = u[k];
        if (x.shape == Shape::other)
            return shape == Shape::capitalised && garbled(k);
        if (w.contraction(x.lower))
            return false;
        if (shape == Shape::small)
            return x.shape == Shape::small && smallName(k);
        if (x.shape == Shape::small)
            return false;
        if (x.text.size() == 1)
            return initial(k);
        // A function word opens no name, but for a given name before another capitalised word ("Will Ashby").
        // At a sentence's start such a word is the word ("Can Ottoline come?", "Will Tamsin
        // come?") but before a surname ("Will Harrington").
        if (x.shape == Shape::capitalised && w.function(x.lower) && !leadWord(x.lower)) {
            if (w.given(x.lower) && namedAfterPreposition(k))
                return true;
            if (!w.given(x.lower) || k + 1 >= u.size() || t.gapBefore(k + 1) != Gap::space || u[k + 1].shape != Shape::capitalised)
                return false;
            return !x.sentenceInitial || (w.surname(u[k + 1].lower) && !w.given(u[k + 1].lower));
        }
        return x.shape == shape || (shape == Shape::capitalised && x.shape == Shape::capitals && x.text.size() <= 3)
               || (shape == Shape::capitals && x.text.size() == 1);
    }

    // A given name that is also a function word, capitalised inside a sentence after a preposition
    // that takes people and before a stop, a comma or a colon: "Notes for Till:", "with Till."
    bool namedAfterPreposition(qsizetype k) const
    {
        static const QSet<QString> takesPeople{QStringLiteral("with"), QStringLiteral("from"), QStringLiteral("for"),
                                               QStringLiteral("to"),   QStringLiteral("by")};
        if (u[k].sentenceInitial || k == 0 || t.gapBefore(k) != Gap::space || !takesPeople.contains(u[k - 1].lower)
            || u[k - 1].shape != Shape::small)
            return false;
        const qsizetype end = u[k].end;
        return end < t.text().size() && QStringLiteral(",:.;!?").contains(t.text()[end]);
    }

    // A name of the lexicon in small letters that is no ordinary word, or any word that is no
    // ordinary word after a title or a kinship word ("auntie nino"), or a given name after one
    // ("aunt hazel").
    bool smallName(qsizetype k) const
    {
        const Unit &x = u[k];
        if (x.text.size() < 2 || w.function(x.lower) || NameWords::product(x.lower) || NameWords::calendar(x.lower)
            || NameWords::particle(x.text))
            return false;
        const bool letters = std::all_of(x.text.begin(), x.text.end(), [](QChar c) { return c.isLetter() || c.isMark() || c == u'-'; });
        if (!letters)
            return false;
        // Outside English the dictionaries miss most inflected forms, and many of those are given
        // names somewhere ("cierra", "trova"): there a name in small letters needs a cue below.
        if (!w.ordinary(x.lower) && (w.given(x.lower) || w.surname(x.lower)) && t.language(k) == WordLists::Language::english)
            return true;
        // A given name that is also a word, before a verb of saying: "tom said".
        if (w.given(x.lower) && k + 1 < u.size() && t.gapBefore(k + 1) == Gap::space && u[k + 1].shape == Shape::small
            && w.personVerb(u[k + 1].lower, true))
            return true;
        const bool afterLead = k > 0 && t.gapBefore(k) == Gap::space && leadWord(u[k - 1].lower) && !wordTitle(u[k - 1]);
        if (afterLead && (w.given(x.lower) || !w.ordinary(x.lower)))
            return true;
        // A word nobody knows after a verb of saying or dealing with others or a preposition that
        // takes people: "rang kavitha", "keys from dervla".
        static const QSet<QString> takesPeople{QStringLiteral("with"), QStringLiteral("from"), QStringLiteral("for"),
                                               QStringLiteral("by"),   QStringLiteral("cc"),   QStringLiteral("to")};
        const bool cued = k > 0 && t.gapBefore(k) == Gap::space && u[k - 1].shape == Shape::small
                          && (w.personVerb(u[k - 1].lower, false) || takesPeople.contains(u[k - 1].lower));
        const bool unknownWord = x.text.size() >= 3 && !w.ordinary(x.lower) && !w.adjective(x.lower);
        if (cued && unknownWord)
            return true;
        // The word after such a name: "kavitha ramasamy".
        return unknownWord && k > 0 && t.gapBefore(k) == Gap::space && u[k - 1].shape == Shape::small && smallName(k - 1);
    }

    qsizetype runEnd(qsizetype k) const
    {
        if (u[k].shape == Shape::other && !garbled(k))
            return k;
        const Shape shape = garbled(k) ? Shape::capitalised : u[k].shape;
        if (!member(k, shape))
            return k;
        qsizetype end = k + 1;
        while (end < u.size()) {
            const Gap gap = t.gapBefore(end);
            const bool stopAllowed = gap == Gap::stop && (u[end - 1].text.size() == 1 || NameWords::title(u[end - 1].lower));
            if ((gap == Gap::space || stopAllowed) && member(end, shape)) {
                ++end;
                continue;
            }
            // Particles in small letters between names: "van der", "de la", "ap", "bint".
            if (shape != Shape::small && gap == Gap::space) {
                qsizetype p = end;
                while (p < u.size() && p - end < 3 && t.gapBefore(p) == Gap::space && u[p].shape == Shape::small
                       && NameWords::particle(u[p].text))
                    ++p;
                // "y" and "e" join a double surname ("Ortega y Gasset") but part two people
                // ("Xabier y Ane", "Lucia e Marco").
                const bool parts = p == end + 1 && (u[end].lower == u"y" || u[end].lower == u"e") && p < u.size()
                                   && (w.given(u[end - 1].lower) || (!w.lexiconName(u[end - 1].lower) && !w.ordinary(u[end - 1].lower)))
                                   && w.given(u[p].lower) && !w.surname(u[p].lower);
                if (p > end && p < u.size() && t.gapBefore(p) == Gap::space && member(p, shape) && !parts
                    && !NameWords::title(u[p].lower)) {
                    end = p + 1;
                    continue;
                }
            }
            break;
        }
        return end;
    }

    // Titles, kinship words and greetings at the run's head, or just before it, lead it.
    void trimLeads(NameRun &run) const
    {
        // "Good Morning Tamsin": the greeting's adjective leads with it.
        while (run.from + 2 < run.to && u[run.from].lower == u"good" && NameWords::greeting(u[run.from + 1].lower))
            ++run.from;
        while (run.from + 1 < run.to && leadWord(u[run.from].lower)) {
            run.led = true;
            ++run.from;
        }
        if (!run.led && run.from > 0 && t.gapBefore(run.from) != Gap::other) {
            const Unit &before = u[run.from - 1];
            run.led = leadWord(before.lower) && !wordTitle(before);
        }
        if (run.led)
            return;
        // At a sentence's start a capital says nothing: "Bring Frank", "Ask Barry Warsaw".
        // Only before a word that is a name and no ordinary word: "Spring Fair" stays whole.
        // A verb of dealing with someone leads a name of the lexicon that is a word too: "Ask Potter".
        while (run.from + 1 < run.to && u[run.from].sentenceInitial && u[run.from].text.size() > 1
               && w.ordinary(u[run.from].lower) && !w.given(u[run.from].lower)
               && (!w.ordinary(u[run.from + 1].lower)
                   || (dealingVerb(u[run.from].lower) && w.lexiconName(u[run.from + 1].lower))))
            ++run.from;
    }
};

} // namespace

QList<NameRun> nameRuns(const MaskingText &text, const NameWords &words) { return RunFinder(text, words).find(); }

bool postNominal(const QString &word)
{
    static const QSet<QString> set = utf8Set({
        "MBE", "OBE", "CBE", "KBE", "DBE", "BEM", "GBE", "CH", "OM", "KC", "QC", "MP", "MSP", "MLA", "MEP", "JP", "DL",
        "FRS", "FRSA", "FRSE", "PhD", "DPhil", "MD", "MA", "MSc", "BSc", "BA", "MBA", "LLB", "LLM", "BEd", "MEd", "MPhil",
        "FRCP", "FRCS", "MRCP", "FRCGP", "MRCGP", "FRCPsych", "RN", "RGN", "RMN", "CEng", "FCA", "ACA", "FCCA", "ACCA",
        "MRICS", "FRICS", "RIBA", "FREng", "FBA", "Esq", "Esq.", "PGCE", "DDS", "DVM", "MRCVS", "BDS", "FDS",
        "BVSc", "BVMS", "BVetMed", "FRCVS", "MBBS", "MBChB", "BMedSci", "MRCS", "FRCOG", "MCSP", "HCPC", "MEng", "BEng",
        "MChem", "MSt", "FHEA", "SFHEA", "QTS", "CPA", "CFA", "CTA", "EA", "ATT", "LLD", "DSc", "DLitt",
    });
    return set.contains(word);
}

} // namespace NameMasking
