#include "Platform/Masking/StructureReaders.h"

#include "Platform/Masking/NameRuns.h"
#include "Platform/Masking/NameWords.h"
#include "Platform/Masking/Organisations.h"
#include "Platform/Masking/PersonPositions.h"
#include "Platform/Masking/RecordReaders.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace NameMasking {

namespace {

class Readers {
public:
    Readers(const MaskingText &text, const NameWords &words)
        : t(text)
        , w(words)
        , u(text.units())
    {
    }

    QList<Range> read(QList<Range> *labelsOut)
    {
        RecordReading records = readRecords(t, w);
        found = std::move(records.people);
        labels = labelsOut;
        if (labels)
            *labels = std::move(records.labels);
        found += positionedPeople(t, w);
        rows();
        speakers();
        fields();
        blocks();
        curriculumVitae();
        bracketsAfterKin();
        return found;
    }

private:
    const MaskingText &t;
    const NameWords &w;
    const QList<Unit> &u;
    QList<Range> found;
    QList<Range> *labels = nullptr; // the labels of the people's fields read, when asked

    void add(qsizetype fromUnit, qsizetype toUnit)
    {
        if (fromUnit < toUnit)
            found.append({u[fromUnit].start, u[toUnit - 1].end});
    }

    // The words of a name in [from, to): every word but titles, kinship words, function words
    // and the like, masked word by word.
    void addNameWords(qsizetype from, qsizetype to)
    {
        for (qsizetype k = from; k < to; ++k)
            if (maskedNameWord(u[k], w))
                add(k, k + 1);
    }

    std::pair<qsizetype, qsizetype> unitsIn(qsizetype start, qsizetype end) const { return unitsWithin(t, start, end); }

    // A value that reads as a name: 1 to 6 words, no number, no "@", and not a firm, a product or
    // a month.
    bool nameValue(qsizetype from, qsizetype to, bool products = false) const
    {
        if (from >= to || to - from > 6)
            return false;
        for (qsizetype k = from; k < to; ++k) {
            const Unit &x = u[k];
            if (letterShape(x) == Shape::other || (NameWords::product(x.lower) && !products) || NameWords::calendar(x.lower))
                return false;
        }
        return !organisation(t, w, NameRun{from, to, letterShape(u[from])});
    }

    // Cells under a header that names people's columns.
    void rows()
    {
        for (qsizetype line = 0; line < t.lineCount(); ++line) {
            const QStringView header = t.lineText(line);
            if (header.size() > 400)
                continue;
            for (const QChar d : {QChar(u'\t'), QChar(u','), QChar(u';'), QChar(u'|')}) {
                if (!header.contains(d))
                    continue;
                const QList<QStringView> cells = header.split(d);
                QList<bool> people;
                bool any = false, shortCells = true;
                for (const QStringView cell : cells) {
                    // More than 30 characters stay of it whatever the tidying takes away.
                    if (std::count_if(cell.begin(), cell.end(), [](QChar c) { return !c.isSpace() && c != u'"'; }) > 30) {
                        shortCells = false;
                        break;
                    }
                    const QString label = cell.trimmed().toString().toLower().remove(u'"').simplified();
                    shortCells = shortCells && label.size() <= 30 && label.count(u' ') <= 3;
                    if (!shortCells)
                        break; // a line of prose, no header
                    people.append(personKey(label) && label != u"from" && label != u"to");
                    any = any || people.last();
                }
                if (!any || !shortCells || cells.size() < 2)
                    continue;
                qsizetype next = line + 1;
                for (; next < t.lineCount(); ++next) {
                    const QStringView row = t.lineText(next);
                    if (row.trimmed().isEmpty() || !row.contains(d))
                        break;
                    readRow(next, d, people);
                }
                line = next - 1;
                break;
            }
        }
    }

    void readRow(qsizetype line, QChar d, const QList<bool> &people)
    {
        const qsizetype base = t.lineStart(line);
        const QStringView row = t.lineText(line);
        qsizetype cellStart = 0;
        int column = 0;
        bool quoted = false;
        for (qsizetype i = 0; i <= row.size(); ++i) {
            if (i < row.size() && row[i] == u'"')
                quoted = !quoted;
            if (i < row.size() && (row[i] != d || quoted))
                continue;
            if (column < people.size() && people[column]) {
                const QStringView cell = row.sliced(cellStart, i - cellStart);
                const bool plain = !cell.contains(u'@') && std::none_of(cell.begin(), cell.end(), [](QChar c) { return c.isDigit(); });
                const auto [from, to] = unitsIn(base + cellStart, base + i);
                // A cell of plain words or a firm's name names a team or a firm ("Facilities",
                // "Office Team").
                const bool wordsOnly = std::all_of(u.begin() + from, u.begin() + to, [&](const Unit &x) {
                    return w.plainWord(x.lower) || x.shape == Shape::other;
                });
                if (plain && to - from <= 6 && !wordsOnly && !organisation(t, w, NameRun{from, to, letterShape(u[from])}))
                    addNameWords(from, to);
            }
            ++column;
            cellStart = i + 1;
        }
    }

