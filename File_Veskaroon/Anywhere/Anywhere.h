#pragma once

// Work started outside the main window: the tray icon, the desktop's D-Bus calls and the clipboard
// command all end here. `runAnywhere` runs operations on files into the anywhere output folder and
// reports the outcome (links to the clipboard, the written files shown in the file manager or
// offered on the notification, one notification); `redactClipboard` redacts the clipboard's text in place; `redactText` redacts a
// piece of text.
//
// The root model keeps the observed state (the activity line and the last result); this object
// reaches it, the runner and the service through the parts it is given. `partsFor` gives the
// parts of the application's model.
//
// Lives on the main thread.

#include "File_Veskaroon/Anywhere/AnywhereSettings.h"
#include "VeskCore/QuickRunner.h"
#include "VeskCore/VeskService.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class AppModel;
class QClipboard;

// How a script or a file manager asked for a run (Anywhere::ScriptRun).
struct AnywhereScriptRun {
    bool reveal = false;          // show the written files at once (`--reveal`)
    bool fromFileManager = false; // a file manager's action: signed out, the window comes forward and says so
};

class Anywhere final : public QObject {
    Q_OBJECT
public:
    struct Parts {
        QuickRunner *quick = nullptr;       // runs the operations; outlives this object
        AnywhereSettings *settings = nullptr; // options and output folder; outlives this object
        std::shared_ptr<VeskService> service; // personal-data detection for text
        std::function<bool()> signedIn;
        // Posts one notification without waiting for it; failures are dropped.
        std::function<void(QString title, QString body)> notify;
        // Posts one notification with a button titled `actionTitle` that calls `chosen`, without
        // waiting for it; none: `notify`, without the button.
        std::function<void(QString title, QString body, QString actionTitle, std::function<void()> chosen)> notifyWithAction;
        std::function<void(std::optional<QString>)> setActivity;
        std::function<void(std::optional<QuickResult>)> setLastQuickResult;
        // Reloads the account; none: nothing is reloaded.
        std::function<QCoro::Task<void>()> refreshAccount;
        // Brings the application forward; none: nothing happens.
        std::function<void()> activate;
        // Shows the written files in the file manager; default: `revealInFileManager`.
        std::function<void(const QList<QUrl> &)> reveal;
        // The clipboard; none: the application's.
        QClipboard *clipboard = nullptr;
        // Asks the user in the application whether `files` may be shared as public links: true
        // only when the user chose "Share"; none: refused.
        std::function<QCoro::Task<bool>(QList<QUrl> files)> confirmShare;
        // Waits until the stored sign-in has been looked up (a start from the command line calls
        // in while it is); none: nothing to wait for.
        std::function<QCoro::Task<void>()> settleSession;
    };

    // What a script, a desktop shortcut or a file-manager action gets back from a file run: the
    // values (one item each) or the reason it failed.
    struct ScriptResult {
        QStringList values;
        std::optional<QString> failure;
        // What the run skipped or failed, one a line ("a.gz: Redact: can't chew this file type"),
        // the failures first.
        QStringList problems = {};
    };

    // What a finished run does with the files it wrote: `show` them in the file manager at once
    // (the user started the run in this application: the tray), or `offer` them on the
    // notification's "Show in Files" button (a script or a file manager started it: a script over a
    // hundred files must not open a hundred windows).
    enum class Reveal { show, offer };

    // How a script or a file manager asked for a run.
    using ScriptRun = AnywhereScriptRun;

    // The parts of the application's root model: its runner, service client, sign-in state,
    // notifications, activity line, last result, account refresh and main window.
    static Parts partsFor(AppModel &model, AnywhereSettings &settings);

    explicit Anywhere(Parts parts, QObject *parent = nullptr);
    ~Anywhere() override;

    AnywhereSettings &settings() const { return *m_parts.settings; }

