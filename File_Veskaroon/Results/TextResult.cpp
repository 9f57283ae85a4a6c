/*
 * Shows a text in a label that collapses by a height limit, above a wrapping bar with the note,
 * More, Copy and Save. For Markdown the label gets HTML converted through a QTextDocument, while
 * m_text keeps the source for saving and for the length test. The constructor ends by collapsing
 * the text, and More toggles it through setExpanded().
 */
#include "File_Veskaroon/Results/TextResult.h"

#include "Base/Text.h"
#include "File_Veskaroon/Results/CopyButton.h"
#include "File_Veskaroon/Results/ResultText.h"
#include "File_Veskaroon/Results/SaveButton.h"
#include "File_Veskaroon/Results/WrapLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

void loadMarkdown(QTextDocument &document, const QString &text)
{
    // Both conversions load the text with these same features, so what is shown and what is copied
    // as plain text come from the same reading of the Markdown.
    QTextDocument::MarkdownFeatures features = QTextDocument::MarkdownDialectGitHub;
    features |= QTextDocument::MarkdownNoHTML;
    document.setMarkdown(text, features);
}

} // namespace

QString TextResult::markdownHtml(const QString &text)
{
    QTextDocument document;
    loadMarkdown(document, text);
    return document.toHtml();
}

QString TextResult::markdownPlainText(const QString &text)
{
    QTextDocument document;
    loadMarkdown(document, text);
    return document.toPlainText();
}

TextResult::TextResult(QString text, QString filename, std::optional<QString> note, const ResultActions &actions, QWidget *parent,
                       bool markdown)
    : QWidget(parent), m_text(std::move(text))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_body = ResultText::label(m_text, ResultText::Role::body, true, this);
    m_body->setObjectName(QStringLiteral("text"));
    ResultText::letNarrow(m_body);
    m_body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (markdown) {
        // The label was created for plain text; without this switch the HTML source itself would
        // be shown.
        m_body->setTextFormat(Qt::RichText);
        m_body->setText(markdownHtml(m_text));
        // A click on a link does not open a browser by itself; the label only emits linkActivated.
        m_body->setOpenExternalLinks(false);
    }
    layout->addWidget(m_body);

    auto *bar = new WrapLayout(nullptr, 8);
    if (note) {
        QLabel *noteLabel = ResultText::label(*note, ResultText::Role::secondary, false, this);
        noteLabel->setObjectName(QStringLiteral("note"));
        noteLabel->setWordWrap(false);
        bar->addWidget(noteLabel);
    }
    // Counts the source, Markdown signs included. At exactly 600 characters no button is made and
    // m_more stays null, which setExpanded() allows for.
    if (Text::characterCount(m_text) > moreAbove) {
        m_more = new QPushButton(this);
        m_more->setObjectName(QStringLiteral("more"));
        m_more->setFlat(true);
        m_more->setCursor(Qt::PointingHandCursor);
        connect(m_more, &QPushButton::clicked, this, [this] { setExpanded(!m_expanded); });
        bar->addTrailing(m_more);
    }
    auto *copy = new CopyButton(markdown ? markdownPlainText(m_text) : m_text, this);
    if (markdown)
        copy->setMarkdown(m_text);
    copy->setObjectName(QStringLiteral("copy"));
    bar->addTrailing(copy);
    // Saves the source as UTF-8, not the rendered form. No file is passed, so the button writes
    // these bytes.
    auto *save = new SaveButton(m_text.toUtf8(), std::nullopt, std::move(filename), QStringLiteral("Save…"), actions, this);
    save->setObjectName(QStringLiteral("save"));
    bar->addTrailing(save);
    layout->addLayout(bar);

    // Has to come after the label and button exist: it sets the first height limit and gives More
    // its caption.
    setExpanded(false);
}

void TextResult::setExpanded(bool expanded)
{
    m_expanded = expanded;
    if (m_more)
        m_more->setText(expanded ? QStringLiteral("Less") : QStringLiteral("More"));
    // Collapsed, the text shows at most its first lines; the rest is cut off, not removed.
    if (expanded) {
        m_body->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        // With a line spacing of 16 pixels the limit is 12 * 16 = 192, plus the label's margins.
        const int lines = m_body->fontMetrics().lineSpacing() * collapsedLines;
        m_body->setMaximumHeight(lines + m_body->contentsMargins().top() + m_body->contentsMargins().bottom());
    }
}
