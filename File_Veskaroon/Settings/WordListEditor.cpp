/*
 * Keeps a list of words and shows it as chips below a text field. Typed text enters through
 * addTyped, from the button or from Return caught by the event filter, and a chip's own button
 * leads to removeWord. Both change m_words first, rebuild the chips and the button's state from
 * it, and emit wordsChanged last, so a listener finds the editor already up to date. setWords
 * takes the same path without the signal.
 */
#include "File_Veskaroon/Settings/WordListEditor.h"

#include "Base/Text.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Results/WrapLayout.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The first `limit` characters as the user sees them.
QString firstCharacters(const QString &text, int limit)
{
    // The boundaries include both ends, so n characters give n + 1 of them. For "e" with a
    // combining accent followed by "x" they are 0, 2 and 3: a limit of 1 cuts at 2 and keeps the
    // accent with its letter.
    const QList<qsizetype> bounds = Text::characterBoundaries(text);
    if (bounds.size() - 1 <= limit)
        return text;
    return text.left(bounds[limit]);
}

} // namespace

WordListEditor::WordListEditor(const QString &title, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("title"));
    heading->setWordWrap(true);
    column->addWidget(heading);

    auto *row = new QHBoxLayout;
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("Add a word or phrase"));
    m_field->setAccessibleName(title);
    m_add = new QPushButton(QStringLiteral("Add"), this);
    row->addWidget(m_field, 1);
    row->addWidget(m_add);
    column->addLayout(row);

    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("chips"));
    // Constructed on m_chips, this becomes the layout that rebuildChips reaches through
    // m_chips->layout().
    new WrapLayout(m_chips, 6);
    m_chips->hide();
    column->addWidget(m_chips);

    connect(m_field, &QLineEdit::textChanged, this, &WordListEditor::updateAddButton);
    // The field's Return is taken here: a line edit passes it on, and in a dialog it would press
    // the default button (Save) after adding the word.
    m_field->installEventFilter(this);
    m_add->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, &WordListEditor::addTyped);
    // textChanged has not fired yet, so the empty field's disabled button is set here.
    updateAddButton();
}

bool WordListEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addTyped();
            // Return is consumed even when addTyped refuses the word.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WordListEditor::setWords(const QStringList &words)
{
    if (words == m_words)
        return;
    m_words = words;
    rebuildChips();
    updateAddButton();
}

bool WordListEditor::addTyped()
{
    // Trimmed before the cut, so leading blanks do not use up the limit.
    const QString word = firstCharacters(Text::trimmedWhitespaceAndNewlines(m_field->text()), maxCharacters);
    // Compared composed: "é" typed as one character or as "e" and an accent is the same word.
    const QString composed = word.normalized(QString::NormalizationForm_C);
    // Case still counts: "Pond" and "pond" are two words. The word is stored as typed, not in its
    // composed form.
    const bool known = std::any_of(m_words.cbegin(), m_words.cend(), [&composed](const QString &listed) {
        return listed.normalized(QString::NormalizationForm_C) == composed;
    });
    if (word.isEmpty() || known || m_words.size() >= maxWords)
        return false;
    m_words.append(word);
    m_field->clear();
    rebuildChips();
    updateAddButton();
    emit wordsChanged(m_words);
    return true;
}

void WordListEditor::removeWord(const QString &word)
{
    // Matches exactly, without the composing that addTyped does. A word listed twice loses both
    // entries.
    if (m_words.removeAll(word) == 0)
        return;
    rebuildChips();
    updateAddButton();
    emit wordsChanged(m_words);
}

void WordListEditor::updateAddButton()
{
    // A word already listed leaves the button enabled; addTyped is what refuses it.
    m_add->setEnabled(!Text::trimmedSpacesAndTabs(m_field->text()).isEmpty() && m_words.size() < maxWords);
}

void WordListEditor::rebuildChips()
{
    // The chips go later: this may run inside a chip's own click.
    for (QWidget *chip : m_chips->findChildren<QWidget *>(QStringLiteral("chip"), Qt::FindDirectChildrenOnly)) {
        // Deletion waits for the event loop, so the old chip leaves the layout and is hidden now,
        // or it would stand beside the new ones.
        m_chips->layout()->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    for (const QString &word : m_words) {
        auto *chip = new QFrame(m_chips);
        chip->setObjectName(QStringLiteral("chip"));
        chip->setFrameShape(QFrame::StyledPanel);
        auto *layout = new QHBoxLayout(chip);
        layout->setContentsMargins(8, 2, 4, 2);
        layout->setSpacing(4);
        // A long phrase is cut in its middle when the column is narrow; the whole one is the tooltip.
        auto *label = new ElidedLabel(word, TextStyle::body, chip);
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto *remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("removeWord"));
        remove->setAutoRaise(true);
        remove->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
        remove->setAccessibleName(QStringLiteral("Remove ") + word);
        remove->setToolTip(QStringLiteral("Remove"));
        layout->addWidget(label);
        layout->addWidget(remove);
        // The word is captured by value, because the loop's reference points into m_words, which
        // the click changes.
        connect(remove, &QToolButton::clicked, this, [this, word] { removeWord(word); });
        m_chips->layout()->addWidget(chip);
    }
    m_chips->setVisible(!m_words.isEmpty());
}
