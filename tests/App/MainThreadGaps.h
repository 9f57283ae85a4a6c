#pragma once

// Measures of a window that must never wait on a database: the longest the main thread went
// without running a short timer, and the screen rendered in a state of its pond, when asked.

#include "File_Veskaroon/Brand/Brand.h"

#include "Contrast.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLayout>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

// The longest the main thread went without running a short timer, while it lives.
class MainThreadGaps {
public:
    MainThreadGaps()
    {
        m_clock.start();
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
        });
        m_timer.start();
    }
    qint64 longest() const { return m_longest; }
    // Measures afresh from now (building a screen is no wait on a database).
    void restart()
    {
        m_clock.restart();
        m_longest = 0;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

// Whether waits of the window mean anything here: with every allocation unwinding the whole stack
// (the sanitizer's slow unwinder) painting a frame alone takes longer than the bound.
inline bool waitsAreTimed()
{
    return !qEnvironmentVariable("ASAN_OPTIONS").contains(QLatin1String("fast_unwind_on_malloc=0"));
}

// With VESK_SCREENSHOTS set: `widget` as "<name>-<width>x<height>-<light|dark>.png" at 1024x700
// and 1280x800, each label checked for contrast.
inline void renderStatesWhenAsked(QWidget &widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("VESK_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
        widget.resize(size);
        for (const bool dark : {false, true}) {
            Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
            QTest::qWait(300);
            widget.ensurePolished();
            if (widget.layout())
                widget.layout()->activate();
            const QString path = QDir(folder).filePath(
                QStringLiteral("%1-%2x%3-%4.png").arg(name).arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light"));
            EXPECT_EQ(Contrast::unreadableLabels(widget).join(u'\n').toStdString(), "") << path.toStdString();
            EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
        }
    }
    Brand::showAppearance(Brand::Appearance::light);
    widget.resize(1024, 700);
}
