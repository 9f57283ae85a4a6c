#include "File_Veskaroon/Ponds/Screen/PondHeader.h"
#include "Base/Text.h"

#include "VeskGraph/SearchModel.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Brand/Decorations.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Results/WrapLayout.h"
#include "File_Veskaroon/Ponds/Model/ModelTabText.h"
#include "File_Veskaroon/Ponds/Screen/Chip.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "VeskGraph/PondFiles.h"
#include "VeskGraph/PondIngestor.h"
#include "VeskGraph/PondLibrary.h"
#include "VeskGraph/PondStore.h"
#include "VeskGraph/SearchModel.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor yellow(0xFF, 0xE2, 0x7A);
const QColor green(0xA6, 0xE6, 0x6F);
const QColor pink(0xFF, 0xD3, 0xE6);

QString lastComponent(const QUrl &folder)
{
    return QFileInfo(QDir::cleanPath(folder.toLocalFile())).fileName();
}

} // namespace

PondHeader::PondHeader(PondsModel &ponds, PondInfo pond, PondIngestor *ingestor, std::function<void()> editFolders,
                       PondScreenActions actions, QWidget *parent)
    : QWidget(parent), m_ponds(ponds), m_pond(std::move(pond)), m_editFolders(std::move(editFolders)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("pondHeader"));
    setMinimumHeight(110);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 8, 22, 16);
    column->setSpacing(10);
    column->addStretch(1);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    m_title = new ElidedLabel(m_pond.name, TextStyle::display, this, Qt::ElideRight);
    m_title->setObjectName(QStringLiteral("pondTitle"));
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    Kit::setInk(m_title, QColor(Qt::white));
    // White on the water with a hard shadow of the ink below it.
    auto *shadow = new QGraphicsDropShadowEffect(m_title);
    shadow->setBlurRadius(0);
    shadow->setOffset(0, 2);
    shadow->setColor(Brand::withAlpha(Brand::outline, 0.3));
    m_title->setGraphicsEffect(shadow);
    titleRow->addWidget(m_title, 1);
    m_lock = new QLabel(this);
    m_lock->setObjectName(QStringLiteral("lockSymbol"));
    m_lock->setProperty("symbol", QStringLiteral("lock.fill"));
    m_lock->setText(QStringLiteral("\U0001F512"));
    m_lock->setProperty("symbolColor", Brand::yellow50);
    m_lock->setVisible(m_pond.locked.value_or(false));
    titleRow->addWidget(m_lock);
    titleRow->addStretch(0);
    column->addLayout(titleRow);

    // The chips go onto a further line when the window is narrow.
    auto *chipsBox = new QWidget(this);
    chipsBox->setObjectName(QStringLiteral("chipRow"));
    auto *chips = new WrapLayout(chipsBox, 8);
    if (m_pond.mode == PondInfo::Mode::local) {
        m_mode = new Chip(QStringLiteral("On this computer only"), QStringLiteral("lock.laptopcomputer"), Chip::paleBlue(), this);
        m_mode->setToolTip(QStringLiteral("Reading, search and summaries happen on this computer. Nothing leaves it."));
    } else {
        m_mode = new Chip(QStringLiteral("Cloud-enhanced"), QStringLiteral("cloud.fill"), Chip::paleBlue(), this);
        m_mode->setToolTip(QStringLiteral("Documents are read and summarised on the vesk's own machines; the pond itself "
                                          "lives only on this computer."));
    }
    m_mode->setObjectName(QStringLiteral("modeChip"));
    chips->addWidget(m_mode);
    m_foldersButton = new QPushButton(this);
    m_foldersButton->setObjectName(QStringLiteral("foldersChipButton"));
    m_foldersButton->setFlat(true);
    auto *foldersLayout = new QHBoxLayout(m_foldersButton);
    foldersLayout->setContentsMargins(0, 0, 0, 0);
    m_folders = new Chip(QString(), QStringLiteral("folder.fill"), Chip::paleBlue(), m_foldersButton);
    m_folders->setObjectName(QStringLiteral("foldersChip"));
    m_folders->setAttribute(Qt::WA_TransparentForMouseEvents);
    foldersLayout->addWidget(m_folders);
    connect(m_foldersButton, &QPushButton::clicked, this, &PondHeader::pressFolders);
    chips->addWidget(m_foldersButton);
    m_documents = new Chip(QString(), QStringLiteral("doc.fill"), yellow, this);
    m_documents->setObjectName(QStringLiteral("documentsChip"));
    chips->addWidget(m_documents);
    m_things = new Chip(QString(), QStringLiteral("circle.hexagongrid.fill"), green, this);
    m_things->setObjectName(QStringLiteral("thingsChip"));
    chips->addWidget(m_things);
    if (m_pond.masking) {
        m_masking = new Chip(QStringLiteral("Personal data masked"), QStringLiteral("eye.slash.fill"), pink, this);
        m_masking->setObjectName(QStringLiteral("maskingChip"));
        chips->addWidget(m_masking);
    }
    column->addWidget(chipsBox);

    m_status = new QWidget(this);
    m_status->setObjectName(QStringLiteral("statusLine"));
    auto *status = new QHBoxLayout(m_status);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(10);
    // It chews while the pond is read or mapped; a paused or failed line stays still.
    m_chewing = new ChompingVesk(m_status);
    status->addWidget(m_chewing);
    // A long line (the search model's error) wraps instead of widening the window.
    m_statusText = Kit::label(QString(), TextStyle::body, QColor(Qt::white), m_status, true, QFont::Medium);
    m_statusText->setObjectName(QStringLiteral("statusText"));
    // It takes the line's room: left to its own size, a wrapping label would break a short
    // sentence over three lines and push the tabs down while it shows.
    status->addWidget(m_statusText, 1);
    m_bar = new QProgressBar(m_status);
    m_bar->setMaximumWidth(160);
    m_bar->setTextVisible(false);
    Kit::setProgressFill(m_bar, Brand::green100);
    status->addWidget(m_bar);
    m_count = Kit::label(QString(), TextStyle::body, QColor(Qt::white), m_status, false, QFont::Medium);
    m_count->setObjectName(QStringLiteral("progressCount"));
    status->addWidget(m_count);
    m_pause = new CartoonButton(QStringLiteral("Pause"), {Brand::Surface::card, false}, m_status);
    m_pause->setObjectName(QStringLiteral("pauseButton"));
    m_pause->setToolTip(QStringLiteral("Stop mapping after the document being mapped. Search, chat and training work "
                                       "without the map."));
    connect(m_pause, &QPushButton::clicked, this, [this] { m_ponds.setMappingPaused(true, m_pond); });
    status->addWidget(m_pause);
    m_resume = new CartoonButton(QStringLiteral("Resume"), {Brand::Surface::card, false}, m_status);
    m_resume->setObjectName(QStringLiteral("resumeButton"));
    connect(m_resume, &QPushButton::clicked, this, [this] { m_ponds.setMappingPaused(false, m_pond); });
    status->addWidget(m_resume);
    // The line keeps its room while it has nothing to say, so the tabs below never move when
    // reading or mapping ends; its height is that of its buttons, shown or not.
    m_status->setMinimumHeight(m_pause->sizeHint().height());
    QSizePolicy keep = m_status->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_status->setSizePolicy(keep);
    column->addWidget(m_status);

    connect(m_ponds.library(), &PondLibrary::pondsChanged, this, &PondHeader::redraw);
    connect(&m_ponds, &PondsModel::storeStateChanged, this, [this](const QUuid &id) {
        if (id.isNull() || id == m_pond.id)
            redraw();
    });
    if (SearchModel *model = m_ponds.searchModel()) {
        connect(model, &SearchModel::statusChanged, this, &PondHeader::showStatus);
        connect(model, &SearchModel::errorChanged, this, &PondHeader::showStatus);
    }
    setIngestor(ingestor);
}

void PondHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    PondBackground::paint(painter, size(), 0, true);
    // A veil of the ink keeps the white title and status readable on the lighter water.
    painter.fillRect(rect(), Brand::withAlpha(Brand::outline, 0.3));
    painter.fillRect(QRect(0, height() - 3, width(), 3), Brand::outline);
}

void PondHeader::setIngestor(PondIngestor *ingestor)
{
    for (const auto &connection : std::as_const(m_ingestorConnections))
        disconnect(connection);
    m_ingestorConnections.clear();
    m_ingestor = ingestor;
    if (ingestor) {
        m_ingestorConnections << connect(ingestor, &PondIngestor::runningChanged, this, &PondHeader::redraw)
                              << connect(ingestor, &PondIngestor::progressChanged, this, &PondHeader::redraw)
                              << connect(ingestor, &PondIngestor::graphProgressChanged, this, &PondHeader::redraw)
                              << connect(ingestor, &PondIngestor::graphPausedChanged, this, &PondHeader::redraw)
                              << connect(ingestor, &PondIngestor::refillProgressChanged, this, &PondHeader::showStatus)
                              << connect(ingestor, &PondIngestor::waitingForPondChanged, this, &PondHeader::showStatus);
    }
    redraw();
}

void PondHeader::redraw()
{
    const PondInfo current = m_ponds.currentPond(m_pond);
    const std::vector<QUrl> folders = m_ponds.library()->folders(current);
    if (folders.size() == 1)
        m_folders->setText(m_folders->fontMetrics().elidedText(lastComponent(folders.front()), Qt::ElideMiddle, 220));
    else
        m_folders->setText(QStringLiteral("%1 folders").arg(folders.size()));
    // The chip lies inside a flat button, whose own size knows nothing of it: the button takes the
    // chip's size, so the chip is never squeezed.
    m_folders->adjustSize();
    m_foldersButton->setFixedSize(m_folders->sizeHint());
    m_foldersButton->setToolTip(foldersHelp());

    // While the database stays closed there is nothing to count: no chip says "0 documents" of
    // a pond that holds some; the status line says why instead.
    const bool closed = PondsModel::closedByProblem(m_ponds.storeState(m_pond.id));
    m_documents->setVisible(!closed);
    m_things->setVisible(!closed);
    // The status follows the engine at once; the counts follow when the store has answered.
    showStatus();
    if (closed)
        return;
    PondIngestor *ingestor = m_ingestor.data();
    const std::shared_ptr<PondStore> store = m_ponds.storeOrNone(m_pond);
    const bool pending = ingestor && current.mappingPaused.value_or(false);
    m_counts.request(
        StoreRead<Counts>::busy(ingestor),
        [store, pending] {
            Counts counts;
            if (store) {
                counts.documents = store->documentCount();
                counts.things = store->entityCount();
                if (pending) {
                    try {
                        counts.pending = int(store->pendingGraphDocuments().size());
                    } catch (const std::exception &) {
                        counts.pending = 0;
                    }
                }
            }
            return counts;
        },
        [this](Counts counts) {
            m_shown = counts;
            m_documents->setText(Text::counted(counts.documents, u"document", u"documents"));
            m_things->setText(Text::counted(counts.things, u"thing", u"things"));
            showStatus();
        });
}

