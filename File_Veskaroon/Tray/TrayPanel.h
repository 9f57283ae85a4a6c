#pragma once

// The tray panel: a small control panel for work started outside the main window, opened by a
// click on the tray icon (or, on a desktop without a tray, from the main window's menu and the
// desktop entry's action). From top to bottom: the vesk's eyes and the name; signed in, the drop
// zone (files dropped on it run the tray's operations through `runAnywhere`), the four operation
// toggles, the activity line, the last run, "Redact Clipboard Text" and the four newest history
// entries; signed out, "Sign In…"; then "Open File Veskaroon", "Quit", "Done" and the footer.
//
// The panel is 300 points wide and as high as its content, at most as high as its screen's
// available area: then the part between the name and the buttons at its foot scrolls. It redraws from the model's sign-in
// state, activity, last result, batch state, history and the tray's operations. Relative times
// ("5 minutes ago") are worked out each time the panel is shown.
//
// Lives on the main thread.

#include "VeskCore/History.h"
#include "VeskCore/Operation.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class AppModel;
class AnywhereSettings;
class CartoonCard;
class PeekingVesk;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The card that takes dropped files.
class DropZone final : public QWidget {
    Q_OBJECT
public:
    explicit DropZone(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    bool targeted() const { return m_targeted; }
    // Called with the dropped file URLs; answers whether the drop is taken.
    void setOnDrop(std::function<bool(const QList<QUrl> &)> onDrop) { m_onDrop = std::move(onDrop); }

    // The local files among `urls`, in order.
    static QList<QUrl> fileURLs(const QList<QUrl> &urls);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setTargeted(bool targeted);
    void fitText();

    CartoonCard *m_card = nullptr;
    PeekingVesk *m_vesk = nullptr;
    QLabel *m_text = nullptr;
    bool m_targeted = false;
    std::function<bool(const QList<QUrl> &)> m_onDrop;
};

class TrayPanel final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> close;               // closes the panel
        std::function<bool(const QList<QUrl> &)> drop; // runs the tray's operations; false: refused
        std::function<void()> redactClipboard;
        std::function<void(const HistoryEntry &)> openRecent;
        std::function<void(const QList<QUrl> &)> reveal;
        std::function<void()> quit;
    };

    TrayPanel(AppModel &model, AnywhereSettings &settings, Actions actions, QWidget *parent = nullptr);

    DropZone *dropZone() const { return m_drop; }
    // The scrolling middle (sign-in, or the drop zone down to the recent runs).
    QWidget *middle() const { return m_middle; }
    // The footer: "Stays open while you use Files. Esc to close." and the hot key when it works.
    void setHotKeyText(const QString &hotKey);
    // The time the relative dates count from; default: now.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Redraws from the model at once (its changes do this by themselves, one turn later).
    void refresh();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void scheduleRefresh();
    void fitHeight();
    void fillLastRun();
    void fillRecent();
    void close();

    AppModel &m_model;
    AnywhereSettings &m_settings;
    Actions m_actions;
    std::function<QDateTime()> m_clock;
    bool m_refreshPending = false;
    bool m_fitting = false;
    // The Recent rows' relative times, with the dates they count from.
    std::vector<std::pair<QPointer<QLabel>, QDateTime>> m_times;

    QWidget *m_middle = nullptr;
    QPushButton *m_signIn = nullptr;
    QWidget *m_signedIn = nullptr;
    DropZone *m_drop = nullptr;
    QList<QToolButton *> m_toggles;
    QWidget *m_activity = nullptr;
    QLabel *m_activityText = nullptr;
    CartoonCard *m_lastRun = nullptr;
    QVBoxLayout *m_lastRunLayout = nullptr;
    QWidget *m_recent = nullptr;
    QVBoxLayout *m_recentLayout = nullptr;
    QLabel *m_footer = nullptr;
};
