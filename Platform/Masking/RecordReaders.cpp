#include "Platform/Masking/RecordReaders.h"

#include "Platform/Masking/NameRuns.h"
#include "Platform/Masking/NameWords.h"
#include "Platform/Masking/Organisations.h"

#include <QRegularExpression>

#include <algorithm>

namespace NameMasking {

namespace {

bool letterLike(QChar c) { return c.isLetter() || c.isMark(); }

// "firstName", "family_name", "display-name" as a form writes them: "first name".
QString spokenKey(QStringView key)
{
    QString out;
    out.reserve(key.size() + 4);
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key[i];
        if (c == u'_' || (c == u'-' && !key.endsWith(u"-by", Qt::CaseInsensitive)))
            out += u' ';
        else if (c.isUpper() && i > 0 && key[i - 1].isLower())
            out += u' ', out += c.toLower();
        else
            out += c.toLower();
    }
    return out.simplified();
}

// Keys whose value names a person only inside a person's record: "name" under "author".
bool nameInsideKey(const QString &key)
{
    static const QSet<QString> set = utf8Set({"name", "login", "username", "user name", "handle", "display", "full",
                                              "given", "family", "first", "last", "nick", "nom", "nome", "nombre",
                                              "naam", "nazwa"});
    return set.contains(key);
}

} // namespace

bool fillerName(const QString &lower)
{
    static const QSet<QString> set = utf8Set({"unassigned", "nobody", "noone", "anybody", "anyone", "everyone",
                                              "tbd", "tbc", "tba", "na", "none", "null", "nil", "unknown", "various",
                                              "self", "me", "myself", "you", "n/a", "ghost", "bot", "dependabot",
                                              "renovate", "github-actions", "root", "admin", "system", "server",
                                              "moderator", "mod", "host", "guest", "user", "operator", "daemon"});
    return set.contains(lower);
}

namespace {

// A key that names a person in a record; "name" and its like only inside a person's record.
bool recordKey(const QString &key) { return !nameInsideKey(key) && personKey(key); }

class RecordReader {
public:
    RecordReader(const MaskingText &text, const NameWords &words)
        : t(text)
        , w(words)
        , u(text.units())
        , s(text.text())
    {
    }

    RecordReading read()
    {
        calendarsAndCards();
        json();
        keyedLines();
        bibliographies();
        markup();
        return out;
    }

private:
    const MaskingText &t;
    const NameWords &w;
    const QList<Unit> &u;
    const QString &s;
    RecordReading out;

    // A field's value that names a person: 1 to 6 words of letters, no number, "@", firm,
    // product, month or lone acronym; not only plain words, and no ordinary word written small
    // but a particle, which a phrase has and a name has not ("ask Juniper", "Paid by: card"). `plainToo`: the field holds a
    // name whatever its words (a card's "N:" parts, a nickname).
    bool personValue(qsizetype from, qsizetype to, bool plainToo) const
    {
        const qsizetype n = to - from;
        if (n <= 0 || n > 6)
            return false;
        bool named = plainToo;
        for (qsizetype k = from; k < to; ++k) {
            const Unit &x = u[k];
            const Shape shape = letterShape(x);
            if (shape == Shape::other || NameWords::product(x.lower) || NameWords::calendar(x.lower) || fillerName(x.lower))
                return false;
            if (!plainToo && shape == Shape::small && w.ordinary(x.lower) && !NameWords::particle(x.text)
                && x.lower != u"and")
                return false;
            named = named || !w.plainWord(x.lower);
        }
        const Unit &first = u[from];
        // A value that opens with a function word is a group or a phrase: "To: All Staff".
        if (!plainToo && n >= 2 && w.function(first.lower) && !w.given(first.lower))
            return false;
        const bool acronym = n == 1 && letterShape(first) == Shape::capitals
                             && (first.text.size() <= 3 || std::none_of(first.lower.begin(), first.lower.end(), [](QChar c) {
                                     return QStringLiteral("aeiouy").contains(c);
                                 }));
        return named && !acronym && !organisation(t, w, NameRun{from, to, letterShape(first)});
    }

