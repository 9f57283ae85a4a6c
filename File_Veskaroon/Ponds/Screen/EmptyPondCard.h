#pragma once

// The card a pond screen shows while the pond holds no document and nothing is being read: where
// the pond reads from, and the offer to add documents. Follows the pond list, so an added or
// removed folder shows at once.

#include "File_Veskaroon/Ponds/Screen/PondScreenActions.h"
#include "VeskGraph/PondInfo.h"

#include <QWidget>

#include <functional>
#include <vector>

class PondsModel;
class QLabel;
class QPushButton;

class EmptyPondCard : public QWidget {
    Q_OBJECT
public:
    EmptyPondCard(PondsModel &ponds, PondInfo pond, std::function<void()> add, PondScreenActions actions = {},
                  QWidget *parent = nullptr);

    void redraw();
    QString text() const;
    QPushButton *addButton() const { return m_add; }
    QPushButton *showFolderButton() const { return m_show; }

    // The card's sentence for these folders.
    static QString textFor(const std::vector<QUrl> &folders);

private:
    PondsModel &m_ponds;
    const PondInfo m_pond;
    std::function<void()> m_addAction;
    PondScreenActions m_actions;
    QLabel *m_text = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_show = nullptr;
};
