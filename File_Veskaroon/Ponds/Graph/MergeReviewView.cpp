/*
 * Shows open merge proposals as painted cards and sends the user's answers to the store. The model
 * holds the rows, and the delegate computes one geometry from proposal, row and font that both
 * painting and hit testing use, so a click lands on what was drawn. A click becomes a signal, the
 * view hides that card at once, and the write is started with a callback. When the callback comes,
 * the id stops being hidden and the list is read again, so a failed answer can bring its card
 * back. Rows reach the model through one method, which also filters ids still being saved and
 * reports a finished answer.
 */
#include "File_Veskaroon/Ponds/Graph/MergeReviewView.h"

#include "File_Veskaroon/Ponds/Graph/GraphWidgets.h"
#include "File_Veskaroon/Ponds/StoreWrite.h"
#include "VeskGraph/PondStore.h"

#include <QHeaderView>
#include <QTreeView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

// ---- the rows ------------------------------------------------------------------------------------

int ProposalListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list, though a tree view shows it: a row has no children.
    return parent.isValid() ? 0 : int(m_proposals.size());
}

QVariant ProposalListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Proposal &shown = proposal(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // The cards are painted from the proposal itself; this text serves whatever asks the model
        // for words, such as accessibility tools.
        return shown.a.name + QStringLiteral(" = ") + shown.b.name;
    case proposalIdRole:
        return shown.id;
    default:
        return {};
    }
}

// Changes the rows step by step so that the view and persistent indexes follow them. Both lists
// must be ordered by id for that; otherwise the whole model is reset, which also invalidates the
// delegate's remembered press.
void ProposalListModel::sync(std::vector<Proposal> proposals)
{
    const auto byId = [](const Proposal &x, const Proposal &y) { return x.id < y.id; };
    if (!std::is_sorted(proposals.begin(), proposals.end(), byId) || !std::is_sorted(m_proposals.begin(), m_proposals.end(), byId)) {
        beginResetModel();
        m_proposals = std::move(proposals);
        endResetModel();
        return;
    }

    // Rows whose proposal is no longer open go, a run at a time, from the end.
    std::unordered_set<qint64> open;
    open.reserve(proposals.size());
    for (const Proposal &proposal : proposals)
        open.insert(proposal.id);
    // Going from the end leaves the numbers of the rows still to be checked unchanged. With ids 1,
    // 2, 3, 5 shown and 2, 5, 6 open, row 2 goes first, then row 0, and 2, 5 stay.
    for (int last = rowCount() - 1; last >= 0;) {
        if (open.contains(m_proposals[std::size_t(last)].id)) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !open.contains(m_proposals[std::size_t(first - 1)].id))
            --first;
        // The range is inclusive, while `erase` takes an end one past it, hence the `+ 1` below.
        beginRemoveRows({}, first, last);
        m_proposals.erase(m_proposals.begin() + first, m_proposals.begin() + last + 1);
        endRemoveRows();
        last = first - 1;
    }

    // What is left is part of the new list, in the same order: insert the new ones between and
    // redraw the rows whose things changed.
    std::size_t row = 0;
    // Walks both lists together and relies on each id occurring once in each. The kept rows are
    // then a subset of the new list, so where the ids differ the new one is smaller, `end` moves
    // on by at least one and the loop ends.
    for (std::size_t next = 0; next < proposals.size();) {
        if (row < m_proposals.size() && m_proposals[row].id == proposals[next].id) {
            // Equal proposals emit nothing, so a reload without changes repaints no card.
            if (!(m_proposals[row] == proposals[next])) {
                m_proposals[row] = std::move(proposals[next]);
                emit dataChanged(index(int(row)), index(int(row)));
            }
            ++row;
            ++next;
            continue;
        }
        // Collects the new proposals that belong before the current row, or all the rest when the
        // rows have run out. With 2, 7 shown and 2, 4, 5, 7 coming, 4 and 5 go in together as rows
        // 1 to 2.
        std::size_t end = next;
        while (end < proposals.size() && (row >= m_proposals.size() || proposals[end].id < m_proposals[row].id))
            ++end;
        beginInsertRows({}, int(row), int(row + (end - next)) - 1);
        m_proposals.insert(m_proposals.begin() + std::ptrdiff_t(row), std::make_move_iterator(proposals.begin() + std::ptrdiff_t(next)),
                           std::make_move_iterator(proposals.begin() + std::ptrdiff_t(end)));
        endInsertRows();
        // Steps over the inserted rows, back to the row that stood here before, now to be compared
        // with `next`.
        row += end - next;
        next = end;
    }
}

