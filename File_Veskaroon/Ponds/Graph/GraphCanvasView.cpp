/*
 * Turns the picker, the switch and the find field into scripts for the shared graph page, and the
 * page's answers into the cover, opened things and opened documents. Each setter stores its value
 * and brings its control in line. The two filters then redraw if the identity differs from the one
 * last rendered, while the find text goes straight to the page. Store reads run as requests: the
 * work gets copies of what it needs, and its callback hands the result to the page, the picker or
 * the document handler. The page reports back through its signals and a tap handler, and may
 * outlive the canvas.
 */
#include "File_Veskaroon/Ponds/Graph/GraphCanvasView.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Brand/Decorations.h"
#include "File_Veskaroon/Brand/Motion.h"
#include "File_Veskaroon/Ponds/Graph/GraphWidgets.h"
#include "File_Veskaroon/Ponds/Graph/GraphWebView.h"
#include "File_Veskaroon/Ponds/Screen/PondDetailView.h"
#include "VeskGraph/GraphPayload.h"
#include "VeskGraph/PondStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

void GraphCanvasView::preload()
{
    // The icon itself is thrown away; the call is made for what it loads. It must name the same
    // icon that `setClearButtonEnabled` uses in `build`.
    QApplication::style()->standardIcon(QStyle::SP_LineEditClearButton);
}

GraphCanvasView::GraphCanvasView(std::shared_ptr<PondStore> store, OpenDocument openDocument, QWidget *parent,
                                 std::function<bool()> busy)
    : GraphCanvasView(std::move(store), GraphPage::shared(), std::move(openDocument), parent, std::move(busy))
{
}

GraphCanvasView::GraphCanvasView(std::shared_ptr<PondStore> store, GraphPage &page, OpenDocument openDocument,
                                 QWidget *parent, std::function<bool()> busy)
    : QWidget(parent), m_store(std::move(store)), m_page(page), m_openDocument(std::move(openDocument)),
      m_busy(std::move(busy))
{
    setObjectName(QStringLiteral("graphCanvas"));
    setAcceptDrops(false);
    // The controls must exist before `reloadKinds`, whose callback fills the picker.
    build();
    reloadKinds();
    // Must come before the render: a page that gave up does not queue scripts, and the retry
    // empties the queue. Done in this order, the render waits until the reloaded page says
    // "ready".
    m_page.retryAfterFailure();
    renderGraph();
}

