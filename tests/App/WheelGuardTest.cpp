#include "File_Veskaroon/Operations/OptionsView.h"
#include "File_Veskaroon/Settings/RunOptionsSection.h"

#include "OperationsFixture.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QWheelEvent>

namespace {

class WheelGuardTest : public OperationsFixture {
protected:
    // One notch of the wheel down over the middle of `field`, delivered as the window system would.
    static void wheelDown(QWidget *field)
    {
        const QPointF at = QRectF(field->rect()).center();
        QWheelEvent wheel(at, field->mapToGlobal(at), QPoint(0, -120), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(field, &wheel);
        settle();
    }

    static int valueOf(QWidget *field)
    {
        if (auto *combo = qobject_cast<QComboBox *>(field))
            return combo->currentIndex();
        return qobject_cast<QSpinBox *>(field)->value();
    }
};

TEST_F(WheelGuardTest, AClosedFieldLeavesTheWheelToThePageUntilItHasTheFocus)
{
    batch->setSelected({Operation::piiRedact, Operation::share, Operation::chunk});
    QWidget window;
    window.resize(420, 260); // shorter than the panel: the page scrolls
    auto *options = new OptionsView(*batch, &window);
    options->resize(420, 260);
    QScrollArea settingsPage(&window);
    auto *section = new RunOptionsSection(RunOptions{});
    settingsPage.setWidget(section);
    settingsPage.setWidgetResizable(true);
    settingsPage.resize(420, 260);
    window.show();
    QApplication::setActiveWindow(&window);

    struct Case {
        const char *name;
        QWidget *field;
    };
    const std::vector<Case> cases{
        {"panel speech", options->speech()},
        {"panel window stepper", options->windowStepper()},
        {"settings speech", section->speech()},
        {"settings summary length", section->summaryLength()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window.setFocus();
        settle();
        ASSERT_FALSE(c.field->hasFocus());
        const int before = valueOf(c.field);
        wheelDown(c.field);
        EXPECT_EQ(valueOf(c.field), before);

        c.field->setFocus(Qt::TabFocusReason);
        settle();
        wheelDown(c.field);
        EXPECT_NE(valueOf(c.field), before);
    }
    // What the panel's field sets is what the next run uses: the batch kept "Bleep it" until the
    // field had the focus.
    EXPECT_EQ(batch->audioMode(), AudioMode::mute);
}

} // namespace
