#pragma once

// An editor of a short list of words or phrases: a title, a field with an "Add" button, and the
// words as chips that each carry a remove button. At most 50 words of at most 100 characters.
// Return in the field adds the word and goes no further: a dialog around it is neither saved nor
// closed.

#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

class WordListEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWords = 50;
    static constexpr int maxCharacters = 100;

    explicit WordListEditor(const QString &title, QWidget *parent = nullptr);

    const QStringList &words() const { return m_words; }
    // Shows the words; emits nothing.
    void setWords(const QStringList &words);

    QLineEdit *field() const { return m_field; }
    QPushButton *addButton() const { return m_add; }

    // Adds what is typed: trimmed, cut to its first 100 characters; nothing happens for an empty
    // result, a word already listed or a full list (the field keeps its text). True when added.
    bool addTyped();
    // Removes every entry equal to `word`.
    void removeWord(const QString &word);

signals:
    void wordsChanged(const QStringList &words);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildChips();
    void updateAddButton();

    QStringList m_words;
    QLineEdit *m_field;
    QPushButton *m_add;
    QWidget *m_chips;
};
