#pragma once

// What a pond screen shows of a locked pond not yet opened in this run: a card naming the pond,
// the hint or the last failure, and "Unlock". The owner is asked the moment the view is shown
// and at every press of "Unlock"; a success records the pond in PondsModel::unlocked.

#include "File_Veskaroon/Ponds/Screen/PondScreenActions.h"
#include "VeskGraph/PondInfo.h"

#include <QWidget>

#include <optional>

class PondsModel;
class QLabel;
class QPushButton;

class LockedPondView : public QWidget {
    Q_OBJECT
public:
    LockedPondView(PondsModel &ponds, PondInfo pond, PondScreenActions actions = {}, QWidget *parent = nullptr);

    // One attempt: asks the owner with the pond's reason text and records the outcome.
    void authenticate();
    // Inserts the pond into the unlocked ponds.
    void markUnlocked();

    const std::optional<QString> &error() const { return m_error; }
    QString hintText() const;
    QPushButton *unlockButton() const { return m_unlock; }

    // "open the Taxes pond"
    static QString reason(const PondInfo &pond);
    static inline const QString hint = QStringLiteral("Unlock it with your computer's password.");

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setError(std::optional<QString> error);

    PondsModel &m_ponds;
    const PondInfo m_pond;
    PondScreenActions m_actions;
    std::optional<QString> m_error;
    bool m_askedThisAppearance = false;
    QLabel *m_hint = nullptr;
    QPushButton *m_unlock = nullptr;
};
