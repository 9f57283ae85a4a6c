#pragma once

// The bar of tab buttons under the pond header: one button per tab in the fixed order, the
// selected one filled green, and on the review tab a badge counting the open merge proposals.
// The selection belongs to the pond screen: pressing a button asks for it through `selected`.

#include "File_Veskaroon/Ponds/Screen/PondTab.h"

#include <QWidget>

#include <map>

class QLabel;
class QPushButton;

class PondTabs : public QWidget {
    Q_OBJECT
public:
    PondTabs(PondTab selection, int reviews, QWidget *parent = nullptr);

    PondTab selection() const { return m_selection; }
    void setSelection(PondTab tab);
    int reviews() const { return m_reviews; }
    void setReviews(int reviews);

    QPushButton *button(PondTab tab) const { return m_buttons.at(tab); }
    // The badge's text; empty when no badge shows.
    QString badgeText() const;

signals:
    // A button was pressed (also the selected one's).
    void selected(PondTab tab);

private:
    void restyle();

    PondTab m_selection;
    int m_reviews = 0;
    std::map<PondTab, QPushButton *> m_buttons;
    QLabel *m_badge = nullptr;
};
