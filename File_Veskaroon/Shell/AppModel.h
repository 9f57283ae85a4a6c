#pragma once

// The root model of the application: one per process, made in main before any window and kept
// until the process ends. It owns every long-lived object (the service client, the main window's
// batch, the run history, the quick runner, the hot folders, the video-job runner, the pond
// library), holds this computer's sign-in state, the account and the service's video jobs, signs
// in and out, starts the background work once signed in and posts desktop notifications.
//
// Lives on the main thread; every field changes there and notifies only when its value changes.
// Screens get the model through their constructors; code outside any window reaches it through
// AppModel::shared().

#include "Base/Settings.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "File_Veskaroon/Shell/Notifier.h"
#include "ServiceClient/Account.h"
#include "ServiceClient/DeviceSignIn.h"
#include "ServiceClient/JobRecords.h"
#include "ServiceClient/KeyStore.h"
#include "ServiceClient/VeskClient.h"
#include "VeskCore/Batch.h"
#include "VeskCore/History.h"
#include "VeskCore/HotFolders.h"
#include "VeskCore/QuickRunner.h"
#include "VeskCore/VeskService.h"
#include "VeskCore/VideoJobRunner.h"

#include <QObject>
#include <QSet>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class TrainingModel;

class QWidget;

class AppModel final : public QObject {
    Q_OBJECT
public:
    // This computer's sign-in state.
    struct Session {
        enum class State {
            signingIn, // a device code was issued; the user approves it in the browser while we poll
            checking,  // before the key store has been looked at
            signedOut, // no device key is stored, or the stored one was refused
            signedIn,  // a device key is stored; service calls carry it
        };
        State state = State::checking;
        std::optional<DeviceCode> code; // set only while signing in
        bool browserOpened = false;     // while signing in: the approval page went to the browser

        static Session checking() { return {State::checking, std::nullopt}; }
        static Session signedOut() { return {State::signedOut, std::nullopt}; }
        static Session signedIn() { return {State::signedIn, std::nullopt}; }
        static Session signingIn(DeviceCode code, bool browserOpened = false)
        {
            return {State::signingIn, std::move(code), browserOpened};
        }

        bool operator==(const Session &) const = default;
    };

    // What the model is built on. The application passes the real parts (see `applicationParts`);
    // tests pass a temporary folder, a memory key store, a loopback address and recorders.
    struct Parts {
        QUrl baseURL;
        std::shared_ptr<KeyStore> keyStore;
        // Where a device key waits that a sign-out could not revoke at the service: kept only to
        // tell the service again at later starts, never sent with any other request. Default: in
        // memory (nothing is kept past the run).
        std::shared_ptr<KeyStore> pendingRevocation;
        std::shared_ptr<Settings> settings;
        QString supportFolder;                   // holds "Outputs", "history.json", "hot-folders.json", "Ponds"
        // Where the search model is fetched to; empty (tests): never fetched.
        QString modelsFolder;
        std::shared_ptr<const HttpSession> http; // carries the client's and the sign-in's requests
        std::shared_ptr<Notifier> notifier;      // none: notifications are dropped
        // Whether this application is the active one; default: the application state says so.
        std::function<bool()> isActive;
        // Opens the approval page in the browser. Called on a worker thread (starting a browser may
        // take seconds).
        std::function<void(const QUrl &)> openURL;
        // Opens a web page and says whether a browser took it; when set, used instead of `openURL`.
        // Called on a worker thread. Default (neither set): `xdg-open`, which tells.
        std::function<bool(const QUrl &)> openBrowser;
        // How the sign-in waits between polls; default: the steady clock.
        DeviceSignIn::WaitPolicy signInWait;
        // The name this computer signs in with; default: its host name, else "My computer".
        std::function<QString()> deviceName;
        std::chrono::milliseconds hotFolderInterval{3000};
        // The length of a media file; default: read from the file off the main thread.
        Batch::Measure measure;
    };

    // The application's parts: the keyring's device key, the settings folder, the application's
    // data folder, the shared session, desktop notifications; the address from `resolveBaseURL`.
    static Parts applicationParts();

    // The service address: the environment's VESK_BASE_URL, else the setting "baseURL", else the
    // client's built-in origin. A value that is not a URL the device key may go to (https, or plain
    // http to this computer) is passed over.
    static QUrl resolveBaseURL(const std::optional<QString> &environment, const Settings &settings);