// ---- the cards -----------------------------------------------------------------------------------

namespace {

constexpr int rowGap = 4;      // above and below a card
constexpr int sideGap = 12;    // left and right of a card
constexpr int padding = 14;    // inside a card
constexpr int lineGap = 10;    // between the card's lines
constexpr int itemGap = 8;     // between the pieces of a line
constexpr int chipPadding = 10;
constexpr int buttonPadding = 14;

QFont sized(QFont font, int pointSize, QFont::Weight weight)
{
    font.setPointSize(pointSize);
    font.setWeight(weight);
    return font;
}

QFont questionFont(const QFont &base) { return sized(base, 12, QFont::Medium); }
QFont chipFont(const QFont &base) { return sized(base, 13, QFont::DemiBold); }
QFont countsFont(const QFont &base) { return sized(base, 12, QFont::Normal); }
// A font set in pixels reports a point size of -1, so 10 stands in for it.
QFont buttonFont(const QFont &base) { return sized(base, base.pointSize() > 0 ? base.pointSize() : 10, QFont::DemiBold); }

// Used by both `layout` and `sizeHint`; the height of a row fits its card only while the two
// agree.
int chipHeight(const QFont &base) { return QFontMetrics(chipFont(base)).height() + 8; }
int buttonHeight(const QFont &base) { return QFontMetrics(buttonFont(base)).height() + 12; }

// A row spans the list's whole width, whatever width its column has been given so far.
QRect fullRow(const QStyleOptionViewItem &option)
{
    // Painting and hit testing both take their row from here. Without this, a column narrower than
    // the list would shift the buttons against the clicks.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        return QRect(0, option.rect.y(), view->viewport()->width(), option.rect.height());
    return option.rect;
}

bool darkPalette(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

void drawCapsule(QPainter *painter, const QRectF &rect, const QColor &fill, const QColor &border, qreal radius)
{
    // The inset of 0.75 below is half this pen's width, so the outline stays inside the rectangle.
    painter->setPen(QPen(border, 1.5));
    painter->setBrush(fill);
    painter->drawRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
}

} // namespace

// Depends on its arguments alone, so painting, clicks and `MergeReviewView::card` get the same
// rectangles. Rows are placed from the top down and pieces from left to right. A row 600 wide
// gives a frame of 576 and an inner width of 548.
ProposalCardDelegate::Card ProposalCardDelegate::layout(const Proposal &proposal, const QRect &row, const QFont &font)
{
    Card card;
    card.frame = row.adjusted(sideGap, rowGap, -sideGap, -rowGap);
    const QRect inner = card.frame.adjusted(padding, padding, -padding, -padding);
    // At least 1, so that a list that has hardly any width yet gives no negative sizes.
    const int width = std::max(inner.width(), 1);

    // First line: the question, cut at the card's edge.
    const QFontMetrics question(questionFont(font));
    card.questionText = question.elidedText(QStringLiteral("Are these the same ") + proposal.a.type.toLower() + QLatin1Char('?'),
                                            Qt::ElideRight, width);
    card.question = QRect(inner.left(), inner.top(), width, question.height());

    // Second line: the two names in chips around the equal sign, then the counts. The counts keep
    // their room; the names share what is left and are cut in the middle when they do not fit.
    const QFontMetrics chips(chipFont(font));
    const QFontMetrics counts(countsFont(font));
    const int chipTop = card.question.bottom() + 1 + lineGap;
    const int chipH = chipHeight(font);
    card.countsText = QStringLiteral("%1 and %2 mentions").arg(proposal.a.mentionCount).arg(proposal.b.mentionCount);
    const int countsW = counts.horizontalAdvance(card.countsText) + 4;
    const int equalW = chipH - 6;
    // What the counts, the equal sign and three gaps leave, but never less than 40 for each chip.
    // With a width of 548, counts of 150 and an equal sign of 20, the names share 548 - 150 - 20 -
    // 24 = 354.
    const int forNames = std::max(width - countsW - equalW - 3 * itemGap, 2 * (2 * chipPadding + 20));
    const int wantA = chips.horizontalAdvance(proposal.a.name) + 2 * chipPadding + 4;
    const int wantB = chips.horizontalAdvance(proposal.b.name) + 2 * chipPadding + 4;
    int widthA = wantA, widthB = wantB;
    // A name that needs less than half keeps its full width and the other gets the rest. Of 354,
    // wants of 100 and 300 become 100 and 254; two long names get 177 each.
    if (wantA + wantB > forNames) {
        const int half = forNames / 2;
        if (wantA <= half)
            widthB = forNames - wantA;
        else if (wantB <= half)
            widthA = forNames - wantB;
        else
            widthA = half, widthB = forNames - half;
    }
    // A chip with all the width it wanted takes the name as it is, so rounding in the text measure
    // cannot shorten a name that fits.
    card.nameA = widthA >= wantA ? proposal.a.name : chips.elidedText(proposal.a.name, Qt::ElideMiddle, widthA - 2 * chipPadding - 2);
    card.nameB = widthB >= wantB ? proposal.b.name : chips.elidedText(proposal.b.name, Qt::ElideMiddle, widthB - 2 * chipPadding - 2);
    int x = inner.left();
    card.chipA = QRect(x, chipTop, widthA, chipH);
    // `QRect::right()` is the last pixel inside, hence the `+ 1` before each gap.
    x = card.chipA.right() + 1 + itemGap;
    card.equal = QRect(x, chipTop + 3, equalW, equalW);
    x = card.equal.right() + 1 + itemGap;
    card.chipB = QRect(x, chipTop, widthB, chipH);
    x = card.chipB.right() + 1 + itemGap;
    // When the chips sit at their smallest width, they can push the counts against the card's
    // edge. The room is cut there and never goes below 0; `paint` shortens the text to match.
    card.counts = QRect(x, chipTop, std::max(std::min(countsW, inner.right() + 1 - x), 0), chipH);

    // Third line: the three answers. "Different" keeps its room; the two keeps share the rest and
    // cut the name inside the quotes when they must.
    const QFontMetrics buttons(buttonFont(font));
    const int buttonTop = chipTop + chipH + lineGap;
    const int buttonH = buttonHeight(font);
    card.differentText = QStringLiteral("Different");
    const int differentW = buttons.horizontalAdvance(card.differentText) + 2 * buttonPadding;
    // The same sharing as for the names, with at least 68 for each button. An odd pixel goes to
    // the second one: 401 splits into 200 and 201.
    const int forKeeps = std::max(width - differentW - 2 * itemGap, 2 * (2 * buttonPadding + 40));
    const QString open = QStringLiteral("Same: keep “"), close = QStringLiteral("”");
    const auto keepText = [&](const QString &name, int room) {
        // Measures everything but the name, so shortening never eats the words before it or the
        // closing quote.
        const int frame = buttons.horizontalAdvance(open + close) + 2 * buttonPadding + 2;
        return open + buttons.elidedText(name, Qt::ElideMiddle, std::max(room - frame, 0)) + close;
    };
    const int wantKeepA = buttons.horizontalAdvance(open + proposal.a.name + close) + 2 * buttonPadding + 4;
    const int wantKeepB = buttons.horizontalAdvance(open + proposal.b.name + close) + 2 * buttonPadding + 4;
    int keepAW = wantKeepA, keepBW = wantKeepB;
    if (wantKeepA + wantKeepB > forKeeps) {
        const int half = forKeeps / 2;
        if (wantKeepA <= half)
            keepBW = forKeeps - wantKeepA;
        else if (wantKeepB <= half)
            keepAW = forKeeps - wantKeepB;
        else
            keepAW = half, keepBW = forKeeps - half;
    }
    card.keepAText = keepAW >= wantKeepA ? open + proposal.a.name + close : keepText(proposal.a.name, keepAW);
    card.keepBText = keepBW >= wantKeepB ? open + proposal.b.name + close : keepText(proposal.b.name, keepBW);
    x = inner.left();
    card.keepA = QRect(x, buttonTop, keepAW, buttonH);
    x = card.keepA.right() + 1 + itemGap;
    card.keepB = QRect(x, buttonTop, keepBW, buttonH);
    x = card.keepB.right() + 1 + itemGap;
    card.different = QRect(x, buttonTop, differentW, buttonH);
    return card;
}

QRect ProposalCardDelegate::answerRect(const Card &card, Answer answer)
{
    switch (answer) {
    case Answer::keepA:
        return card.keepA;
    case Answer::keepB:
        return card.keepB;
    case Answer::different:
        return card.different;
    }
    // An empty rectangle contains no point, so it can never be hit.
    return {};
}

// The height comes from the font alone and not from the proposal, which the view's uniform row
// heights depend on. It adds up the same gaps, padding and lines as `layout`: with text heights of
// 15, 16 and 14 that is 8 + 28 + 15 + 10 + 24 + 10 + 26 = 121.
QSize ProposalCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const int height = 2 * rowGap + 2 * padding + QFontMetrics(questionFont(option.font)).height() + lineGap
                       + chipHeight(option.font) + lineGap + buttonHeight(option.font);
    // As wide as the list shows: the cards fill the row and follow the list's width.
    int width = option.rect.width();
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        width = view->viewport()->width();
    return {std::max(width, 200), height};
}

void ProposalCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cards need the whole proposal, which the roles do not carry, so another kind of model
    // gets nothing painted.
    const auto *model = qobject_cast<const ProposalListModel *>(index.model());
    if (!model)
        return;
    const Proposal &proposal = model->proposal(index.row());
    const Card card = layout(proposal, fullRow(option), option.font);
    const bool dark = darkPalette(option.palette);
    const QColor ink(0x0A, 0x2A, 0x40);
    const QColor cardFill = dark ? QColor(0x14, 0x3A, 0x57) : QColor(Qt::white);
    const QColor accent = dark ? QColor(0x6C, 0xD2, 0xF5) : QColor(0x0D, 0x76, 0xAC);
    const QColor border = dark ? QColor(0xA7, 0xE6, 0xFB) : ink;
    const QColor green(0xA6, 0xE6, 0x6F);
    const QColor paleBlue = dark ? QColor(0x1D, 0x4C, 0x6E) : QColor(0xD3, 0xF3, 0xFD);

    // The view uses one painter for many rows; without the matching `restore`, pens and fonts
    // would leak into the next one.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The card, with its offset shadow.
    painter->setPen(Qt::NoPen);
    // Filled in the border colour and then covered by the card, which ends 3 pixels earlier on the
    // right and at the bottom; that strip is the shadow.
    painter->setBrush(border);
    painter->drawRoundedRect(QRectF(card.frame).adjusted(3, 3, 0, 0), 18, 18);
    painter->setPen(QPen(border, 2));
    painter->setBrush(cardFill);
    painter->drawRoundedRect(QRectF(card.frame).adjusted(1, 1, -4, -4), 18, 18);

    painter->setFont(questionFont(option.font));
    painter->setPen(accent);
    painter->drawText(card.question, Qt::AlignLeft | Qt::AlignVCenter, card.questionText);

    painter->setFont(chipFont(option.font));
    // The kind colours are the same in both palettes, so the chips keep the dark ink for border
    // and text even on a dark card.
    drawCapsule(painter, card.chipA, kindColour(proposal.a.type), ink, card.chipA.height() / 2.0);
    drawCapsule(painter, card.chipB, kindColour(proposal.b.type), ink, card.chipB.height() / 2.0);
    painter->setPen(ink);
    painter->drawText(card.chipA, Qt::AlignCenter, card.nameA);
    painter->drawText(card.chipB, Qt::AlignCenter, card.nameB);

    painter->setPen(Qt::NoPen);
    painter->setBrush(accent);
    painter->drawEllipse(card.equal);
    painter->setPen(QPen(cardFill, 2));
    const QPointF centre = QRectF(card.equal).center();
    // Sized by the circle: one 20 wide has two strokes 8.8 long, 2.2 above and below the centre.
    const qreal arm = card.equal.width() * 0.22;
    painter->drawLine(centre + QPointF(-arm, -arm * 0.5), centre + QPointF(arm, -arm * 0.5));
    painter->drawLine(centre + QPointF(-arm, arm * 0.5), centre + QPointF(arm, arm * 0.5));

    painter->setFont(countsFont(option.font));
    painter->setPen(accent);
    painter->drawText(card.counts, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(countsFont(option.font)).elidedText(card.countsText, Qt::ElideRight, card.counts.width()));

    painter->setFont(buttonFont(option.font));
    // The validity check matters because a cleared press is an invalid index, which must not match
    // a row.
    const bool pressedRow = m_pressed.isValid() && m_pressed == index;
    const auto button = [&](const QRect &rect, const QString &text, const QColor &fill, const QColor &textColour, int which) {
        // A held button moves by one pixel and loses its shadow, so it looks pushed in.
        const bool down = pressedRow && m_pressedAnswer == which;
        const QRectF face = QRectF(rect).translated(down ? 1 : 0, down ? 1 : 0);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ink);
        if (!down)
            painter->drawRoundedRect(face.adjusted(2, 2, 2, 2).adjusted(0, 0, -2, -2), 10, 10);
        painter->setPen(QPen(ink, 2));
        painter->setBrush(fill);
        painter->drawRoundedRect(face.adjusted(1, 1, -2, -2), 10, 10);
        painter->setPen(textColour);
        painter->drawText(face.adjusted(0, 0, -1, -1), Qt::AlignCenter, text);
    };
    button(card.keepA, card.keepAText, green, ink, int(Answer::keepA));
    button(card.keepB, card.keepBText, green, ink, int(Answer::keepB));
    button(card.different, card.differentText, paleBlue, dark ? QColor(0xEE, 0xFB, 0xFF) : ink, int(Answer::different));
    painter->restore();
}

