#include "File_Veskaroon/Ponds/Search/PondSearchView.h"

#include "Base/Async.h"
#include "Base/Text.h"
#include "File_Veskaroon/DocViewer/DocumentViewer.h"
#include "File_Veskaroon/Ponds/PondsModel.h"

#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QHideEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr qsizetype excerptCharacters = 280;

QIcon searchFileIcon(const QString &path)
{
    static QFileIconProvider provider;
    const QFileInfo info(path);
    return info.exists() ? provider.icon(info) : provider.icon(QFileIconProvider::File);
}

QLabel *namedLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFont captionFont(QFont font)
{
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

} // namespace

// ---- one hit -------------------------------------------------------------------------------------------

QString HitRow::pageText(int page) { return QStringLiteral("page %1").arg(page); }

std::vector<std::pair<QString, bool>> HitRow::excerptPieces(const SearchHit &hit)
{
    QString text;
    if (hit.snippet) {
        text = *hit.snippet;
    } else {
        const QList<qsizetype> bounds = Text::characterBoundaries(hit.text);
        text = bounds.size() - 1 > excerptCharacters ? hit.text.left(bounds[excerptCharacters]) : hit.text;
    }
    static const QRegularExpression marks(QStringLiteral("[«»]"));
    const QStringList pieces = text.split(marks, Qt::KeepEmptyParts);
    std::vector<std::pair<QString, bool>> out;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        out.emplace_back(pieces[i], i % 2 == 1);
    return out;
}

QString HitRow::excerptHtml(const SearchHit &hit, const QColor &primary)
{
    QString html;
    for (const auto &[piece, strong] : excerptPieces(hit)) {
        const QString escaped = piece.toHtmlEscaped();
        if (strong)
            html += QStringLiteral("<b style=\"color:%1\">%2</b>").arg(primary.name(), escaped);
        else
            html += escaped;
    }
    return html;
}

HitRow::HitRow(const SearchHit &hit, QWidget *parent) : QWidget(parent), m_hit(hit)
{
    setObjectName(QStringLiteral("hitRow"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(4);

    auto *line = new QHBoxLayout;
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("hitIcon"));
    m_icon->setPixmap(searchFileIcon(hit.path).pixmap(16, 16));
    m_title = namedLabel(hit.title, QStringLiteral("hitTitle"), this);
    QFont headline = m_title->font();
    headline.setBold(true);
    m_title->setFont(headline);
    line->addWidget(m_icon);
    line->addWidget(m_title);
    if (hit.page) {
        m_page = namedLabel(pageText(*hit.page), QStringLiteral("hitPage"), this);
        m_page->setFont(captionFont(m_page->font()));
        m_page->setForegroundRole(QPalette::PlaceholderText);
        line->addWidget(m_page);
    }
    line->addStretch(1);
    column->addLayout(line);

    // Rich text made here only: every piece of the passage is escaped first.
    m_excerpt = new QLabel(this);
    m_excerpt->setObjectName(QStringLiteral("hitExcerpt"));
    m_excerpt->setTextFormat(Qt::RichText);
    m_excerpt->setWordWrap(true);
    m_excerpt->setForegroundRole(QPalette::PlaceholderText);
    m_excerpt->setText(excerptHtml(hit, palette().color(QPalette::Text)));
    m_excerpt->setMaximumHeight(m_excerpt->fontMetrics().lineSpacing() * 4);
    column->addWidget(m_excerpt);
}

void HitRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange || !m_excerpt)
        return;
    const QString html = excerptHtml(m_hit, palette().color(QPalette::Text));
    if (m_excerpt->text() != html)
        m_excerpt->setText(html);
}

// ---- the view ----------------------------------------------------------------------------------------

QString PondSearchView::startingDescription(qsizetype ponds)
{
    return QStringLiteral("By words or meaning, across ") + Text::counted(ponds, u"pond", u"ponds") + QLatin1Char('.');
}

QString PondSearchView::statusText(qsizetype searched, const QStringList &opening, const QStringList &notSearched)
{
    QStringList parts;
    parts << (searched == 1 ? QStringLiteral("Searched across 1 pond.") : QStringLiteral("Searched across %1 ponds.").arg(searched));
    if (!opening.isEmpty())
        parts << QStringLiteral("Still opening: %1. Their passages join the list once they're open.").arg(opening.join(QStringLiteral(", ")));
    if (!notSearched.isEmpty())
        parts << QStringLiteral("Not searched: %1.").arg(notSearched.join(QStringLiteral(", ")));
    return parts.join(QLatin1Char(' '));
}