    // Runs `operations` on `files` into the anywhere output folder and reports the result; nothing
    // when this computer is not signed in (the user is told to sign in).
    QCoro::Task<std::optional<QuickResult>> runAnywhere(OperationSet operations, QList<QUrl> files, Reveal reveal = Reveal::show);
    // A file run for another program: nothing runs while signed out (nothing is posted either,
    // unless a file manager asked: then the window comes forward and the sign-in notification is
    // posted); a run
    // that shares asks the user first and uploads nothing when refused; a run that wrote nothing,
    // shared nothing and failed is a failure with its first message. Otherwise the values of
    // `scriptValues`.
    // The written files are offered on the notification, or shown at once when `how.reveal`.
    QCoro::Task<ScriptResult> runForScript(OperationSet operations, QList<QUrl> files, ScriptRun how = {});
    // Text redaction for another program: the redacted text as the one value, or why there is
    // none: the sign-in sentence while signed out (nothing is sent then), else the error's own text.
    QCoro::Task<ScriptResult> redactTextForScript(QString text);
    // Links to the clipboard (one a line), the notification, the written files shown or offered.
    void reportQuickResult(const QuickResult &result, const QString &title, Reveal reveal = Reveal::show);
    // The redacted text and the number of redacted spans; throws what the detection throws.
    QCoro::Task<std::pair<QString, qint64>> redactText(QString text);
    // Redacts the clipboard's plain text in place; reports through notifications only.
    QCoro::Task<void> redactClipboard();

    // The operations' titles, one per member, in the set's order.
    static QStringList operationTitles(const OperationSet &operations);
    // The title of a run's notification: the titles sorted by plain comparison, as a list of the
    // current locale ("Redact and Share").
    static QString runTitle(const OperationSet &operations);
    // "Chewing 2 files…"
    static QString activityText(qsizetype files);
    // "3 bits blacked out. Ready to paste."
    static QString countSentence(qint64 count);
    // The notification body of a finished run: its first failure, else its summary with an upper-case
    // first letter.
    static QString reportBody(const QuickResult &result);

    // "Show in Files": the notification's button that shows the written files.
    static QString showInFilesTitle() { return QStringLiteral("Show in Files"); }
    // "Open File Veskaroon and sign in first."
    static QString signedOutFailure();
    // "Nothing was shared: sharing was declined in File Veskaroon."
    static QString shareDeclined();
    // "Share 2 files as links?"
    static QString shareQuestion(qsizetype files);
    // The files a share question names: the first three names, then how many more
    // ("“a.pdf”, “b.pdf”, “c.pdf”, and 2 more"), as a list of the current locale.
    static QString shareFileNames(const QList<QUrl> &files);
    // The values of a run for another program: the share links when it shared; the summaries when
    // it only summarised (one file: its summary alone; more: each file's name above its summary,
    // the blocks apart by a blank line); otherwise the written files' paths.
    static QStringList scriptValues(const OperationSet &operations, const QuickResult &result);

    // Shows `files` selected in the desktop's file manager (their folders where it cannot select).
    static void revealInFileManager(const QList<QUrl> &files);

private:
    QClipboard *clipboard() const;
    static QCoro::Task<std::optional<QuickResult>> runIn(QPointer<Anywhere> self, OperationSet operations, QList<QUrl> files,
                                                         Reveal reveal);
    static QCoro::Task<std::pair<QString, qint64>> redactTextIn(std::shared_ptr<VeskService> service, RunOptions options,
                                                                QString text, std::stop_token token);
    static QCoro::Task<void> redactClipboardIn(QPointer<Anywhere> self);
    static QCoro::Task<ScriptResult> redactTextForScriptIn(QPointer<Anywhere> self, QString text);
    static QCoro::Task<ScriptResult> runForScriptIn(QPointer<Anywhere> self, OperationSet operations, QList<QUrl> files,
                                                    ScriptRun how);

    Parts m_parts;
    // Stopped when this object goes: detections under way end without touching anything.
    std::stop_source m_lifetime;
};
