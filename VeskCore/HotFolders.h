#pragma once

// The hot folders: the watched-folder rules ("hot-folders.json"), one polling task per enabled
// rule, and the hand-over of settled new files to quick runs. Lives on the main thread; files in
// a watched folder are only read, never moved, renamed or deleted.

#include "VeskCore/HotFolderRule.h"
#include "VeskCore/HotFolderScanner.h"
#include "VeskCore/QuickRunner.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <vector>

class HotFolders : public QObject {
    Q_OBJECT
public:
    // One quick run: the operations, the files, the options and the output folder.
    using Run = std::function<QCoro::Task<QuickResult>(OperationSet, QList<QUrl>, RunOptions, QUrl)>;
    // The pause between two passes; throws Async::Cancelled when the token stops.
    using Sleep = std::function<QCoro::Task<void>(std::chrono::milliseconds, std::stop_token)>;
    using RunHook = std::function<void(const HotFolderRule &rule, const QuickResult &result)>;

    static inline const QString watchedFolderGone = QStringLiteral("Can't open the watched folder any more: pick it again");
    static inline const QString outputFolderGone = QStringLiteral("Can't open the output folder any more: pick it again");
    static inline const QString waitingForSignIn = QStringLiteral("Waiting for sign-in: new files run once you sign in");
    static inline const QString outputInsideWatched =
        QStringLiteral("The results can't go into the watched folder or a folder inside it: pick another output folder");

    // Reads the rules file at `store`; starts nothing. `runner` must outlive the coordinator.
    HotFolders(QString store, QuickRunner &runner, std::chrono::milliseconds interval, QObject *parent = nullptr);
    // As above with the run given as a function; `sleep` defaults to the steady-clock sleep.
    HotFolders(QString store, Run run, std::chrono::milliseconds interval, Sleep sleep = {}, QObject *parent = nullptr);
    ~HotFolders() override;

    const std::vector<HotFolderRule> &rules() const { return m_rules; }
    // The latest status line of each rule, by rule id; memory only.
    const std::map<QUuid, QString> &lastActivity() const { return m_lastActivity; }
    const QString &store() const { return m_store; }

    // Called after each completed run of a rule.
    void setOnRun(RunHook hook) { m_onRun = std::move(hook); }

    // Cancels every watch task and starts one for each enabled rule. Handled files and status
    // lines are kept.
    void restartWatching();
    // Cancels every watch task; handled files and status lines are kept.
    void stopAll();
    // Signed out: stops watching, and every enabled rule's status line says it waits for sign-in.
    // Files that arrive meanwhile are run by the next `restartWatching` (at sign-in); adding or
    // changing a rule starts nothing until then.
    void waitForSignIn();
    bool isWaitingForSignIn() const { return m_waitingForSignIn; }

    // Appends the rule, saves and restarts watching. Refuses (false, nothing changes) a rule whose
    // output folder is its watched folder or lies inside it.
    bool add(const HotFolderRule &rule);
    // Replaces the first rule with the same id, saves and restarts watching. Does nothing (false)
    // when no rule has that id or when the rule is refused as by `add`.
    bool update(const HotFolderRule &rule);
    // Removes every rule with `id`, stops its watch task and saves.
    void remove(const QUuid &id);
    // Writes the whole list; a failure keeps the list in memory and the file as it was, and is told
    // by `saveError`. A rules file that could not be read at start is first moved aside as
    // "<name>.unreadable-<UTC time>".
    void save();
    // Why the last save failed ("The vesk couldn't save your hot folders. Could not write …"), or
    // empty once one lands.
    const QString &saveError() const { return m_saveError; }
    // Whether the rules file was there at start but could not be read (it starts empty then).
    bool fileWasUnreadable() const { return m_fileWasUnreadable; }
    // Whether that file is still in its place, to be moved aside by the next save.
    bool keepsAsideAtNextSave() const { return m_keepAsideBeforeSave; }
    const QString &file() const { return m_store; }

    // Why the rule cannot be kept, or nothing: its output folder is its watched folder or inside it
    // (compared as canonical paths; a bookmark that does not resolve is not judged here).
    static std::optional<QString> refusal(const HotFolderRule &rule);

    // The bookmark of a picked folder; throws Bookmarks::BookmarkError when it cannot be made.
    static QByteArray bookmark(const QUrl &folder);
    // The folder the data names, or nothing. Never throws.
    static std::optional<QUrl> resolveBookmark(const QByteArray &data);

    // The fingerprints that will not be handed over for a rule.
    QSet<HotFolderScanner::Fingerprint> handled(const QUuid &id) const;
    // The watch tasks that have not ended yet, cancelled ones included.
    int liveTasks() const { return m_liveTasks; }

signals:
    void rulesChanged();
    void lastActivityChanged();
    void saveErrorChanged();

private:
    void restartUnlessWaiting();
    void setSaveError(const QString &sentence);
    void load();
    void setLastActivity(const QUuid &id, const QString &line);
    void cancel(const QUuid &id);

    static QCoro::Task<void> watch(QPointer<HotFolders> self, HotFolderRule rule, std::stop_token token);
    static QCoro::Task<void> process(QPointer<HotFolders> self, HotFolderRule rule, QList<QUrl> files,
                                     HotFolderScanner::Scan current);

    std::vector<HotFolderRule> m_rules;
    std::map<QUuid, QString> m_lastActivity;
    QString m_store;
    QString m_saveError;
    Run m_run;
    HotFolderScanner m_scanner;
    std::chrono::milliseconds m_interval;
    Sleep m_sleep;
    std::map<QUuid, QSet<HotFolderScanner::Fingerprint>> m_handled;
    // The watched folder each rule's files were first taken stock of; a watch that resumes on the
    // same folder takes no new stock, so files that came while it was stopped are run.
    std::map<QUuid, QByteArray> m_baselined;
    bool m_waitingForSignIn = false;
    // Every task started for a rule id by the latest restart (two rules may share an id).
    std::map<QUuid, std::vector<std::stop_source>> m_watching;
    RunHook m_onRun;
    int m_liveTasks = 0;
    bool m_keepAsideBeforeSave = false; // the file on disk could not be read
    bool m_fileWasUnreadable = false;
};
