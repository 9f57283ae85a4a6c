/*
 * Builds the content for one document and, when a passage is given, marks it and scrolls to it.
 * The extension picks a text page, a PDF view or a preview, while a path that does not exist gets
 * a notice instead. Text content is loaded first and then handed to DocumentPassage::markIn, which
 * splits it into words, finds the best matching run, turns that run back into character offsets,
 * colours it and leaves a helper object that keeps it centred. Clicks on links in Markdown and
 * text pages go through a scheme check before the caller's opener or the desktop receives them.
 */
#include "File_Veskaroon/DocViewer/DocumentViewer.h"

#include "Base/Files.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/DocViewer/PdfDocumentView.h"
#include "File_Veskaroon/Screens/EmptyStateView.h"
#include "Platform/DocumentText.h"
#include "VeskCore/FileKinds.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QEvent>
#include <QImageReader>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringDecoder>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

// Decides by the extension alone, without opening the file. Only the part after the last dot
// counts, in any letter case, so "notes.v2.MD" is Markdown; a name without an extension falls to
// quickLook, as does an extension not listed here.
DocumentKind documentKind(const DocumentRef &ref)
{
    const QString extension = QFileInfo(ref.path).suffix().toLower();
    if (extension == u"md" || extension == u"markdown")
        return DocumentKind::markdown;
    if (extension == u"txt" || extension == u"csv" || extension == u"tsv" || extension == u"json" || extension == u"log")
        return DocumentKind::text;
    if (extension == u"pdf")
        return DocumentKind::pdf;
    return DocumentKind::quickLook;
}

// Keeps at most the first eight words and joins them with single spaces, so line breaks and runs
// of spaces in the passage do not matter. A blank passage gives an empty string.
QString DocumentPassage::searchText(const QString &passage)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList words = passage.split(space, Qt::SkipEmptyParts);
    if (words.size() > 8)
        words = words.mid(0, 8);
    return words.join(QLatin1Char(' '));
}

// Returns several shorter search strings in the order to try them: words 1 to 8, words 2 to 9,
// then runs of five. Later entries still have a chance when the opening words do not occur in the
// document as written. A blank passage gives an empty list.
QStringList DocumentPassage::searchTexts(const QString &passage)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = passage.split(space, Qt::SkipEmptyParts);
    QStringList out;
    // Drops empty and repeated runs. With a passage of exactly five words, the first entry and the
    // five-word run from word 1 are the same text, so it is listed once.
    const auto add = [&out](const QStringList &run) {
        const QString text = run.join(QLatin1Char(' '));
        if (!text.isEmpty() && !out.contains(text))
            out << text;
    };
    add(words.mid(0, 8));
    if (words.size() > 1)
        add(words.mid(1, 8));
    // Runs start at every second word and must end within the first 40 words. Twelve words give
    // starts 0, 2, 4 and 6, since a run from 8 would need 13 words.
    constexpr qsizetype run = 5, reach = 40;
    for (qsizetype start = 0; start + run <= std::min<qsizetype>(words.size(), reach); start += 2)
        add(words.mid(start, run));
    return out;
}

namespace {

// Keeps a marked range in the middle of a text view while the view is laid out and resized,
// until the user scrolls it.
class PassageCentring final : public QObject {
public:
    // The view is the parent, so this object can never outlive the view pointer it holds. It
    // centres once at construction and again after each show or resize, because a view that is not
    // laid out yet has no final height to centre in.
    PassageCentring(QTextEdit &view, int start, int end) : QObject(&view), m_view(&view), m_start(start), m_end(end)
    {
        view.viewport()->installEventFilter(this);
        // actionTriggered is emitted for user scrolling and not for setValue, so the object's own
        // centring does not end it. The first user action removes the filter, and later resizes
        // leave the reader's position alone.
        connect(view.verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] {
            m_view->viewport()->removeEventFilter(this);
            // Deletion is deferred because this slot still runs on the object. Once it is gone,
            // zero timers still pending are dropped too, as it is their context.
            deleteLater();
        });
        DocumentPassage::centreIn(view, m_start, m_end);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The view lays its text out again after the viewport's own handling of the event.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            QTimer::singleShot(0, this, [this] { DocumentPassage::centreIn(*m_view, m_start, m_end); });
        // The event is only observed; returning true would keep the viewport from handling its own
        // resize or show.
        return false;
    }

private:
    QTextEdit *m_view;
    int m_start;
    int m_end;
};