    void addNameWords(qsizetype from, qsizetype to)
    {
        for (qsizetype k = from; k < to; ++k)
            if (maskedNameWord(u[k], w))
                out.people.append({u[k].start, u[k].end});
    }

    // The names of a value in [start, end): before an address in angle brackets or a remark in
    // brackets, a list parted by commas, semicolons, "/", "&" or "and" ("Oriel Vanderhoeven
    // <ov@…>", "Lavinia Brandvold, Corin Astley"). Nothing when the whole reads as a firm.
    void readValueText(qsizetype start, qsizetype end, bool plainToo)
    {
        // A tab or a run of spaces ends a field as a line's end does ("SIGNED: …     WITNESS: …").
        for (qsizetype i = start; i < end; ++i)
            if (s[i] == u'<' || s[i] == u'(' || s[i] == u'[' || s[i] == u'@' || s[i] == u'{' || s[i] == u'\t'
                || (s[i] == u' ' && i + 1 < end && s[i + 1] == u' ')) {
                end = i;
                break;
            }
        // An address alone gives no name: "yt@example.org" is masked as one.
        if (end < s.size() && s[end] == u'@')
            return;
        const auto [from, to] = unitsWithin(t, start, end);
        if (from >= to || organisation(t, w, NameRun{from, to, letterShape(u[from])}))
            return;
        // "Brisk, Hollin": one name, family name first.
        const bool familyFirst = to - from == 2 && t.between(from + 1).trimmed() == u",";
        if (familyFirst && personValue(from, to, plainToo)) {
            addNameWords(from, to);
            return;
        }
        qsizetype part = from;
        for (qsizetype k = from; k <= to; ++k) {
            const bool cut = k == to || u[k].lower == u"and"
                             || (k > from && std::any_of(t.between(k).begin(), t.between(k).end(), [](QChar c) {
                                     return c == u',' || c == u';' || c == u'/' || c == u'&' || c == u'|';
                                 }));
            if (!cut)
                continue;
            if (personValue(part, k, plainToo))
                addNameWords(part, k);
            part = k < to && u[k].lower == u"and" ? k + 1 : k;
        }
    }

    void label(qsizetype start, qsizetype end)
    {
        if (start < end)
            out.labels.append({start, end});
    }

    // iCalendar and vCard records. A line that starts with a space or a tab goes on with the one
    // before (a folded line); the logical line keeps where each of its characters stands.
    void calendarsAndCards()
    {
        if (!s.contains(u"BEGIN:V", Qt::CaseInsensitive) && !s.contains(u"ORGANIZER", Qt::CaseInsensitive)
            && !s.contains(u"ATTENDEE", Qt::CaseInsensitive))
            return;
        QString logical;
        QList<qsizetype> at;
        int depth = 0; // BEGIN:V… lines open and END:V… lines close
        recordLines.fill(false, t.lineCount());
        qsizetype firstLine = 0;
        for (qsizetype line = 0; line <= t.lineCount(); ++line) {
            QStringView text = line < t.lineCount() ? t.lineText(line) : QStringView();
            if (text.endsWith(u'\r'))
                text.chop(1);
            const qsizetype start = line < t.lineCount() ? t.lineStart(line) : s.size();
            // Only the lines of a record, or an organiser's or an attendee's line anywhere.
            if (text.startsWith(u"BEGIN:V", Qt::CaseInsensitive))
                ++depth;
            const bool wanted = depth > 0 || text.startsWith(u"ORGANIZER", Qt::CaseInsensitive)
                                || text.startsWith(u"ATTENDEE", Qt::CaseInsensitive)
                                || (!logical.isEmpty() && (text.startsWith(u' ') || text.startsWith(u'\t')));
            const bool ends = depth > 0 && text.startsWith(u"END:V", Qt::CaseInsensitive);
            if (!wanted && logical.isEmpty())
                continue;
            // The line break of "\r\n" parts no lines.
            if (line < t.lineCount() && text.isEmpty() && start >= 1 && start < s.size() && s[start] == u'\n' && s[start - 1] == u'\r')
                continue;
            const bool folded = line < t.lineCount() && !logical.isEmpty() && (text.startsWith(u' ') || text.startsWith(u'\t'));
            if (!folded) {
                if (!logical.isEmpty() && contentLine(logical, at))
                    for (qsizetype l = firstLine; l < line; ++l)
                        recordLines[l] = true;
                firstLine = line;
                logical.clear();
                at.clear();
            }
            if (!wanted)
                continue;
            for (qsizetype i = folded ? 1 : 0; i < text.size(); ++i) {
                logical += text[i];
                at.append(start + i);
            }
            if (ends)
                --depth;
        }
        endCard();
    }

