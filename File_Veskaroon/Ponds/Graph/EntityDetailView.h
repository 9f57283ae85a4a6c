#pragma once

// The details of one thing of a pond's knowledge graph: its kind, name and aliases, the things it
// is connected to (a click selects one) and every passage that mentions it (a click opens the
// document at the passage). Reads the store each time it is built or reloaded; keeps no copy.

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class PondStore;
class QVBoxLayout;

class EntityDetailView : public QWidget {
    Q_OBJECT
public:
    static constexpr int neighbourLimit = 30;
    static constexpr int mentionLimit = 100;

    // `store` may be null: the thing then reads as gone.
    EntityDetailView(std::shared_ptr<PondStore> store, qint64 entityId, QWidget *parent = nullptr);

    qint64 entityId() const { return m_entityId; }
    // Reads the thing, its connections and its mentions again.
    void reload();

    // "Mentioned in " N " document" and "s" unless N is 1.
    static QString mentionsHeading(qint64 documents);

signals:
    // A connected thing was clicked.
    void openEntity(qint64 id);
    // A passage was clicked: open its document there.
    void openDocument(const QString &path, const QString &title, std::optional<int> page, std::optional<QString> passage);

private:
    std::shared_ptr<PondStore> m_store;
    qint64 m_entityId;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
};
