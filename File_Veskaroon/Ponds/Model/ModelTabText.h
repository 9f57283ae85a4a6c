#pragma once

// The texts and small judgements of the pond's Model tab, worked out from the coordinator's
// values so that the views only lay them out.

#include "ServiceClient/JobRecords.h"
#include "ServiceClient/ModelRecords.h"
#include "VeskGraph/PondInfo.h"
#include "VeskGraph/TrainingSet.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

class SearchModel;

namespace ModelTabText {

// The pond header's one line while the search model cannot serve; the Model tab tells why.
inline const QString searchModelUnavailable = QStringLiteral("Search model unavailable \u2014 details in Model");
// The Model tab's account of it: what went wrong (the model's own sentence), where the model comes
// from and when the vesk tries again. Empty while nothing is wrong.
QString searchModelDetails(const SearchModel &model);

// 650 tokens make one page everywhere on the tab.
inline constexpr qint64 tokensPerPage = 650;
inline constexpr qint64 enoughTokens = 50000;
inline constexpr qint64 plentyTokens = 250000;
inline constexpr qint64 limitTokens = 2500000;

// Characters divided by 4, a remainder counting as one more token.
qint64 tokens(const TrainingSet::Summary &summary);
// 1 below one page's worth of tokens, else whole pages.
qint64 pages(qint64 tokens);

// The verdict of a summary's size.
struct Verdict {
    QString text;
    QString symbol;
    QColor colour;
    bool operator==(const Verdict &) const = default;
};
Verdict verdict(qint64 tokens);
// "<documents> documents · about <pages> pages · <tokens> tokens"
QString sizeLine(const TrainingSet::Summary &summary);
// "Left out: …." or nothing when nothing is left out.
std::optional<QString> leftOutLine(const TrainingSet::Summary &summary, bool includeRecordings);
// "Include transcripts of <n> recording(s)"
QString recordingsToggleText(qint64 recordings);
// Whether the train button may be pressed.
bool canTrain(bool reading, const std::optional<FinetuneEstimate> &estimate, qint64 tokens);
// The message under the train row, if any.
std::optional<QString> trainMessage(bool reading, const std::optional<FinetuneEstimate> &estimate,
                                    const std::optional<TrainingSet::Summary> &summary);

// The train sheet's consent sentence.
QString consentText(qint64 documents, bool recordings);
// The help line under the sheet's masking boxes.
QString maskingHelp(const std::optional<PondInfo::Masking> &masking, bool mask);
// The (mask, names) flags the sheet passes for the pond's masking and its own boxes.
std::pair<bool, bool> maskingFlags(const std::optional<PondInfo::Masking> &masking, bool mask, bool names);

// The name a job elsewhere is listed under, and its stop question.
QString elsewhereName(const VideoJob &job);
QString elsewhereStopTitle(const VideoJob &job);

// The model card's details line, at `now`.
QString detailsLine(const TrainedModel &model, const QDateTime &now = QDateTime::currentDateTimeUtc());
// A date in the abbreviated style of the user's locale, without a time.
QString abbreviatedDate(const QDateTime &date);
// Whether a tally is complete enough to be shown.
bool showsTally(const TrainedModel::Tally &tally);
// "Better on <won>, worse on <lost> of <judged>", its symbol and its fill.
Verdict resultChip(const TrainedModel::Tally &tally);
// "<tuned> vs <base> out of 5", one decimal with a point.
QString scoreText(const TrainedModel::Tally &tally);
// The account page and the hosting page of a model under the service's base URL.
QUrl accountPage(const QUrl &baseURL);
QUrl hostPage(const QUrl &baseURL, const QString &modelId);

// File rows.
QString fileKindSymbol(TrainedModel::FileKind kind);
QString fileKindTitle(TrainedModel::FileKind kind);
// A size as the file manager writes it (decimal units).
QString sizeText(qint64 bytes);
// "<filename> · <size>"
QString fileCaption(const TrainedModel::File &file);
// A fraction as a whole percentage, halves rounded away from zero.
qint64 percent(double progress);

// The model's name reduced to a command-line name: lower-case letters and numbers of any script,
// single dashes between them, at most 40 characters.
QString modelSlug(const QString &name);
// A path written for a POSIX shell: between double quotes when nothing in it is special there,
// else between single quotes with every single quote closed, escaped and reopened.
QString shellQuoted(const QString &path);
// The command blocks of the run help for a downloaded file.
QString ollamaCommands(const QString &filePath, const QString &modelName);
QString lmStudioCommand(const QString &filePath);
QString unpackCommand(const QString &filePath);

// Public sites named in the run help.
inline const QString ollamaSite = QStringLiteral("https://ollama.com");
inline const QString lmStudioSite = QStringLiteral("https://lmstudio.ai");

} // namespace ModelTabText