    // Builds everything; starts nothing, sends nothing, creates no folder.
    explicit AppModel(Parts parts, QObject *parent = nullptr);
    ~AppModel() override;

    // The one model of the process, set by the application; empty until then.
    static AppModel *shared();
    static void setShared(AppModel *model);

    // ---- observed state ------------------------------------------------------------------------
    const Session &session() const { return m_session; }
    // The account as the service last reported it; none when signed out.
    const std::optional<Account> &account() const { return m_account; }
    // The sentence of the last failed sign-in or of a refused key.
    const std::optional<QString> &signInError() const { return m_signInError; }
    // What the last sign-out could not do: the key store kept the device key, and whether this
    // computer is still signed in (it is not once the service revoked the key); or the service was
    // not told and still lists this computer (also said again by a start whose new try fails);
    // none once a sign-out or a sign-in starts again.
    const std::optional<QString> &signOutError() const { return m_signOutError; }
    // The service's video-redaction jobs, in the service's order.
    const std::vector<VideoJob> &videoJobs() const { return m_videoJobs; }
    // The status line and the last result of work started outside the main window.
    const std::optional<QString> &activity() const { return m_activity; }
    void setActivity(std::optional<QString> activity);
    const std::optional<QuickResult> &lastQuickResult() const { return m_lastQuickResult; }
    void setLastQuickResult(std::optional<QuickResult> result);
    // Whether a device sign-in task is under way.
    bool signInRunning() const { return m_signInRunning; }

    // Reopens or raises the main window; set by the main window.
    void setOpenPondWindow(std::function<void()> open) { m_openPondWindow = std::move(open); }

    // ---- what the model owns ---------------------------------------------------------------------
    const QUrl &baseURL() const { return m_baseURL; }
    const std::shared_ptr<KeyStore> &keyStore() const { return m_keyStore; }
    const std::shared_ptr<Settings> &settings() const { return m_settings; }
    const std::shared_ptr<const VeskClient> &client() const { return m_client; }
    // The client as the service of batches, runners and the pond engine.
    const std::shared_ptr<VeskService> &service() const { return m_service; }
    Batch *batch() const { return m_batch; }
    History *history() const { return m_history; }
    // What could not be read at start and was set aside or rebuilt (settings, hot folders, the
    // pond list), one sentence each, saying what the files are now: told again (setAsideChanged)
    // when a save moves an unreadable file aside or a hot folder is added. The start's sentences
    // went out in one notification; the main window shows them until they are dismissed (empty
    // then).
    const QStringList &setAside() const { return m_setAside; }
    void dismissSetAside();
    static inline const QString setAsideTitle = QStringLiteral("Some saved files couldn\u2019t be read");
    // The last of the set-aside sentences: what the user can do about them.
    static inline const QString whatToDoAfterSettingAside = QStringLiteral(
        "To go on, check what is in use now and set again what is missing; to bring a kept file back instead, quit "
        "File Veskaroon and give the kept file its old name.");
    // What could not be saved, one sentence each naming the file and why (settings, hot folders,
    // the history, the list of ponds or a pond's change, the AI-tools policy, a chat); each new
    // one also goes out in a notification. A sentence goes once a later save of that file lands.
    const QStringList &saveErrors() const { return m_saveErrors; }
    static inline const QString saveErrorTitle = QStringLiteral("Something couldn\u2019t be saved");
    const VideoJobRunner &jobs() const { return m_jobs; }
    const QUrl &outputs() const { return m_outputs; }
    QuickRunner &quick() const { return *m_quick; }
    HotFolders *hotFolders() const { return m_hotFolders; }
    // The pond coordinator; it holds the pond library.
    PondsModel *ponds() const { return m_ponds; }
    // Training runs, trained models, their downloads and the local Ollama.
    TrainingModel *training() const { return m_training; }
    // The settings of work started outside the main window (AnywhereSettings) go here once they exist.