    // The text's range of the logical line's [a, b).
    static Range placed(const QList<qsizetype> &at, qsizetype a, qsizetype b) { return {at[a], at[b - 1] + 1}; }

    QList<bool> recordLines; // the lines of calendar and card records, which the other readers pass over
    QList<Range> pendingNames; // a card's "FN:" values, kept unless the card is a firm's or a group's
    bool cardOfThing = false;

    void endCard()
    {
        if (!cardOfThing)
            for (const Range &r : pendingNames)
                readValueText(r.start, r.end, false);
        pendingNames.clear();
        cardOfThing = false;
    }

    // Whether the line is a content line of a record ("NAME;PARAM=…:value"), read.
    bool contentLine(const QString &line, const QList<qsizetype> &at)
    {
        qsizetype i = 0;
        while (i < line.size() && (line[i].isLetterOrNumber() || line[i] == u'-' || line[i] == u'.'))
            ++i;
        if (i == 0 || i >= line.size() || (line[i] != u':' && line[i] != u';'))
            return false;
        QString name = line.first(i).toUpper();
        if (const qsizetype dot = name.lastIndexOf(u'.'); dot >= 0)
            name = name.sliced(dot + 1); // a group's prefix: "item1.FN"
        QList<Range> people; // logical ranges of parameter values that name people
        QList<Range> labels{{0, i}};
        bool thing = false;
        while (i < line.size() && line[i] == u';') {
            const qsizetype paramStart = i + 1;
            qsizetype j = paramStart;
            while (j < line.size() && line[j] != u'=' && line[j] != u';' && line[j] != u':')
                ++j;
            const QString param = line.sliced(paramStart, j - paramStart).toUpper();
            qsizetype valueStart = j, valueEnd = j;
            if (j < line.size() && line[j] == u'=') {
                ++j;
                if (j < line.size() && line[j] == u'"') {
                    valueStart = j + 1;
                    j = line.indexOf(u'"', valueStart);
                    if (j < 0)
                        return false;
                    valueEnd = j++;
                } else {
                    valueStart = j;
                    while (j < line.size() && line[j] != u';' && line[j] != u':')
                        ++j;
                    valueEnd = j;
                }
                while (j < line.size() && line[j] != u';' && line[j] != u':')
                    ++j;
            }
            const QString value = line.sliced(valueStart, valueEnd - valueStart).toUpper();
            if (param == u"CUTYPE" && (value == u"ROOM" || value == u"RESOURCE"))
                thing = true;
            if ((param == u"CN" || param == u"SORT-AS") && valueStart < valueEnd) {
                labels.append({paramStart, valueStart});
                people.append({valueStart, valueEnd});
            } else {
                labels.append({paramStart, j});
            }
            i = j;
        }
        if (i >= line.size() || line[i] != u':')
            return false;
        const qsizetype valueStart = i + 1;
        for (const Range &r : labels)
            if (r.start < r.end)
                label(placed(at, r.start, r.end).start, placed(at, r.start, r.end).end);
        if (!thing)
            for (const Range &r : people)
                readValueText(placed(at, r.start, r.end).start, placed(at, r.start, r.end).end, false);
        recordValue(name, line, at, valueStart);
        return true;
    }

