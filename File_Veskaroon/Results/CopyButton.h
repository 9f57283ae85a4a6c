#pragma once

// The button that puts a text on the clipboard and says "Copied" for a moment (1.5 seconds after
// each press; a later press does not stretch an earlier one).

#include <QPushButton>
#include <QString>

class CopyButton final : public QPushButton {
    Q_OBJECT
public:
    explicit CopyButton(QString text, QWidget *parent = nullptr);

    const QString &copyText() const { return m_text; }
    bool copied() const { return m_copied; }

    // What a press does.
    void copyToClipboard();

    // How long the button says "Copied".
    static constexpr int confirmationMs = 1500;

private:
    void setCopied(bool copied);

    QString m_text;
    bool m_copied = false;
};
