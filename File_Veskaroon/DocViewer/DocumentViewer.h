#pragma once

// The content of a document window: the file of a DocumentRef shown inside the application, as
// text (Markdown rendered, other text files as they are), as PDF pages opened at the page and the
// passage, or as a preview (pictures, office documents as their text), chosen by the extension.
// A file that is no longer where the reference says gets the "moved" notice instead.
// Everything is decided once, when the viewer is made; it does not watch the disk.

#include "File_Veskaroon/DocViewer/DocumentRef.h"

#include <QStringList>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

class QLabel;

#include <functional>
#include <optional>
#include <utility>
#include <vector>

enum class DocumentKind { markdown, text, pdf, quickLook };

// By the lower-cased extension of `ref.path`: "md", "markdown" → markdown; "txt", "csv", "tsv",
// "json", "log" → text; "pdf" → pdf; anything else or none → quickLook.
DocumentKind documentKind(const DocumentRef &ref);

namespace DocumentPassage {
// What is searched for a passage: its first eight words (split at any white space) joined by single
// spaces; empty when the passage holds no word.
QString searchText(const QString &passage);
// What is tried, in order, until one is found: `searchText`, then the same without the first word
// (a passage may start inside a word), then runs of five words from the start onwards (the text
// of the file may break, hyphenate or space the passage differently from the stored passage).
QStringList searchTexts(const QString &passage);
// Finds the whole passage in a text document (PassageFinder), marks it from its first to its last
// word and keeps it in the middle of the view until the user scrolls; the marked range (start,
// length), or nothing.
std::optional<std::pair<int, int>> markIn(QTextEdit &view, const QString &passage);
// Scrolls the view so that the range from `start` to `end` sits in its middle (a range taller than
// the view: its start at the top).
void centreIn(QTextEdit &view, int start, int end);

// ---- finding a stored passage among a document's words, however the document breaks lines,
// styles words (each styled run may be a word of its own), hyphenates at line ends or spaces and
// punctuates, and when the stored passage starts or ends inside a word.
// A word as compared: lower-cased, without punctuation at either end; empty for a word made only
// of punctuation.
QString comparable(const QString &word);

// The first and the last of the document's words that belong to the passage, and how many of the
// passage's words were found between them.
struct Span {
    qsizetype first = 0;
    qsizetype last = 0;
    qsizetype matched = 0;
    bool operator==(const Span &) const = default;
};

// Where `passage` lies among `words` (the document's words in reading order, as written); nothing
// when fewer than three of its words (all of them, for a shorter passage) are found in a row.
// The match with most of the passage's words wins; of equal ones the tighter, then the first.
std::optional<Span> find(const QStringList &words, const QString &passage);

// The words of `text`: each one's start and length, split at white space.
std::vector<std::pair<qsizetype, qsizetype>> wordRanges(const QString &text);

// Where `passage` lies in `text`: the start and length of the marked range, from the first to the
// last of its words; nothing when it is not found.
std::optional<std::pair<qsizetype, qsizetype>> findIn(const QString &text, const QString &passage);

// Keeps `label` (word-wrapped) to its first `lines` lines: its text starts at the top and its
// height is that many lines of the font it is drawn with, worked out again whenever its font or
// style changes. For excerpts of passages in list rows and cards (chat sources, the things'
// mentions): whole lines, never one cut in half at the top or the bottom.
void showWholeLines(QLabel *label, int lines);
} // namespace DocumentPassage

// The whole file as text: UTF-8 when it is valid UTF-8, otherwise ISO Latin 1; empty when the file
// cannot be read.
QString readDocumentText(const QString &path);

// Only web and mail addresses are handed on from a clicked link; anything else (local files,
// programs, unknown schemes) is ignored.
bool isOpenableLink(const QUrl &url);

// Markdown or plain text, read-only. Text is inserted as text: plain files are never read as
// markup, Markdown is rendered without its raw HTML, and nothing is ever loaded (no pictures, no
// style sheets, local or remote). A clicked web link goes to the browser and the page stays.
class TextDocumentView : public QTextBrowser {
    Q_OBJECT
public:
    TextDocumentView(const DocumentRef &ref, bool markdown, std::function<void(const QUrl &)> openLink,
                     QWidget *parent = nullptr);

    bool markdown() const { return m_markdown; }
    // Where the passage was found in the shown text (start, length); nothing when it was not.
    std::optional<std::pair<int, int>> passageRange() const { return m_passage; }

    QVariant loadResource(int type, const QUrl &name) override;

    // A clicked link, as the view handles it.
    void followLink(const QUrl &url);

private:
    void markPassage(const QString &passage);

    bool m_markdown;
    std::function<void(const QUrl &)> m_openLink;
    std::optional<std::pair<int, int>> m_passage;
};

// Files that are neither text nor PDF: a picture is shown scaled to fit; a Word, PowerPoint,
// OpenDocument, RTF or HTML document is shown as its plain text; anything else shows its name and
// size with the hint to open it in its own application.
class QuickLookView : public QWidget {
    Q_OBJECT
public:
    enum class Shows { picture, text, summary };

    // A document shown as its text marks `passage` in it, as a text document does.
    explicit QuickLookView(const QString &path, QWidget *parent = nullptr, const std::optional<QString> &passage = std::nullopt);
    Shows shows() const { return m_shows; }
    // Where the passage was found in the shown text; nothing when it was not (or nothing shows text).
    std::optional<std::pair<int, int>> passageRange() const { return m_passage; }

private:
    Shows m_shows = Shows::summary;
    std::optional<std::pair<int, int>> m_passage;
};

class DocumentViewer : public QWidget {
    Q_OBJECT
public:
    static inline const QString movedTitle = QStringLiteral("This document has moved");
    static QString movedDescription(const QString &path);

    // `openLink` opens web links clicked in a text document; default: the desktop's URL handler.
    explicit DocumentViewer(DocumentRef ref, std::function<void(const QUrl &)> openLink = {}, QWidget *parent = nullptr);

    const DocumentRef &ref() const { return m_ref; }
    DocumentKind kind() const { return m_kind; }
    bool moved() const { return m_moved; }
    // What shows: the moved notice (an EmptyStateView), a TextDocumentView, a PdfDocumentView or a
    // QuickLookView.
    QWidget *content() const { return m_content; }

private:
    DocumentRef m_ref;
    DocumentKind m_kind;
    bool m_moved = false;
    QWidget *m_content = nullptr;
};