    void recordValue(const QString &name, const QString &line, const QList<qsizetype> &at, qsizetype start)
    {
        const qsizetype end = line.size();
        const QString value = line.sliced(start).trimmed().toLower();
        if (name == u"BEGIN" || name == u"END") {
            if (start < end)
                label(placed(at, start, end).start, placed(at, start, end).end);
            if (value == u"vcard")
                endCard();
            return;
        }
        if (name == u"KIND" || name == u"X-ABSHOWAS") {
            cardOfThing = cardOfThing || value == u"org" || value == u"group" || value == u"location" || value == u"company";
            return;
        }
        if (start >= end)
            return;
        static const QSet<QString> whole = utf8Set({"CONTACT", "X-PHONETIC-FIRST-NAME", "X-PHONETIC-LAST-NAME",
                                                    "X-PHONETIC-MIDDLE-NAME", "X-MAIDENNAME", "X-SPOUSE",
                                                    "X-ASSISTANT", "X-MANAGER", "SORT-STRING", "RELATED"});
        // The parts of a structured value, parted by ";" or "," not escaped by "\".
        auto parts = [&](QChar by) {
            QList<Range> list;
            qsizetype from = start;
            for (qsizetype k = start; k <= end; ++k)
                if (k == end || (line[k] == by && line[k - 1] != u'\\')) {
                    list.append({from, k});
                    from = k + 1;
                }
            return list;
        };
        if (name == u"FN") {
            pendingNames.append(placed(at, start, end));
        } else if (name == u"N") {
            // family; given; additional; prefixes; suffixes: the titles and post-nominals stay.
            const QList<Range> list = parts(u';');
            for (qsizetype p = 0; p < std::min<qsizetype>(3, list.size()); ++p)
                if (list[p].start < list[p].end)
                    readValueText(placed(at, list[p].start, list[p].end).start, placed(at, list[p].start, list[p].end).end, true);
        } else if (name == u"NICKNAME") {
            for (const Range &r : parts(u','))
                if (r.start < r.end)
                    readValueText(placed(at, r.start, r.end).start, placed(at, r.start, r.end).end, true);
        } else if (whole.contains(name)) {
            // "CONTACT:Name\, Firm\, phone": the name comes first.
            const qsizetype cut = line.indexOf(QStringLiteral("\\,"), start);
            const qsizetype stop = cut < 0 ? end : cut;
            if (start < stop && !line.sliced(start, stop - start).contains(u':'))
                readValueText(placed(at, start, stop).start, placed(at, start, stop).end, false);
        }
    }