bool PondSearchView::searchable(const PondsModel &ponds, const PondInfo &pond)
{
    // The lock as it stands now: a pond locked while it opened shows nothing.
    const PondInfo current = ponds.currentPond(pond);
    return !current.locked.value_or(false) || ponds.unlocked().contains(pond.id);
}

QString PondSearchView::whyNotSearched(const PondsModel &ponds, const PondInfo &pond)
{
    switch (ponds.storeState(pond.id)) {
    case PondsModel::StoreState::busy:
        return QStringLiteral("%1 (another program is using it)").arg(pond.name);
    case PondsModel::StoreState::damaged:
        return QStringLiteral("%1 (its database can't be read)").arg(pond.name);
    case PondsModel::StoreState::newer:
        return QStringLiteral("%1 (made by a newer File Veskaroon)").arg(pond.name);
    default:
        return QStringLiteral("%1 (it couldn't be opened)").arg(pond.name);
    }
}

QString PondSearchView::noResultsTitle(const QString &query) { return QStringLiteral("No Results for “%1”").arg(query); }

PondSearchView::PondSearchView(PondsModel &ponds, OpenDocument openDocument, QWidget *parent)
    : QWidget(parent), m_ponds(&ponds), m_openDocument(std::move(openDocument))
{
    setObjectName(QStringLiteral("pondSearchView"));
    setWindowTitle(QStringLiteral("All Ponds"));
    auto *column = new QVBoxLayout(this);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setPlaceholderText(QStringLiteral("Search every pond"));
    m_field->setClearButtonEnabled(true);
    column->addWidget(m_field);
    connect(m_field, &QLineEdit::textChanged, this, &PondSearchView::setQuery);
    m_status = namedLabel(QString(), QStringLiteral("searchStatus"), this);
    m_status->setWordWrap(true);
    m_status->setForegroundRole(QPalette::PlaceholderText);
    m_status->setFont(captionFont(m_status->font()));
    m_status->hide();
    column->addWidget(m_status);

    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);

    m_starting = new QWidget(m_pages);
    m_starting->setObjectName(QStringLiteral("startingView"));
    {
        auto *box = new QVBoxLayout(m_starting);
        box->addStretch(1);
        auto *symbol = namedLabel(QStringLiteral("⌕"), QStringLiteral("startingSymbol"), m_starting);
        symbol->setProperty("symbol", QStringLiteral("magnifyingglass"));
        auto *title = namedLabel(QStringLiteral("Search all ponds"), QStringLiteral("startingTitle"), m_starting);
        QFont big = title->font();
        big.setPointSizeF(big.pointSizeF() * 1.4);
        big.setBold(true);
        title->setFont(big);
        m_startingText = namedLabel(QString(), QStringLiteral("startingText"), m_starting);
        m_startingText->setForegroundRole(QPalette::PlaceholderText);
        for (QLabel *label : {symbol, title, m_startingText}) {
            label->setAlignment(Qt::AlignCenter);
            box->addWidget(label);
        }
        box->addStretch(1);
    }
    m_pages->addWidget(m_starting);

    m_noResults = new QWidget(m_pages);
    m_noResults->setObjectName(QStringLiteral("noResultsView"));
    {
        auto *box = new QVBoxLayout(m_noResults);
        box->addStretch(1);
        m_noResultsTitle = namedLabel(QString(), QStringLiteral("noResultsTitle"), m_noResults);
        QFont big = m_noResultsTitle->font();
        big.setPointSizeF(big.pointSizeF() * 1.4);
        big.setBold(true);
        m_noResultsTitle->setFont(big);
        auto *hint = namedLabel(QStringLiteral("Check the spelling or try a new search."), QStringLiteral("noResultsHint"),
                                m_noResults);
        hint->setForegroundRole(QPalette::PlaceholderText);
        for (QLabel *label : {m_noResultsTitle, hint}) {
            label->setAlignment(Qt::AlignCenter);
            box->addWidget(label);
        }
        box->addStretch(1);
    }
    m_pages->addWidget(m_noResults);

    m_list = new QListWidget(m_pages);
    m_list->setObjectName(QStringLiteral("hitList"));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pages->addWidget(m_list);
    // A row opens the way the desktop opens items: a double click, or a single click where the
    // desktop is set to open on one; Return opens the current row.
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { openRow(m_list->row(item)); });

    // The view's task: a search 0.3 s after the last change of the query (and after being shown).
    m_wait = new QTimer(this);
    m_wait->setSingleShot(true);
    m_wait->setInterval(waitMs);
    connect(m_wait, &QTimer::timeout, this, [this] { Async::detach(searchAll()); });

    connect(ponds.library(), &PondLibrary::pondsChanged, this, &PondSearchView::refresh);
    connect(&ponds, &PondsModel::unlockedChanged, this, &PondSearchView::refresh);
    connect(&ponds, &PondsModel::storeStateChanged, this, &PondSearchView::refresh);
    refresh();
}

