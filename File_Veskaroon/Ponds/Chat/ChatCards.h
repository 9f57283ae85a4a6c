#pragma once

// The two cards at the top of a pond chat: the welcome of a chat without turns (what the chat does
// and ready questions about the things the pond mentions most) and the consent card of a pond that
// nobody may answer yet (the writers the user can choose at once). Both are rebuilt by the chat
// screen whenever what they show may have changed; the welcome also reads its suggestions again
// while the pond's graph grows.

#include "File_Veskaroon/Ponds/Chat/AnswerModels.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "File_Veskaroon/Ponds/StoreRead.h"
#include "VeskGraph/PondInfo.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class PondStore;

class ChatWelcome final : public QWidget {
    Q_OBJECT
public:
    ChatWelcome(PondsModel *ponds, PondInfo pond, std::function<void(const QString &)> ask, QWidget *parent = nullptr);

    // The names of at most six things a reader would ask about, the most mentioned first (ties by
    // name): people, organisations, places, and topics found in two documents or more; none when
    // the store or the query fails.
    static QStringList suggestions(PondsModel *ponds, const PondInfo &pond);
    // "What do my documents say about <name>?"
    static QString question(const QString &name);

    // Reads the suggestions again (off the main thread while the pond is being written); the
    // buttons are made anew only when the names changed.
    void refreshSuggestions();

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QStringList suggestionsIn(PondStore *store);
    void showSuggestions(const QStringList &names);
    void watchIngestor();

    QPointer<PondsModel> m_ponds;
    PondInfo m_pond;
    std::function<void(const QString &)> m_ask;
    QWidget *m_suggestionsHolder = nullptr;
    QWidget *m_suggestions = nullptr;
    QStringList m_names;
    StoreRead<QStringList> m_namesRead{this};
};

class AskConsent final : public QWidget {
    Q_OBJECT
public:
    AskConsent(PondsModel *ponds, AnswerModels *models, PondInfo pond, QWidget *parent = nullptr);

signals:
    // A writer was chosen (the pond's stored choice has changed).
    void chosen();
};