// Where the line holding `position` lies in the document, in document coordinates.
QRectF passageLineRect(QTextDocument &document, int position)
{
    const QTextBlock block = document.findBlock(position);
    if (!block.isValid())
        return {};
    const QRectF blockRect = document.documentLayout()->blockBoundingRect(block);
    // The layout counts from the start of its block, so the document position is made relative
    // first. The line's y is likewise relative to the block, which is why the block's top is added
    // to it below.
    const QTextLine line = block.layout() ? block.layout()->lineForTextPosition(position - block.position()) : QTextLine();
    // Without a laid-out line the whole block stands in for it, so the caller still gets a usable
    // vertical position.
    if (!line.isValid())
        return blockRect;
    return QRectF(blockRect.left(), blockRect.top() + line.y(), blockRect.width(), line.height());
}

} // namespace

// Scrolls so that the lines holding the first and last character of the range sit around the
// middle of the viewport. The end is exclusive, hence end - 1 for the last character, and the max
// keeps an empty range on its start.
void DocumentPassage::centreIn(QTextEdit &view, int start, int end)
{
    QTextDocument &document = *view.document();
    const QRectF first = passageLineRect(document, start);
    const QRectF last = passageLineRect(document, std::max(start, end - 1));
    // With a view 400 high, lines from 1000 to 1020 give (1000 + 1020 - 400) / 2 = 810. Lines from
    // 1000 to 1500 do not fit, so the view opens at 992, leaving a gap of 8 above the first line.
    const int height = view.viewport()->height();
    // A passage taller than the view opens at its first line.
    const qreal target = last.bottom() - first.top() > height ? first.top() - 8 : (first.top() + last.bottom() - height) / 2;
    QScrollBar *bar = view.verticalScrollBar();
    // A passage near the top gives a negative target and one near the end a target past the last
    // scroll position; both stop at the bar's limits.
    bar->setValue(std::clamp(int(std::round(target)), bar->minimum(), bar->maximum()));
}

