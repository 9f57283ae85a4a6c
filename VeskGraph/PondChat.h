#pragma once

// The conversation about one pond: each question with its streamed answer, the numbered passages
// the answer may cite, the graph facts found for the question, and why an answer failed. Asking
// gathers facts from the pond's knowledge graph, retrieves passages through the pond's search,
// numbers them into one context text cut to the answerer's budget and streams the answer into
// the turn. Without an answerer the chat still retrieves sources and facts. The turns are kept in
// a chat archive file. Lives on the main thread.

#include "Base/Async.h"
#include "Base/Json.h"
#include "ServiceClient/ChatStream.h"
#include "VeskGraph/GraphRecords.h"
#include "VeskGraph/PondAnswerer.h"
#include "VeskGraph/SearchHit.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

class PondStore;

class PondIngestor;

class PondChat final : public QObject {
    Q_OBJECT
public:
    // One question with its answer. Identified by `id`.
    struct Turn {
        QUuid id;
        QDateTime askedAt;
        QString question; // trimmed
        QString answer;   // grows while it streams
        std::map<int, SearchHit> sources; // passage number (1, 2, … without gaps) to its hit
        std::vector<QString> facts;       // graph fact lines, without bullets
        std::optional<QString> error;     // why the answer failed

        bool operator==(const Turn &) const = default;

        // A fresh turn asked now.
        static Turn asked(QString question);

        // The sources the answer cites as "[n]" (one or two digits), each once, in the order of
        // their first citation; numbers without a source are passed over.
        std::vector<std::pair<int, SearchHit>> citedSources() const;

        // Archive form: "id" (upper-case UUID), "askedAt" (UTC, whole seconds, "Z"), "question",
        // "answer", "sources" (object keyed by the decimal number), "facts", "error" (left out
        // when there is none). Every key but "error" is required.
        void toJson(Json::Writer &writer) const;
        static Turn fromJson(const Json::Reader &reader);
    };

    // The pond's search: at most `limit` hits, best first; it does not fail.
    using Search = std::function<QCoro::Task<std::vector<SearchHit>>(QString query, int limit)>;
    // The search of a pond's ingestor; finds nothing once the ingestor is gone.
    static Search searchOf(PondIngestor *ingestor);

    static inline const QString nothingFound = QStringLiteral("The vesk couldn't find anything about that in this pond.");
    // The budget of context text without an answerer.
    static constexpr int defaultBudget = 7000;

    // `archive` is the chat archive file; without one nothing is stored. The archive is read at once.
    PondChat(Search search, std::shared_ptr<PondStore> store, std::shared_ptr<PondAnswerer> answerer,
             std::optional<QString> archive, QObject *parent = nullptr);
    ~PondChat() override;

    const std::vector<Turn> &turns() const { return m_turns; }
    bool answering() const { return m_answering; }
    const std::shared_ptr<PondAnswerer> &answerer() const { return m_answerer; }
    // Takes effect for a running answer once its retrieval has finished.
    void setAnswerer(std::shared_ptr<PondAnswerer> answerer);
    // The answer task last started; it stays after it has ended until the next question.
    Async::TaskHandle *task() const { return m_task; }
    const std::optional<QString> &archive() const { return m_archive; }
    const std::shared_ptr<PondStore> &store() const { return m_store; }

    // Starts answering; returns at once. A blank question, or one asked while an answer is under
    // way, is dropped.
    void ask(const QString &question);
    // Cancels the answer under way; the task itself ends the answering.
    void stop();
    // Cancels the answer under way, empties the chat and removes the archive.
    void clear();
    // Writes the archive (removes it when there are no turns); a failure keeps the turns and the
    // file as it was, and is told by `saveError`. An archive that could not be read is first
    // moved aside, never overwritten.
    void save();
    // Why the last save failed ("The vesk couldn't save this chat. Could not write …"), or empty
    // once one lands.
    const QString &saveError() const { return m_saveError; }

    // The parts of an answer, exposed for their rules.

    // "<name>[ (also written a, b, c)], a <type> in <n> passage[s]: <links>|no known links"
    static QString factLine(const GraphEntity &entity, const std::vector<Neighbour> &links);
    // "What the pond's graph knows:\n- …\n- …\n\n"; empty without lines.
    static QString graphText(const std::vector<QString> &facts);

    struct Context {
        std::map<int, SearchHit> sources;
        QString text;
    };
    // Numbers the hits after the graph text, each passage once, until the next block would make
    // the text longer than `budget` characters.
    static Context numberPassages(const QString &graphText, const std::vector<SearchHit> &hits, int budget);
    // The last 10 answered turns as user and assistant messages, oldest first.
    static std::vector<ChatMessage> history(const std::vector<Turn> &earlier);

signals:
    void turnsChanged();
    // One turn's content changed (turnsChanged follows as well).
    void turnChanged(QUuid id);
    void answeringChanged(bool answering);
    void answererChanged();
    void taskChanged();
    void saveErrorChanged();

private:
    static QCoro::Task<void> answerTask(QPointer<PondChat> self, QUuid turnId, QString question, std::stop_token stop);

    // The graph fact lines for the entities the question names; failing reads count as empty.
    std::vector<QString> facts(const QString &question) const;
    Turn *turn(const QUuid &id);
    void setRetrieved(const QUuid &id, std::map<int, SearchHit> sources, std::vector<QString> facts);
    void appendAnswer(const QUuid &id, const QString &piece);
    void setError(const QUuid &id, const QString &error);
    void setAnswering(bool answering);
    void finishAnswer();
    void load();

    Search m_search;
    std::shared_ptr<PondStore> m_store;
    std::shared_ptr<PondAnswerer> m_answerer;
    std::optional<QString> m_archive;
    std::vector<Turn> m_turns;
    bool m_answering = false;
    Async::TaskHandle *m_task = nullptr;
    // The archive on disk could not be read: it is moved aside before anything replaces it.
    bool m_archiveUnreadable = false;
    QString m_saveError;
    void setSaveError(const QString &sentence);
};