    // JSON: a string under a key that names a person, a string of an array under one, and a
    // "name" (or "login", "given", …) inside an object under one ("owner": {"name": …}).
    void json()
    {
        if ((!s.contains(QStringLiteral("\":")) && !s.contains(QStringLiteral("\" :"))) || (!s.contains(u'{') && !s.contains(u'[')))
            return;
        struct Open {
            QChar bracket;
            QString key;
        };
        QList<Open> open;
        QString key;
        Range keyAt{0, 0};
        bool afterColon = false;
        const qsizetype n = s.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = s[i];
            if (c == u'"') {
                qsizetype j = i + 1;
                while (j < n && s[j] != u'"' && s[j] != u'\n')
                    j += s[j] == u'\\' ? 2 : 1;
                if (j >= n || s[j] != u'"') {
                    i = j;
                    continue;
                }
                qsizetype k = j + 1;
                while (k < n && (s[k] == u' ' || s[k] == u'\t'))
                    ++k;
                if (k < n && s[k] == u':') {
                    key = spokenKey(QStringView(s).sliced(i + 1, j - i - 1));
                    keyAt = {i + 1, j};
                    // A key written as a program writes one ("status", "due_date") is no one's name.
                    const QStringView raw = QStringView(s).sliced(i + 1, j - i - 1);
                    if (!raw.isEmpty() && raw.size() <= 40 && !raw.contains(u' '))
                        label(keyAt.start, keyAt.end);
                    afterColon = true;
                    i = k;
                    continue;
                }
                const bool inArray = !open.isEmpty() && open.last().bracket == u'[';
                const QString valueKey = afterColon ? key : inArray ? open.last().key : QString();
                // The key of the object the value stands in, or of the array that object is in.
                QString parent;
                for (qsizetype o = open.size() - 1; o >= 0 && parent.isEmpty(); --o)
                    parent = open[o].key;
                const bool person = afterColon ? recordKey(valueKey) || (nameInsideKey(valueKey) && recordKey(parent))
                                               : inArray && recordKey(valueKey);
                if (person) {
                    if (afterColon)
                        label(keyAt.start, keyAt.end);
                    readValueText(i + 1, j, false);
                }
                afterColon = false;
                i = j;
                continue;
            }
            if (c == u'{' || c == u'[') {
                const bool inArray = !open.isEmpty() && open.last().bracket == u'[';
                const QString opened = afterColon ? key : inArray ? open.last().key : QString();
                if (afterColon && recordKey(key))
                    label(keyAt.start, keyAt.end);
                open.append({c, opened});
                afterColon = false;
            } else if (c == u'}' || c == u']') {
                if (!open.isEmpty())
                    open.removeLast();
                afterColon = false;
            } else if (c == u',') {
                afterColon = false;
            }
        }
    }

    // Bibliographies: BibTeX's "author" and "editor" fields, braced or quoted, over several lines
    // too ("author = {Brisk, Hollin and Orrin Vell}"), and RIS's author tags ("AU  - Brisk,
    // Hollin"). Every word of such a field is a name's, plain words as well ("Wood, Rose").
    void bibliographies()
    {
        if (s.contains(u'='))
            bibtex();
        if (s.contains(QStringLiteral("  - ")))
            ris();
    }

