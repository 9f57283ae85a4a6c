#include "File_Veskaroon/Anywhere/AnywhereBus.h"

#include "Base/Async.h"
#include "File_Veskaroon/Anywhere/OutsideCommands.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDir>
#include <QTimer>

#include <memory>

namespace anywhere_bus_calls {

QCoro::Task<void> runAndAnswer(QPointer<OutsideCommands> commands, OperationSet operations, QList<QUrl> files,
                               QDBusConnection bus, QDBusMessage call, bool asText, Anywhere::ScriptRun how)
{
    Anywhere::ScriptResult result{{}, Anywhere::signedOutFailure()};
    if (commands)
        result = co_await commands->run(std::move(operations), std::move(files), how);
    if (result.failure) {
        // Every skip and failure, the first failure first, so a caller can list them all.
        const QString reason = result.problems.isEmpty() ? *result.failure : result.problems.join(QLatin1Char('\n'));
        bus.send(call.createErrorReply(AnywhereBus::failedError, reason));
        co_return;
    }
    const QVariant values = asText ? QVariant(result.values.join(QLatin1Char('\n'))) : QVariant(result.values);
    bus.send(call.createReply(QVariantList{values, QVariant(result.problems)}));
}

QCoro::Task<void> runUnanswered(QPointer<OutsideCommands> commands, OperationSet operations, QList<QUrl> files,
                                Anywhere::ScriptRun how)
{
    if (commands)
        co_await commands->run(std::move(operations), std::move(files), how);
}

QCoro::Task<void> redactClipboardUnanswered(QPointer<OutsideCommands> commands)
{
    if (commands)
        co_await commands->redactClipboard();
}

// One pending RedactText call: answered once, by the redaction or by the time limit.
struct PendingRedaction {
    QDBusConnection bus;
    QDBusMessage call;
    bool answered = false;

    void answer(const Anywhere::ScriptResult &result)
    {
        if (answered)
            return;
        answered = true;
        bus.send(result.failure ? call.createErrorReply(AnywhereBus::failedError, *result.failure)
                                : call.createReply(result.values.value(0)));
    }
};

QCoro::Task<void> redactAndAnswer(QPointer<OutsideCommands> commands, QString text, std::shared_ptr<PendingRedaction> pending)
{
    Anywhere::ScriptResult result{{}, Anywhere::signedOutFailure()};
    if (commands)
        result = co_await commands->redactText(std::move(text));
    pending->answer(result);
}

} // namespace anywhere_bus_calls

AnywhereBus::AnywhereBus(OutsideCommands &commands, QObject *parent) : QObject(parent), m_commands(&commands) {}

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

void AnywhereBus::run(OperationSet operations, const QStringList &paths, bool asText, Anywhere::ScriptRun how)
{
    const auto urls = fileURLs(paths);
    if (!urls || !m_commands)
        return;
    if (urls->isEmpty()) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No files given"));
        return;
    }
    if (!calledFromDBus()) {
        Async::detach(anywhere_bus_calls::runUnanswered(m_commands, std::move(operations), *urls, how));
        return;
    }
    setDelayedReply(true);
    Async::detach(anywhere_bus_calls::runAndAnswer(m_commands, std::move(operations), *urls, connection(), message(), asText, how));
}

std::optional<OperationSet> AnywhereBus::operationsOf(const QStringList &raw)
{
    OperationSet set;
    for (const QString &value : raw) {
        const auto op = Operation::fromRawValue(value);
        if (!op) {
            if (calledFromDBus())
                sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Unknown operation: ") + value);
            return std::nullopt;
        }
        set.insert(*op);
    }
    if (set.empty()) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No operations given"));
        return std::nullopt;
    }
    return set;
}

QStringList AnywhereBus::RunOperations(const QStringList &operations, const QStringList &paths, QStringList &)
{
    if (auto set = operationsOf(operations))
        run(std::move(*set), paths);
    return {};
}

QStringList AnywhereBus::Run(const QStringList &operations, const QStringList &paths, const QVariantMap &options, QStringList &)
{
    Anywhere::ScriptRun how;
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        const bool known = it.key() == QLatin1String("reveal") || it.key() == QLatin1String("file-manager");
        if (!known || it.value().metaType() != QMetaType::fromType<bool>()) {
            if (calledFromDBus())
                sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Unknown option or not a boolean: ") + it.key());
            return {};
        }
        (it.key() == QLatin1String("reveal") ? how.reveal : how.fromFileManager) = it.value().toBool();
    }
    if (auto set = operationsOf(operations))
        run(std::move(*set), paths, false, how);
    return {};
}

QStringList AnywhereBus::RedactFiles(const QStringList &paths, QStringList &)
{
    run({Operation::piiRedact}, paths);
    return {};
}

QString AnywhereBus::SummariseFiles(const QStringList &paths, QStringList &)
{
    run({Operation::summarise}, paths, true);
    return {};
}

QStringList AnywhereBus::SniffFiles(const QStringList &paths, QStringList &)
{
    run({Operation::piiDetect}, paths);
    return {};
}

QStringList AnywhereBus::ExtractFiles(const QStringList &paths, QStringList &)
{
    run({Operation::extract}, paths);
    return {};
}

QStringList AnywhereBus::ShareFiles(const QStringList &paths, QStringList &)
{
    run({Operation::piiRedact, Operation::share}, paths);
    return {};
}

void AnywhereBus::AddToPond(const QStringList &paths)
{
    const auto urls = fileURLs(paths);
    if (!urls || urls->isEmpty() || !m_commands)
        return;
    m_commands->addToPond(*urls);
}

QString AnywhereBus::RedactText(const QString &text)
{
    if (!calledFromDBus() || !m_commands)
        return {};
    setDelayedReply(true);
    auto pending = std::make_shared<anywhere_bus_calls::PendingRedaction>(anywhere_bus_calls::PendingRedaction{connection(), message()});
    QTimer::singleShot(m_redactLimit, this, [pending] { pending->answer({{}, AnywhereBus::redactFailure()}); });
    Async::detach(anywhere_bus_calls::redactAndAnswer(m_commands, text, pending));
    return {};
}

void AnywhereBus::RedactClipboard()
{
    if (m_commands)
        Async::detach(anywhere_bus_calls::redactClipboardUnanswered(m_commands));
}
