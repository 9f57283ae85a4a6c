#include "File_Veskaroon/Anywhere/AnywhereBus.h"

#include "Base/Async.h"
#include "File_Veskaroon/Anywhere/Anywhere.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDir>
#include <QTimer>

#include <memory>

namespace {

QCoro::Task<void> runAndAnswer(QPointer<Anywhere> anywhere, OperationSet operations, QList<QUrl> files, QDBusConnection bus,
                               QDBusMessage call, bool asText)
{
    Anywhere::ScriptResult result{{}, Anywhere::signedOutFailure()};
    if (anywhere)
        result = co_await anywhere->runForScript(std::move(operations), std::move(files));
    if (result.failure) {
        bus.send(call.createErrorReply(AnywhereBus::failedError, *result.failure));
        co_return;
    }
    bus.send(asText ? call.createReply(result.values.join(QLatin1Char('\n'))) : call.createReply(result.values));
}

QCoro::Task<void> runDetached(QPointer<Anywhere> anywhere, OperationSet operations, QList<QUrl> files)
{
    if (anywhere)
        co_await anywhere->runAnywhere(std::move(operations), std::move(files));
}

QCoro::Task<void> redactClipboardDetached(QPointer<Anywhere> anywhere)
{
    if (anywhere)
        co_await anywhere->redactClipboard();
}

// One pending RedactText call: answered once, by the redaction or by the time limit.
struct PendingReply {
    QDBusConnection bus;
    QDBusMessage call;
    bool answered = false;

    void answer(const std::optional<QString> &text)
    {
        if (answered)
            return;
        answered = true;
        bus.send(text ? call.createReply(*text) : call.createErrorReply(QDBusError::Failed, AnywhereBus::redactFailure()));
    }
};

QCoro::Task<void> redactAndAnswer(QPointer<Anywhere> anywhere, QString text, std::shared_ptr<PendingReply> pending)
{
    std::optional<QString> redacted;
    try {
        if (anywhere)
            redacted = (co_await anywhere->redactText(std::move(text))).first;
    } catch (...) {
        redacted.reset();
    }
    pending->answer(redacted);
}

} // namespace

AnywhereBus::AnywhereBus(Anywhere &anywhere, std::function<void(const QList<QUrl> &)> addToBatch, QObject *parent)
    : QObject(parent), m_anywhere(&anywhere), m_addToBatch(std::move(addToBatch))
{
}

bool AnywhereBus::registerOn(QDBusConnection bus, bool claimName)
{
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots))
        return false;
    return !claimName || bus.registerService(serviceName);
}

std::optional<QList<QUrl>> AnywhereBus::fileURLs(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths) {
        // Only whole local paths: a relative one would depend on this process's working folder.
        if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(0))) {
            if (calledFromDBus())
                sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Not an absolute file path: ") + path);
            return std::nullopt;
        }
        urls << QUrl::fromLocalFile(QDir::cleanPath(path));
    }
    return urls;
}

void AnywhereBus::run(OperationSet operations, const QStringList &paths, bool asText)
{
    const auto urls = fileURLs(paths);
    if (!urls || !m_anywhere)
        return;
    if (urls->isEmpty()) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No files given"));
        return;
    }
    if (!calledFromDBus()) {
        Async::detach(runDetached(m_anywhere, std::move(operations), *urls));
        return;
    }
    setDelayedReply(true);
    Async::detach(runAndAnswer(m_anywhere, std::move(operations), *urls, connection(), message(), asText));
}

QStringList AnywhereBus::RunOperations(const QStringList &operations, const QStringList &paths)
{
    OperationSet set;
    for (const QString &raw : operations) {
        const auto op = Operation::fromRawValue(raw);
        if (!op) {
            if (calledFromDBus())
                sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Unknown operation: ") + raw);
            return {};
        }
        set.insert(*op);
    }
    if (set.empty()) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No operations given"));
        return {};
    }
    run(std::move(set), paths);
    return {};
}

QStringList AnywhereBus::RedactFiles(const QStringList &paths)
{
    run({Operation::piiRedact}, paths);
    return {};
}

QString AnywhereBus::SummariseFiles(const QStringList &paths)
{
    run({Operation::summarise}, paths, true);
    return {};
}

QStringList AnywhereBus::SniffFiles(const QStringList &paths)
{
    run({Operation::piiDetect}, paths);
    return {};
}

QStringList AnywhereBus::ExtractFiles(const QStringList &paths)
{
    run({Operation::extract}, paths);
    return {};
}

QStringList AnywhereBus::ShareFiles(const QStringList &paths)
{
    run({Operation::piiRedact, Operation::share}, paths);
    return {};
}

void AnywhereBus::AddToPond(const QStringList &paths)
{
    const auto urls = fileURLs(paths);
    if (!urls || urls->isEmpty() || !m_addToBatch)
        return;
    m_addToBatch(*urls);
}

QString AnywhereBus::RedactText(const QString &text)
{
    if (!calledFromDBus() || !m_anywhere)
        return {};
    setDelayedReply(true);
    auto pending = std::make_shared<PendingReply>(PendingReply{connection(), message()});
    QTimer::singleShot(m_redactLimit, this, [pending] { pending->answer(std::nullopt); });
    Async::detach(redactAndAnswer(m_anywhere, text, pending));
    return {};
}

void AnywhereBus::RedactClipboard()
{
    if (m_anywhere)
        Async::detach(redactClipboardDetached(m_anywhere));
}
