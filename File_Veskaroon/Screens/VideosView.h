#pragma once

// The videos screen: the service's video-redaction jobs, kept fresh while the screen is shown, a
// cancel button for jobs under way and a download button for finished ones.

#include "File_Veskaroon/Screens/RevealFiles.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>
#include <stop_token>

class EmptyStateView;
class QAction;
class QLabel;
class QTreeWidget;
class QStackedWidget;
class QToolBar;
class VideoJobList;
struct VideoJob;
namespace Async {
class TaskHandle;
}

class VideosView : public QWidget {
    Q_OBJECT
public:
    // `jobs` is the root model's job list; `reveal` shows a downloaded file in the file manager.
    explicit VideosView(VideoJobList &jobs, RevealFiles reveal = revealFiles, QWidget *parent = nullptr);
    ~VideosView() override;

    QToolBar *toolBar() const { return m_toolBar; }
    QAction *refreshAction() const { return m_refresh; }
    QTreeWidget *list() const { return m_list; }
    EmptyStateView *emptyState() const { return m_empty; }
    bool showsList() const;
    // The job whose video is being downloaded, if any.
    const std::optional<QString> &busy() const { return m_busy; }
    // How far the download under way is (0 to 1), as its button shows it.
    double downloadFraction() const { return m_fraction; }
    // "Downloading…", then "Downloading… 42%" once parts have come.
    static QString downloadingText(double fraction);
    // The description of the last failed download, if any.
    const std::optional<QString> &error() const { return m_error; }
    QLabel *errorLabel() const { return m_errorLabel; }

    // The wait before the next fetch: 5 s while any job is under way, else 60 s.
    static std::chrono::milliseconds refreshPause(const VideoJobList &jobs);

    // The actions of a row's button.
    void download(const QString &jobId);
    void cancel(const QString &jobId);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    void startLoop();
    QWidget *row(const VideoJob &job);
    void setBusy(std::optional<QString> busy);
    void setError(std::optional<QString> error);
    void downloadEnded(quint64 visit, std::optional<QString> error);
    void showDownloadFraction(quint64 visit, double fraction);

    static QCoro::Task<void> refreshLoop(QPointer<VideoJobList> jobs, std::stop_token token);
    static QCoro::Task<void> downloadIn(QPointer<VideosView> view, QPointer<VideoJobList> jobs, VideoJob job,
                                        RevealFiles reveal, quint64 visit);

    QPointer<VideoJobList> m_jobs;
    RevealFiles m_reveal;
    QToolBar *m_toolBar = nullptr;
    QAction *m_refresh = nullptr;
    QStackedWidget *m_stack = nullptr;
    QTreeWidget *m_list = nullptr;
    EmptyStateView *m_empty = nullptr;
    QLabel *m_errorLabel = nullptr;
    Async::TaskHandle *m_loop = nullptr;
    std::optional<QString> m_busy;
    double m_fraction = 0;
    std::optional<QString> m_error;
    bool m_restartLoop = false;
    quint64 m_visit = 0; // counts the times the screen was shown or left
};
