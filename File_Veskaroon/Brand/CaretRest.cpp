#include "File_Veskaroon/Brand/CaretRest.h"

#include "File_Veskaroon/Brand/DesktopPortal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>

namespace {

constexpr auto defaultTimeout = std::chrono::seconds(10);

// Sets the application's flash time to none while carets rest, and back to the desktop's at the
// next input. The fields follow the flash time as it changes: a resting caret stays drawn.
class CaretRester final : public QObject {
public:
    explicit CaretRester(QObject *parent) : QObject(parent)
    {
        setObjectName(QStringLiteral("caretRest"));
        m_blink = QGuiApplication::styleHints()->cursorFlashTime();
        // The desktop's flash time may change while the program runs; the one set here to rest
        // the carets is not the desktop's.
        connect(QGuiApplication::styleHints(), &QStyleHints::cursorFlashTimeChanged, this, [this](int time) {
            if (!m_setting)
                m_blink = time;
        });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &CaretRester::look);
    }
    ~CaretRester() override { wake(); }

    void setAfter(std::chrono::milliseconds after)
    {
        m_after = after;
        m_since.start();
        m_timer.start(m_after);
    }
    bool resting() const { return m_resting; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::FocusIn:
        case QEvent::WindowActivate:
            // Only a clock reading on most events: the timer is set again when it fires early.
            m_since.start();
            wake();
            if (!m_timer.isActive())
                m_timer.start(m_after);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void look()
    {
        const auto quiet = std::chrono::milliseconds(m_since.elapsed());
        if (quiet < m_after) {
            m_timer.start(m_after - quiet);
            return;
        }
        // Nothing to rest when the desktop has its carets stand still already.
        if (m_blink <= 0 || m_resting)
            return;
        m_resting = true;
        setFlashTime(0);
    }

    void wake()
    {
        if (!m_resting)
            return;
        m_resting = false;
        setFlashTime(m_blink);
    }

    void setFlashTime(int time)
    {
        m_setting = true;
        QGuiApplication::styleHints()->setCursorFlashTime(time);
        m_setting = false;
    }

    std::chrono::milliseconds m_after{defaultTimeout};
    QElapsedTimer m_since;
    QTimer m_timer;
    int m_blink = 0;
    bool m_resting = false;
    bool m_setting = false;
};

QPointer<CaretRester> g_rester;

} // namespace

namespace CaretRest {

std::chrono::milliseconds desktopTimeout()
{
    const std::optional<QVariant> value =
        DesktopPortal::readSetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("cursor-blink-timeout"));
    bool number = false;
    const int seconds = value ? value->toInt(&number) : 0;
    return number && seconds > 0 ? std::chrono::milliseconds(std::chrono::seconds(seconds)) : defaultTimeout;
}

QObject *install(std::chrono::milliseconds after)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !qobject_cast<QGuiApplication *>(app))
        return nullptr;
    if (!g_rester) {
        g_rester = new CaretRester(app);
        app->installEventFilter(g_rester);
    }
    g_rester->setAfter(after);
    return g_rester;
}

bool resting()
{
    return g_rester && g_rester->resting();
}

} // namespace CaretRest
