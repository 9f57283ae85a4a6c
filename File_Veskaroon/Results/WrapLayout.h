#pragma once

// A row of controls that wraps onto further lines when the width runs out, so a card never asks
// for more width than its narrowest control. Items marked as trailing (`addTrailing`) sit at the
// right end of the last line, the way a flexible space before them would place them in a row.

#include <QLabel>
#include <QLayout>
#include <QList>

class WrapLayout final : public QLayout {
public:
    explicit WrapLayout(QWidget *parent = nullptr, int spacing = 8);
    ~WrapLayout() override;

    // The first trailing widget starts the right-hand group.
    void addTrailing(QWidget *widget);
    // Puts `widget` at `index` among the items (at the end when out of range).
    void insertWidget(int index, QWidget *widget);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_firstTrailing = -1;
};

// A label that never asks for more width than a few characters: with one line it shows its text
// cut short in the middle when it does not fit; with more lines it wraps (inside a word when a
// word is longer than the width) and cuts the last line short. `text()` stays the whole text.
class FitLabel final : public QLabel {
public:
    FitLabel(const QString &text, int maxLines, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList shownLines(int width) const;

    int m_maxLines;
};