void PondSearchView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_wait->start();
}

void PondSearchView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised window keeps everything; leaving the view ends its task, and coming back
    // starts from an empty query.
    if (event->spontaneous())
        return;
    m_wait->stop();
    ++m_generation;
    m_query.clear();
    {
        const QSignalBlocker quiet(m_field);
        m_field->clear();
    }
    m_hits.clear();
    m_list->clear();
    m_statusText.clear();
    refresh();
}

QString PondSearchView::openHint(const QWidget *list)
{
    return list->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, list)
               ? QStringLiteral("Click to open the document at this passage.")
               : QStringLiteral("Double-click to open the document at this passage.");
}

void PondSearchView::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    if (m_field->text() != query)
        m_field->setText(query);
    m_wait->start();
    refresh();
}

bool PondSearchView::searchWaiting() const
{
    return m_wait->isActive();
}

QCoro::Task<void> PondSearchView::searchAll()
{
    // This search is the one the pending wait was for: left running, the wait would start a
    // second search that overtakes this one and drops its findings.
    m_wait->stop();
    return searchIn(QPointer<PondSearchView>(this), m_ponds, m_query, ++m_generation);
}

namespace {

using Found = PondSearchView::Found;

// The best hits of all found so far, best first.
std::vector<Found> bestOf(std::vector<Found> found)
{
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.hit.score > b.hit.score; });
    if (found.size() > size_t(PondSearchView::hitsShown))
        found.resize(PondSearchView::hitsShown);
    return found;
}

QCoro::Task<std::vector<SearchHit>> searchOne(PondIngestor *ingestor, QString query)
{
    try {
        QCoro::Task<std::vector<SearchHit>> search = ingestor->search(query, PondSearchView::hitsPerPond);
        std::vector<SearchHit> hits = co_await std::move(search);
        co_return hits;
    } catch (...) {
        co_return std::vector<SearchHit>(); // a failing search gives this pond nothing; the others are still searched
    }
}

} // namespace

