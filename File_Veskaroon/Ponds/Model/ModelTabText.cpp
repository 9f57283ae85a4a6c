#include "File_Veskaroon/Ponds/Model/ModelTabText.h"
#include "Base/Text.h"

#include "VeskGraph/SearchModel.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Ponds/Training/TrainingModel.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace ModelTabText {

namespace {

QString plural(qint64 count, const QString &noun)
{
    return QString::number(count) + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

qint64 tokens(const TrainingSet::Summary &summary)
{
    return (summary.characters + 4 - 1) / 4;
}

qint64 pages(qint64 tokens)
{
    return tokens < tokensPerPage ? 1 : tokens / tokensPerPage;
}

Verdict verdict(qint64 tokens)
{
    if (tokens > limitTokens)
        return {QStringLiteral("Too much text to train on at once (up to ") + QLocale().toString(limitTokens / tokensPerPage) +
                    QStringLiteral(" pages)"),
                QStringLiteral("exclamationmark.circle.fill"), Brand::pink100};
    if (tokens >= plentyTokens)
        return {QStringLiteral("Plenty to learn from"), QStringLiteral("checkmark.circle.fill"), Brand::green100};
    if (tokens >= enoughTokens)
        return {QStringLiteral("Enough to train; more documents would make it better"), QStringLiteral("checkmark.circle.fill"),
                Brand::yellow50};
    const qint64 missing = enoughTokens - tokens;
    const qint64 more = missing < tokensPerPage ? 1 : missing / tokensPerPage;
    return {QStringLiteral("Not enough yet: add about ") + QString::number(more) + QStringLiteral(" more pages of documents"),
            QStringLiteral("exclamationmark.circle.fill"), Brand::pink100};
}

QString sizeLine(const TrainingSet::Summary &summary)
{
    const QLocale locale;
    const qint64 t = tokens(summary);
    const qint64 p = pages(t);
    return Text::counted(summary.documents, u"document", u"documents") + QStringLiteral(" · about ") + locale.toString(p) +
           QLatin1Char(' ') + Text::plural(p, u"page", u"pages") + QStringLiteral(" · ") + locale.toString(t) +
           QLatin1Char(' ') + Text::plural(t, u"token", u"tokens");
}

std::optional<QString> leftOutLine(const TrainingSet::Summary &summary, bool includeRecordings)
{
    QStringList parts;
    if (summary.pictures >= 1)
        parts << plural(summary.pictures, QStringLiteral(" picture"));
    if (summary.recordings >= 1 && !includeRecordings)
        parts << plural(summary.recordings, QStringLiteral(" recording"));
    if (summary.unreadable >= 1)
        parts << plural(summary.unreadable, QStringLiteral(" document")) + QStringLiteral(" the pond couldn't read");
    if (parts.isEmpty())
        return std::nullopt;
    return QStringLiteral("Left out: ") + parts.join(QStringLiteral(", ")) + QStringLiteral(".");
}

QString recordingsToggleText(qint64 recordings)
{
    return QStringLiteral("Include transcripts of ") + plural(recordings, QStringLiteral(" recording"));
}

bool canTrain(bool reading, const std::optional<FinetuneEstimate> &estimate, qint64 tokens)
{
    return !reading && estimate && estimate->canTrain && tokens >= enoughTokens && tokens <= limitTokens;
}

std::optional<QString> trainMessage(bool reading, const std::optional<FinetuneEstimate> &estimate,
                                    const std::optional<TrainingSet::Summary> &summary)
{
    if (reading)
        return QStringLiteral("The pond is still reading its documents; train it once it's caught up.");
    if (estimate && estimate->reason)
        return *estimate->reason;
    if (!estimate && summary && summary->chunks > 0)
        return QStringLiteral("Couldn't get a price from File Veskaroon: training models may not be switched on yet.");
    return std::nullopt;
}

QString consentText(qint64 documents, bool recordings)
{
    return QStringLiteral("I understand the text of ") + plural(documents, QStringLiteral(" document")) +
           (recordings ? QStringLiteral(" and recordings") : QString()) +
           QStringLiteral(" is uploaded to File Veskaroon to train this model, and that the model can repeat what was in it.");
}

QString maskingHelp(const std::optional<PondInfo::Masking> &masking, bool mask)
{
    if (masking)
        return QStringLiteral("This pond already masks personal data, so its text is masked.");
    if (mask)
        return QStringLiteral("Emails, phone numbers, addresses and ID numbers become placeholders like [Email]. "
                              "Masking is automatic and can miss things.");
    return QStringLiteral("Without masking, the model may learn and repeat contact details and ID numbers from your documents.");
}

std::pair<bool, bool> maskingFlags(const std::optional<PondInfo::Masking> &masking, bool mask, bool names)
{
    if (masking == PondInfo::Masking::detailsAndNames)
        return {true, true};
    if (masking == PondInfo::Masking::details)
        return {true, names};
    return {mask, names};
}

QString elsewhereName(const VideoJob &job)
{
    if (job.options && job.options->name)
        return *job.options->name;
    return job.filename;
}

QString elsewhereStopTitle(const VideoJob &job)
{
    const QString name = job.options && job.options->name ? *job.options->name : QStringLiteral("this model");
    return QStringLiteral("Stop training ") + name + QStringLiteral("?");
}

QString abbreviatedDate(const QDateTime &date)
{
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::LongFormat);
    // The long form without the weekday and with the month's short name.
    format.remove(QStringLiteral("dddd, ")).remove(QStringLiteral("dddd "));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date.toLocalTime().date(), format);
}