void GraphCanvasView::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The controls bar.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("graphControls"));
    bar->setFont(Kit::font(TextStyle::body, QFont::Medium));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);

    QLabel *showLabel = Kit::label(QStringLiteral("Show"), TextStyle::body, Brand::Surface::ink, bar, false, QFont::Medium);
    m_show = new QComboBox(bar);
    m_show->setObjectName(QStringLiteral("showPicker"));
    // Its kinds arrive after it first shows: it takes the width of the longest each time.
    m_show->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_show->setMaximumWidth(200);
    showLabel->setBuddy(m_show);
    row->addWidget(showLabel);
    row->addWidget(m_show);

    m_documentsBox = new QCheckBox(QStringLiteral("Documents"), bar);
    m_documentsBox->setObjectName(QStringLiteral("documentsSwitch"));
    // Set before `toggled` is connected, so the starting value does not come back as a change.
    m_documentsBox->setChecked(m_documents);
    Kit::setTextStyle(m_documentsBox, TextStyle::body, QFont::Medium);
    row->addWidget(m_documentsBox);

    m_findField = new QLineEdit(bar);
    m_findField->setObjectName(QStringLiteral("findField"));
    m_findField->setPlaceholderText(QStringLiteral("Find in the graph"));
    m_findField->setMaximumWidth(200);
    m_findField->setClearButtonEnabled(true);
    row->addWidget(m_findField);
    row->addStretch(1);

    const CartoonButtonStyle buttons{Brand::Surface::card, false};
    m_fit = new CartoonButton(QStringLiteral("Fit"), buttons, bar);
    m_fit->setObjectName(QStringLiteral("fitButton"));
    m_fit->setProperty("symbol", QStringLiteral("arrow.up.left.and.arrow.down.right"));
    m_shuffle = new CartoonButton(QStringLiteral("Shuffle"), buttons, bar);
    m_shuffle->setObjectName(QStringLiteral("shuffleButton"));
    m_shuffle->setProperty("symbol", QStringLiteral("shuffle"));
    m_shuffle->setToolTip(QStringLiteral("Lay the graph out again"));
    row->addWidget(m_fit);
    row->addWidget(m_shuffle);
    outer->addWidget(bar);

    // The graph area: the web page with the waiting overlay over it.
    auto *areaHolder = new QWidget(this);
    auto *areaPadding = new QVBoxLayout(areaHolder);
    areaPadding->setContentsMargins(16, 0, 16, 16);
    auto *area = new QFrame(areaHolder);
    area->setObjectName(QStringLiteral("graphArea"));
    Kit::setPanel(area, PanelStyle::graphArea);
    auto *stack = new QGridLayout(area);
    stack->setContentsMargins(3, 3, 3, 3);
    areaPadding->addWidget(area);

    // The page is shared and can outlive this canvas, so the tap handler holds a guarded pointer;
    // a click that arrives after the canvas is gone does nothing.
    QPointer<GraphCanvasView> self(this);
    m_web = new GraphWebView(
        m_page,
        [self](const QString &kind, qint64 id) {
            if (self)
                self->openTapped(kind, id);
        },
        area);
    stack->addWidget(m_web, 0, 0);

    m_overlay = new QWidget(area);
    m_overlay->setObjectName(QStringLiteral("waitingOverlay"));
    Kit::setPanel(m_overlay, PanelStyle::graphOverlay);
    auto *waiting = new QVBoxLayout(m_overlay);
    waiting->setSpacing(10);
    waiting->addStretch(1);
    waiting->addWidget(new ChompingVesk(m_overlay), 0, Qt::AlignHCenter);
    QLabel *text = m_waitingText = Kit::label(waitingText, TextStyle::body, Brand::Surface::softInk, m_overlay, true, QFont::Medium);
    text->setObjectName(QStringLiteral("waitingText"));
    text->setAlignment(Qt::AlignCenter);
    waiting->addWidget(text);
    waiting->addStretch(1);
    // The same grid cell as the web view, so the two overlap and the cover hides the graph.
    stack->addWidget(m_overlay, 0, 0);
    outer->addWidget(areaHolder, 1);

    // The signals tell only of changes, and the shared page may already be drawn or have given up,
    // so the first state is read by hand.
    showWaiting();
    connect(&m_page, &GraphPage::renderedChanged, this, &GraphCanvasView::showWaiting);
    connect(&m_page, &GraphPage::failedChanged, this, &GraphCanvasView::showWaiting);

    // `activated` fires for a user's choice only, not when the code sets the index. "Everything"
    // is added without item data, so row 0 gives an invalid variant and the filter becomes none.
    connect(m_show, &QComboBox::activated, this, [this](int index) {
        const QVariant data = m_show->itemData(index);
        setType(data.isValid() ? std::optional<QString>(data.toString()) : std::nullopt);
    });
    connect(m_documentsBox, &QCheckBox::toggled, this, &GraphCanvasView::setDocuments);
    connect(m_findField, &QLineEdit::textChanged, this, &GraphCanvasView::setFind);
    connect(m_fit, &QPushButton::clicked, this, &GraphCanvasView::fit);
    connect(m_shuffle, &QPushButton::clicked, this, &GraphCanvasView::shuffle);
}

QStringList GraphCanvasView::kinds() const
{
    QStringList names;
    if (!m_store)
        return names;
    // A read that throws midway gives an empty list, not the names gathered so far. Unlike
    // `reloadKinds`, this reads the store on the calling thread even while the pond is being
    // written.
    try {
        for (const Ontology::Kind &kind : m_store->ontology().entityTypes)
            names.append(kind.name);
    } catch (...) {
        return {};
    }
    return names;
}

void GraphCanvasView::reloadKinds()
{
    // The pond's writer holds the store for a batch at a time: while it writes, read elsewhere.
    const std::shared_ptr<PondStore> store = m_store;
    // The work may run on another thread, so it touches no member and holds its own share of the
    // store, which stays alive until the read ends. With no store, or after a failed read, the
    // picker offers only "Everything".
    m_kinds.request(m_busy && m_busy(), [store] {
        QStringList names;
        try {
            if (store) {
                for (const Ontology::Kind &kind : store->ontology().entityTypes)
                    names.append(kind.name);
            }
        } catch (...) {
            names.clear();
        }
        return names;
    }, [this](QStringList names) { fillKinds(names); });
}

void GraphCanvasView::fillKinds(const QStringList &names)
{
    const QSignalBlocker blocker(m_show);
    m_show->clear();
    m_show->addItem(QStringLiteral("Everything"));
    for (const QString &name : names)
        m_show->addItem(name, name);
    // Refilling loses the selection, so it is found again from the filter. `findData` gives -1 for
    // a kind not in the list; row 0 is then shown and `m_type` stays as it was.
    const int index = m_type ? m_show->findData(*m_type) : 0;
    m_show->setCurrentIndex(index < 0 ? 0 : index);
}

QString GraphCanvasView::renderIdentity() const
{
    // With no filter and documents on this is "-true"; with the kind "Person" and documents off it
    // is "Person-false".
    return m_type.value_or(QString()) + QLatin1Char('-') + (m_documents ? QStringLiteral("true") : QStringLiteral("false"));
}

