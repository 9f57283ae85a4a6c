#pragma once

// The card that invites the user to drop files while the batch is empty. Its title and fill follow
// whether a drag hovers over the drop area; its button asks for the open dialog. Where the card is
// short of height (a small window under a notice) the vesk above the title gives up its room and
// is not drawn; the texts and the button always are.

#include <QFrame>

class PeekingVesk;
class QLabel;
class QPushButton;

class DropHint : public QWidget {
    Q_OBJECT
public:
    explicit DropHint(QWidget *parent = nullptr);

    bool targeted() const { return m_targeted; }
    void setTargeted(bool targeted);

    QLabel *title() const { return m_title; }
    QLabel *subtitle() const { return m_subtitle; }
    QPushButton *chooseButton() const { return m_choose; }
    PeekingVesk *vesk() const { return m_vesk; }

    // The card's texts and button at the card's full width, without the vesk or the room round
    // the card: what the screen must leave it. Its height does not follow its width (the screen's
    // window is never held taller for the wrapped texts than this).
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

signals:
    // "Choose Files…" was pressed.
    void chooseFilesRequested();

private:
    void restyle();

    bool m_targeted = false;
    QFrame *m_card;
    PeekingVesk *m_vesk;
    QLabel *m_title;
    QLabel *m_subtitle;
    QPushButton *m_choose;
};