    // Speakers of chat and messenger lines, and the heads of "Name: …" lines in a chat or a list.
    void speakers()
    {
        static const QRegularExpression stamped(QStringLiteral(
            "^\\s*(?:\\[[^\\]]{1,30}\\]\\s*|\\(?\\d{1,4}[./-]\\d{1,2}[./-]\\d{2,4},?\\s+\\d{1,2}[:.]\\d{2}(?::\\d{2})?"
            "(?:\\s*[APap][Mm])?\\)?\\s*[-\\x{2013}:]?\\s*|\\d{1,2}:\\d{2}(?::\\d{2})?\\s*[-\\x{2013}]?\\s*)"
            "([\\p{L}][\\p{L}\\p{M}'.\\- ]{0,40}?)\\s*:\\s"));
        static const QRegularExpression headed(
            QStringLiteral("^\\s*([-*\\x{2022}>]\\s*|\\d{1,2}[.)]\\s*)?([\\p{L}][\\p{L}\\p{M}'\\-]*(?: [\\p{L}][\\p{L}\\p{M}'\\-]*){0,2})\\s*:\\s+\\S"));
        struct Head {
            qsizetype line, start, end;
            bool bulleted;
            QString label;
        };
        QList<Head> heads;
        QHash<QString, int> counts;
        for (qsizetype line = 0; line < t.lineCount(); ++line) {
            const QStringView text = t.lineText(line);
            if (text.size() < 3 || !text.contains(u':'))
                continue;
            const qsizetype base = t.lineStart(line);
            const QString lineString = text.first(std::min<qsizetype>(text.size(), 120)).toString();
            if (const QRegularExpressionMatch m = stamped.match(lineString); m.hasMatch()) {
                const auto [from, to] = unitsIn(base + m.capturedStart(1), base + m.capturedEnd(1));
                if (speakerName(from, to, true))
                    addNameWords(from, to);
                continue;
            }
            if (const QRegularExpressionMatch m = headed.match(lineString); m.hasMatch()) {
                const QString label = m.captured(2).toLower();
                heads.append({line, base + m.capturedStart(2), base + m.capturedEnd(2), m.capturedLength(1) > 0, label});
                ++counts[label];
            }
        }
        // A chat without times: three lines or more of "Name: …", its speakers on two or more.
        const bool chat = heads.size() >= 3 && std::any_of(counts.begin(), counts.end(), [](int count) { return count >= 2; });
        for (const Head &head : heads) {
            if (!head.bulleted && !chat)
                continue;
            const auto [from, to] = unitsIn(head.start, head.end);
            if (speakerName(from, to, chat))
                addNameWords(from, to);
        }
    }

    // A speaker's label that is a name: no field's word, no ordinary word that is no name, no "Me".
    // `small`: a chat's speakers may write their names small ("[09:12] juniper:"), a given name
    // of the lexicon or a word no dictionary holds.
    bool speakerName(qsizetype from, qsizetype to, bool small) const
    {
        if (from >= to || to - from > 4)
            return false;
        for (qsizetype k = from; k < to; ++k) {
            const Unit &x = u[k];
            const bool smallName = small && x.shape == Shape::small && !w.function(x.lower) && !NameWords::product(x.lower)
                                   && !fillerName(x.lower)
                                   && (w.given(x.lower) || !w.ordinary(x.lower));
            if (x.shape == Shape::other || (x.shape == Shape::small && !smallName) || NameWords::fieldAbbreviation(x.lower)
                || (w.plainWord(x.lower) && !NameWords::kin(x.lower) && !NameWords::title(x.lower) && !smallName)
                || NameWords::calendar(x.lower)
                || NameWords::peopleField(x.lower))
                return false;
        }
        return nameValue(from, to);
    }

