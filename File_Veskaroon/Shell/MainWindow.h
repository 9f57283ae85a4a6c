#pragma once

// The single main window ("File Veskaroon"): the root view as its content and the application's
// menu commands. Each time the window is shown it starts the root model again (a signed-in
// computer reloads its account and restarts its background work).

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>

class AppModel;
class QAction;
class QMenu;
class RootView;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppModel &model, QWidget *parent = nullptr);

    RootView *rootView() const { return m_root; }
    QAction *addFilesAction() const { return m_addFiles; }
    QAction *feedAction() const { return m_feed; }
    QAction *clearAction() const { return m_clear; }
    QAction *settingsAction() const { return m_settingsAction; }
    // Adds "Redact Clipboard Text" to the File menu, doing `redact`.
    QAction *addClipboardRedaction(std::function<void()> redact);
    // The settings window, made the first time it is asked for and kept.
    QWidget *settingsWindow();

    // Shows the window, raised and activated (the reopening the root model asks for).
    void bringForward();
    // Shows the settings window: centred on this window (and kept on its screen) when it opens.
    void showSettings();

    // Where the window's size and position are kept between runs.
    static inline const QString geometryKey = QStringLiteral("mainWindowGeometry");
    // Keeps the window's size and position for the next start.
    void saveGeometryNow();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void updateCommands();

    AppModel &m_model;
    RootView *m_root = nullptr;
    QAction *m_addFiles = nullptr;
    QAction *m_feed = nullptr;
    QAction *m_clear = nullptr;
    QAction *m_settingsAction = nullptr;
    QAction *m_quit = nullptr;
    QMenu *m_file = nullptr;
    QPointer<QWidget> m_settingsWindow;
};