    // ---- operations --------------------------------------------------------------------------------
    // Reads the key store; with a key, signs in and starts the signed-in work. Run each time the
    // main window is shown.
    QCoro::Task<void> start();
    // Starts a device sign-in, cancelling one under way.
    void signIn();
    // Cancels the sign-in under way and goes back to signed out, without an error.
    void cancelSignIn();
    // Revokes this computer's device key at the service with the key this run holds (a keyring
    // locked meanwhile does not stop that), deletes it from the key store and stops the background
    // work. When the store will not give up the key, `signOutError` says so and what stays: once
    // the service has revoked the key this computer is signed out all the same; when the service
    // could not be told either, nothing else changes and it stays signed in. When only the service
    // could not be told (offline, an error answer), this computer is signed out, `signOutError`
    // says the service still lists it, and the key moves to the pending-revocation store, from
    // which later starts revoke it until the service takes note.
    QCoro::Task<void> signOut();
    // The store's reason, then what stays: "… This computer is still signed in: its device key
    // stays in the keyring. Try Sign Out again once the keyring is unlocked."
    static QString signOutFailure(const QString &reason);
    // The store's reason, then what stays once the service has revoked the key: "… This computer
    // is signed out: the service no longer accepts its device key, which stays in the keyring
    // until the keyring is unlocked and File Veskaroon starts again."
    static QString signOutLeftover(const QString &reason);
    // The service's reason, then what stays after a sign-out it was not told of: "This computer is
    // signed out, but the service could not be told (…) and still lists this computer. …"; `retried`
    // says whether later starts tell it again (the key was kept for that).
    static QString signOutUntold(const QString &reason, bool retried);
    // At a later start, the service again not told of an earlier sign-out: "The service still lists
    // this computer, signed out earlier: it could not be told (…). …"
    static QString revocationStillPending(const QString &reason);
    // Reloads the account; a refused key signs this computer out.
    QCoro::Task<void> refreshAccount();
    // Reloads the video-redaction jobs.
    QCoro::Task<void> refreshVideoJobs();
    // Posts one notification; throws when it cannot be posted.
    QCoro::Task<void> postNotification(QString title, QString body);
    // As above, with one button titled `actionTitle` that calls `chosen` when clicked.
    QCoro::Task<void> postNotification(QString title, QString body, QString actionTitle, std::function<void()> chosen);
    // The open dialog of "Add Files…": the chosen files go to the batch. It opens in
    // `chooserFolder` and remembers the chosen files' folder for the next time.
    void chooseFiles(QWidget *parent = nullptr);
    // Where the chooser opens: the folder files were last added from (the setting
    // "addFilesFolder") while it exists, else the home folder.
    QString chooserFolder() const;
    static inline const QString chooserFolderSetting = QStringLiteral("addFilesFolder");
    // Brings the main window forward, reopening it when it was closed.
    void showPondWindow();

    // The finish hook of the main batch and of every pond batch: records the items in the history
    // and, when some file is ready and another application is active, says so.
    void batchFinished(const std::vector<BatchItem> &items);
    // The private copies that history entries or the window's batch refer to.
    QSet<QString> referencedOutputs() const;
    // Removes the private copies that were referred to and no longer are.
    void forgetOutputs();
    // A new pond batch: same service, Outputs folder, job runner and finish hook as the main batch.
    std::unique_ptr<Batch> makePondBatch();

    // The body of the "The vesk is done" notification for `done` ready files.
    static QString readyBody(qsizetype done);

signals:
    void sessionChanged();
    void accountChanged();
    void signInErrorChanged();
    void signOutErrorChanged();
    void videoJobsChanged();
    void activityChanged();
    void lastQuickResultChanged();
    void signInRunningChanged();
    void setAsideChanged();
    void saveErrorsChanged();

private:
    void setSession(Session session);
    void setAccount(std::optional<Account> account);
    void setSignInError(std::optional<QString> error);
    void setSignOutError(std::optional<QString> error);
    void setVideoJobs(std::vector<VideoJob> jobs);
    void setSignInRunning(bool running);
    void postDetached(QString title, QString body);
    void tellWhatWasSetAside();
    void watchSaves();
    void collectSaveErrors();
    // The sentences as the files are now; emits setAsideChanged when they differ.
    void retellSetAside();
    QStringList setAsideSentences() const;
    // Whether the sign-in task of `generation` is still the current one.
    bool isCurrentSignIn(quint64 generation) const { return m_signInGeneration == generation; }

