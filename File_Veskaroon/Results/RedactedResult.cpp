#include "File_Veskaroon/Results/RedactedResult.h"

#include "File_Veskaroon/DocViewer/DocumentViewer.h"
#include "File_Veskaroon/Results/ResultText.h"
#include "File_Veskaroon/Results/SaveButton.h"
#include "File_Veskaroon/Results/WrapLayout.h"
#include "VeskCore/OutputWriter.h"

#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The file's icon as the desktop shows it; dragging it offers the file.
class FileIcon final : public QLabel {
public:
    FileIcon(QUrl file, QWidget *parent) : QLabel(parent), m_file(std::move(file))
    {
        setObjectName(QStringLiteral("icon"));
        setFixedSize(32, 32);
        const QIcon icon = QFileIconProvider().icon(QFileInfo(m_file.toLocalFile()));
        setPixmap(icon.pixmap(32, 32));
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pressedAt = event->position().toPoint();
        QLabel::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton)
            || (event->position().toPoint() - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
            return;
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        if (m_file.isLocalFile() && QFileInfo::exists(m_file.toLocalFile()))
            mime->setUrls({m_file}); // a file that has gone offers an empty item
        drag->setMimeData(mime);
        if (const QPixmap shown = pixmap(); !shown.isNull())
            drag->setPixmap(shown);
        drag->exec(Qt::CopyAction);
    }

private:
    QUrl m_file;
    QPoint m_pressedAt;
};

} // namespace

QString RedactedResult::redactionSummary(const OpResult::Redacted &redacted)
{
    QStringList parts;
    if (redacted.count)
        parts << (*redacted.count == 0 ? QStringLiteral("Nothing needed blacking out") : ResultText::counted(*redacted.count, QStringLiteral("redaction")));
    if (redacted.audio)
        parts << (*redacted.audio == AudioMode::bleep ? QStringLiteral("speech bleeped") : QStringLiteral("speech muted"));
    if (redacted.facesCovered)
        parts << QStringLiteral("faces covered");
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString RedactedResult::noPreviewText(const QUrl &file)
{
    return QStringLiteral("File Veskaroon can't show “") + file.fileName()
           + QStringLiteral("”, and no application on this computer opens files of its type.");
}

QString RedactedResult::captionsName(const OpResult::Redacted &redacted)
{
    return OutputWriter::baseName(redacted.file.fileName()) + QStringLiteral(".vtt");
}

RedactedResult::RedactedResult(OpResult::Redacted redacted, const ResultActions &actions, QWidget *parent)
    : QWidget(parent), m_redacted(std::move(redacted)), m_actions(actions)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QString name = m_redacted.file.fileName();

    auto *fileRow = new QHBoxLayout;
    fileRow->setSpacing(8);
    fileRow->addWidget(new FileIcon(m_redacted.file, this));
    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    QLabel *nameLabel = new FitLabel(name, 1, this);
    nameLabel->setObjectName(QStringLiteral("name"));
    words->addWidget(nameLabel);
    QLabel *summary = ResultText::label(redactionSummary(m_redacted), ResultText::Role::caption, false, this);
    summary->setObjectName(QStringLiteral("summary"));
    words->addWidget(summary);
    fileRow->addLayout(words, 1);
    layout->addLayout(fileRow);

    auto *buttons = new WrapLayout(nullptr, 8);
    const auto addButton = [&](const QString &title, const QString &objectName, auto action) {
        auto *button = new QPushButton(title, this);
        button->setObjectName(objectName);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
    };
    addButton(QStringLiteral("Preview"), QStringLiteral("quickLook"), [this] { quickLook(); });
    addButton(QStringLiteral("Open"), QStringLiteral("open"), [this] { m_actions.open(m_redacted.file); });
    addButton(QStringLiteral("Show in Files"), QStringLiteral("reveal"), [this] { m_actions.reveal(m_redacted.file); });
    auto *saveCopy = new SaveButton(std::nullopt, m_redacted.file, name, QStringLiteral("Save As…"), m_actions, this);
    saveCopy->setObjectName(QStringLiteral("saveCopy"));
    buttons->addTrailing(saveCopy);
    if (m_redacted.captions) {
        auto *saveCaptions = new SaveButton(m_redacted.captions->toUtf8(), std::nullopt, captionsName(m_redacted),
                                            QStringLiteral("Save Captions"), m_actions, this);
        saveCaptions->setObjectName(QStringLiteral("saveCaptions"));
        buttons->addTrailing(saveCaptions);
    }
    layout->addLayout(buttons);

    // The desktop is asked now, so that Preview of a file the application cannot show answers
    // at once; the answer is kept for every later card of the same type.
    const DocumentRef ref{m_redacted.file.toLocalFile(), name, std::nullopt, std::nullopt};
    if (!m_actions.hasOpener && m_redacted.file.isLocalFile() && documentKind(ref) == DocumentKind::quickLook)
        m_actions.whenOpenable(m_redacted.file, this, [](bool) {});
}

void RedactedResult::quickLook()
{
    const QString path = m_redacted.file.toLocalFile();
    QImageReader reader(path);
    const QImage image = m_redacted.file.isLocalFile() && reader.canRead() ? reader.read() : QImage();
    if (image.isNull()) {
        // The application's own viewer where it has one; the desktop's for the rest.
        const DocumentRef ref{path, m_redacted.file.fileName(), std::nullopt, std::nullopt};
        if (m_redacted.file.isLocalFile() && documentKind(ref) != DocumentKind::quickLook)
            m_actions.preview(m_redacted.file);
        else
            m_actions.whenOpenable(m_redacted.file, this, [this](bool opens) {
                if (opens)
                    m_actions.open(m_redacted.file);
                else
                    m_actions.tell(noPreviewText(m_redacted.file), this);
            });
        return;
    }
    auto *preview = new QDialog(window());
    preview->setObjectName(QStringLiteral("preview"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(m_redacted.file.fileName());
    auto *layout = new QVBoxLayout(preview);
    auto *scroll = new QScrollArea(preview);
    auto *picture = new QLabel;
    picture->setPixmap(QPixmap::fromImage(image));
    scroll->setWidget(picture);
    layout->addWidget(scroll);
    preview->resize(qMin(image.width() + 40, 1000), qMin(image.height() + 40, 800));
    preview->show();
}
