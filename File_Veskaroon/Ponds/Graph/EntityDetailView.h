#pragma once

// The details of one thing of a pond's knowledge graph: its kind, name and aliases, the things it
// is connected to (a click selects one) and every passage that mentions it (a click opens the
// document at the passage). Each build or reload reads the store on the worker pool, never on the
// main thread, and shows what it read when the read ends; the passages come a page at a time
// (the next page on "Show more" or when the user scrolls to the end).

#include "File_Veskaroon/Ponds/StoreRead.h"
#include "VeskGraph/GraphRecords.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class PondStore;
class QPushButton;
class QVBoxLayout;

class EntityDetailView : public QWidget {
    Q_OBJECT
public:
    static constexpr int neighbourLimit = 30;
    static constexpr int mentionLimit = 100;
    // Passage cards built at a time.
    static constexpr int mentionPage = 20;

    // `store` may be null: the thing then reads as gone. Returns before anything is read: the
    // pane stays empty until `loaded`.
    EntityDetailView(std::shared_ptr<PondStore> store, qint64 entityId, QWidget *parent = nullptr);

    qint64 entityId() const { return m_entityId; }
    // Reads the thing, its connections and its mentions again (off the main thread).
    void reload();
    // Whether the last read has been shown.
    bool isLoaded() const { return m_loaded; }
    // Builds the next page of passage cards; nothing when every passage read is shown.
    void showMore();
    // The passage cards built so far, and the passages read.
    int shownMentions() const { return m_shown; }
    int readMentions() const { return int(m_details.mentions.size()); }

    // "Mentioned in " N " document" and "s" unless N is 1.
    static QString mentionsHeading(qint64 documents);

signals:
    // A connected thing was clicked.
    void openEntity(qint64 id);
    // A passage was clicked: open its document there.
    void openDocument(const QString &path, const QString &title, std::optional<int> page, std::optional<QString> passage);
    // A read has ended and its first page is on screen.
    void loaded();

private:
    struct Details {
        std::optional<GraphEntity> entity;
        std::vector<Neighbour> neighbours;
        std::vector<Mention> mentions;
        int documents = 0;
    };
    // Runs on the worker pool.
    static Details read(const std::shared_ptr<PondStore> &store, qint64 entityId);
    void show(Details details);
    void followScroll();

    std::shared_ptr<PondStore> m_store;
    qint64 m_entityId;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_cards = nullptr;
    QPushButton *m_more = nullptr;
    Details m_details;
    QStringList m_terms;
    int m_shown = 0;
    bool m_loaded = false;
    StoreRead<std::shared_ptr<Details>> m_read{this};
};