// The buttons are only painted, so their clicks are worked out here. A press remembers row and
// answer, and a release counts when it meets the same two. The result tells the view whether an
// answer was hit, so other clicks stay with the view.
bool ProposalCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    const auto *proposals = qobject_cast<const ProposalListModel *>(model);
    if (!proposals || !index.isValid())
        return false;
    // In a quick second click a double-click event takes the place of the press. If it were left
    // out, the release after it would find no press to match.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease
        && event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const Card card = layout(proposals->proposal(index.row()), fullRow(option), option.font);
    int hit = -1;
    for (Answer answer : {Answer::keepA, Answer::keepB, Answer::different}) {
        if (answerRect(card, answer).contains(mouse->position().toPoint()))
            hit = int(answer);
    }
    if (event->type() != QEvent::MouseButtonRelease) {
        // Kept as a persistent index, so rows that come or go between press and release do not
        // move the press to another proposal. A press beside the buttons is remembered with -1 and
        // can never become a click.
        m_pressed = index;
        m_pressedAnswer = hit;
        return hit >= 0;
    }
    const bool click = hit >= 0 && m_pressed == index && m_pressedAnswer == hit;
    // Cleared before the signal, since answering takes this row out of the model before `emit`
    // returns; after that, `index` must not be used.
    m_pressed = QPersistentModelIndex();
    m_pressedAnswer = -1;
    if (click)
        emit answer(index.row(), Answer(hit));
    return hit >= 0;
}