    void bibtex()
    {
        static const QRegularExpression field(QStringLiteral(R"((?im)^[ \t]*(author|editor)[ \t]*=[ \t]*([{"]))"));
        for (auto it = field.globalMatch(s); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            label(m.capturedStart(1), m.capturedEnd(1));
            const QChar open = s[m.capturedStart(2)];
            qsizetype end = m.capturedEnd(2);
            for (int depth = 1; end < s.size() && end - m.capturedEnd(2) < 4000; ++end) {
                if (open == u'"' ? s[end] == u'"' : s[end] == u'}') {
                    if (--depth == 0)
                        break;
                } else if (open == u'{' && s[end] == u'{') {
                    ++depth;
                }
            }
            readNameList(m.capturedEnd(2), end);
        }
    }

    void ris()
    {
        static const QRegularExpression tag(QStringLiteral(R"((?m)^(AU|A1|A2|A3|A4|ED)  - ([^\n]*)$)"));
        for (auto it = tag.globalMatch(s); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            label(m.capturedStart(1), m.capturedEnd(1));
            readValueText(m.capturedStart(2), m.capturedEnd(2), true);
        }
    }

    // XML and HTML elements that name a person: "<author>…</author>", and "<name>…</name>" (or
    // "<first-name>", …) inside a person's record ("<contact>", "<member>"), not inside another's
    // ("<product><name>").
    void markup()
    {
        if (!s.contains(QStringLiteral("</")))
            return;
        static const QRegularExpression tag(QStringLiteral(R"(<(/?)([A-Za-z][\w.:-]{0,40})(?:\s[^<>]{0,200}?)?(/?)>)"));
        QStringList open; // the names of the elements open around the place read, outermost first
        QRegularExpressionMatch previous;
        for (auto it = tag.globalMatch(s); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString name = spokenKey(tagName(m.capturedView(2)));
            if (!m.capturedView(3).isEmpty())
                continue; // "<br/>"
            if (m.capturedView(1).isEmpty()) {
                open.append(name);
                previous = m;
                continue;
            }
            // A closing tag right after its opening one, with text between: a leaf's value.
            if (!open.isEmpty() && open.last() == name && previous.hasMatch() && previous.capturedEnd() <= m.capturedStart()
                && spokenKey(tagName(previous.capturedView(2))) == name) {
                const QString parent = open.size() >= 2 ? open[open.size() - 2] : QString();
                const qsizetype from = previous.capturedEnd(), to = m.capturedStart();
                const bool text = to > from && to - from <= 120 && !s.sliced(from, to - from).contains(u'<');
                if (text && (recordKey(name) || (nameInsideKey(name) && recordKey(parent)))) {
                    label(previous.capturedStart(2), previous.capturedEnd(2));
                    readValueText(from, to, false);
                }
            }
            const qsizetype at = open.lastIndexOf(name);
            if (at >= 0)
                open.resize(at);
            previous = QRegularExpressionMatch();
        }
    }

    // An element's name without its namespace ("dc:creator" is "creator").
    static QStringView tagName(QStringView name)
    {
        const qsizetype colon = name.lastIndexOf(u':');
        return colon >= 0 ? name.sliced(colon + 1) : name;
    }

    // Names parted by "and", each given name first or family name first.
    void readNameList(qsizetype start, qsizetype end)
    {
        static const QRegularExpression and_(QStringLiteral(R"(\s+and\s+)"));
        const QString value = s.sliced(start, end - start);
        qsizetype from = 0;
        for (auto it = and_.globalMatch(value); ; ) {
            const bool more = it.hasNext();
            const QRegularExpressionMatch m = more ? it.next() : QRegularExpressionMatch();
            const qsizetype to = more ? m.capturedStart() : value.size();
            // Braces keep a name's parts together ("{van Tassel}"): they are no part of it.
            qsizetype a = from, b = to;
            while (a < b && (value[a] == u'{' || value[a].isSpace()))
                ++a;
            while (b > a && (value[b - 1] == u'}' || value[b - 1].isSpace()))
                --b;
            if (a < b && !value.sliced(a, b - a).contains(u'{'))
                readValueText(start + a, start + b, true);
            if (!more)
                break;
            from = m.capturedEnd();
        }
    }

    // YAML and "key: value" lines: a value under a key that names a person ("maintainer: …",
    // "first_name: …"), a "name:" under such a key, and the items of a list under one
    // ("authors:\n  - …"). Values with or without a space after the colon.
    void keyedLines()
    {
        if (!s.contains(u':'))
            return;
        struct Level {
            qsizetype indent;
            QString key;
        };
        QList<Level> levels;
        for (qsizetype line = 0; line < t.lineCount(); ++line) {
            if (line < recordLines.size() && recordLines[line])
                continue;
            const QStringView text = t.lineText(line);
            const qsizetype base = t.lineStart(line);
            qsizetype i = 0;
            while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
                ++i;
            if (i == text.size() || text[i] == u'#')
                continue;
            qsizetype indent = i;
            const bool item = text[i] == u'-' && (i + 1 == text.size() || text[i + 1] == u' ');
            if (item) {
                i += 1;
                while (i < text.size() && text[i] == u' ')
                    ++i;
                indent = i;
            }
            const qsizetype dash = item ? t.lineText(line).indexOf(u'-', 0) : -1;
            auto parentBelow = [&](qsizetype at) {
                while (!levels.isEmpty() && levels.last().indent >= at)
                    levels.removeLast();
                return levels.isEmpty() ? QString() : levels.last().key;
            };
            // The key: letters, digits, "_", "-", "." and spaces, quoted or not, then a colon.
            qsizetype k = i;
            const bool quoted = k < text.size() && (text[k] == u'"' || text[k] == u'\'');
            if (quoted)
                ++k;
            const qsizetype keyStart = k;
            while (k < text.size() && k - keyStart <= 40
                   && (text[k].isLetterOrNumber() || text[k] == u'_' || text[k] == u'-' || text[k] == u'.' || text[k] == u' '))
                ++k;
            const qsizetype keyEnd = k;
            if (quoted && k < text.size() && text[k] == text[i])
                ++k;
            const bool keyed = keyEnd > keyStart && text[keyStart].isLetter() && k < text.size() && text[k] == u':'
                               && (k + 1 == text.size() || text[k + 1] != u'/');
            if (!keyed) {
                // A list's item under a person's key: "  - Lavinia Brandvold".
                if (item && recordKey(parentBelow(dash + 1)) && !text.contains(u':'))
                    readValueText(base + i, base + text.size(), false);
                continue;
            }
            const QString key = spokenKey(text.sliced(keyStart, keyEnd - keyStart));
            const QString parent = parentBelow(indent);
            qsizetype v = k + 1;
            while (v < text.size() && (text[v] == u' ' || text[v] == u'\t'))
                ++v;
            qsizetype valueEnd = text.size();
            if (const qsizetype comment = text.indexOf(QStringLiteral(" #"), v); comment >= 0)
                valueEnd = comment;
            if (const qsizetype next = text.indexOf(QStringLiteral(": "), v); next >= 0 && next < valueEnd)
                valueEnd = next; // the next field's label
            const QStringView value = text.sliced(v, valueEnd - v).trimmed();
            const bool person = recordKey(key) || (nameInsideKey(key) && recordKey(parent));
            if (value.isEmpty() || value == u"|" || value == u">") {
                levels.append({item ? dash : indent, key});
                if (recordKey(key))
                    label(base + keyStart, base + keyEnd);
                continue;
            }
            if (!person || key.count(u' ') > 3)
                continue;
            label(base + keyStart, base + keyEnd);
            qsizetype from = base + v, to = base + valueEnd;
            while (from < to && (s[from] == u'"' || s[from] == u'\'' || s[from] == u'['))
                ++from;
            readValueText(from, to, false);
        }
    }
};

} // namespace

