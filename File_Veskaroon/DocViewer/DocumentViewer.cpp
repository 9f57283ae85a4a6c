#include "File_Veskaroon/DocViewer/DocumentViewer.h"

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
#include <QImageReader>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <exception>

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

QString DocumentPassage::searchText(const QString &passage)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList words = passage.split(space, Qt::SkipEmptyParts);
    if (words.size() > 8)
        words = words.mid(0, 8);
    return words.join(QLatin1Char(' '));
}

QStringList DocumentPassage::searchTexts(const QString &passage)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = passage.split(space, Qt::SkipEmptyParts);
    QStringList out;
    const auto add = [&out](const QStringList &run) {
        const QString text = run.join(QLatin1Char(' '));
        if (!text.isEmpty() && !out.contains(text))
            out << text;
    };
    add(words.mid(0, 8));
    if (words.size() > 1)
        add(words.mid(1, 8));
    constexpr qsizetype run = 5, reach = 40;
    for (qsizetype start = 0; start + run <= std::min<qsizetype>(words.size(), reach); start += 2)
        add(words.mid(start, run));
    return out;
}

std::optional<std::pair<int, int>> DocumentPassage::markIn(QTextEdit &view, const QString &passage)
{
    for (const QString &wanted : searchTexts(passage)) {
        QStringList words = wanted.split(QLatin1Char(' '));
        for (QString &word : words)
            word = QRegularExpression::escape(word);
        const QRegularExpression pattern(words.join(QStringLiteral("\\s+")), QRegularExpression::CaseInsensitiveOption);
        const QTextCursor found = view.document()->find(pattern);
        if (found.isNull())
            continue;
        QTextEdit::ExtraSelection mark;
        mark.cursor = found;
        mark.format.setBackground(Brand::yellow100);
        mark.format.setForeground(QColor(Qt::black));
        view.setExtraSelections({mark});
        view.setTextCursor(found);
        view.ensureCursorVisible();
        return std::pair{found.selectionStart(), found.selectionEnd() - found.selectionStart()};
    }
    return std::nullopt;
}

QString readDocumentText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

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
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setUndoRedoEnabled(false);
    // The page lies on the brand background.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Brand::background());
    setPalette(palette);
    document()->setDocumentMargin(20);
    connect(this, &QTextBrowser::anchorClicked, this, &TextDocumentView::followLink);

    const QString text = readDocumentText(ref.path);
    if (markdown) {
        document()->setMarkdown(text, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML));
    } else {
        QFont mono(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        document()->setDefaultFont(mono);
        setPlainText(text);
    }
    if (ref.passage)
        markPassage(*ref.passage);
}

QVariant TextDocumentView::loadResource(int, const QUrl &)
{
    // Pictures and style sheets named by a document are never fetched, wherever they point.
    return {};
}

void TextDocumentView::followLink(const QUrl &url)
{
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

bool isRichDocument(const QString &extension)
{
    static const QStringList rich = {QStringLiteral("docx"), QStringLiteral("pptx"), QStringLiteral("odt"),
                                     QStringLiteral("rtf"),  QStringLiteral("html"), QStringLiteral("htm")};
    return rich.contains(extension);
}

} // namespace

QuickLookView::QuickLookView(const QString &path, QWidget *parent, const std::optional<QString> &passage) : QWidget(parent)
{
    setObjectName(QStringLiteral("quickLook"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QFileInfo info(path);
    const QString extension = info.suffix().toLower();

    // A picture, when the file reads as one (within Qt's own allocation limit).
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (reader.canRead()) {
        const QImage image = reader.read();
        if (!image.isNull()) {
            auto *scroll = new QScrollArea(this);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setAlignment(Qt::AlignCenter);
            auto *picture = new QLabel(scroll);
            picture->setObjectName(QStringLiteral("picture"));
            QPixmap pixmap = QPixmap::fromImage(image);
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

    layout->addStretch(1);
    auto *icon = new QLabel(this);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(QFileIconProvider().icon(info).pixmap(64, 64));
    layout->addWidget(icon);
    auto *name = new QLabel(info.fileName(), this);
    name->setObjectName(QStringLiteral("fileName"));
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

DocumentViewer::DocumentViewer(DocumentRef ref, std::function<void(const QUrl &)> openLink, QWidget *parent)
    : QWidget(parent), m_ref(std::move(ref)), m_kind(documentKind(m_ref))
{
    setObjectName(QStringLiteral("documentViewer"));
    setMinimumSize(560, 480);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Brand::background());
    setPalette(palette);
    if (!openLink)
        openLink = [](const QUrl &url) { QDesktopServices::openUrl(url); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    if (!QFileInfo::exists(m_ref.path)) {
        m_moved = true;
        auto *notice = new EmptyStateView(movedTitle, QStringLiteral("doc.questionmark"), movedDescription(m_ref.path), this);
        notice->setObjectName(QStringLiteral("movedNotice"));
        // The path is the user's text, never markup.
        for (QLabel *label : notice->findChildren<QLabel *>())
            label->setTextFormat(Qt::PlainText);
        m_content = notice;
    } else {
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
