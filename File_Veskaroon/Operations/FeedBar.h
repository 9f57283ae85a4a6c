#pragma once

// The run bar under the file list: the file count with "Clear" (or, during a run, the chomping
// mascot with "Chewing… " and the time since the run started), the "Chat" button once the batch
// holds text to chat about and the chat operation is selected, and "Feed the Vesk!", enabled while
// the batch can run.

#include "VeskCore/Batch.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

class FeedBar : public QWidget {
    Q_OBJECT
public:
    // The run: started in a task the bar does not keep.
    using RunAction = std::function<QCoro::Task<void>()>;

    FeedBar(Batch &batch, RunAction run, std::function<void()> openChat = {}, QWidget *parent = nullptr);

    // The chat action; none hides the chat button.
    void setOpenChat(std::function<void()> openChat);

    QLabel *count() const { return m_count; }
    QPushButton *clearButton() const { return m_clear; }
    QWidget *chewing() const { return m_chewing; }
    QLabel *timer() const { return m_timer; }
    QPushButton *chatButton() const { return m_chat; }
    QPushButton *runButton() const { return m_run; }

    // "1 file in the pond", "2 files in the pond".
    static QString countText(qsizetype files);
    // The time since a run started, as minutes and seconds ("0:07", "12:30"; hours when there are
    // some: "1:02:03").
    static QString elapsedText(qint64 seconds);

private:
    void refresh();
    void tick();

    QPointer<Batch> m_batch;
    RunAction m_runAction;
    std::function<void()> m_openChat;
    QWidget *m_idle;
    QLabel *m_count;
    QPushButton *m_clear;
    QWidget *m_chewing;
    QLabel *m_timer;
    QPushButton *m_chat;
    QPushButton *m_run;
    QTimer *m_ticker;
};
