#include "File_Veskaroon/Ponds/Chat/InlineMarkdown.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace InlineMarkdown {

namespace {

// Placeholders never found in ordinary text: U+E000 + index + U+E001.
const QChar openMark(0xE000);
const QChar closeMark(0xE001);

QString placeholder(qsizetype index)
{
    return openMark + QString::number(index) + closeMark;
}

QString restore(QString text, const QStringList &pieces)
{
    static const QRegularExpression mark(QStringLiteral("\uE000(\\d+)\uE001"));
    QString out;
    qsizetype from = 0;
    auto it = mark.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        out += QStringView(text).mid(from, match.capturedStart() - from);
        const qsizetype index = match.captured(1).toLongLong();
        out += index < pieces.size() ? pieces[index] : QString();
        from = match.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString replaceAll(const QString &text, const QRegularExpression &pattern, const QString &open, const QString &close)
{
    QString out;
    qsizetype from = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        out += QStringView(text).mid(from, match.capturedStart() - from);
        out += open + match.captured(1) + close;
        from = match.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

// Only web and mail links are kept as links; anything else is shown as its text.
bool linkable(const QString &target)
{
    const QUrl url(target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"));
}

} // namespace

QString toHtml(const QString &markdown)
{
    QString text = markdown;
    text.remove(openMark);
    text.remove(closeMark);
    for (char16_t mark : {u'\uE002', u'\uE003', u'\uE004'})
        text.remove(QChar(mark));
    QStringList pieces;

    // Code spans first: nothing inside them is styled.
    static const QRegularExpression code(QStringLiteral("`([^`\\n]+)`"));
    {
        QString out;
        qsizetype from = 0;
        auto it = code.globalMatch(text);
        while (it.hasNext()) {
            const auto match = it.next();
            out += QStringView(text).mid(from, match.capturedStart() - from);
            out += placeholder(pieces.size());
            pieces << QStringLiteral("<code>") + match.captured(1).toHtmlEscaped() + QStringLiteral("</code>");
            from = match.capturedEnd();
        }
        out += QStringView(text).mid(from);
        text = out;
    }

    // Link targets are set aside so the styling below never touches them.
    static const QRegularExpression link(QStringLiteral("\\[([^\\]\\n]+)\\]\\(([^)\\s]+)\\)"));
    QStringList targets;
    {
        QString out;
        qsizetype from = 0;
        auto it = link.globalMatch(text);
        while (it.hasNext()) {
            const auto match = it.next();
            out += QStringView(text).mid(from, match.capturedStart() - from);
            const QString target = match.captured(2);
            if (linkable(target)) {
                out += QChar(0xE002) + match.captured(1) + QChar(0xE003) + QString::number(targets.size()) + QChar(0xE004);
                targets << target;
            } else {
                out += match.captured(0);
            }
            from = match.capturedEnd();
        }
        out += QStringView(text).mid(from);
        text = out;
    }

    text = text.toHtmlEscaped();

    static const QRegularExpression strongStars(QStringLiteral("\\*\\*(?=\\S)(.+?)(?<=\\S)\\*\\*"));
    static const QRegularExpression strongBars(QStringLiteral("(?<![\\w])__(?=\\S)(.+?)(?<=\\S)__(?![\\w])"));
    static const QRegularExpression emStar(QStringLiteral("(?<!\\*)\\*(?=[^\\s*])(.+?)(?<=[^\\s*])\\*(?!\\*)"));
    static const QRegularExpression emBar(QStringLiteral("(?<![\\w])_(?=[^\\s_])(.+?)(?<=[^\\s_])_(?![\\w])"));
    static const QRegularExpression strike(QStringLiteral("~~(?=\\S)(.+?)(?<=\\S)~~"));
    text = replaceAll(text, strongStars, QStringLiteral("<b>"), QStringLiteral("</b>"));
    text = replaceAll(text, strongBars, QStringLiteral("<b>"), QStringLiteral("</b>"));
    text = replaceAll(text, emStar, QStringLiteral("<i>"), QStringLiteral("</i>"));
    text = replaceAll(text, emBar, QStringLiteral("<i>"), QStringLiteral("</i>"));
    text = replaceAll(text, strike, QStringLiteral("<s>"), QStringLiteral("</s>"));

    static const QRegularExpression linkMark(QStringLiteral("\uE002(.*?)\uE003(\\d+)\uE004"));
    {
        QString out;
        qsizetype from = 0;
        auto it = linkMark.globalMatch(text);
        while (it.hasNext()) {
            const auto match = it.next();
            out += QStringView(text).mid(from, match.capturedStart() - from);
            const QString target = targets.value(match.captured(2).toInt());
            out += QStringLiteral("<a href=\"") + target.toHtmlEscaped() + QStringLiteral("\">") + match.captured(1)
                 + QStringLiteral("</a>");
            from = match.capturedEnd();
        }
        out += QStringView(text).mid(from);
        text = out;
    }

    text = restore(text, pieces);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    // Runs of spaces stay as written.
    text.replace(QStringLiteral("  "), QStringLiteral("&nbsp; "));
    return text;
}

} // namespace InlineMarkdown
