#pragma once

// Runs document operations on a few files without a window: a private batch does the work, then
// every item's results are written as files into a chosen folder. The application keeps one
// runner for the whole process; the run-from-anywhere road and the hot folders both use it.

#include "VeskCore/BatchItem.h"
#include "VeskCore/Operation.h"
#include "VeskCore/RunOptions.h"
#include "VeskCore/VeskService.h"
#include "VeskCore/VideoJobRunner.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What one quick run did.
struct QuickResult {
    std::vector<BatchItem> items; // the private batch's items after the run, in order
    QList<QUrl> written;          // result files written into the output folder, in order
    QList<QUrl> links;            // share links the run created
    std::vector<QString> failures; // one text per operation that ended in error
    std::vector<QString> skipped;  // one text per operation that did not apply or was skipped

    // The one-line report: "2 files saved, 1 link copied, 1 skipped", a lone skipped text, or
    // "Nothing to do".
    QString summary() const;
};

class QuickRunner final {
public:
    using Measure = std::function<QCoro::Task<std::optional<double>>(QUrl)>;
    using FinishHook = std::function<void(const std::vector<BatchItem> &items)>;

    QuickRunner(std::shared_ptr<VeskService> service, QUrl outputs, VideoJobRunner jobs, Measure measure);

    const std::shared_ptr<VeskService> &service() const { return m_service; }
    const QUrl &outputs() const { return m_outputs; }

    // Called with the batch's items after every run, before any result file is written.
    const FinishHook &onFinished() const { return m_onFinished; }
    void setOnFinished(FinishHook hook) { m_onFinished = std::move(hook); }

    // Performs `operations` on `files` with `options` and writes the results into `folder`.
    // Runs on the main thread and never throws. Runs do not share state; several may overlap.
    QCoro::Task<QuickResult> run(OperationSet operations, QList<QUrl> files, RunOptions options, QUrl folder);

    // What a run reports once its batch has finished: visits the items in order, notes the
    // operations that did not apply, failed or were skipped and the links made, and writes each
    // item's result files into `folder`. A result file that cannot be written is a failure of
    // its item ("<file name>: couldn't save the results: <reason>"); the files written before it
    // are still listed. Synchronous file work; never throws.
    static QuickResult collect(const OperationSet &operations, std::vector<BatchItem> items, const QUrl &folder);

private:
    std::shared_ptr<VeskService> m_service;
    QUrl m_outputs;
    VideoJobRunner m_jobs;
    Measure m_measure;
    FinishHook m_onFinished;
};