    // Field values: "Label: value" fields, several on a line when parted by two spaces or more, a
    // tab, a bar, or a label in capitals ("SIGNED: … WITNESS: …").
    void fields()
    {
        for (qsizetype line = 0; line < t.lineCount(); ++line) {
            const qsizetype first = t.firstUnitOfLine(line), end = t.endUnitOfLine(line);
            if (first == end || !t.lineText(line).contains(u':'))
                continue;
            // A label: the words since the last part of the line, just before a colon.
            qsizetype labelStart = first;
            for (qsizetype k = first; k < end; ++k) {
                if (k > first && t.gapBefore(k) == Gap::other && !t.between(k).contains(u':')
                    && !t.between(k).trimmed().startsWith(u'('))
                    labelStart = k;
                // The colon after the word, past a closing bracket: "Forename(s):".
                qsizetype colon = u[k].end;
                const qsizetype lineEnd = t.lineEnd(line);
                while (colon < lineEnd && (t.text()[colon] == u' ' || t.text()[colon] == u')'))
                    ++colon;
                if (colon >= lineEnd || t.text()[colon] != u':' || (k + 1 < end && u[k + 1].start < colon))
                    continue;
                if (k - labelStart + 1 <= 4) {
                    const QString label = QStringView(t.text()).sliced(u[labelStart].start, colon - u[labelStart].start).toString().toLower().simplified();
                    if (personKey(label) || personKey(QString(label).remove(QStringLiteral("(s)")))) {
                        readValue(k + 1, end);
                        if (labels)
                            labels->append({u[labelStart].start, u[k].end});
                    }
                }
                labelStart = k + 1;
            }
        }
    }

    // A people field's value: the names up to a small word that is no joiner, a colon, or the
    // line's end ("Guests: Zsófia Bognár, Ainhoa Etxeberria"; "ACTION: Wilhelmina to circulate").
    void readValue(qsizetype from, qsizetype end)
    {
        qsizetype k = from;
        while (k < end) {
            // Leading titles and joiners.
            while (k < end && (NameWords::title(u[k].lower) || u[k].lower == u"and" || u[k].lower == u"&" || NameWords::kin(u[k].lower)))
                ++k;
            qsizetype stop = k;
            // Words go on after a space, or after the full stop of an initial or a title.
            auto joins = [&](qsizetype at) {
                const Gap gap = t.gapBefore(at);
                return gap == Gap::space
                       || (gap == Gap::stop && (u[at - 1].text.size() == 1 || NameWords::title(u[at - 1].lower)));
            };
            // A value glued to its label ("Owner:Quilla") reads by its letters; a name of the
            // lexicon or a word no dictionary holds may be written small ("cc: ferdie").
            auto nameWord = [&](qsizetype at) {
                const Shape shape = letterShape(u[at]);
                if (shape == Shape::capitalised || shape == Shape::capitals)
                    return true;
                if (shape != Shape::small)
                    return false;
                if (at > k && NameWords::particle(u[at].text))
                    return true;
                return u[at].text.size() >= 2 && !w.ordinary(u[at].lower) && !NameWords::fieldAbbreviation(u[at].lower)
                       && !NameWords::product(u[at].lower) && !NameWords::calendar(u[at].lower) && !fillerName(u[at].lower);
            };
            while (stop < end && nameWord(stop) && (stop == k || joins(stop))) {
                const QStringView after = stop + 1 < end ? t.between(stop + 1) : QStringView();
                ++stop;
                if (after.contains(u':'))
                    break;
            }
            if (stop == k)
                return;
            // A one-word acronym is as often a firm's or an office's ("To: HMRC").
            const bool acronym = stop - k == 1 && letterShape(u[k]) == Shape::capitals
                                 && (u[k].text.size() <= 3 || std::none_of(u[k].lower.begin(), u[k].lower.end(), [](QChar c) {
                                         return QStringLiteral("aeiouy").contains(c);
                                     }));
            // Plain words, or a phrase that opens with a function word ("To: All Staff").
            const bool plainOnly = std::all_of(u.begin() + k, u.begin() + stop, [&](const Unit &x) { return w.plainWord(x.lower); })
                                   || (stop - k >= 2 && w.function(u[k].lower) && !w.given(u[k].lower));
            if (!acronym && !plainOnly && nameValue(k, stop))
                addNameWords(k, stop);
            // A list of names goes on after a comma, "and" or "&".
            if (stop >= end)
                return;
            const QStringView gap = t.between(stop);
            if (gap.trimmed() == u"," || gap.trimmed() == u";" || gap.trimmed() == u"/") {
                k = stop;
                continue;
            }
            if (u[stop].lower == u"and" || u[stop].lower == u"&") {
                k = stop + 1;
                continue;
            }
            return;
        }
    }

