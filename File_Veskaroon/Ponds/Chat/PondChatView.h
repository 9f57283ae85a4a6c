#pragma once

// The Chat tab of a pond: opens the pond's chat through the ponds model, lists its turns (the
// welcome and the consent card above them when they apply), lets the user ask, stop and start
// over, and says at the foot who writes the answers and what leaves the computer, beside the
// picker of the answer model. Streamed answers update only the turn they belong to.

#include "Base/Async.h"
#include "File_Veskaroon/Ponds/Chat/AnswerModels.h"
#include "File_Veskaroon/DocViewer/DocumentRef.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "VeskGraph/PondInfo.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>

class AskConsent;
class ChatWelcome;
class ModelPicker;
class PondChat;
class PondTurnView;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// The composer's text field: Return sends, Shift+Return starts a new line; it grows from one to
// five lines.
class ComposerField final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ComposerField(QWidget *parent = nullptr);

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitHeight();
};

class PondChatView final : public QWidget {
    Q_OBJECT
public:
    enum class State { opening, failed, open };

    // `models` gives the local and hosted model lists (the training coordinator in the
    // application); `openDocument` opens a cited passage's document.
    PondChatView(PondsModel *ponds, AnswerModels *models, PondInfo pond, OpenDocument openDocument,
                 QWidget *parent = nullptr);
    ~PondChatView() override;

    State state() const;
    PondChat *chat() const { return m_chat; }
    const PondInfo &pond() const { return m_pond; }
    QString draft() const;
    void setDraft(const QString &text);

    // Opens the pond's chat (again) and refreshes Ollama's model list; runs each time the view is
    // shown.
    void openChat();
    // Asks the composer's text and empties the composer.
    void send();
    // Switches the pond to cloud answers and asks the failed turn's question again.
    void answerWithVeskInstead(const QString &question);
    // The footer's sentence for the pond's current writer.
    QString footerText() const;
    // Reads the stored writer again and updates everything that follows from it.
    void refreshWriter();

    // Parts, for the application's styling and for tests.
    ComposerField *composer() const { return m_field; }
    QPushButton *askButton() const { return m_ask; }
    QPushButton *stopButton() const { return m_stop; }
    QPushButton *newChatButton() const { return m_newChat; }
    QPushButton *stopAnsweringButton() const { return m_stopAnswering; }
    QLabel *footerLabel() const { return m_footer; }
    ModelPicker *picker() const { return m_picker; }
    ChatWelcome *welcome() const;
    AskConsent *consent() const;
    std::vector<PondTurnView *> turnViews() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Shows the chat when its database is open, else the opening or the failed page.
    void showChat();
    void attach(PondChat *chat);
    void syncTurns();
    void updateTurn(const QUuid &id);
    void updateComposer();
    void updateCards();
    void updateTurnInputs();
    void scrollToEnd();
    std::optional<PondsModel::Answerer> writer() const;
    QWidget *makeHelp(QWidget *parent);

    PondsModel *m_ponds;
    QPointer<AnswerModels> m_models;
    PondInfo m_pond;
    OpenDocument m_openDocument;
    QPointer<PondChat> m_chat;
    bool m_failed = false;
    std::optional<PondsModel::Answerer> m_writer;
    Async::TaskHandle *m_ollamaRefresh;

    QStackedLayout *m_pages = nullptr;
    QWidget *m_openingPage = nullptr;
    QWidget *m_failedPage = nullptr;
    QLabel *m_failedTitle = nullptr;
    QLabel *m_failedText = nullptr;
    QWidget *m_openPage = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPointer<ChatWelcome> m_welcome;
    QPointer<AskConsent> m_consent;
    std::vector<std::pair<QUuid, PondTurnView *>> m_turnViews;
    ComposerField *m_field = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_newChat = nullptr;
    QPushButton *m_ask = nullptr;
    QLabel *m_footer = nullptr;
    QPushButton *m_stopAnswering = nullptr;
    ModelPicker *m_picker = nullptr;
};