// Searches the view's current text, so the text must be set before the call, and replacing it
// afterwards makes the returned offsets meaningless. On a match it returns start and length;
// without one it returns nothing and leaves the view's marks, cursor and scroll position as they
// were.
std::optional<std::pair<int, int>> DocumentPassage::markIn(QTextEdit &view, const QString &passage)
{
    const auto found = findIn(view.document()->toPlainText(), passage);
    if (!found)
        return std::nullopt;
    const int start = int(found->first);
    const int end = int(found->first + found->second);
    QTextCursor cursor(view.document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    // An extra selection is painted over the text without changing the document or the user's own
    // selection. Both colours are set because the view's ink varies with the appearance and might
    // not be readable on the yellow.
    QTextEdit::ExtraSelection mark;
    mark.cursor = cursor;
    mark.format.setBackground(Brand::yellow100);
    mark.format.setForeground(QColor(Qt::black));
    view.setExtraSelections({mark});
    // The text cursor goes to the start of the passage with nothing selected. Centring comes after
    // it, so that the centred scroll position is the one that remains.
    QTextCursor at(view.document());
    at.setPosition(start);
    view.setTextCursor(at);
    // Not leaked: the view owns it. It takes start and end, whereas the function returns start and
    // length.
    new PassageCentring(view, start, end);
    return std::pair{start, end - start};
}

// ---- finding the passage -----------------------------------------------------------------------

namespace DocumentPassage {
namespace {

// How far a match looks ahead, in either text, to get back in step after a word that differs
// (a footnote mark, a running head between two pages, a word the reader spelled differently).
constexpr qsizetype passageResync = 3;

// Compares two words already reduced by comparable(). Empty words never match, or stray
// punctuation would count as agreement. At the passage's edges a part of a word is enough:
// "nection" matches "connection" as the first word and "pip" matches "pipes" as the last. The
// minimum of two characters keeps a lone letter from matching every word that ends or begins with
// it.
bool passageWordsMatch(const QString &document, const QString &wanted, bool firstWanted, bool lastWanted)
{
    if (document.isEmpty() || wanted.isEmpty())
        return false;
    if (document == wanted)
        return true;
    // A stored passage may begin or end inside a word.
    if (firstWanted && wanted.size() >= 2 && document.endsWith(wanted))
        return true;
    if (lastWanted && wanted.size() >= 2 && document.startsWith(wanted))
        return true;
    return false;
}

// `last` is the index of the last document word used, and `matched` counts passage words, not
// document words; the two differ when words are split, joined or skipped.
struct PassageRun {
    qsizetype last = 0;
    qsizetype matched = 0;
};

// Follows the passage from its word `j` matched at the document's word `i`.
PassageRun followPassage(const QStringList &doc, const QStringList &wanted, qsizetype i, qsizetype j)
{
    // Walks both lists in step, and at a difference tries split words, then joined words, then a
    // short look ahead. It ends when either list runs out or nothing within reach agrees, and
    // returns what matched so far.
    const qsizetype n = doc.size();
    const qsizetype m = wanted.size();
    PassageRun run{i, 0};
    // j is captured by reference, so the partial match at the front applies only while nothing is
    // matched yet. It has to agree with the test find() used to pick the start, or the run could
    // fail on the very word that began it.
    const auto same = [&](qsizetype di, qsizetype wj) {
        return passageWordsMatch(doc[di], wanted[wj], wj == 0 || (wj == j && run.matched == 0), wj == m - 1);
    };
    while (i < n && j < m) {
        // Document words that were pure punctuation are passed over at no cost; they do not use up
        // the look-ahead.
        if (doc[i].isEmpty()) {
            ++i;
            continue;
        }
        if (same(i, j)) {
            run.last = i;
            ++run.matched;
            ++i;
            ++j;
            continue;
        }
        // A word hyphenated at a line end, or a styled run inside a word: two pieces make the word.
        if (i + 1 < n && doc[i] + doc[i + 1] == wanted[j]) {
            run.last = i + 1;
            ++run.matched;
            i += 2;
            ++j;
            continue;
        }
        // The reverse case: the document has "online" where the passage has "on line". Two passage
        // words are counted for one document word.
        if (j + 1 < m && wanted[j] + wanted[j + 1] == doc[i]) {
            run.last = i;
            run.matched += 2;
            ++i;
            j += 2;
            continue;
        }
        bool resynced = false;
        // The smallest skip wins, and at each distance extra document words are tried before
        // missing ones. For "the colour of water" against "the color of water", only skipping one
        // word on both sides agrees, at "of", so three of four words count. Skipped words are not
        // counted; the pair found is matched by the next pass of the loop.
        for (qsizetype skip = 1; skip <= passageResync && !resynced; ++skip) {
            if (i + skip < n && same(i + skip, j)) {
                i += skip;
                resynced = true;
            } else if (j + skip < m && same(i, j + skip)) {
                j += skip;
                resynced = true;
            } else if (i + skip < n && j + skip < m && same(i + skip, j + skip)) {
                // As many words differ on both sides: a word spelled differently.
                i += skip;
                j += skip;
                resynced = true;
            }
        }
        if (!resynced)
            break;
    }
    return run;
}

} // namespace

// Strips both ends and folds case, so "(Pond's)," becomes "pond's" with its inner apostrophe kept.
// isDigit accepts decimal digits only, which is what removes a superscript mark. A word with no
// letter or digit becomes empty.
QString comparable(const QString &word)
{
    // Footnote marks (superscript digits) and punctuation are not part of the word.
    const auto inWord = [](QChar c) { return c.isLetter() || c.isDigit(); };
    qsizetype start = 0;
    qsizetype end = word.size();
    while (start < end && !inWord(word[start]))
        ++start;
    while (end > start && !inWord(word[end - 1]))
        --end;
    return word.mid(start, end - start).toCaseFolded();
}

// Tries a run from each document word and keeps the one that matches most passage words. The span
// returned holds indices into `words`, both ends included. A passage without any letter or digit
// finds nothing.
std::optional<Span> find(const QStringList &words, const QString &passage)
{
    // Words part where the document's words part: at every space character, the no-break space
    // of a numbered heading ("8.2.3.&nbsp;Connecting") included, which the view shows as a space.
    QStringList wanted;
    for (qsizetype i = 0; i < passage.size();) {
        while (i < passage.size() && passage[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < passage.size() && !passage[i].isSpace())
            ++i;
        if (i > start)
            if (QString c = comparable(passage.mid(start, i - start)); !c.isEmpty())
                wanted << c;
    }
    if (wanted.isEmpty())
        return std::nullopt;
    // Empty results stay in this list, unlike in `wanted`, because its indices must line up with
    // `words` for the returned span to be right.
    QStringList doc;
    doc.reserve(words.size());
    for (const QString &word : words)
        doc << comparable(word);

    // Three matched words are required, or all of them when the passage is shorter. Two chance
    // hits from a twelve-word passage are thus no match, while a one-word passage can still be
    // found.
    const qsizetype needed = std::min<qsizetype>(3, wanted.size());
    // The passage may begin with words the document does not have in that form: a start at any of
    // its first words is tried.
    const qsizetype starts = std::min<qsizetype>(4, wanted.size());
    std::optional<Span> best;
    for (qsizetype i = 0; i < doc.size(); ++i) {
        // If the passage opens with "12 Fees are due" and the document lacks the "12", the run
        // starts at "fees". Each document word follows only the first passage word it matches,
        // hence the break at the end. The first-word flag is true for each start tried, so any of
        // them may be a partial word.
        for (qsizetype j = 0; j < starts; ++j) {
            if (!passageWordsMatch(doc[i], wanted[j], true, j == wanted.size() - 1))
                continue;
            const PassageRun run = followPassage(doc, wanted, i, j);
            // More of the passage wins; of as much, the tighter match.
            if (run.matched >= needed
                && (!best || run.matched > best->matched
                    || (run.matched == best->matched && run.last - i < best->last - best->first)))
                best = Span{i, run.last, run.matched};
            break;
        }
        // Every word, one after the other: nothing can do better.
        if (best && best->matched >= wanted.size() && best->last - best->first + 1 == best->matched)
            break;
    }
    return best;
}

// Gives offset and length of each run of non-space characters: " a  bc" gives (1, 1) and (4, 2).
// Punctuation stays attached, and the ranges are in text order without overlap.
std::vector<std::pair<qsizetype, qsizetype>> wordRanges(const QString &text)
{
    std::vector<std::pair<qsizetype, qsizetype>> ranges;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < n && !text[i].isSpace())
            ++i;
        if (i > start)
            ranges.emplace_back(start, i - start);
    }
    return ranges;
}

// Maps the word span back to characters. For "The old pond" and "old pond" the span is words 1 to
// 2, which start at 4 and 8; the result is start 4 and length 8 + 4 - 4 = 8. Whole document words
// are covered, even where the passage held only part of one.
std::optional<std::pair<qsizetype, qsizetype>> findIn(const QString &text, const QString &passage)
{
    const auto ranges = wordRanges(text);
    QStringList words;
    words.reserve(qsizetype(ranges.size()));
    for (const auto &[start, length] : ranges)
        words << text.mid(start, length);
    const std::optional<Span> span = find(words, passage);
    if (!span)
        return std::nullopt;
    const qsizetype start = ranges[size_t(span->first)].first;
    const auto &last = ranges[size_t(span->last)];
    return std::pair{start, last.first + last.second - start};
}

// ---- excerpts --------------------------------------------------------------------------------------

namespace {

// The height follows the font the label is drawn with, which a style sheet sets only when the
// label is polished: metrics taken when it is made would cut lines in half.
class WholeLines final : public QObject {
public:
    // Owned by its label, so it lives exactly as long as the label needs it. The height is set at
    // once and recomputed whenever the font may have changed.
    WholeLines(QLabel *label, int lines) : QObject(label), m_label(label), m_lines(lines) { apply(); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Polish || event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            apply();
        return false;
    }

private:
    void apply()
    {
        // A line spacing of 18 and three lines give 54. Only the maximum is set, so a shorter text
        // may still take less room, and an unchanged height is not set again.
        const int height = m_label->fontMetrics().lineSpacing() * m_lines;
        if (m_label->maximumHeight() != height)
            m_label->setMaximumHeight(height);
    }

    QLabel *m_label;
    int m_lines;
};

} // namespace

// Caps a label at a number of full lines. A null label or a count below one changes nothing.
void showWholeLines(QLabel *label, int lines)
{
    if (!label || lines < 1)
        return;
    // Text is aligned to the top so that the cut falls after the last full line. Margins are
    // zeroed because the height counts lines only, and a margin would eat into the last one.
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setContentsMargins(0, 0, 0, 0);
    label->setMargin(0);
    label->installEventFilter(new WholeLines(label, lines));
}

} // namespace DocumentPassage

