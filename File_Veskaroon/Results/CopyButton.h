#pragma once

// The button that puts a text on the clipboard and says "Copied" for a moment (1.5 seconds after
// each press; a later press does not stretch an earlier one).

#include <QPushButton>
#include <QString>

#include <optional>

class CopyButton final : public QPushButton {
    Q_OBJECT
public:
    explicit CopyButton(QString text, QWidget *parent = nullptr);

    const QString &copyText() const { return m_text; }
    void setCopyText(QString text) { m_text = std::move(text); }
    // Also put on the clipboard as "text/markdown" (the plain text stays "text/plain").
    void setMarkdown(std::optional<QString> markdown) { m_markdown = std::move(markdown); }
    bool copied() const { return m_copied; }
    // Shows only the symbol (the copy sheets, then the check mark); "Copy" and "Copied" become
    // its tooltip. For rows where the copied value needs the width.
    void setIconOnly(bool iconOnly);

    // What a press does.
    void copyToClipboard();

    // How long the button says "Copied".
    static constexpr int confirmationMs = 1500;

private:
    void setCopied(bool copied);

    QString m_text;
    std::optional<QString> m_markdown;
    bool m_copied = false;
    bool m_iconOnly = false;
};
