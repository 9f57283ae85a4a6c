#include "GraphTabsFixture.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Decorations.h"
#include "File_Veskaroon/Brand/Motion.h"
#include "File_Veskaroon/Brand/Symbols.h"

#include "File_Veskaroon/Ponds/Graph/GraphWidgets.h"
#include "File_Veskaroon/Ponds/Graph/GraphCanvasView.h"
#include "File_Veskaroon/Ponds/Graph/GraphPage.h"
#include "File_Veskaroon/Ponds/Graph/GraphWebView.h"
#include "File_Veskaroon/Ponds/StoreWrite.h"
#include "VeskGraph/GraphPayload.h"

#include "Contrast.h"
#include "HeldWriteLock.h"
#include "MainThreadGaps.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <csignal>
#include <optional>
#include <sys/types.h>

namespace {

// A page without a web view that records the scripts it evaluates.
struct RecordingPage {
    QStringList evaluated;
    GraphPage page{[this](const QString &script) { evaluated << script; }};

    void say(const char *json) { page.handleGraphMessage(QJsonDocument::fromJson(json).object()); }
};

QJsonObject renderedPayload(const QString &script)
{
    EXPECT_TRUE(script.startsWith("render(") && script.endsWith(")")) << script.toStdString();
    return QJsonDocument::fromJson(script.mid(7, script.size() - 8).toUtf8()).object();
}

QStringList nodeLabels(const QJsonObject &payload)
{
    QStringList labels;
    for (const QJsonValue &node : payload["nodes"].toArray())
        labels << node["kind"].toString() + ":" + node["label"].toString();
    return labels;
}

// The pixels of a web view's picture that stand out from its ground (its corner's colour, where
// the page draws nothing): how many, and the rectangle around them.
struct StandingOut {
    int count = 0;
    QRect box;
};

StandingOut standingOut(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb ground = image.pixel(1, 1);
    StandingOut found;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int distance = std::abs(qRed(line[x]) - qRed(ground)) + std::abs(qGreen(line[x]) - qGreen(ground))
                + std::abs(qBlue(line[x]) - qBlue(ground));
            if (distance > 60) {
                ++found.count;
                found.box |= QRect(x, y, 1, 1);
            }
        }
    }
    return found;
}

// What the page itself laid out, asked of its script: how many nodes it holds and how wide its
// drawing is against the page's own width. Unlike the pixels, this does not wait on Chromium's
// GPU process, which on a loaded machine can fail for a while before it composes a frame.
struct LaidOut {
    int nodes = 0;
    double widthShare = 0;
};

std::optional<LaidOut> laidOut(QWebEngineView *view)
{
    std::optional<LaidOut> result;
    bool answered = false;
    view->page()->runJavaScript(
        QStringLiteral("cy ? [cy.nodes().length, cy.elements().renderedBoundingBox().w / Math.max(1, cy.width())] : null"),
        [&](const QVariant &value) {
            const QVariantList list = value.toList();
            if (list.size() == 2)
                result = LaidOut{list[0].toInt(), list[1].toDouble()};
            answered = true;
        });
    if (!QTest::qWaitFor([&] { return answered; }, 30000))
        return std::nullopt;
    return result;
}

// ---- the bridge ---------------------------------------------------------------------------------