// Returns the whole text, or an empty string when the file cannot be read, so a caller cannot tell
// a failure from an empty file.
QString readDocumentText(const QString &path)
{
    // Only a regular file: a FIFO put in a document's place must not hang the window.
    QByteArray bytes;
    try {
        bytes = Files::readAll(path, std::numeric_limits<qint64>::max());
    } catch (const Files::FileError &) {
        return {};
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() does its work when converted to QString, so the result needs this explicit type:
    // with auto, hasError() below would be asked before anything was decoded.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Every byte has a Latin-1 character, so this fallback cannot fail: a lone byte E9, invalid as
    // UTF-8, reads as "é".
    return QString::fromLatin1(bytes);
}

// A list of allowed schemes, so file links and application schemes are refused. Relative links
// have no scheme and are refused as well.
bool isOpenableLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto");
}

// ---- TextDocumentView ---------------------------------------------------------------------------

TextDocumentView::TextDocumentView(const DocumentRef &ref, bool markdown, std::function<void(const QUrl &)> openLink,
                                   QWidget *parent)
    : QTextBrowser(parent), m_markdown(markdown), m_openLink(std::move(openLink))
{
    setObjectName(QStringLiteral("textDocument"));
    setReadOnly(true);
    // With both settings off the browser does not navigate by itself; a click only emits
    // anchorClicked, and followLink decides what happens.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setUndoRedoEnabled(false);
    // The page lies on the brand background, in the brand's ink, in whichever appearance is on.
    Brand::follow(this, [this] {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Base, Brand::background());
        palette.setColor(QPalette::Text, Brand::ink());
        setPalette(palette);
    });
    document()->setDocumentMargin(20);
    connect(this, &QTextBrowser::anchorClicked, this, &TextDocumentView::followLink);

    const QString text = readDocumentText(ref.path);
    if (markdown) {
        // HTML inside the Markdown is not interpreted, so a document gets only the styling
        // Markdown offers.
        document()->setMarkdown(text, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML));
    } else {
        QFont mono(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        document()->setDefaultFont(mono);
        setPlainText(text);
    }
    // Must come after the text is set, because the passage is searched in the loaded text and
    // marked by its offsets.
    if (ref.passage)
        markPassage(*ref.passage);
}

