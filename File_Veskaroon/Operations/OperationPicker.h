#pragma once

// The grid of operation tiles at the top of the drop screen. A tile shows whether its operation is
// selected in the batch and toggles it; tiles are disabled while the batch runs. Below the grid a
// note names the selected operations that cannot read any of the dropped files.

#include "VeskCore/Batch.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QGridLayout;
class QLabel;
class QToolButton;

class OperationPicker : public QWidget {
    Q_OBJECT
public:
    OperationPicker(Batch &batch, std::vector<Operation> operations, QWidget *parent = nullptr);

    // The tile of an operation, null when it is not offered.
    QToolButton *tile(Operation op) const;
    // The blocked-operations note; hidden when there is nothing to say.
    QLabel *note() const { return m_noteText; }
    QWidget *noteBox() const { return m_note; }

    // The note for a batch: one sentence per selected operation that takes none of its files, in
    // operation order; none for an empty batch or when every selected operation takes some file.
    static std::optional<QString> blockedNote(const Batch &batch);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void layOut();

    QPointer<Batch> m_batch;
    std::vector<Operation> m_operations;
    std::vector<QToolButton *> m_tiles;
    QGridLayout *m_grid;
    int m_columns = 0;
    QWidget *m_note;
    QLabel *m_noteText;
};