void PondHeader::showStatus()
{
    const PondInfo current = m_ponds.currentPond(m_pond);
    PondIngestor *ingestor = m_ingestor.data();
    m_pause->hide();
    m_resume->hide();
    const bool refilling = ingestor && ingestor->refillProgress().current && !ingestor->reading();
    const PondsModel::StoreState state = m_ponds.storeState(m_pond.id);
    if (PondsModel::closedByProblem(state)) {
        // Busy waits for the other program, chewing; the other problems stay still.
        m_statusText->setText(state == PondsModel::StoreState::busy ? QStringLiteral("Waiting for the other program to let go of the database…")
                                                                    : PondsModel::problemTitle(state));
        m_chewing->setVisible(state == PondsModel::StoreState::busy);
        m_bar->hide();
        m_count->hide();
        m_count->clear();
        m_status->show();
    } else if (refilling && !ingestor->graphProgress().current) {
        // The pond's passages are embedded again for a new search model; search meanwhile goes
        // on with the vectors it has.
        const IngestProgress &refill = ingestor->refillProgress();
        m_statusText->setText(QStringLiteral("Updating search by meaning for the new model"));
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(refill.fraction() * 1000));
        m_count->setText(QStringLiteral("%1 of %2 passages").arg(QLocale().toString(refill.done),
                                                                 QLocale().toString(refill.total)));
        m_bar->show();
        m_count->show();
        m_chewing->show();
        m_status->show();
    } else if (ingestor && (ingestor->running() || ingestor->graphProgress().current)) {
        const bool mapping = ingestor->graphProgress().current.has_value();
        const IngestProgress &shown = mapping ? ingestor->graphProgress() : ingestor->progress();
        QString text;
        if (!mapping && ingestor->waitingForPond())
            text = waitingText(*ingestor->waitingForPond());
        else if (!mapping)
            text = QStringLiteral("Reading ") + shown.current.value_or(QStringLiteral("…"));
        else if (ingestor->graphPaused())
            text = QStringLiteral("Pausing after ") + shown.current.value_or(QStringLiteral("this document")) + QStringLiteral("…");
        else
            text = QStringLiteral("Mapping ") + shown.current.value_or(QStringLiteral("…"));
        m_statusText->setText(text);
        m_bar->setRange(0, 1000);
        if (mapping) {
            const auto [mapped, whole] = mappingCount(shown);
            m_bar->setValue(whole == 0 ? 1000 : int(1000.0 * mapped / whole));
            m_count->setText(QStringLiteral("%1 of %2").arg(mapped).arg(whole));
        } else {
            m_bar->setValue(int(shown.fraction() * 1000));
            m_count->setText(QStringLiteral("%1 of %2").arg(shown.done).arg(shown.total));
        }
        m_bar->show();
        m_count->show();
        m_pause->setVisible(mapping && !ingestor->graphPaused());
        m_chewing->show();
        m_status->show();
    } else if (ingestor && current.mappingPaused.value_or(false) && m_shown.pending > 0) {
        m_statusText->setText(pausedText(m_shown.pending));
        m_bar->hide();
        m_count->hide();
        m_count->clear();
        m_chewing->hide();
        m_resume->show();
        m_status->show();
    } else if (const SearchModel *model = m_ponds.searchModel();
               model && (!model->status().isEmpty() || !model->error().isEmpty())) {
        // Otherwise idle, the header says how the search model's fetch goes ("Getting the search
        // model… 42 %") or, in one short line, that it can't serve: the why, the host and the next
        // try are told on the Model tab, so the header keeps its height for as long as it lasts.
        m_statusText->setText(model->error().isEmpty() ? model->status() : ModelTabText::searchModelUnavailable);
        // A fetch under way chews; an error waits still for the next try.
        m_chewing->setVisible(model->error().isEmpty());
        m_bar->hide();
        m_count->hide();
        m_count->clear();
        m_status->show();
    } else {
        m_statusText->clear();
        m_count->clear();
        m_status->hide();
    }
}

