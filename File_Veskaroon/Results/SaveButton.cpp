/*
 * A press asks where to save, then hands copies of the button's data to a detached coroutine that
 * writes in the background and reports through signals, so the button may be destroyed before the
 * write ends.
 */
#include "File_Veskaroon/Results/SaveButton.h"

#include "Base/Async.h"

#include <QPointer>

SaveButton::SaveButton(std::optional<QByteArray> data, std::optional<QUrl> file, QString filename, const QString &label,
                       ResultActions actions, QWidget *parent)
    : QPushButton(label, parent), m_data(std::move(data)), m_file(std::move(file)), m_filename(std::move(filename)),
      m_actions(std::move(actions))
{
    connect(this, &QPushButton::clicked, this, &SaveButton::save);
}

namespace {

QCoro::Task<void> writeAndReport(QPointer<SaveButton> button, ResultActions actions, std::optional<QByteArray> data,
                                 std::optional<QUrl> file, QString target)
{
    const std::optional<QString> failure = co_await ResultSaving::writeInBackground(std::move(data), std::move(file), target);
    // A failure is reported through the actions even when the button is gone, then without a
    // parent window. The button is checked again afterwards, because the signal needs it alive.
    if (failure) {
        actions.fail(*failure, button ? button->window() : nullptr);
        if (button)
            emit button->failed(*failure);
    } else if (button) {
        emit button->saved(target);
    }
}

} // namespace

void SaveButton::save()
{
    if (!m_file && !m_data)
        return;
    const std::optional<QString> target = m_actions.choose(m_filename, window());
    if (!target || target->isEmpty())
        return;
    Async::detach(writeAndReport(QPointer<SaveButton>(this), m_actions, m_data, m_file, *target));
}
