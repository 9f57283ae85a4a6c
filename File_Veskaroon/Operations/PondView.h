#pragma once

// The main drop screen, titled "Pond": it works on the main window's batch. The left column (70 %
// of the width) holds the operation picker, the drop hint or the file list, and the run bar, and
// takes file drops; the right column shows the selected file's results, else the overview across
// files, else the options panel. A chat about the dropped files opens in an inspector beside them.
//
// The screen keeps only view state (the selected file, the open chat, whether a drag hovers); all
// else lives in the batch and survives the screen. What the screen cannot build itself comes in
// through its hooks: the open dialog, the work after a run, the result views and the chat view.

#include "VeskCore/Batch.h"
#include "VeskCore/ChatSession.h"

#include <QCoroTask>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class DropHint;
class FeedBar;
class FileList;
class OperationPicker;
class OptionsView;
class QAction;
class QStackedWidget;
class QToolBar;

class PondView : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // "Add Files", "Choose Files…" and the add tile: the open dialog whose files go to the
        // batch. None: a plain open dialog for several files.
        std::function<void()> chooseFiles;
        // Awaited after every run started from the run bar (the application refreshes the account).
        std::function<QCoro::Task<void>()> afterRun;
        // The results of one item (the right column while a file is selected), made when the file is
        // selected and deleted when the selection moves or the item goes. None: an empty area.
        std::function<QWidget *(Batch &batch, QUuid item, QWidget *parent)> resultView;
        // The overview across all files (shown while no file is selected and the batch has one).
        std::function<QWidget *(Batch &batch, QWidget *parent)> combinedSummaryView;
        // The chat about the dropped files, for the inspector. None: the inspector lists the files.
        std::function<QWidget *(ChatSession &session, QWidget *parent)> chatView;
    };

    // The right column's least width: what a result card's widest button needs.
    static constexpr int rightColumnMinimum = 240;

    // What the right column shows.
    enum class Column { results, combinedSummary, options };

    explicit PondView(Batch &batch, Hooks hooks = {}, QWidget *parent = nullptr);
    ~PondView() override;

    Batch &batch() const { return *m_batch; }

    // The file whose results are asked for; it may name an item that has gone.
    const std::optional<QUuid> &selection() const;
    void setSelection(std::optional<QUuid> selection);
    // Whether a drag with files hovers over the left column.
    bool targeted() const { return m_targeted; }
    // The open chat, null when the inspector is closed.
    ChatSession *chat() const { return m_chat; }

    Column column() const { return m_column; }

    // The run bar's actions.
    void openChat();
    void closeChat();

    QToolBar *toolBar() const { return m_toolBar; }
    QAction *addFilesAction() const { return m_addFiles; }
    QAction *optionsAction() const { return m_optionsAction; }
    QWidget *dropArea() const { return m_left; }
    OperationPicker *picker() const { return m_picker; }
    DropHint *dropHint() const { return m_hint; }
    FileList *fileList() const { return m_list; }
    FeedBar *feedBar() const { return m_feed; }
    OptionsView *options() const { return m_options; }
    // The result view in the right column, null unless `column()` is `results`.
    QWidget *resultView() const { return m_resultView; }
    QWidget *combinedSummaryView() const { return m_combinedView; }
    QWidget *inspector() const { return m_inspector; }

    // The file URLs of a drop, in order; other URLs are left out.
    static QList<QUrl> fileURLs(const QList<QUrl> &urls);

signals:
    void selectionChanged();
    void chatChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setTargeted(bool targeted);
    void chooseFiles();
    void showLeft();
    void showRight();
    // Hides the results column while the chat is open and the three columns don't fit.
    void fitColumns();

    QPointer<Batch> m_batch;
    Hooks m_hooks;
    bool m_targeted = false;
    Column m_column = Column::options;
    QPointer<ChatSession> m_chat;

    QToolBar *m_toolBar;
    QAction *m_addFiles;
    QAction *m_optionsAction;
    QWidget *m_left;
    OperationPicker *m_picker;
    QStackedWidget *m_middle;
    DropHint *m_hint;
    FileList *m_list;
    FeedBar *m_feed;
    QStackedWidget *m_right;
    QWidget *m_rightDivider;
    OptionsView *m_options;
    QWidget *m_resultHost;
    QWidget *m_combinedHost;
    QPointer<QWidget> m_resultView;
    std::optional<QUuid> m_resultFor;
    QPointer<QWidget> m_combinedView;
    QWidget *m_inspector;
    QWidget *m_inspectorBody;
};