TEST(GraphPageTest, ScriptsWaitForTheReadyPageAndOnlyTheNewestRenderWaits)
{
    struct Case {
        const char *name;
        QStringList before;
        QStringList atReady;
    };
    const std::vector<Case> cases = {
        {"two renders", {"render({\"a\":1})", "render({\"b\":2})"}, {"render({\"b\":2})"}},
        {"fit, render, relayout", {"fit()", "render({})", "relayout()"}, {"fit()", "render({})", "relayout()"}},
        {"a newer render stands behind what was queued before it",
         {"render({\"a\":1})", "fit()", "render({\"b\":2})"},
         {"fit()", "render({\"b\":2})"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPage recording;
        for (const QString &script : c.before)
            recording.page.runGraphScript(script);
        EXPECT_TRUE(recording.evaluated.isEmpty());
        recording.say(R"({"kind":"ready"})");
        EXPECT_EQ(recording.evaluated, c.atReady);
        EXPECT_TRUE(recording.page.pending().isEmpty());

        // Ready once and for all: a later script runs at once, a second "ready" changes nothing.
        recording.page.runGraphScript("fit()");
        recording.say(R"({"kind":"ready"})");
        EXPECT_EQ(recording.evaluated.size(), c.atReady.size() + 1);
        EXPECT_EQ(recording.evaluated.last(), "fit()");
    }
}

TEST(GraphPageTest, MessagesOfTheRightShapeReachTheTapHandler)
{
    RecordingPage recording;
    std::vector<std::pair<QString, qint64>> taps;

    // Before any graph view installed a handler, a click goes nowhere.
    recording.say(R"({"kind":"entity","id":3})");

    recording.page.setTapped([&](const QString &kind, qint64 id) { taps.emplace_back(kind, id); });
    recording.say(R"({"kind":"entity","id":12.9})");
    recording.say(R"({"kind":"document","id":-4})");
    recording.say(R"({"kind":"elsewhere","id":5})");
    // Ignored: no id, an id that is a string, a body that is no object, no kind.
    recording.say(R"({"kind":"entity"})");
    recording.say(R"({"kind":"entity","id":"7"})");
    recording.page.handleGraphMessage(QJsonValue(QStringLiteral("entity")));
    recording.page.handleGraphMessage(QJsonArray{QStringLiteral("entity"), 7});
    recording.say(R"({"id":8})");
    // "rendered" with an id sets `rendered` and is no click.
    QSignalSpy rendered(&recording.page, &GraphPage::renderedChanged);
    recording.say(R"({"kind":"rendered","id":9,"nodes":4})");

    const std::vector<std::pair<QString, qint64>> expected = {{"entity", 12}, {"document", -4}, {"elsewhere", 5}};
    EXPECT_EQ(taps, expected);
    EXPECT_TRUE(recording.page.rendered());
    EXPECT_EQ(rendered.count(), 1);
    EXPECT_EQ(recording.page.renderedNodes(), 4);
    EXPECT_FALSE(recording.page.ready());
}

TEST(GraphPageTest, HighlightSendsTheTextAsOneStringLiteral)
{
    RecordingPage recording;
    recording.say(R"({"kind":"ready"})");
    const QString tricky = QStringLiteral("a\"b\\c'); alert(1); ('</script>\n\u2028é");
    for (const QString &text : {QString(), QStringLiteral("Ann"), tricky})
        recording.page.highlight(text);
    ASSERT_EQ(recording.evaluated.size(), 3);
    EXPECT_EQ(recording.evaluated[0], "highlight(\"\")");
    EXPECT_EQ(recording.evaluated[1], "highlight(\"Ann\")");
    // The argument reads back as exactly the text typed.
    const QString script = recording.evaluated[2];
    ASSERT_TRUE(script.startsWith("highlight(") && script.endsWith(")"));
    const QJsonArray back = QJsonDocument::fromJson(("[" + script.mid(10, script.size() - 11) + "]").toUtf8()).array();
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].toString(), tricky);
}

TEST(GraphPageTest, TheViewStaysOnItsOwnPage)
{
    struct Case {
        const char *url;
        bool mainFrame;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"qrc:/graph/graph.html", true, true},
        {"qrc:/graph/graph.html#top", true, true},
        {"https://example.com", true, false},
        {"http://127.0.0.1:8080/", true, false},
        {"file:///etc/passwd", true, false},
        {"qrc:/graph/graph.js", true, false},
        {"qrc:/graph/graph.html", false, false},
        {"javascript:alert(1)", true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GraphWebPage::allowsNavigation(QUrl(c.url), c.mainFrame), c.allowed) << c.url;
}

// ---- the canvas over a real pond --------------------------------------------------------------------

class GraphCanvasTest : public GraphTabsFixture {
protected:
    RecordingPage recording;
    std::vector<DocumentRef> opened;
    OpenDocument open = [this](const DocumentRef &ref) { opened.push_back(ref); };
    qint64 ann = 0, acme = 0;

    // Ann works for Acme; both in the letters, Ann also in the notes.
    void fill()
    {
        store->saveOntology({{{"Person", "A human"}, {"Organization", "A company"}, {"Place", "A place"}}, {}});
        const auto letters = addDocument("Letters", {"Ann Lee met <b>Acme</b>.", "Ann Lee again."});
        const auto notes = addDocument("Notes", {"Ann Lee."});
        found(letters[0], {{"Ann Lee", "Person"}, {"Acme", "Organization"}}, {{"Ann Lee", "works_for", "Acme"}});
        found(letters[1], {{"Ann Lee", "Person"}});
        found(notes[0], {{"Ann Lee", "Person"}});
        mapAll();
        ann = idOf("Ann Lee");
        acme = idOf("Acme");
        ASSERT_GT(ann, 0);
        ASSERT_GT(acme, 0);
    }