QString PondHeader::waitingText(const QString &file)
{
    return QStringLiteral("Waiting for the other program to let go of the database to store ") + file + QStringLiteral("…");
}

QString PondHeader::title() const
{
    if (auto *elided = qobject_cast<ElidedLabel *>(m_title))
        return elided->fullText();
    return m_title->text();
}

QStringList PondHeader::chipTexts() const
{
    QStringList out{m_mode->text(), m_folders->text()};
    for (const Chip *count : {m_documents, m_things}) {
        if (!count->isHidden())
            out << count->text();
    }
    if (m_masking)
        out << m_masking->text();
    return out;
}

QString PondHeader::foldersHelp() const
{
    const std::vector<QUrl> folders = m_ponds.library()->folders(m_ponds.currentPond(m_pond));
    if (folders.empty())
        return QStringLiteral("This pond's folder can't be found");
    QStringList described;
    for (const QUrl &folder : folders)
        described << PondFiles::displayPath(folder);
    return QStringLiteral("Watching ") + described.join(QStringLiteral(", ")) + QStringLiteral(". Click to open.");
}

QString PondHeader::statusText() const
{
    return m_status->isHidden() ? QString() : m_statusText->text();
}

QString PondHeader::progressCount() const
{
    return m_count->text();
}

QString PondHeader::pausedText(int unmapped)
{
    return QStringLiteral("Mapping paused: %1 document%2 not mapped yet.").arg(unmapped).arg(unmapped == 1 ? QString() : QStringLiteral("s"));
}

std::pair<int, int> PondHeader::mappingCount(const IngestProgress &progress)
{
    // Both numbers come from one progress value. A count of the store's pending documents, read
    // at another moment, put a document in twice or not at all as the pass went on.
    const int mapped = std::max(progress.done - int(progress.failed.size()), 0);
    return {mapped, std::max(progress.total, mapped)};
}

void PondHeader::pressFolders()
{
    const std::vector<QUrl> folders = m_ponds.library()->folders(m_ponds.currentPond(m_pond));
    if (folders.size() == 1)
        m_actions.open(folders.front());
    else if (m_editFolders)
        m_editFolders();
}
