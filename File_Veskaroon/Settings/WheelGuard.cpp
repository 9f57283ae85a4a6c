#include "File_Veskaroon/Settings/WheelGuard.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>

namespace {

// The value field a wheel event at `receiver` would change: the field itself or the field whose
// line edit received it.
QWidget *valueField(const QObject *receiver)
{
    for (const QObject *at = receiver; at; at = at->parent()) {
        if (!at->isWidgetType())
            return nullptr;
        auto *widget = static_cast<QWidget *>(const_cast<QObject *>(at));
        if (qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget))
            return widget;
        if (at != receiver) // only the receiver or its direct parent
            return nullptr;
    }
    return nullptr;
}

class Guard final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish && (qobject_cast<QComboBox *>(watched) || qobject_cast<QAbstractSpinBox *>(watched))) {
            // The wheel does not hand such a field the focus either.
            auto *field = static_cast<QWidget *>(watched);
            if (field->focusPolicy() == Qt::WheelFocus)
                field->setFocusPolicy(Qt::StrongFocus);
        }
        if (event->type() == QEvent::Wheel && WheelGuard::keepsWheelFrom(watched)) {
            // Not handled here: the event goes on to the scrolling parent.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace WheelGuard {

void install()
{
    static QPointer<Guard> guard;
    if (guard || !qApp)
        return;
    guard = new Guard(qApp);
    qApp->installEventFilter(guard);
}

bool keepsWheelFrom(const QObject *receiver)
{
    QWidget *field = valueField(receiver);
    if (!field)
        return false;
    // A field that is open (its list shown) or being typed in keeps the wheel.
    if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->view() && combo->view()->isVisible())
        return false;
    return !field->hasFocus();
}

} // namespace WheelGuard