    QStringList renders() const
    {
        QStringList out;
        for (const QString &script : recording.evaluated)
            if (script.startsWith("render("))
                out << script;
        return out;
    }
};

TEST_F(GraphCanvasTest, DrawsThePondsGraphAndDrawsAgainWhenTheFilterChanges)
{
    fill();
    recording.say(R"({"kind":"ready"})");
    GraphCanvasView canvas(store, recording.page, open);

    // The first drawing: the payload the store gives, unchanged, with every kind and documents.
    ASSERT_EQ(renders().size(), 1);
    const QByteArray expected =
        GraphPayload::build(*store, std::nullopt, true, GraphCanvasView::nodeLimit, entityColour).json();
    EXPECT_EQ(renders()[0], "render(" + QString::fromUtf8(expected) + ")");
    const QJsonObject first = renderedPayload(renders()[0]);
    EXPECT_EQ(nodeLabels(first),
              (QStringList{"entity:Ann Lee", "entity:Acme", "document:Letters", "document:Notes"}));
    EXPECT_FALSE(first.contains("emptyText"));
    EXPECT_TRUE(canvas.waitingOverlay()->isVisibleTo(&canvas));

    // The picker offers the ontology's kinds after "Everything".
    QStringList offered;
    for (int i = 0; i < canvas.showPicker()->count(); ++i)
        offered << canvas.showPicker()->itemText(i);
    EXPECT_EQ(offered, (QStringList{"Everything", "Person", "Organization", "Place"}));

    // Documents off: no document nodes and no edges to them.
    canvas.documentsSwitch()->click();
    ASSERT_EQ(renders().size(), 2);
    const QJsonObject noDocuments = renderedPayload(renders()[1]);
    EXPECT_EQ(nodeLabels(noDocuments), (QStringList{"entity:Ann Lee", "entity:Acme"}));
    for (const QJsonValue &edge : noDocuments["edges"].toArray())
        EXPECT_EQ(edge["kind"].toString(), "entity");

    // A kind, then a kind without things, then everything again: one render each.
    emit canvas.showPicker()->activated(1);
    emit canvas.showPicker()->activated(3);
    emit canvas.showPicker()->activated(0);
    ASSERT_EQ(renders().size(), 5);
    EXPECT_EQ(nodeLabels(renderedPayload(renders()[2])), (QStringList{"entity:Ann Lee"}));
    EXPECT_EQ(renderedPayload(renders()[3])["emptyText"].toString(), GraphPayload::emptyKindText);
    EXPECT_EQ(nodeLabels(renderedPayload(renders()[4])), (QStringList{"entity:Ann Lee", "entity:Acme"}));
    EXPECT_EQ(canvas.type(), std::nullopt);

    // The page's "rendered" lifts the waiting overlay.
    recording.say(R"({"kind":"rendered"})");
    EXPECT_FALSE(canvas.waitingOverlay()->isVisibleTo(&canvas));
}

TEST_F(GraphCanvasTest, AnEmptyPondOrNoStore)
{
    {
        GraphCanvasView canvas(store, recording.page, open);
        ASSERT_EQ(recording.page.pending().size(), 1);
        const QJsonObject payload = renderedPayload(recording.page.pending()[0]);
        EXPECT_TRUE(payload["nodes"].toArray().isEmpty());
        EXPECT_EQ(payload["emptyText"].toString(), GraphPayload::emptyGraphText);
    }
    RecordingPage other;
    GraphCanvasView none(nullptr, other.page, open);
    EXPECT_TRUE(other.page.pending().isEmpty());
    EXPECT_EQ(none.showPicker()->count(), 1);
    none.openTapped("document", 1);
    EXPECT_TRUE(opened.empty());
}

TEST_F(GraphCanvasTest, FindFitAndShuffleGoToThePage)
{
    fill();
    GraphCanvasView canvas(store, recording.page, open);
    recording.say(R"({"kind":"ready"})");
    recording.evaluated.clear();

    QTest::keyClicks(canvas.findField(), "Ann");
    canvas.findField()->clear();
    canvas.fitButton()->click();
    canvas.shuffleButton()->click();
    EXPECT_EQ(recording.evaluated, (QStringList{"highlight(\"A\")", "highlight(\"An\")", "highlight(\"Ann\")",
                                                "highlight(\"\")", "fit()", "relayout()"}));
    EXPECT_EQ(canvas.shuffleButton()->toolTip(), "Lay the graph out again");
    EXPECT_EQ(canvas.findField()->placeholderText(), "Find in the graph");
}