    static QCoro::Task<void> startIn(QPointer<AppModel> self);
    static QCoro::Task<void> signInIn(QPointer<AppModel> self, quint64 generation, std::stop_token token);
    // Hands the approval page to `open` on a thread of its own; `opening` becomes 2 when a
    // browser took it, 1 when not.
    static void startOpening(std::function<bool(const QUrl &)> open, QUrl page, std::shared_ptr<std::atomic<int>> opening);
    // Once a browser took the page after the code was shown, says so in the session.
    static QCoro::Task<void> followOpening(QPointer<AppModel> self, quint64 generation, DeviceCode code,
                                           std::shared_ptr<std::atomic<int>> opening);
    // How long the code waits for the browser before it shows.
    static constexpr int browserPatienceMs = 300;
    static QCoro::Task<void> signOutIn(QPointer<AppModel> self);
    // Tells the service of a sign-out it missed, with the kept key alone (a client of its own
    // carries it); forgets the key once the service has revoked it or no longer knows it.
    // `signedInWith` is the key this run signed in with: a kept key equal to it is no sign-out.
    static QCoro::Task<void> revokePendingIn(QPointer<AppModel> self, std::optional<QString> signedInWith);
    bool m_revokingPending = false;
    static QCoro::Task<void> refreshAccountIn(QPointer<AppModel> self);
    static QCoro::Task<void> refreshVideoJobsIn(QPointer<AppModel> self);
    static QCoro::Task<void> postDropping(std::shared_ptr<Notifier> notifier, QString title, QString body);

    // The device key this run signed in or started with. Requests carry it, so a keyring locked
    // meanwhile (as a screen lock does) neither stops them nor keeps sign-out from revoking it.
    struct HeldKey;
    static QCoro::Task<std::optional<QString>> heldOrStored(std::shared_ptr<HeldKey> held, std::shared_ptr<KeyStore> store);

    // Given.
    const QUrl m_baseURL;
    const std::shared_ptr<KeyStore> m_keyStore;
    const std::shared_ptr<KeyStore> m_pendingRevocation;
    const std::shared_ptr<Settings> m_settings;
    const std::shared_ptr<const HttpSession> m_http;
    const std::shared_ptr<Notifier> m_notifier;
    QStringList m_setAside;
    bool m_setAsideDismissed = false;
    QStringList m_saveErrors;
    const std::function<bool()> m_isActive;
    const std::function<bool(const QUrl &)> m_openURL;
    const DeviceSignIn::WaitPolicy m_signInWait;
    const std::function<QString()> m_deviceName;

    // Built.
    std::shared_ptr<HeldKey> m_heldKey;
    // A key the service revoked at a sign-out and the key store kept: found again (in this run or
    // a later one), it is no sign-in. Kept as a fingerprint, also in the setting
    // "revokedDeviceKey", never as the key.
    std::optional<QString> m_revokedKey;
    void rememberRevoked(const std::optional<QString> &key);
    bool isRevoked(const QString &key) const;
    std::shared_ptr<const VeskClient> m_client;
    std::shared_ptr<VeskService> m_service;
    QUrl m_outputs;
    VideoJobRunner m_jobs;
    Batch::Measure m_measure;
    History *m_history = nullptr;
    QSet<QString> m_referencedOutputs;
    bool m_signingOut = false;
    Batch *m_batch = nullptr;
    std::unique_ptr<QuickRunner> m_quick;
    HotFolders *m_hotFolders = nullptr;
    // Training runs follow their jobs again and the trained models are listed (after a sign-in).
    void resumeTraining();

    PondsModel *m_ponds = nullptr;
    TrainingModel *m_training = nullptr;

    // Observed.
    Session m_session;
    std::optional<Account> m_account;
    std::optional<QString> m_signInError;
    std::optional<QString> m_signOutError;
    std::vector<VideoJob> m_videoJobs;
    std::optional<QString> m_activity;
    std::optional<QuickResult> m_lastQuickResult;
    bool m_signInRunning = false;

    std::function<void()> m_openPondWindow;
    quint64 m_signInGeneration = 0;
    std::stop_source m_signInStop;
    // Stopped when the model goes: service calls still under way end without touching anything.
    std::stop_source m_lifetime;
};
