#include "File_Veskaroon/Anywhere/OutsideCommands.h"

#include "Base/Async.h"
#include "File_Veskaroon/Anywhere/CommandLine.h"

#include <QtDebug>

namespace outside_commands_runs {

QCoro::Task<void> runQuietly(QPointer<OutsideCommands> commands, OperationSet operations, QList<QUrl> files)
{
    // Nobody waits for the answer: the run reports as every run from anywhere does, and a declined
    // share has nothing to report.
    if (commands)
        co_await commands->run(std::move(operations), std::move(files));
}

QCoro::Task<Anywhere::ScriptResult> runForScriptOf(QPointer<Anywhere> anywhere, OperationSet operations, QList<QUrl> files,
                                                   Anywhere::ScriptRun how)
{
    if (!anywhere)
        co_return Anywhere::ScriptResult{{}, Anywhere::signedOutFailure()};
    co_return co_await anywhere->runForScript(std::move(operations), std::move(files), how);
}

QCoro::Task<Anywhere::ScriptResult> redactTextOf(QPointer<Anywhere> anywhere, QString text)
{
    if (!anywhere)
        co_return Anywhere::ScriptResult{{}, Anywhere::signedOutFailure()};
    co_return co_await anywhere->redactTextForScript(std::move(text));
}

QCoro::Task<void> redactClipboardOf(QPointer<Anywhere> anywhere)
{
    if (anywhere)
        co_await anywhere->redactClipboard();
}

} // namespace outside_commands_runs

OutsideCommands::OutsideCommands(Anywhere &anywhere, Inbox::LaunchHandlers handlers, QObject *parent)
    : QObject(parent), m_anywhere(&anywhere), m_handlers(std::move(handlers))
{
    const QPointer<OutsideCommands> self(this);
    m_handlers.runOperations = [self](const OperationSet &operations, const QList<QUrl> &files) {
        Async::detach(outside_commands_runs::runQuietly(self, operations, files));
    };
    // Files handed over for the batch ("Add to Pond", "Open With") are seen arriving.
    if (m_handlers.addToBatch) {
        m_handlers.addToBatch = [add = m_handlers.addToBatch, activate = m_handlers.activate](const QList<QUrl> &files) {
            add(files);
            if (activate && !files.isEmpty())
                activate();
        };
    }
}

QCoro::Task<Anywhere::ScriptResult> OutsideCommands::run(OperationSet operations, QList<QUrl> files, Anywhere::ScriptRun how)
{
    return outside_commands_runs::runForScriptOf(m_anywhere, std::move(operations), std::move(files), how);
}

void OutsideCommands::addToPond(const QList<QUrl> &files)
{
    // Adding brings the window forward, also when the batch held every file already.
    if (m_handlers.addToBatch && !files.isEmpty())
        m_handlers.addToBatch(files);
    else if (m_handlers.activate)
        m_handlers.activate();
}

QCoro::Task<Anywhere::ScriptResult> OutsideCommands::redactText(QString text)
{
    return outside_commands_runs::redactTextOf(m_anywhere, std::move(text));
}

QCoro::Task<void> OutsideCommands::redactClipboard() { return outside_commands_runs::redactClipboardOf(m_anywhere); }

std::optional<QString> OutsideCommands::refusal(const QStringList &arguments)
{
    // A start answers help, refusals and text redaction itself; it hands over what is left, so
    // only that is taken.
    const CommandLine::Plan plan = CommandLine::plan(arguments);
    switch (plan.action) {
    case CommandLine::Action::application:
    case CommandLine::Action::run:
        return std::nullopt;
    case CommandLine::Action::refuse:
        return plan.reasons.join(QStringLiteral("; "));
    case CommandLine::Action::help:
    case CommandLine::Action::version:
    case CommandLine::Action::redactText:
        break;
    }
    return QStringLiteral("it asks for what a start answers itself");
}

bool OutsideCommands::take(const QStringList &arguments)
{
    if (const auto reason = refusal(arguments)) {
        qWarning().noquote() << "File Veskaroon refused a start's arguments:" << *reason;
        return false;
    }
    Inbox::handle(Inbox::parseArguments(arguments), m_handlers);
    return true;
}
