#include "VeskCore/QuickRunner.h"

#include "Base/Async.h"
#include "Base/Error.h"
#include "VeskCore/Batch.h"
#include "VeskCore/OutputWriter.h"

#include <QDebug>

namespace {

QString itemText(const QString &filename, Operation op, const QString &message)
{
    return filename + QStringLiteral(": ") + op.title() + QStringLiteral(": ") + message;
}

QString countText(qsizetype count, const char *noun, const char *verb)
{
    QString text = QString::number(count) + QLatin1Char(' ') + QLatin1String(noun);
    if (count != 1)
        text += QLatin1Char('s');
    return text + QLatin1Char(' ') + QLatin1String(verb);
}

} // namespace

QuickRunner::QuickRunner(std::shared_ptr<VeskService> service, QUrl outputs, VideoJobRunner jobs, Measure measure)
    : m_service(std::move(service)), m_outputs(std::move(outputs)), m_jobs(std::move(jobs)), m_measure(std::move(measure))
{
}

QString QuickResult::summary() const
{
    QStringList parts;
    if (!written.isEmpty())
        parts << countText(written.size(), "file", "saved");
    if (!links.isEmpty())
        parts << countText(links.size(), "link", "copied");
    if (!failures.empty())
        parts << QString::number(failures.size()) + QStringLiteral(" failed");
    if (parts.isEmpty())
        return skipped.empty() ? QStringLiteral("Nothing to do") : skipped.front();
    if (!skipped.empty())
        parts << QString::number(skipped.size()) + QStringLiteral(" skipped");
    return parts.join(QStringLiteral(", "));
}

QCoro::Task<QuickResult> QuickRunner::run(OperationSet operations, QList<QUrl> files, RunOptions options, QUrl folder)
{
    // Nothing of the runner is touched after the first wait: what the run needs is copied here.
    const FinishHook onFinished = m_onFinished;
    auto batch = std::make_unique<Batch>(m_service, m_outputs, m_jobs, m_measure);

    batch->setPiiGroup(options.piiGroup);
    batch->setFaces(options.faces);
    batch->setImageStyle(options.imageStyle);
    batch->setAudioMode(options.audioMode);
    batch->setIncludeWords(options.includeWords);
    batch->setKeepWords(options.keepWords);
    batch->setSummaryLength(options.summaryLength);
    batch->setShareExpiry(options.shareExpiry);
    batch->setShareMaxDownloads(options.shareMaxDownloads);
    // A quick run shares redacted copies only and writes one summary per file, never an overview.
    batch->setShareSource(ShareSource::redacted);
    batch->setCombineSummaries(false);

    // A link is only ever made to a redacted copy: sharing without redacting redacts first. The copy
    // made only for the link is not written as a result.
    OperationSet run = operations;
    if (operations.contains(Operation::share))
        run.insert(Operation::piiRedact);
    batch->setSelected(run);
    batch->add(files);
    co_await batch->run(false);

    std::vector<BatchItem> items = batch->items();
    batch.reset();
    if (onFinished) {
        try {
            onFinished(items);
        } catch (const std::exception &error) {
            qWarning() << "The quick run's finish hook failed:" << describeError(error);
        }
    }

    // The result files are written on the pool: a redacted video can be large.
    auto work = [operations = std::move(operations), items = std::move(items), folder = std::move(folder)] {
        return collect(operations, items, folder);
    };
    QuickResult result = co_await Async::run(std::move(work));
    co_return result;
}

QuickResult QuickRunner::collect(const OperationSet &operations, std::vector<BatchItem> items, const QUrl &folder)
{
    QuickResult result;
    result.items = std::move(items);
    for (const BatchItem &item : result.items) {
        const QString &name = item.file.filename;
        for (Operation op : operations) {
            if (!item.state(op) && !op.accepts(item.file.url))
                result.skipped.push_back(itemText(name, op, Batch::unacceptedMessage()));
        }
        for (const auto &[op, state] : item.ops) {
            if (state.status == OpState::Status::error)
                result.failures.push_back(itemText(name, op, state.message.value_or(QStringLiteral("failed"))));
            else if (state.status == OpState::Status::skipped)
                result.skipped.push_back(itemText(name, op, state.message.value_or(QStringLiteral("skipped"))));
            if (state.result) {
                if (const auto *shared = state.result->as<OpResult::Shared>())
                    result.links << shared->url;
            }
        }

        // A folder that cannot be written fails every item; only an item that had results to save
        // reports it, so nothing produced is ever lost without a word.
        // Only the results of the operations asked for are written.
        BatchItem asked = item;
        std::erase_if(asked.ops, [&operations](const auto &entry) { return !operations.contains(entry.first); });
        try {
            result.written += OutputWriter::write(asked, folder);
        } catch (const OutputWriter::WriteError &error) {
            result.written += error.written();
            if (OutputWriter::hasResultFiles(asked))
                result.failures.push_back(name + QStringLiteral(": couldn't save the results: ") + error.description());
        } catch (const std::exception &error) {
            if (OutputWriter::hasResultFiles(asked))
                result.failures.push_back(name + QStringLiteral(": couldn't save the results: ") + describeError(error));
        }
    }
    return result;
}
