#pragma once

// The card that invites the user to drop files while the batch is empty. Its title and fill follow
// whether a drag hovers over the drop area; its button asks for the open dialog.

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