TEST_F(GraphCanvasTest, ClicksOpenThingsAndDocuments)
{
    fill();
    GraphCanvasView canvas(store, recording.page, open);
    QSignalSpy things(&canvas, &GraphCanvasView::entityOpened);

    const std::optional<PondDocument> letters = store->document("/pond/Letters.txt");
    ASSERT_TRUE(letters);
    recording.page.handleGraphMessage(QJsonObject{{"kind", "entity"}, {"id", double(ann)}});
    recording.page.handleGraphMessage(QJsonObject{{"kind", "document"}, {"id", double(*letters->id)}});
    ASSERT_EQ(things.count(), 1);
    EXPECT_EQ(things[0][0].toLongLong(), ann);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (DocumentRef{"/pond/Letters.txt", "Letters", std::nullopt, std::nullopt}));

    // A document deleted meanwhile, or another kind: nothing.
    store->removeDocuments({QStringLiteral("/pond/Letters.txt")});
    recording.page.handleGraphMessage(QJsonObject{{"kind", "document"}, {"id", double(*letters->id)}});
    recording.page.handleGraphMessage(QJsonObject{{"kind", "edge"}, {"id", 1}});
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(things.count(), 1);
}

// A document clicked while an edit of the pond waits for another program's write lock (holding
// the store's connection meanwhile) is looked up on a worker: the window goes on answering and
// the document opens once it is found.
TEST_F(GraphCanvasTest, ADocumentClickedWhileAnEditWaitsForTheDatabaseOpensWithoutHoldingTheWindow)
{
    fill();
    const std::optional<PondDocument> letters = store->document("/pond/Letters.txt");
    ASSERT_TRUE(letters);
    const Ontology kinds = store->ontology();
    GraphCanvasView canvas(store, recording.page, open, nullptr, [this] { return StoreWrite::writing(store.get()); });

    auto held = std::make_unique<HeldWriteLock>(dir.filePath(QStringLiteral("pond.vesk")));
    StoreWrite writes;
    writes.start(store, [kinds](PondStore &written) { written.saveOntology(kinds); }, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return writes.waitingForPond(); }, 60000)) << "the edit met the lock";
    MainThreadGaps gaps;
    recording.page.handleGraphMessage(QJsonObject{{"kind", "document"}, {"id", double(*letters->id)}});
    EXPECT_TRUE(opened.empty()) << "looked up on a worker";
    const qint64 longest = gaps.longest();
    RecordProperty("longestWaitWhileBusyMs", int(longest));
    if (waitsAreTimed()) {
        EXPECT_LT(longest, 100) << "the window waited on the database";
    }

    held->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == 1 && !writes.pending(); }, 60000));
    EXPECT_EQ(opened[0], (DocumentRef{"/pond/Letters.txt", "Letters", std::nullopt, std::nullopt}));
}

// ---- the real page in the web engine ------------------------------------------------------------------

TEST_F(GraphCanvasTest, ThePageLoadsAndDrawsThePond)
{
    fill();
    GraphPage &page = GraphPage::shared();
    ASSERT_NE(page.webView(), nullptr);
    EXPECT_FALSE(page.webView()->acceptDrops());

    {
        GraphCanvasView canvas(store, open);
        canvas.resize(900, 600);
        canvas.show();
        EXPECT_TRUE(canvas.webArea()->holdsWebView());
        // The render waits for the page, or goes at once when it is ready.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.ready(); }, 60000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.rendered(); }, 60000));
        EXPECT_EQ(page.renderedNodes(), 4);
        EXPECT_FALSE(canvas.waitingOverlay()->isVisibleTo(&canvas));
        // What the user sees: the nodes and their labels are drawn in the window.
        ASSERT_TRUE(QTest::qWaitFor([&] { return standingOut(canvas.webArea()->grab().toImage()).count > 400; }, 30000));
        // The drawing follows a larger window while the user has not moved it.
        const QRect before = standingOut(canvas.webArea()->grab().toImage()).box;
        canvas.resize(1400, 900);
        ASSERT_TRUE(QTest::qWaitFor([&] { return standingOut(canvas.webArea()->grab().toImage()).box.width() > before.width() * 13 / 10; }, 30000));

        // Documents off: the page draws the two things alone.
        canvas.documentsSwitch()->click();
        EXPECT_TRUE(canvas.waitingOverlay()->isVisibleTo(&canvas));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.rendered(); }, 60000));
        EXPECT_EQ(page.renderedNodes(), 2);
    }
    // The canvas has gone; the web view stays for the next one.
    ASSERT_NE(page.webView(), nullptr);
    EXPECT_EQ(page.webView()->parentWidget(), nullptr);
    GraphCanvasView again(store, open);
    again.show();
    EXPECT_TRUE(again.webArea()->holdsWebView());
}