QCoro::Task<void> PondSearchView::searchIn(QPointer<PondSearchView> self, QPointer<PondsModel> ponds, QString query,
                                           quint64 generation)
{
    std::vector<Found> found;
    qsizetype searched = 0;
    QStringList notSearched;
    // The ponds and the opened locked ones as the search starts: a pond opened while earlier
    // ponds are searched waits for the next search.
    const std::vector<PondInfo> all = ponds ? ponds->library()->ponds() : std::vector<PondInfo>();
    const std::set<QUuid> unlocked = ponds ? ponds->unlocked() : std::set<QUuid>();
    // What shows: the hits of ponds that may still be shown, and how far the search got.
    const auto show = [&](const QStringList &opening) {
        std::erase_if(found, [&](const Found &f) { return !ponds || !searchable(*ponds, f.pond); });
        self->setHits(bestOf(found));
        self->setStatus(statusText(searched, opening, notSearched));
    };
    // A pond whose database is not open yet (the start, a migration) opens off the main thread,
    // waiting for whoever holds its write lock; the open ponds are searched and shown meanwhile.
    std::vector<std::pair<PondInfo, QCoro::Task<PondIngestor *>>> opening;
    for (const PondInfo &pond : all) {
        if (!ponds)
            co_return;
        // A locked pond is searched only once it was opened in this run.
        if (pond.locked.value_or(false) && !unlocked.contains(pond.id))
            continue;
        // A damaged database, or one a newer version made, is not asked again at every search.
        const PondsModel::StoreState state = ponds->storeState(pond.id);
        if (state == PondsModel::StoreState::damaged || state == PondsModel::StoreState::newer) {
            notSearched << whyNotSearched(*ponds, pond);
            continue;
        }
        // Only an open database is searched here; the others open off the main thread.
        PondIngestor *ingestor = ponds->existingIngestor(pond);
        if (!ingestor && ponds->library()->openedStore(pond.id))
            ingestor = ponds->openIngestor(pond);
        if (!ingestor) {
            opening.emplace_back(pond, ponds->ingestorInBackground(pond));
            continue;
        }
        QCoro::Task<std::vector<SearchHit>> search = searchOne(ingestor, query);
        std::vector<SearchHit> hits = co_await std::move(search);
        ++searched;
        for (SearchHit &hit : hits)
            found.push_back(Found{pond, std::move(hit)});
    }
    // A search overtaken by a newer one leaves the screen to it.
    if (!self || self->m_generation != generation || !ponds)
        co_return;
    QStringList stillOpening;
    for (const auto &[pond, task] : opening)
        stillOpening << pond.name;
    show(stillOpening);
    for (std::size_t i = 0; i < opening.size(); ++i) {
        const PondInfo pond = opening[i].first;
        PondIngestor *ingestor = co_await std::move(opening[i].second);
        if (!self || self->m_generation != generation || !ponds)
            co_return;
        stillOpening.removeOne(pond.name);
        // Looked up again: the ingestor may have gone with its pond while the database opened,
        // and the pond may have been locked meanwhile.
        ingestor = ingestor ? ponds->existingIngestor(pond) : nullptr;
        const auto &listed = ponds->library()->ponds();
        const bool stillListed = std::any_of(listed.begin(), listed.end(), [&](const PondInfo &p) { return p.id == pond.id; });
        if (!ingestor && stillListed)
            notSearched << whyNotSearched(*ponds, pond);
        if (ingestor && searchable(*ponds, pond)) {
            QCoro::Task<std::vector<SearchHit>> search = searchOne(ingestor, query);
            std::vector<SearchHit> hits = co_await std::move(search);
            if (!self || self->m_generation != generation || !ponds)
                co_return;
            ++searched;
            for (SearchHit &hit : hits)
                found.push_back(Found{pond, std::move(hit)});
        }
        show(stillOpening);
    }
}

void PondSearchView::setHits(std::vector<Found> hits)
{
    m_hits = std::move(hits);
    m_list->clear();
    for (const Found &found : m_hits) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("foundRow"));
        auto *box = new QVBoxLayout(row);
        box->setContentsMargins(6, 0, 6, 0);
        box->setSpacing(2);
        auto *pond = namedLabel(found.pond.name, QStringLiteral("pondName"), row);
        pond->setFont(captionFont(pond->font()));
        pond->setForegroundRole(QPalette::PlaceholderText);
        box->addWidget(pond);
        box->addWidget(new HitRow(found.hit, row));
        // Rows of different ponds may share a passage id; the list keeps them apart by position.
        auto *item = new QListWidgetItem(m_list);
        item->setSizeHint(row->sizeHint());
        item->setToolTip(openHint(m_list));
        m_list->setItemWidget(item, row);
    }
    refresh();
    emit searched();
}

void PondSearchView::setStatus(const QString &text)
{
    m_statusText = text;
    refresh();
}

qsizetype PondSearchView::searchableCount() const
{
    if (!m_ponds)
        return 0;
    qsizetype count = 0;
    for (const PondInfo &pond : m_ponds->library()->ponds()) {
        const PondsModel::StoreState state = m_ponds->storeState(pond.id);
        if (searchable(*m_ponds, pond) && state != PondsModel::StoreState::damaged && state != PondsModel::StoreState::newer)
            ++count;
    }
    return count;
}