QString detailsLine(const TrainedModel &model, const QDateTime &now)
{
    const QString keeping = TrainingModel::isHosted(model, now)
                                ? QStringLiteral("kept while hosted")
                                : QStringLiteral("kept until ") + abbreviatedDate(model.expiresAt);
    return model.baseModel + QStringLiteral(" · trained ") + abbreviatedDate(model.createdAt) + QStringLiteral(" · ") + keeping;
}

bool showsTally(const TrainedModel::Tally &tally)
{
    return tally.judged && *tally.judged > 0 && tally.tunedWins && tally.baseWins && tally.tunedScore && tally.baseScore;
}

Verdict resultChip(const TrainedModel::Tally &tally)
{
    const qint64 won = tally.tunedWins.value_or(0), lost = tally.baseWins.value_or(0);
    const QString text = QStringLiteral("Better on ") + QString::number(won) + QStringLiteral(", worse on ") +
                         QString::number(lost) + QStringLiteral(" of ") + QString::number(tally.judged.value_or(0));
    if (won > lost)
        return {text, QStringLiteral("trophy.fill"), Brand::green100};
    if (won == lost)
        return {text, QStringLiteral("equal.circle"), Brand::water50};
    return {text, QStringLiteral("equal.circle"), Brand::yellow50};
}

QString scoreText(const TrainedModel::Tally &tally)
{
    return QString::asprintf("%.1f vs %.1f out of 5", tally.tunedScore.value_or(0), tally.baseScore.value_or(0));
}

QUrl accountPage(const QUrl &baseURL)
{
    QUrl url = baseURL;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("account"));
    return url;
}

QUrl hostPage(const QUrl &baseURL, const QString &modelId)
{
    QUrl url = baseURL;
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // The id is one path component: a slash or a question mark in it stays inside it.
    path += QStringLiteral("host/") + QString::fromLatin1(QUrl::toPercentEncoding(modelId));
    url.setPath(path, QUrl::TolerantMode);
    return url;
}