bool personKey(const QString &lowerKey)
{
    static const QSet<QString> keys = utf8Set({
        "maintainer", "maintainers", "uploader", "uploaders", "assignee", "assignees", "assigned", "assigned to",
        "reviewer", "reviewers", "reporter", "reporters", "contributor", "contributors", "committer", "creator",
        "creators", "editor", "editors", "translator", "translators", "organiser", "organizer", "organisers",
        "organizers", "approver", "approvers", "requester", "requestor", "developer", "developers", "packager",
        "point of contact", "poc", "on call", "oncall", "on-call", "lead", "leads", "tech lead", "product owner",
        "owners", "owner", "author", "authors", "user", "person", "people", "member", "members", "contact",
        "contacts", "attendee", "attendees", "participant", "participants", "speaker", "speakers", "instructor",
        "presenter", "moderator", "reviewed", "mentor", "mentors", "mentee", "supervisor", "manager", "coauthor",
        "coauthors", "co-author", "co-authors", "copyright holder", "responsible", "dri", "director", "directors",
        "emergency contact", "spouse", "partner", "guardian", "parent", "student", "patient", "client", "tenant",
        // The same fields in the other languages a pond reads.
        "autor", "autorin", "verfasser", "verfasserin", "verantwortlich", "empfänger", "empfängerin", "absender",
        "absenderin", "ansprechpartner", "ansprechpartnerin", "teilnehmer", "teilnehmende", "vorname", "nachname",
        "auteur", "destinataire", "expéditeur", "expéditrice", "responsable", "participants", "prénom", "destinatario",
        "destinataria", "remitente", "contacto", "participantes", "apellido", "apellidos", "autore", "mittente",
        "responsabile", "referente", "partecipanti", "cognome", "ontvanger", "afzender", "verantwoordelijke",
        "contactpersoon", "deelnemers", "voornaam", "achternaam", "odbiorca", "nadawca", "odpowiedzialny",
        "uczestnicy", "imię", "nazwisko", "destinatário", "remetente", "responsável", "sobrenome",
    });
    if (keys.contains(lowerKey) || NameWords::peopleField(lowerKey))
        return true;
    // "signed-off-by", "reviewed-by", "co-authored-by", "approved by": whoever did it.
    return (lowerKey.endsWith(u"-by") || lowerKey.endsWith(u" by")) && lowerKey.size() > 4 && letterLike(lowerKey[0]);
}