TEST_F(GraphCanvasTest, TheWebViewWaitsInItsWindowBetweenGraphViewsOutOfReach)
{
    fill();
    GraphPage &page = GraphPage::shared();
    QWebEngineView *view = page.webView();
    ASSERT_NE(view, nullptr);
    {
        QWidget window;
        window.resize(900, 600);
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        layout->addWidget(field);
        page.parkIn(&window);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const auto waitsOutOfReach = [&] {
            EXPECT_EQ(view->window(), &window);
            EXPECT_TRUE(view->isVisible());
            EXPECT_LE(view->width() * view->height(), 1);
            // Neither the pointer nor the keyboard reaches it: Tab goes round without it.
            QWidget *atCorner = window.childAt(0, 0);
            EXPECT_TRUE(!atCorner || (atCorner != view && !view->isAncestorOf(atCorner)));
            EXPECT_FALSE(view->isEnabled());
            field->setFocus();
            for (int i = 0; i < 4; ++i) {
                QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
                QWidget *focused = window.focusWidget();
                EXPECT_TRUE(focused && focused != view && !view->isAncestorOf(focused));
            }
        };
        waitsOutOfReach();

        // A graph view takes it from there once it shows in the window (not while it is built
        // outside it), and draws the whole pond across its own size.
        auto *canvas = new GraphCanvasView(store, open);
        EXPECT_EQ(view->window(), &window);
        layout->addWidget(canvas, 1);
        canvas->show();
        ASSERT_TRUE(canvas->webArea()->holdsWebView());
        EXPECT_TRUE(view->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.ready() && page.rendered(); }, 60000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::optional<LaidOut> drawn = laidOut(view);
                return drawn && drawn->nodes == page.renderedNodes() && drawn->nodes > 0 && drawn->widthShare > 1.0 / 3;
            },
            60000));
        EXPECT_GE(view->width(), canvas->webArea()->width() - 2);
        EXPECT_TRUE(view->page()->isVisible());

        // It goes back to wait when the graph view goes, hidden from the engine so that no frames
        // are made for it; the next graph view shows it again.
        delete canvas;
        waitsOutOfReach();
        EXPECT_FALSE(view->page()->isVisible());
        auto *next = new GraphCanvasView(store, open);
        layout->addWidget(next, 1);
        next->show();
        ASSERT_TRUE(next->webArea()->holdsWebView());
        EXPECT_TRUE(view->page()->isVisible());
        delete next;
    }
    // The window has gone; the view has not, and the next graph view takes it.
    ASSERT_EQ(page.webView(), view);
    EXPECT_EQ(view->parentWidget(), nullptr);
    EXPECT_FALSE(view->isVisible());
    GraphCanvasView again(store, open);
    again.show();
    EXPECT_TRUE(again.webArea()->holdsWebView());
}

// The cover speaks of mapping only while the pond is being written; after that it says the
// graph is being drawn.
TEST_F(GraphCanvasTest, TheCoverSaysMappingOnlyWhileThePondIsWritten)
{
    fill();
    bool mapping = true;
    GraphCanvasView during(store, recording.page, open, nullptr, [&] { return mapping; });
    EXPECT_TRUE(during.waitingOverlay()->isVisibleTo(&during));
    EXPECT_EQ(during.waitingLabel()->text().toStdString(), "Mapping the pond…");
    mapping = false;
    GraphCanvasView after(store, recording.page, open, nullptr, [&] { return mapping; });
    EXPECT_EQ(after.waitingLabel()->text().toStdString(), "Drawing the graph…");
}