QString fileKindSymbol(TrainedModel::FileKind kind)
{
    switch (kind) {
    case TrainedModel::FileKind::gguf: return QStringLiteral("shippingbox.fill");
    case TrainedModel::FileKind::adapter: return QStringLiteral("puzzlepiece.extension.fill");
    case TrainedModel::FileKind::questions: return QStringLiteral("tablecells.fill");
    case TrainedModel::FileKind::trainingSet: return QStringLiteral("curlybraces");
    case TrainedModel::FileKind::testResults: return QStringLiteral("checklist");
    }
    return {};
}

QString fileKindTitle(TrainedModel::FileKind kind)
{
    switch (kind) {
    case TrainedModel::FileKind::gguf: return QStringLiteral("For Ollama or LM Studio");
    case TrainedModel::FileKind::adapter: return QStringLiteral("LoRA adapter (for developers)");
    case TrainedModel::FileKind::questions: return QStringLiteral("Questions and answers (CSV)");
    case TrainedModel::FileKind::trainingSet: return QStringLiteral("Training set (JSON Lines, for other fine-tuning services)");
    case TrainedModel::FileKind::testResults: return QStringLiteral("Test results: both models' answers and marks (CSV)");
    }
    return {};
}

QString sizeText(qint64 bytes)
{
    if (bytes < 1000)
        return bytes == 1 ? QStringLiteral("1 byte") : QString::number(bytes) + QStringLiteral(" bytes");
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString fileCaption(const TrainedModel::File &file)
{
    return file.filename + QStringLiteral(" · ") + sizeText(file.bytes);
}

qint64 percent(double progress)
{
    return std::llround(progress * 100);
}

QString modelSlug(const QString &name)
{
    const QList<uint> codePoints = name.toLower().toUcs4();
    QString replaced;
    for (uint c : codePoints) {
        const char32_t ch = c;
        if (QChar::isLetterOrNumber(ch))
            replaced += QString::fromUcs4(&ch, 1);
        else
            replaced += QLatin1Char('-');
    }
    const QString joined = replaced.split(QLatin1Char('-'), Qt::SkipEmptyParts).join(QLatin1Char('-'));
    const QList<uint> kept = joined.toUcs4().mid(0, 40);
    QString slug;
    for (uint c : kept) {
        const char32_t ch = c;
        slug += QString::fromUcs4(&ch, 1);
    }
    return slug;
}

QString shellQuoted(const QString &path)
{
    static const QString special = QStringLiteral("\"\\$`!");
    bool plain = true;
    for (QChar c : path)
        if (special.contains(c)) {
            plain = false;
            break;
        }
    if (plain)
        return QLatin1Char('"') + path + QLatin1Char('"');
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

namespace {

QString folderOf(const QString &filePath)
{
    const qsizetype slash = filePath.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : filePath.left(slash);
}

} // namespace

QString ollamaCommands(const QString &filePath, const QString &modelName)
{
    QString slug = modelSlug(modelName);
    if (slug.isEmpty())
        slug = QStringLiteral("my-pond");
    return QStringLiteral("cd ") + shellQuoted(folderOf(filePath)) + QLatin1Char('\n') + QStringLiteral("ollama create ") + slug +
           QStringLiteral(" -f Modelfile\n") + QStringLiteral("ollama run ") + slug;
}

QString lmStudioCommand(const QString &filePath)
{
    return QStringLiteral("lms import ") + shellQuoted(filePath);
}

QString unpackCommand(const QString &filePath)
{
    return QStringLiteral("tar -xf ") + shellQuoted(filePath);
}

QString searchModelDetails(const SearchModel &model)
{
    if (model.error().isEmpty())
        return {};
    QString out = model.error();
    if (const QString host = model.host(); !host.isEmpty())
        out += QStringLiteral("\nIts files are downloaded from %1.").arg(host);
    // The model is prepared at every start and every sign-in, and nowhere else.
    out += QStringLiteral("\nThe vesk tries again the next time File Veskaroon starts or you sign in.");
    return out;
}

} // namespace ModelTabText
