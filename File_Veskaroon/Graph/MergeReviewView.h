#pragma once

// The Review tab: one card per open merge proposal of a pond's knowledge graph, with the two
// names, their mention counts and three answers (keep the first name, keep the second, or
// different). An answer changes the store at once and the cards are read again.

#include <QWidget>

#include <memory>

class PondStore;
class QVBoxLayout;
struct Proposal;

class MergeReviewView : public QWidget {
    Q_OBJECT
public:
    // `store` is the pond's open store, or null when it could not be opened.
    explicit MergeReviewView(std::shared_ptr<PondStore> store, QWidget *parent = nullptr);

    // The number of open proposals: the badge of the Review tab. 0 without a store or on a
    // failing read.
    static int openCount(const std::shared_ptr<PondStore> &store);

    // Reads the proposals again and rebuilds the cards.
    void reload();
    // Raised by one after every answer.
    int refreshCount() const { return m_refresh; }

    // The three answers; a failure of the store is ignored and the cards are read again.
    void keep(const Proposal &proposal, qint64 entityId);
    void different(const Proposal &proposal);

signals:
    // An answer was given: the open proposals (and perhaps the things) changed.
    void answered();

private:
    QWidget *card(const Proposal &proposal, QWidget *parent);

    std::shared_ptr<PondStore> m_store;
    int m_refresh = 0;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
};
