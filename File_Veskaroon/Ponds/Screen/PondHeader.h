#pragma once

// The band at the top of a pond screen: the pond's name (with a lock when it is locked), the chips
// of its mode, folders, documents, things and masking, and a status line while the ingest engine
// reads or maps, or while mapping waits paused. Redrawn whenever the pond list or the engine's
// observed state changes; the counts are read afresh at each redraw (off the main thread while the
// engine writes the pond, so they show a moment later then).

#include "File_Veskaroon/Ponds/Screen/PondScreenActions.h"
#include "File_Veskaroon/Ponds/StoreRead.h"
#include "VeskGraph/PondInfo.h"
#include "VeskGraph/PondIngestor.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

class Chip;
class PondIngestor;
class PondsModel;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;

class PondHeader : public QWidget {
    Q_OBJECT
public:
    PondHeader(PondsModel &ponds, PondInfo pond, PondIngestor *ingestor, std::function<void()> editFolders,
               PondScreenActions actions = {}, QWidget *parent = nullptr);

    // The engine changes when the pond's store could be opened only later.
    void setIngestor(PondIngestor *ingestor);
    void redraw();

    // What the header shows, for its owner and for tests.
    QString title() const;
    QStringList chipTexts() const;        // in the order shown, the folders chip included
    QString foldersHelp() const;
    // The status line's text, empty without one.
    QString statusText() const;
    QString progressCount() const;        // "3 of 10", empty without a progress line
    QPushButton *pauseButton() const { return m_pause; }
    QPushButton *resumeButton() const { return m_resume; }
    QPushButton *foldersButton() const { return m_foldersButton; }

    // "Mapping paused: 2 documents not mapped yet."
    static QString pausedText(int unmapped);
    // While another program holds the pond's database during a pass: "Waiting for the other
    // program to let go of the database to store letter.txt…".
    static QString waitingText(const QString &file);
    // The documents of a mapping pass mapped so far and the whole the pass maps (its total, which
    // changes only when documents join or leave the pass). A document whose mapping failed is
    // not mapped, and is still to map, as the paused line counts it.
    static std::pair<int, int> mappingCount(const IngestProgress &progress);

protected:
    // The pond's water with its lily pads behind everything, and the ink line along the bottom.
    void paintEvent(QPaintEvent *event) override;

private:
    // What the header shows of the store.
    struct Counts {
        int documents = 0;
        int things = 0;
        int pending = 0; // documents still to map; read only while mapping runs or waits paused
    };
    void showStatus();
    void pressFolders();

    PondsModel &m_ponds;
    const PondInfo m_pond;
    QPointer<PondIngestor> m_ingestor;
    std::function<void()> m_editFolders;
    PondScreenActions m_actions;
    QList<QMetaObject::Connection> m_ingestorConnections;

    QLabel *m_title = nullptr;
    QLabel *m_lock = nullptr;
    Chip *m_mode = nullptr;
    QPushButton *m_foldersButton = nullptr;
    Chip *m_folders = nullptr;
    Chip *m_documents = nullptr;
    Chip *m_things = nullptr;
    Chip *m_masking = nullptr;
    QWidget *m_status = nullptr;
    QWidget *m_chewing = nullptr;
    QLabel *m_statusText = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_pause = nullptr;
    QPushButton *m_resume = nullptr;
    Counts m_shown;
    StoreRead<Counts> m_counts{this};
};