Shape letterShape(const Unit &x)
{
    if (x.shape != Shape::other)
        return x.shape;
    bool lower = false, upper = false, innerUpper = false;
    for (qsizetype i = 0; i < x.text.size(); ++i) {
        const QChar c = x.text[i];
        if (c.isDigit() || !(letterLike(c) || c == u'-' || c == u'\'' || c == u'\u2019'))
            return Shape::other;
        if (c.isUpper()) {
            upper = true;
            innerUpper = innerUpper || (i > 0 && x.text[i - 1].isLower());
        }
        lower = lower || c.isLower();
    }
    if (innerUpper)
        return Shape::other;
    if (upper && !lower)
        return x.text.size() >= 2 ? Shape::capitals : Shape::capitalised;
    return x.text[0].isUpper() ? Shape::capitalised : Shape::small;
}

bool maskedNameWord(const Unit &x, const NameWords &words)
{
    if (x.text.size() < 2 || letterShape(x) == Shape::other || NameWords::title(x.lower) || NameWords::kin(x.lower)
        || NameWords::particle(x.text) || x.lower == u"'s" || x.lower == u"\u2019s")
        return false;
    // A given name that is also a function word is a name where it is written so ("Will").
    return !words.function(x.lower) || (letterShape(x) == Shape::capitalised && words.given(x.lower));
}

std::pair<qsizetype, qsizetype> unitsWithin(const MaskingText &text, qsizetype start, qsizetype end)
{
    const QList<Unit> &u = text.units();
    auto lo = std::lower_bound(u.begin(), u.end(), start, [](const Unit &x, qsizetype at) { return x.start < at; });
    auto hi = std::lower_bound(lo, u.end(), end, [](const Unit &x, qsizetype at) { return x.end <= at; });
    return {lo - u.begin(), hi - u.begin()};
}

RecordReading readRecords(const MaskingText &text, const NameWords &words) { return RecordReader(text, words).read(); }

QList<Range> outsideLabels(const QString &text, QList<Range> people, QList<Range> labels)
{
    auto byStart = [](const Range &a, const Range &b) { return a.start < b.start; };
    std::sort(people.begin(), people.end(), byStart);
    if (labels.isEmpty())
        return people;
    std::sort(labels.begin(), labels.end(), byStart);
    QList<Range> out;
    auto keep = [&](qsizetype start, qsizetype end) {
        while (start < end && !letterLike(text[start]))
            ++start;
        while (end > start && !letterLike(text[end - 1]))
            --end;
        if (start < end)
            out.append({start, end});
    };
    qsizetype first = 0; // the first label that may still meet a person's range
    for (const Range &person : people) {
        while (first < labels.size() && labels[first].end <= person.start)
            ++first;
        qsizetype start = person.start;
        bool cut = false;
        for (qsizetype l = first; l < labels.size() && labels[l].start < person.end; ++l) {
            if (labels[l].end <= start)
                continue;
            keep(start, std::min(labels[l].start, person.end));
            start = std::max(start, labels[l].end);
            cut = true;
        }
        if (cut)
            keep(start, person.end);
        else
            out.append(person); // no label meets it: as it was
    }
    return out;
}

} // namespace NameMasking