// ---- the tab -------------------------------------------------------------------------------------

MergeReviewView::MergeReviewView(std::shared_ptr<PondStore> store, QWidget *parent, std::function<bool()> busy)
    : QWidget(parent), m_store(std::move(store)), m_busy(std::move(busy))
{
    setObjectName(QStringLiteral("reviewView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_notice = graphNotice(QStringLiteral("answerNotice"), layout, QMargins(12, 8, 12, 4), this);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    m_writes = new StoreWrite(this);
    // The waiting text is taken away only if it is still the one shown, so a failure message that
    // replaced it stays readable.
    connect(m_writes, &StoreWrite::waitingForPondChanged, this, [this](bool waiting) {
        if (waiting)
            showNotice(StoreWrite::busyText);
        else if (m_notice->text() == StoreWrite::busyText)
            showNotice({});
    });

    m_empty = graphEmptyState(QStringLiteral("checkmark.seal"), QStringLiteral("Nothing to review"),
                              QStringLiteral("When the vesk finds names that might be the same thing, it asks here before joining them."),
                              m_stack);
    m_stack->addWidget(m_empty);

    m_model = new ProposalListModel(this);
    m_delegate = new ProposalCardDelegate(this);
    // A one-column tree: its rows always span the whole width, whatever the cards' own size.
    m_list = new QTreeView(m_stack);
    m_list->setObjectName(QStringLiteral("proposals"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setIndentation(0);
    m_list->setItemsExpandable(false);
    m_list->header()->setStretchLastSection(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Mouse events still reach the delegate's `editorEvent` without edit triggers; the clicks need
    // neither editing, selection nor focus.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view may measure one row for all of them, which works because `sizeHint` ignores the
    // proposal.
    m_list->setUniformRowHeights(true);
    m_list->setItemDelegate(m_delegate);
    m_list->setModel(m_model);
    m_list->viewport()->setAutoFillBackground(false);
    m_stack->addWidget(m_list);

    connect(m_delegate, &ProposalCardDelegate::answer, this, [this](int row, ProposalCardDelegate::Answer answer) {
        if (row < 0 || row >= m_model->rowCount())
            return;
        // A copy, because answering removes the row while the proposal is still in use.
        const Proposal proposal = m_model->proposal(row);
        switch (answer) {
        case ProposalCardDelegate::Answer::keepA:
            keep(proposal, proposal.a.id);
            break;
        case ProposalCardDelegate::Answer::keepB:
            keep(proposal, proposal.b.id);
            break;
        case ProposalCardDelegate::Answer::different:
            different(proposal);
            break;
        }
    });
    // Last, because without a store the result is shown at once, and that needs the model, the
    // stack and both of its pages.
    reload();
}

// A missing store or a failed read counts as nothing to review. The read runs in the caller's
// thread.
int MergeReviewView::openCount(const std::shared_ptr<PondStore> &store)
{
    if (!store)
        return 0;
    try {
        return int(store->openProposals().size());
    } catch (...) {
        return 0;
    }
}

QAbstractItemView *MergeReviewView::list() const
{
    return m_list;
}

int MergeReviewView::count() const
{
    return m_model->rowCount();
}

// A row out of range gives an empty card. The rectangles are in viewport coordinates, the ones
// mouse events use.
ProposalCardDelegate::Card MergeReviewView::card(int row) const
{
    const QModelIndex index = m_model->index(row);
    if (!index.isValid())
        return {};
    const QRect rect = m_list->visualRect(index);
    return ProposalCardDelegate::layout(m_model->proposal(row), QRect(0, rect.y(), m_list->viewport()->width(), rect.height()),
                                        m_list->font());
}

// `entityId` is the id of the side whose name was chosen. The proposal is captured by value
// because the write may run after the caller's copy is gone.
void MergeReviewView::keep(const Proposal &proposal, qint64 entityId)
{
    answer(proposal.id, [proposal, entityId](PondStore &store) { store.acceptProposal(proposal, entityId); });
}

void MergeReviewView::different(const Proposal &proposal)
{
    answer(proposal.id, [proposal](PondStore &store) { store.rejectProposal(proposal); });
}

void MergeReviewView::answer(qint64 proposalId, std::function<void(PondStore &)> write)
{
    ++m_refresh;
    // With no store there is nothing to write. The flag makes the reload empty the list and still
    // emit `answered`.
    if (!m_store) {
        m_answerPending = true;
        reload();
        return;
    }
    // The card goes now (from the rows shown: a read would wait for the write); the list is read
    // again once the store holds the answer.
    m_unsaved.insert(proposalId);
    if (m_notice->text() != StoreWrite::busyText)
        showNotice({});
    // Passes the rows on show through `showProposals` again, whose filter now drops the answered
    // id. This answer is marked as pending only when its write reports back.
    std::vector<Proposal> shown;
    for (int row = 0; row < m_model->rowCount(); ++row)
        shown.push_back(m_model->proposal(row));
    showProposals(std::move(shown));
    // The write can finish after the view is gone; the callback then finds null and does nothing.
    QPointer<MergeReviewView> self(this);
    m_writes->start(m_store, std::move(write), [self, proposalId](std::optional<QString> failure) {
        if (!self)
            return;
        // Must come before the reload, or the filter would go on hiding a card whose answer was
        // not saved. Other answers under way keep their own ids in the set.
        self->m_unsaved.erase(proposalId);
        if (failure)
            self->showNotice(QStringLiteral("The answer couldn't be saved. ") + *failure);
        // Set after a failure too, so `answered` means that the answer has been dealt with, not
        // that it was stored.
        self->m_answerPending = true;
        self->reload();
    });
}

bool MergeReviewView::answering() const
{
    return m_writes->pending();
}

QString MergeReviewView::notice() const
{
    // `isHidden` asks whether the notice itself was hidden, so the text is reported even while the
    // window is not on screen.
    return m_notice->isHidden() ? QString() : m_notice->text();
}

void MergeReviewView::showNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

void MergeReviewView::reload()
{
    if (!m_store) {
        showProposals({});
        return;
    }
    // While the pond is written, a read here would wait for the writer's batch with the window.
    // So is it while an answer is still being written.
    m_read.request((m_busy && m_busy()) || StoreWrite::writing(m_store.get()), [store = m_store] {
        try {
            return store->openProposals();
        } catch (...) {
            return std::vector<Proposal>();
        }
    }, [this](std::vector<Proposal> proposals) { showProposals(std::move(proposals)); });
}

void MergeReviewView::showProposals(std::vector<Proposal> proposals)
{
    // A read may still list a proposal whose answer is on its way to the store; without this its
    // card would come back for a moment.
    std::erase_if(proposals, [this](const Proposal &proposal) { return m_unsaved.count(proposal.id) > 0; });
    m_model->sync(std::move(proposals));
    // Decided after the filter, so answering the last card brings up the empty panel before the
    // write is done.
    m_stack->setCurrentWidget(m_model->rowCount() == 0 ? m_empty : static_cast<QWidget *>(m_list));
    // Cleared before the signal, so a slot that leads back here does not emit a second time. The
    // rows are already up to date when listeners run.
    if (std::exchange(m_answerPending, false))
        emit answered();
}