void GraphCanvasView::setType(const std::optional<QString> &type)
{
    if (type == m_type)
        return;
    m_type = type;
    {
        // Keeps the picker's signals quiet when the filter is set from code.
        const QSignalBlocker blocker(m_show);
        const int index = m_type ? m_show->findData(*m_type) : 0;
        m_show->setCurrentIndex(index < 0 ? 0 : index);
    }
    if (renderIdentity() != m_renderedIdentity)
        renderGraph();
}

void GraphCanvasView::setDocuments(bool documents)
{
    if (documents == m_documents)
        return;
    m_documents = documents;
    {
        // Without the blocker, a change made from code would come back here through `toggled`.
        const QSignalBlocker blocker(m_documentsBox);
        m_documentsBox->setChecked(documents);
    }
    if (renderIdentity() != m_renderedIdentity)
        renderGraph();
}

void GraphCanvasView::setFind(const QString &find)
{
    if (find == m_find)
        return;
    m_find = find;
    // While the user types, the field already holds this text. Setting it again would move the
    // cursor to the end and clear the undo history.
    if (m_findField->text() != find) {
        const QSignalBlocker blocker(m_findField);
        m_findField->setText(find);
    }
    m_page.highlight(find);
}

void GraphCanvasView::renderGraph()
{
    // Recorded before the request, because `sendPayload` copies it and compares the copy when the
    // payload arrives.
    m_renderedIdentity = renderIdentity();
    sendPayload(false);
}

void GraphCanvasView::followGraph()
{
    // Leaves the recorded identity alone: an update belongs to the view already rendered.
    sendPayload(true);
}

void GraphCanvasView::sendPayload(bool update)
{
    if (!m_store)
        return;
    const std::shared_ptr<PondStore> store = m_store;
    const std::optional<QString> type = m_type;
    const bool documents = m_documents;
    // If documents are switched off while the payload for "-true" is being built, the recorded
    // identity becomes "-false" and the late payload fails the comparison below.
    const QString identity = m_renderedIdentity;
    m_payload.request(
        m_busy && m_busy(),
        [store, type, documents] { return GraphPayload::build(*store, type, documents, nodeLimit, entityColour).json(); },
        [this, update, identity](QByteArray json) {
            // A payload of a filter the user has left since is not drawn.
            if (identity != m_renderedIdentity)
                return;
            // The rendered flag is not cleared here, so a drawn graph stays uncovered during an
            // update. A page that has not drawn yet turns the update into a full render.
            if (update) {
                m_page.updateGraph(json);
                return;
            }
            // Clearing the flag brings the cover back through `renderedChanged`. It comes before
            // the script so that the page's own "rendered" message has the last word.
            m_page.setRendered(false);
            m_page.runGraphScript(GraphPage::renderScript(json));
        });
}

void GraphCanvasView::fit()
{
    // Waits in the page's queue until the page is ready. Unlike the latest render and highlight,
    // it is not sent again after the renderer restarts.
    m_page.runGraphScript(QStringLiteral("fit()"));
}

void GraphCanvasView::shuffle()
{
    m_page.runGraphScript(QStringLiteral("relayout()"));
}

void GraphCanvasView::openTapped(const QString &kind, qint64 id)
{
    if (kind == QLatin1String("entity")) {
        // Emitted before `showEntity`, which may rebuild the tabs; nothing after that call uses
        // the canvas.
        emit entityOpened(id);
        // The screen may rebuild its tab view (this canvas goes later, not now).
        if (PondDetailView *screen = PondDetailView::containing(this))
            screen->showEntity(id);
        return;
    }
    if (kind == QLatin1String("document")) {
        // The handler is tested here, so the callback below can call it without another test. An
        // id with no document opens nothing.
        if (!m_store || !m_openDocument)
            return;
        // The store's connection may be held by a write that waits for another program.
        const std::shared_ptr<PondStore> store = m_store;
        m_tapped.request(m_busy && m_busy(), [store, id] { return store->document(id); },
                         [this](std::optional<PondDocument> document) {
                             if (document)
                                 m_openDocument(DocumentRef{document->path, document->title, std::nullopt, std::nullopt});
                         });
    }
}

void GraphCanvasView::showWaiting()
{
    // A page that gave up says so in place of the waiting text.
    m_waitingText->setText(m_page.failed() ? failedText : m_busy && m_busy() ? mappingText : waitingText);
    // `rendered` alone is not enough: a page that gave up keeps its cover, which carries the
    // failure text.
    if (!m_page.rendered() || m_page.failed()) {
        m_overlay->show();
        m_overlay->raise();
    } else if (!m_overlay->isHidden()) {
        // Comes at once, goes in a short fade.
        Motion::fadeAway(m_overlay);
    }
}
