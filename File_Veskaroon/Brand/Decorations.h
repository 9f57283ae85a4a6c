#pragma once

// The vesk and its pond as small drawings: the water behind screens, the eyes peeking out of the
// water, the eyes alone, and the word mark. Each is drawn as a function of a clock `time` in
// seconds; the widgets hold the clock at 0 (the still pose that reduced motion asks for) unless a
// caller moves it with setTime.

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <vector>

class QPainter;

// The pond: a water gradient with five ripples and, optionally, four lily pads.
class PondBackground : public QWidget {
    Q_OBJECT
public:
    explicit PondBackground(bool lilyPads = true, QWidget *parent = nullptr);

    void setTime(double time);

    struct Ripple {
        QRectF ellipse; // the ring, seen flat on the water
        qreal opacity;  // of the white stroke
    };
    // The ripple rings of a canvas of `size` at `time`, in drawing order.
    static std::vector<Ripple> ripples(const QSizeF &size, double time);
    // The squares of the lily pads at `time`.
    static std::vector<QRectF> padBoxes(const QSizeF &size, double time);
    // What moves at `time` (rings and pads, with their strokes): a new time repaints only this,
    // at the old time and the new.
    static QRegion movingRegion(const QSizeF &size, double time, bool lilyPads);
    static void paint(QPainter &painter, const QSizeF &size, double time, bool lilyPads);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_lilyPads;
    double m_time = 0;
};

// The vesk's eyes: two green bumps with whites and pupils that look about and blink.
class VeskEyes : public QWidget {
    Q_OBJECT
public:
    explicit VeskEyes(qreal width = 100, QWidget *parent = nullptr);

    void setTime(double time);
    // Keeps the eyes looking about and blinking while they are shown (see Motion::runClock).
    void animate();
    QSize sizeHint() const override;

    struct Geometry {
        QPointF left, right; // eye centres
        qreal bumpRadius;    // r
        qreal eyeRadius;     // o
        qreal bumpStroke;    // outline width of the bumps
        qreal whiteStroke;   // outline width of the whites
        bool blinking;       // closed: white slivers, no pupils
        QPointF look;        // pupil offset as a fraction of the eye radius
    };
    static Geometry geometry(const QSizeF &canvas, double time);
    // Draws the eyes into `rect` (width by half the width).
    static void paint(QPainter &painter, const QRectF &rect, double time);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_width;
    double m_time = 0;
};

// The eyes peeking out between two bands of water; raised high when excited.
class PeekingVesk : public QWidget {
    Q_OBJECT
public:
    explicit PeekingVesk(qreal size = 80, bool excited = false, QWidget *parent = nullptr);

    void setExcited(bool excited);
    void setTime(double time);
    QSize sizeHint() const override;

    // How far the eyes sit from the centre, vertically (negative is up).
    static qreal eyesOffset(qreal size, bool excited, double time);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_size;
    bool m_excited;
    qreal m_raise; // 0 at the resting bob, 1 raised high
    QVariantAnimation *m_raising = nullptr;
    double m_time = 0;
};

// The word mark "File Veskaroon": outlined letters that rock like floating toys, with the eyes
// peeking over the second word.
class VeskLogo : public QWidget {
    Q_OBJECT
public:
    explicit VeskLogo(qreal size = 40, QWidget *parent = nullptr);

    void setTime(double time);
    QSize sizeHint() const override;

    struct Word {
        QString text;
        QColor color;
        std::vector<qreal> tilts; // resting tilt per letter, in degrees, reused from the start
    };
    static const std::vector<Word> &words();

    // The rotation in degrees and the vertical shift of the letter at `index` of `word`.
    static qreal letterAngle(const Word &word, int index, double time);
    static qreal letterShift(qreal size, int index, double time);
    // The width of the outline round each letter and the depth of its shadow.
    static qreal outlineWidth(qreal size) { return 0.09 * size; }
    static qreal shadowDepth(qreal size) { return 1.6 * outlineWidth(size); }
    // The room above the row, for the eyes.
    static qreal topPadding(qreal size) { return 0.5 * size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_size;
    double m_time = 0;
};

// The eyes bouncing while the vesk chews through a run: 34 by 22 points, the eyes moved up by
// 4 x |sin(6 t)| points.
class ChompingVesk : public QWidget {
    Q_OBJECT
public:
    explicit ChompingVesk(QWidget *parent = nullptr);

    void setTime(double time);
    double time() const { return m_time; }
    // How far above their rest the eyes are at `time`.
    static qreal bounce(double time);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_time = 0;
};
