#pragma once

// The sheet that greets a user once, the first time an account is known after signing in on this
// computer: three short features and two ways out, looking around or making a first pond at once.

#include <QColor>
#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QPushButton;
class QScrollArea;
class Settings;

class WelcomeSheet final : public QDialog {
    Q_OBJECT
public:
    // The settings key that records that the sheet has been shown on this computer.
    static inline const QString welcomedKey = QStringLiteral("welcomed");

    // One row of the sheet: a symbol on a coloured tile, a title and a sentence.
    struct Feature {
        QString symbol;
        QColor color;
        QString title;
        QString text;
    };
    static const std::vector<Feature> &features();

    // `makePond` runs after the sheet has closed when the user asks for a first pond.
    explicit WelcomeSheet(std::function<void()> makePond, QWidget *parent = nullptr);

    // Whether the sheet is due: an account is known and the sheet was never shown.
    static bool shouldShow(const Settings &settings, bool accountKnown);
    // When due, records "welcomed" first (so a closed sheet never comes back) and opens the sheet
    // window-modal over `parent`; it deletes itself when closed. Returns the sheet, or nullptr
    // when nothing was shown.
    static WelcomeSheet *showIfNeeded(Settings &settings, bool accountKnown, QWidget *parent,
                                      std::function<void()> makePond);

    QPushButton *lookAroundButton() const { return m_lookAround; }
    QPushButton *makePondButton() const { return m_makePond; }
    // The height the sheet may take; by default its screen's available height, less a margin.
    // When the greeting needs more, it scrolls above the buttons.
    void setAvailableHeight(int pixels);
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitHeight();
    int availableHeight() const;
    void lookAround();
    void makeFirstPond();

    std::function<void()> m_makePondAction;
    QPushButton *m_lookAround = nullptr;
    QPushButton *m_makePond = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_buttonBar = nullptr;
    int m_availableHeight = 0;
};
