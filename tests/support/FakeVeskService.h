/*
 * Lets a test play the service for code that takes a VeskService. Most calls pair an override with
 * a std::function field named on_ plus the method name: the override notes its name in one shared
 * list, hands its arguments to the field and awaits the task that comes back, so results and
 * exceptions reach the caller unchanged. Two macros generate these pairs; redact, the two hints
 * and chat differ from the pattern and are written out. A field has to be set before the call is
 * made, because a QCoro task starts running at once.
 */
#pragma once

// A VeskService for tests: records every call by name and answers through the handler a test sets
// for that call; a call without a handler fails with "Not scripted: <name>".

#include "VeskCore/VeskService.h"

#include <QStringList>

#include <functional>
#include <stdexcept>

// Because the methods are marked override, a signature changed in VeskService stops this class
// from compiling until the parameter list here, and the argument list beside it, follow.
class FakeVeskService : public VeskService {
public:
    // Names in the order the calls began, repeats included: storeDocument followed by createShare
    // leaves "storeDocument", "createShare". The name goes in before the handler is looked up, so
    // an unscripted call shows up here too.
    QStringList calls;

// Params and Args carry their own parentheses, which keep the commas inside them from splitting
// the macro's arguments. Params serves both the field's type and the override, so the two cannot
// drift apart. The override is a coroutine: its throw is kept in the returned task and surfaces
// when the caller awaits it, not at the call. A handler that is a capturing coroutine lambda keeps
// its captures in the field, so neither the field nor this object may be replaced or destroyed
// while such a task is suspended.
#define VESK_FAKE(Result, name, Params, Args)                                                                  \
    std::function<QCoro::Task<Result> Params> on_##name;                                                       \
    QCoro::Task<Result> name Params override                                                                   \
    {                                                                                                          \
        calls << QStringLiteral(#name);                                                                        \
        if (!on_##name)                                                                                        \
            throw std::logic_error("Not scripted: " #name);                                                    \
        co_return co_await on_##name Args;                                                                     \
    }

    // Args must list the parameters in the order of Params, since the field has the same
    // signature. The files are moved because the coroutine owns its by-value parameters and does
    // not use them again.
    VESK_FAKE(ExtractResponse, extractDocuments, (std::vector<FileUpload> files, VeskClient::ExtractOptions options, std::stop_token token),
              (std::move(files), options, token))
    VESK_FAKE(ExtractResponse, extractTexts,
              (std::vector<std::pair<QString, std::vector<QString>>> documents, bool summarise, SummaryLength length, bool enrich,
               int window, std::stop_token token),
              (std::move(documents), summarise, length, enrich, window, token))
    VESK_FAKE(QString, combineSummaries, (std::vector<std::pair<QString, QString>> items, SummaryLength length, std::stop_token token),
              (std::move(items), length, token))
    VESK_FAKE(PiiResponse, detectPii, (std::vector<FileUpload> files, VeskClient::PiiOptions options, std::stop_token token),
              (std::move(files), std::move(options), token))
    VESK_FAKE(std::vector<PiiEntity>, detectPiiInText, (QString text, PiiGroup group, std::stop_token token),
              (std::move(text), group, token))
    // The folder for copies is not used: scripted answers carry their copies as text.
    std::function<QCoro::Task<RedactionResponse>(std::vector<FileUpload>, VeskClient::PiiOptions, std::stop_token)> on_redact;
    // Not made with VESK_FAKE, which would give handler and override the same parameters: here the
    // override takes four and drops the unnamed QString, while the handler takes three.
    QCoro::Task<RedactionResponse> redact(std::vector<FileUpload> files, VeskClient::PiiOptions options, QString,
                                          std::stop_token token) override
    {
        calls << QStringLiteral("redact");
        if (!on_redact)
            throw std::logic_error("Not scripted: redact");
        co_return co_await on_redact(std::move(files), std::move(options), token);
    }
    // This line, for example, declares the field on_storeDocument and the override storeDocument.
    // With the field empty, a call adds "storeDocument" to the list and its task fails with "Not
    // scripted: storeDocument".
    VESK_FAKE(StoredDocument, storeDocument, (FileUpload file, std::stop_token token), (std::move(file), token))
    VESK_FAKE(ShareLink, createShare, (QString documentId, qint64 expiresIn, std::optional<qint64> maxDownloads, std::stop_token token),
              (std::move(documentId), expiresIn, maxDownloads, token))
    VESK_FAKE(std::vector<ShareLink>, listShares, (QString documentId, std::stop_token token), (std::move(documentId), token))
    VESK_FAKE(GraphExtraction, extractGraph,
              (std::vector<QString> chunks, std::vector<std::pair<QString, QString>> entityTypes,
               std::vector<std::pair<QString, QString>> relationTypes, std::stop_token token),
              (std::move(chunks), std::move(entityTypes), std::move(relationTypes), token))
    VESK_FAKE(VideoJob, createVideoJob, (QString filename, qint64 sizeBytes, double durationSeconds, VideoJobOptions options, std::stop_token token),
              (std::move(filename), sizeBytes, durationSeconds, std::move(options), token))
    VESK_FAKE(VideoJob, startJob, (QString jobId, std::stop_token token), (std::move(jobId), token))
    VESK_FAKE(VideoJob, job, (QString jobId, std::stop_token token), (std::move(jobId), token))
    VESK_FAKE(std::vector<VideoJob>, jobs, (std::stop_token token), (token))
    VESK_FAKE(VideoJob, cancelJob, (QString jobId, std::stop_token token), (std::move(jobId), token))
    VESK_FAKE(QByteArray, jobResultPart, (QString jobId, qint64 index, std::stop_token token), (std::move(jobId), index, token))
    VESK_FAKE(QString, jobCaptions, (QString jobId, std::stop_token token), (std::move(jobId), token))
    VESK_FAKE(VideoJob, startJobNotifying, (QString jobId, bool notify, std::stop_token token), (std::move(jobId), notify, token))
    VESK_FAKE(FinetuneEstimate, estimateFinetune, (qint64 chunks, qint64 characters, std::stop_token token), (chunks, characters, token))
    VESK_FAKE(VideoJob, createFinetuneJob,
              (QString name, qint64 sizeBytes, qint64 chunks, qint64 characters, bool keepDataset, std::stop_token token),
              (std::move(name), sizeBytes, chunks, characters, keepDataset, token))
    VESK_FAKE(std::vector<TrainedModel>, models, (std::stop_token token), (token))
    VESK_FAKE(TrainedModel, model, (QString modelId, std::stop_token token), (std::move(modelId), token))
    VESK_FAKE(QByteArray, modelFilePart, (QString modelId, TrainedModel::FileKind kind, qint64 index, std::stop_token token),
              (std::move(modelId), kind, index, token))
#undef VESK_FAKE

#define VESK_FAKE_VOID(name, Params, Args)                                                                     \
    std::function<QCoro::Task<void> Params> on_##name;                                                         \
    QCoro::Task<void> name Params override                                                                     \
    {                                                                                                          \
        calls << QStringLiteral(#name);                                                                        \
        if (!on_##name)                                                                                        \
            throw std::logic_error("Not scripted: " #name);                                                    \
        co_await on_##name Args;                                                                               \
    }

    VESK_FAKE_VOID(revokeShare, (QString documentId, QString shareId, std::stop_token token),
                   (std::move(documentId), std::move(shareId), token))
    VESK_FAKE_VOID(uploadJobPart, (QString jobId, qint64 index, QByteArray data, std::stop_token token),
                   (std::move(jobId), index, std::move(data), token))
    VESK_FAKE_VOID(deleteModel, (QString modelId, std::stop_token token), (std::move(modelId), token))
#undef VESK_FAKE_VOID

    // The hints never fail: unscripted they just return.
    QCoro::Task<void> wakeWorker() override
    {
        calls << QStringLiteral("wakeWorker");
        // The co_return is what makes this body a coroutine; without it there would be no task to
        // return. The task is already finished when the caller gets it.
        co_return;
    }
    QCoro::Task<void> warmModel() override
    {
        calls << QStringLiteral("warmModel");
        co_return;
    }

    // Returns the receiving end of a channel instead of a task, so the test decides when events
    // arrive by keeping the sender.
    std::function<Async::Receiver<ChatEvent>(std::vector<ChatDocument>, std::vector<ChatMessage>, std::optional<QString>,
                                             std::optional<QString>, std::optional<QString>)>
        on_chat;
    Async::Receiver<ChatEvent> chat(std::vector<ChatDocument> documents, std::vector<ChatMessage> messages,
                                    std::optional<QString> conversationSummary, std::optional<QString> continuationToken,
                                    std::optional<QString> model) override
    {
        calls << QStringLiteral("chat");
        // This method is no coroutine, so the handler runs inside the call and an exception it
        // throws leaves chat() directly.
        if (on_chat)
            return on_chat(std::move(documents), std::move(messages), std::move(conversationSummary),
                           std::move(continuationToken), std::move(model));
        auto [sender, receiver] = Async::makeChannel<ChatEvent>();
        // The error travels through the channel, so the caller meets it where it reads events, as
        // a failure of the stream, and not at the call to chat().
        sender.fail(std::make_exception_ptr(std::logic_error("Not scripted: chat")));
        // A structured binding is not moved implicitly on return, hence the explicit std::move.
        return std::move(receiver);
    }
};
