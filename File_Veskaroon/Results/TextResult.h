#pragma once

// A text result (extracted Markdown, a summary, the overview): the text as plain text, selectable,
// cut to 12 lines until "More" is pressed (offered above 600 characters); the page note; copy and
// save under the suggested name.

#include "File_Veskaroon/Results/ResultActions.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

class TextResult final : public QWidget {
    Q_OBJECT
public:
    // With `markdown` the text is shown rendered (raw HTML in it stays text) and Copy puts both
    // the rendered plain text and the Markdown on the clipboard.
    TextResult(QString text, QString filename, std::optional<QString> note, const ResultActions &actions, QWidget *parent = nullptr,
               bool markdown = false);

    // The Markdown `text` as rich text for a label, with any HTML in it kept as text, and as the
    // plain text it reads as.
    static QString markdownHtml(const QString &text);
    static QString markdownPlainText(const QString &text);

    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    // The lines shown while collapsed, and the length above which "More" is offered.
    static constexpr int collapsedLines = 12;
    static constexpr qsizetype moreAbove = 600;

private:
    QString m_text;
    bool m_expanded = false;
    QLabel *m_body = nullptr;
    QPushButton *m_more = nullptr;
};