TEST_F(GraphCanvasTest, ARendererThatGoesAwayIsRestartedOnceThenTheCanvasSaysItFailed)
{
    fill();
    GraphCanvasView canvas(store, recording.page, open);
    recording.say(R"({"kind":"ready"})");
    recording.page.highlight("Ann");
    recording.say(R"({"kind":"rendered","nodes":4})");
    const QString render = renders().back();
    recording.evaluated.clear();

    // Gone once: the page comes back with the latest render and highlight.
    recording.page.rendererEnded();
    EXPECT_FALSE(recording.page.failed());
    EXPECT_TRUE(canvas.waitingOverlay()->isVisibleTo(&canvas));
    EXPECT_EQ(canvas.waitingLabel()->text(), GraphCanvasView::waitingText);
    EXPECT_EQ(recording.page.pending(), (QStringList{render, "highlight(\"Ann\")"}));
    recording.say(R"({"kind":"ready"})");
    EXPECT_EQ(recording.evaluated, (QStringList{render, "highlight(\"Ann\")"}));

    // Gone again before it drew: the canvas says so and nothing more is sent.
    recording.page.rendererEnded();
    EXPECT_TRUE(recording.page.failed());
    EXPECT_TRUE(canvas.waitingOverlay()->isVisibleTo(&canvas));
    EXPECT_EQ(canvas.waitingLabel()->text(), GraphCanvasView::failedText);
    recording.evaluated.clear();
    canvas.fit();
    recording.say(R"({"kind":"ready"})");
    EXPECT_TRUE(recording.evaluated.isEmpty());

    // Coming back to the Graph tab tries again.
    GraphCanvasView again(store, recording.page, open);
    EXPECT_FALSE(recording.page.failed());
    EXPECT_EQ(again.waitingLabel()->text(), GraphCanvasView::waitingText);
    recording.say(R"({"kind":"ready"})");
    EXPECT_EQ(renders().size(), 1);
}

TEST_F(GraphCanvasTest, TheRealPageDrawsAgainAfterItsRendererIsKilled)
{
    fill();
    GraphPage &page = GraphPage::shared();
    GraphCanvasView canvas(store, open);
    canvas.resize(900, 600);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.ready() && page.rendered(); }, 60000));
    const qint64 pid = page.webView()->page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.rendered(); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.ready() && page.rendered(); }, 60000));
    EXPECT_NE(page.webView()->page()->renderProcessPid(), pid);
    EXPECT_EQ(page.renderedNodes(), 4);
    EXPECT_FALSE(page.failed());
    EXPECT_FALSE(canvas.waitingOverlay()->isVisibleTo(&canvas));
}

TEST_F(GraphCanvasTest, TheWaitingCoverChompsFollowsALiveSwitchAndFadesWhenTheGraphIsDrawn)
{
    Motion::applyReduceMotion(false);
    fill();
    Brand::showAppearance(Brand::Appearance::light);
    GraphCanvasView canvas(store, recording.page, open);
    canvas.resize(900, 600);
    canvas.show();
    QWidget *cover = canvas.waitingOverlay();
    ASSERT_TRUE(cover->isVisible());
    auto *vesk = cover->findChild<ChompingVesk *>();
    ASSERT_TRUE(vesk && vesk->isVisible());
    for (QPushButton *button : {canvas.fitButton(), canvas.shuffleButton()})
        EXPECT_FALSE(Symbols::iconName(button->property("symbol").toString()).isEmpty()) << button->text().toStdString();

    // Built in light, shown in dark and back: the cover, the frame and the text take the new colours.
    for (bool dark : {true, false}) {
        Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
        QApplication::processEvents();
        const QImage drawn = canvas.grab().toImage();
        const QPoint inside = cover->mapTo(&canvas, QPoint(30, 30));
        EXPECT_EQ(drawn.pixelColor(inside), Brand::color(Brand::Surface::background, dark)) << dark;
        const QWidget *area = cover->parentWidget();
        const QPoint frame = area->mapTo(&canvas, QPoint(area->width() / 2, 1));
        EXPECT_EQ(drawn.pixelColor(frame), Brand::outline) << dark;
        EXPECT_EQ(Contrast::unreadableLabels(canvas).join(u'\n').toStdString(), "") << dark;
    }

    // Drawn: the cover goes at once and its picture fades out where it stood.
    recording.say(R"({"kind":"ready"})");
    recording.say(R"({"kind":"rendered","nodes":4})");
    EXPECT_FALSE(cover->isVisibleTo(&canvas));
    EXPECT_FALSE(vesk->isVisible()) << "no chewing behind the drawn graph";
    QWidget *fading = canvas.findChild<QWidget *>(QStringLiteral("fadingPicture"));
    ASSERT_TRUE(fading);
    EXPECT_TRUE(fading->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas.findChild<QWidget *>(QStringLiteral("fadingPicture")); }, 3000));
    Motion::applyReduceMotion(std::nullopt);
}

} // namespace