void PondSearchView::refresh()
{
    m_startingText->setText(startingDescription(searchableCount()));
    const bool blankQuery = Text::trimmedSpacesAndTabs(m_query).isEmpty();
    m_status->setText(blankQuery ? QString() : m_statusText);
    m_status->setVisible(!blankQuery && !m_statusText.isEmpty());
    m_noResultsTitle->setText(noResultsTitle(m_query));
    if (Text::trimmedSpacesAndTabs(m_query).isEmpty())
        m_pages->setCurrentWidget(m_starting);
    else if (m_hits.empty())
        m_pages->setCurrentWidget(m_noResults);
    else
        m_pages->setCurrentWidget(m_list);
}

void PondSearchView::openRow(int row)
{
    if (row < 0 || size_t(row) >= m_hits.size() || !m_openDocument)
        return;
    const SearchHit &hit = m_hits[size_t(row)].hit;
    m_openDocument(DocumentRef{hit.path, hit.title, hit.page, namedPassage(hit)});
}

QString PondSearchView::namedPassage(const SearchHit &hit)
{
    // A page read as one paragraph (an HTML page, a Word document: a line per paragraph, no blank
    // lines) is cut into pieces of a whole passage's size, so its passages run to twice that, the
    // first half repeated from the passage before. Marked whole, such a passage opens the window
    // at the repeated half, pages above the words the row shows.
    const QString separator = QStringLiteral("\n\n");
    const QStringList pieces = hit.text.split(separator);
    if (!hit.snippet)
        return hit.text;
    // The snippet's window of words may reach back over a piece's end into the piece before;
    // the words it matched are the ones the row shows in bold.
    QString shown;
    QStringList matched;
    bool inside = false;
    for (const QChar c : *hit.snippet) {
        if (c == QChar(0x00AB) || c == QChar(0x00BB)) {
            inside = !inside;
            if (inside)
                matched << QString();
            continue;
        }
        shown += c;
        if (inside)
            matched.last() += c;
    }
    const auto found = DocumentPassage::findIn(hit.text, shown);
    if (!found)
        return hit.text;
    const qsizetype start = found->first;
    const qsizetype end = found->first + found->second;
    // The pieces that the snippet's stretch overlaps, and of those the ones holding its matches.
    qsizetype first = -1, last = -1, firstMatch = -1, lastMatch = -1;
    qsizetype at = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const qsizetype pieceEnd = at + pieces[i].size();
        const qsizetype from = std::max(at, start);
        const qsizetype to = std::min(pieceEnd, end);
        if (from < to) {
            if (first < 0)
                first = i;
            last = i;
            const QStringView overlap = QStringView(hit.text).sliced(from, to - from);
            const bool holds = std::any_of(matched.cbegin(), matched.cend(), [&](const QString &word) {
                return !word.trimmed().isEmpty() && overlap.contains(word.trimmed(), Qt::CaseInsensitive);
            });
            if (holds) {
                if (firstMatch < 0)
                    firstMatch = i;
                lastMatch = i;
            }
        }
        at = pieceEnd + separator.size();
    }
    if (firstMatch >= 0) {
        first = firstMatch;
        last = lastMatch;
    }
    if (first < 0)
        return hit.text;
    // Of those pieces, the lines the snippet stands in: a piece that begins below a preformatted
    // block runs on over many paragraphs, and the window opens at the words, not pages above.
    qsizetype pieceStart = 0;
    for (qsizetype i = 0; i < first; ++i)
        pieceStart += pieces[i].size() + separator.size();
    qsizetype pieceEnd = pieceStart;
    for (qsizetype i = first; i <= last; ++i)
        pieceEnd += pieces[i].size() + (i < last ? separator.size() : 0);
    const qsizetype from = std::clamp(start, pieceStart, pieceEnd);
    const qsizetype to = std::clamp(end, from, pieceEnd);
    const qsizetype lineStart = from == 0 ? 0 : hit.text.lastIndexOf(QLatin1Char('\n'), from - 1) + 1;
    qsizetype lineEnd = to > from ? hit.text.indexOf(QLatin1Char('\n'), to - 1) : hit.text.indexOf(QLatin1Char('\n'), from);
    if (lineEnd < 0 || lineEnd > pieceEnd)
        lineEnd = pieceEnd;
    const QString lines = hit.text.mid(std::max(lineStart, pieceStart), lineEnd - std::max(lineStart, pieceStart)).trimmed();
    return lines.isEmpty() ? pieces.mid(first, last - first + 1).join(separator) : lines;
}