// Overrides the browser's loader, which would otherwise read local files for such names. An empty
// value means no resource, so the text shows without it.
QVariant TextDocumentView::loadResource(int, const QUrl &)
{
    // Pictures and style sheets named by a document are never fetched, wherever they point.
    return {};
}

void TextDocumentView::followLink(const QUrl &url)
{
    // "#setup" has only a fragment and scrolls within the page. "other.md#setup" has a path and no
    // scheme, so it passes neither test and the click does nothing.
    if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
        scrollToAnchor(url.fragment());
        return;
    }
    if (isOpenableLink(url) && m_openLink)
        m_openLink(url);
}

void TextDocumentView::markPassage(const QString &passage)
{
    m_passage = DocumentPassage::markIn(*this, passage);
}

// ---- QuickLookView ------------------------------------------------------------------------------

namespace {

// Expects the extension in lower case and without the dot, as the constructor below prepares it.
bool isRichDocument(const QString &extension)
{
    static const QStringList rich = {QStringLiteral("docx"), QStringLiteral("pptx"), QStringLiteral("odt"),
                                     QStringLiteral("rtf"),  QStringLiteral("html"), QStringLiteral("htm")};
    return rich.contains(extension);
}

} // namespace

// Tries three forms in turn, each returning once it succeeds: a picture, the extracted text of a
// rich document, and last a summary with icon, name and size. Only the text form uses the passage.
QuickLookView::QuickLookView(const QString &path, QWidget *parent, const std::optional<QString> &passage) : QWidget(parent)
{
    setObjectName(QStringLiteral("quickLook"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QFileInfo info(path);
    const QString extension = info.suffix().toLower();

    // A picture, when the file reads as one (within Qt's own allocation limit).
    QImageReader reader(path);
    // Has to be set before read(), so that a photo stored sideways with an orientation tag comes
    // out upright.
    reader.setAutoTransform(true);
    if (reader.canRead()) {
        const QImage image = reader.read();
        // canRead() does not promise that decoding succeeds; a damaged picture gives a null image
        // and moves on to the next form.
        if (!image.isNull()) {
            auto *scroll = new QScrollArea(this);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setAlignment(Qt::AlignCenter);
            auto *picture = new QLabel(scroll);
            picture->setObjectName(QStringLiteral("picture"));
            QPixmap pixmap = QPixmap::fromImage(image);
            // Only reduces, never enlarges: 3200 by 800 becomes 1600 by 400, and a small picture
            // keeps its size.
            if (pixmap.width() > 1600 || pixmap.height() > 1600)
                pixmap = pixmap.scaled(1600, 1600, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            picture->setPixmap(pixmap);
            scroll->setWidget(picture);
            layout->addWidget(scroll);
            m_shows = Shows::picture;
            return;
        }
    }

    if (isRichDocument(extension)) {
        try {
            // Read before any widget is made, so a reader that throws leaves nothing half built in
            // the layout.
            const QString text = DocumentText::readRichDocument(path);
            auto *view = new QTextBrowser(this);
            view->setObjectName(QStringLiteral("previewText"));
            view->setFrameShape(QFrame::NoFrame);
            view->setOpenLinks(false);
            view->setPlainText(text);
            layout->addWidget(view);
            m_shows = Shows::text;
            if (passage)
                m_passage = DocumentPassage::markIn(*view, *passage);
            return;
        } catch (const std::exception &) {
            // Falls through to the summary.
        }
    }

    // This stretch and the one at the end share the spare height, which centres the summary
    // vertically.
    layout->addStretch(1);
    auto *icon = new QLabel(this);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(QFileIconProvider().icon(info).pixmap(64, 64));
    layout->addWidget(icon);
    auto *name = new QLabel(info.fileName(), this);
    name->setObjectName(QStringLiteral("fileName"));
    // A label guesses its format by default, and a file name that looks like HTML would be
    // rendered instead of shown as written.
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignCenter);
    name->setFont(Kit::font(TextStyle::title, QFont::DemiBold));
    layout->addWidget(name);
    auto *size = new QLabel(FileKinds::byteCountText(info.size()), this);
    size->setObjectName(QStringLiteral("fileSize"));
    size->setTextFormat(Qt::PlainText);
    size->setAlignment(Qt::AlignCenter);
    size->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(size);
    layout->addStretch(1);
}

// ---- DocumentViewer -----------------------------------------------------------------------------

QString DocumentViewer::movedDescription(const QString &path)
{
    return QStringLiteral("It's no longer at ") + path + QStringLiteral(". The pond will notice and update.");
}

// The kind is computed from m_ref because `ref` has been moved from by then; this relies on m_ref
// being declared before m_kind in the class.
DocumentViewer::DocumentViewer(DocumentRef ref, std::function<void(const QUrl &)> openLink, QWidget *parent)
    : QWidget(parent), m_ref(std::move(ref)), m_kind(documentKind(m_ref))
{
    setObjectName(QStringLiteral("documentViewer"));
    setMinimumSize(560, 480);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Brand::background());
    setPalette(palette);
    // Filled in before the content is built, since the text view is handed this function and
    // ignores web links when it is empty.
    if (!openLink)
        openLink = [](const QUrl &url) { QDesktopServices::openUrl(url); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Checked once, at construction. When the file is missing, m_kind is still set from the name,
    // but no document view is created.
    if (!Files::exists(m_ref.path)) { // by the name's bytes: a name that is not UTF-8 is shown escaped
        m_moved = true;
        auto *notice = new EmptyStateView(movedTitle, QStringLiteral("doc.questionmark"), movedDescription(m_ref.path), this);
        notice->setObjectName(QStringLiteral("movedNotice"));
        // The path is the user's text, never markup.
        for (QLabel *label : notice->findChildren<QLabel *>())
            label->setTextFormat(Qt::PlainText);
        m_content = notice;
    } else {
        // Each case has to set m_content, because it is added to the layout below without a check.
        switch (m_kind) {
        case DocumentKind::markdown:
        case DocumentKind::text:
            m_content = new TextDocumentView(m_ref, m_kind == DocumentKind::markdown, openLink, this);
            break;
        case DocumentKind::pdf:
            m_content = new PdfDocumentView(m_ref, this);
            break;
        case DocumentKind::quickLook:
            m_content = new QuickLookView(m_ref.path, this, m_ref.passage);
            break;
        }
    }
    layout->addWidget(m_content);
}