    // Lines of names alone below a closing ("Kind regards,"), or above a street line.
    void blocks()
    {
        QStringView previous; // the last line with anything on it, trimmed
        // A closing is read from the line before only for a short line below it.
        auto closing = [](QStringView line) {
            QString lower = line.toString().toLower();
            while (!lower.isEmpty() && (lower.back().isPunct() || lower.back().isSpace()))
                lower.chop(1);
            return NameWords::closingLine(lower.simplified());
        };
        for (qsizetype line = 0; line < t.lineCount(); ++line) {
            const QStringView text = t.lineText(line).trimmed();
            if (text.isEmpty())
                continue;
            const qsizetype first = t.firstUnitOfLine(line), end = t.endUnitOfLine(line);
            if (end - first <= 6
                && (closing(previous) || (line + 1 < t.lineCount() && NameWords::streetLine(t.lineText(line + 1))))
                && aloneOnLine(first, end) && nameLine(first, end))
                addNameWords(first, end);
            previous = text;
        }
    }

    // The line holds the units and little else: commas, "&", full stops.
    bool aloneOnLine(qsizetype first, qsizetype end) const
    {
        if (first >= end)
            return false;
        for (qsizetype k = first; k < end; ++k) {
            const QStringView gap = t.between(k).trimmed();
            if (!gap.isEmpty() && gap != u"," && gap != u"&" && gap != u"." && gap != u"-" && gap != u"\u2013")
                return false;
        }
        return true;
    }

    // Names only: capitalised words, capitals, initials, particles, "and"; not all of them
    // plain words.
    bool nameLine(qsizetype first, qsizetype end) const
    {
        bool name = false;
        for (qsizetype k = first; k < end; ++k) {
            const Unit &x = u[k];
            if (x.lower == u"and" || (x.shape == Shape::small && NameWords::particle(x.text)) || NameWords::title(x.lower))
                continue;
            if (x.shape != Shape::capitalised && x.shape != Shape::capitals)
                return false;
            name = name || !w.plainWord(x.lower);
        }
        // Below a closing even a program's name is someone's ("Best wishes,\nAmanda").
        return name && nameValue(first, end, true);
    }

    // A CV's first line: a name followed within a few lines by "Curriculum Vitae", an e-mail
    // address or a telephone number.
    void curriculumVitae()
    {
        static const QRegularExpression cvCue(QStringLiteral("curriculum vitae|\\bcv\\b|r[ée]sum[ée]|personal (?:statement|profile|details)|"
                                                             "@|\\+?\\d[\\d ]{8,}\\d|^profile$"),
                                              QRegularExpression::CaseInsensitiveOption);
        qsizetype line = 0;
        while (line < t.lineCount() && t.lineText(line).trimmed().isEmpty())
            ++line;
        if (line >= t.lineCount())
            return;
        const qsizetype first = t.firstUnitOfLine(line), end = t.endUnitOfLine(line);
        if (end - first < 2 || end - first > 4 || !aloneOnLine(first, end) || !nameLine(first, end))
            return;
        for (qsizetype next = line + 1; next < std::min(t.lineCount(), line + 5); ++next)
            if (cvCue.match(t.lineText(next).toString()).hasMatch()) {
                addNameWords(first, end);
                return;
            }
    }

    // "Wife (Philippa) phoned", "my son (Osian)".
    void bracketsAfterKin()
    {
        for (qsizetype k = 0; k + 1 < u.size(); ++k) {
            if (!NameWords::kin(u[k].lower) || u[k + 1].line != u[k].line || t.between(k + 1).trimmed() != u"(")
                continue;
            qsizetype stop = k + 1;
            while (stop < u.size() && stop - k <= 4 && (u[stop].shape == Shape::capitalised || u[stop].shape == Shape::capitals)
                   && (stop == k + 1 || t.gapBefore(stop) == Gap::space))
                ++stop;
            if (stop > k + 1 && stop <= u.size()) {
                const qsizetype closeAt = u[stop - 1].end;
                if (closeAt < t.text().size() && t.text()[closeAt] == u')')
                    addNameWords(k + 1, stop);
            }
        }
    }
};

} // namespace

QList<Range> structuredPeople(const MaskingText &text, const NameWords &words, QList<Range> *labels)
{
    return Readers(text, words).read(labels);
}

} // namespace NameMasking
