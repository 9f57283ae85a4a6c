#pragma once

// The content of one file's card: the file's icon, its name (cut in the middle when too long), its
// size, one chip per operation the last run set up for it (in operation order) and, while an
// operation runs with a progress note, that note. Used by the drop screen's file list and by the
// rows of a pond's batch.
//
// A row keeps only what it shows. `setItem` compares that with the new item and redraws nothing
// when it is the same, so a list can hand every row its item after any change of the batch.

#include "File_Veskaroon/Settings/SettingsView.h" // MiddleElidedLabel
#include "VeskCore/BatchItem.h"

#include <QLabel>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class WrapLayout;

// One operation's state on a file: a status mark and the operation's title on a capsule whose
// fill follows the status; the state's message (else the title) as its tooltip. It has no action:
// clicks fall through to the card.
class OpChip : public QFrame {
    Q_OBJECT
public:
    OpChip(Operation op, const OpState &state, QWidget *parent = nullptr);

    Operation operation() const { return m_op; }
    OpState::Status status() const { return m_status; }
    // Shows another state of the same operation.
    void setState(const OpState &state);

    // The name of the mark's symbol for a status ("circle.dotted", "progress", "checkmark.circle.fill",
    // "exclamationmark.circle.fill", "minus.circle").
    static QString markSymbol(OpState::Status status);
    // The chip's fill for a status.
    static QColor fill(OpState::Status status);

    QLabel *mark() const { return m_mark; }
    QLabel *title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Operation m_op;
    OpState::Status m_status = OpState::Status::queued;
    QLabel *m_mark;
    QLabel *m_title;
};

class FileRow : public QWidget {
    Q_OBJECT
public:
    explicit FileRow(const BatchItem &item, QWidget *parent = nullptr);

    const QUuid &itemId() const { return m_id; }
    const QUrl &fileUrl() const { return m_shown.url; }

    // Shows `item` when what it shows differs from the row's; true when the row was redrawn.
    bool setItem(const BatchItem &item);
    // How often the row has been drawn, its first drawing included.
    int redraws() const { return m_redraws; }

    QLabel *icon() const { return m_icon; }
    MiddleElidedLabel *name() const { return m_name; }
    QLabel *size() const { return m_size; }
    // The running note under the chips; hidden when there is none.
    QLabel *note() const { return m_note; }
    // The chips in operation order.
    std::vector<OpChip *> chips() const;

    // The progress note of a running operation (the first one in operation order that has one).
    static std::optional<QString> runningMessage(const BatchItem &item);

private:
    // What the row shows of an item.
    struct Shown {
        QUrl url;
        QString filename;
        qint64 size = -1;
        std::vector<std::pair<Operation, OpState::Status>> states;
        std::vector<std::optional<QString>> messages;
        bool operator==(const Shown &) const = default;
    };
    static Shown shownOf(const BatchItem &item);
    void draw(const BatchItem &item, const Shown &shown);

    QUuid m_id;
    Shown m_shown;
    int m_redraws = 0;
    QLabel *m_icon;
    MiddleElidedLabel *m_name;
    QLabel *m_size;
    WrapLayout *m_chipRow;
    QLabel *m_note;
};
