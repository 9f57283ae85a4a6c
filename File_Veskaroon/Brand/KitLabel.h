#pragma once

// The label Kit::label makes: a one-line plain text that has too little room is drawn cut at its
// end ("…"), with the whole line in its tooltip; its minimum width is a few letters, never the
// whole line, so no text holds a window wider than its screen. text() is always the whole line.
// Wrapped, rich or picture labels behave as QLabel does. Main thread only.

#include <QLabel>

class KitLabel : public QLabel {
    Q_OBJECT
public:
    explicit KitLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    // Whether the line is drawn cut short now.
    bool elided() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool elidable() const;
};
