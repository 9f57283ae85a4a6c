#pragma once

// The chat about the files of the batch, shown beside the drop screen: a header naming the
// documents, the transcript of one ChatSession (one bubble per turn, the growing answer updated in
// place), the session's error line and an input bar with Send or Stop. The view holds only the
// draft; the transcript, the answering flag and the error belong to the session.
//
//     PondView::Hooks hooks;
//     hooks.chatView = [](ChatSession &session, QWidget *parent) { return new ChatAboutFilesView(session, parent); };

#include "VeskCore/ChatSession.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QProgressBar;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// One turn of the transcript: a question at the trailing edge, an answer at the leading edge, on a
// rounded tinted background. The text is drawn with inline Markdown styling (strong, emphasis, code
// spans, web links) and can be selected; while `thinking` a small busy indicator shows instead.
class ChatBubble : public QWidget {
    Q_OBJECT
public:
    ChatBubble(const ChatSession::Turn &turn, bool thinking, QWidget *parent = nullptr);

    QUuid id() const { return m_id; }
    ChatMessage::Role role() const { return m_role; }
    const QString &text() const { return m_text; }
    bool thinking() const { return m_thinking; }
    QLabel *label() const { return m_label; }

    void setText(const QString &text);
    void setThinking(bool thinking);

    // Opens a clicked link (only web and mail links are ever made links); default: the desktop's
    // URL handler.
    void setOpenLink(std::function<void(const QUrl &)> openLink) { m_openLink = std::move(openLink); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Content;
    void fitWidth();

    QUuid m_id;
    ChatMessage::Role m_role;
    QString m_text;
    bool m_thinking = false;
    Content *m_content = nullptr;
    QLabel *m_label = nullptr;
    QProgressBar *m_busy = nullptr;
    std::function<void(const QUrl &)> m_openLink;
};

// The question field: Return sends, Shift+Return starts a new line; grows from one to five lines.
class ChatInputField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ChatInputField(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitHeight();
    int heightForLines(int lines) const;
};

class ChatAboutFilesView : public QWidget {
    Q_OBJECT
public:
    static inline const QString privacyNote =
        QStringLiteral("Answered by our own open model on our own GPUs. Never stored, never used for training.");
    static inline const QString placeholder = QStringLiteral("Ask about your documents…");

    explicit ChatAboutFilesView(ChatSession &session, QWidget *parent = nullptr);

    ChatSession *session() const { return m_session; }

    // "About " and the file names as a list ("a.pdf and b.txt", "a, b, and c").
    static QString aboutLine(const std::vector<ChatDocument> &documents);

    // ---- parts, for the tests and the lead's styling ---------------------------------------------
    QLabel *aboutLabel() const { return m_about; }
    QLabel *errorLabel() const { return m_error; }
    ChatInputField *input() const { return m_input; }
    QToolButton *sendButton() const { return m_send; }
    QToolButton *stopButton() const { return m_stop; }
    QScrollArea *transcript() const { return m_scroll; }
    const std::vector<ChatBubble *> &bubbles() const { return m_bubbles; }

    QString draft() const;
    void setDraft(const QString &text);

    // Sends the draft and empties the field, also when the session drops the question.
    void sendDraft();

    // How links in answers are opened; default: the desktop's URL handler.
    void setOpenLink(std::function<void(const QUrl &)> openLink);

private:
    void syncTurns();
    void syncTurnText(QUuid id);
    void syncThinking();
    void syncAnswering();
    void syncError();
    void updateSendEnabled();
    void followAnswer();
    bool thinkingFor(const ChatSession::Turn &turn) const;
    ChatBubble *makeBubble(const ChatSession::Turn &turn);

    QPointer<ChatSession> m_session;
    QLabel *m_about = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QLabel *m_error = nullptr;
    ChatInputField *m_input = nullptr;
    QToolButton *m_send = nullptr;
    QToolButton *m_stop = nullptr;
    std::vector<ChatBubble *> m_bubbles;
    std::function<void(const QUrl &)> m_openLink;
    bool m_following = false;
};
