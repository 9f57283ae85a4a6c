/*
 * Measures the drop screen as a user would see it: a real window is laid out at given sizes and
 * the positions of its widgets are compared with the visible area. The fixture puts a PondView
 * beside a sidebar in a splitter, with a hook that builds real result views. One test fills a file
 * with long results, selects it by a click and checks the layout before, during and after the chat
 * is open. The other clicks one file card at many points and follows the selection. Geometry is
 * read after the window has been shown and its events have been handled.
 */
#include "File_Veskaroon/Operations/FileList.h"
#include "File_Veskaroon/Operations/PondView.h"
#include "File_Veskaroon/Results/ResultCard.h"
#include "File_Veskaroon/Results/ResultsView.h"

#include "OperationsFixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QSplitter>

namespace {

// The drop screen in a window like the main one (a sidebar beside it), at the sizes users have.
class DropScreenLayoutTest : public OperationsFixture {
protected:
    QSplitter window{Qt::Horizontal};
    PondView *view = nullptr;

    // Both panes become children of the window, which deletes them. The window is a member of this
    // class, so it is destroyed before the base fixture that supplies the batch the view refers
    // to.
    void SetUp() override
    {
        auto *sidebar = new QListWidget(&window);
        sidebar->setMinimumWidth(180);
        sidebar->addItems({"Pond", "History", "Videos"});
        PondView::Hooks hooks;
        // The item is looked up by id and dereferenced without a check, so the id has to belong to
        // a file that is in the batch.
        hooks.resultView = [](Batch &batch, QUuid id, QWidget *parent) -> QWidget * {
            return new ResultsView(*batch.item(id), {}, parent);
        };
        view = new PondView(*batch, hooks, &window);
        window.addWidget(sidebar);
        window.addWidget(view);
        // Index 1 is the view, so extra width goes to it when the window grows and the sidebar
        // keeps its own.
        window.setStretchFactor(1, 1);
    }

    void show(QSize size)
    {
        window.resize(size);
        // At 1024 this asks for 210 and 814, at 1280 for 210 and 1070. The splitter treats these
        // as wishes: its handle and the minimum widths of the panes also count.
        window.setSizes({210, size.width() - 210});
        window.show();
        settle();
        // Qt posts layout requests as events, so they have to run before anyone reads a position
        // or width.
        QApplication::processEvents();
    }

    // A file with five finished operations whose results are long: a long name, a long text with
    // a long web address, a redacted copy with captions, a long share link.
    QUuid fileWithFiveResults()
    {
        batch->add({file("quarterly-report-for-the-board-of-directors-final-version.pdf")});
        const QUuid id = idAt(0);
        QString text;
        for (int i = 0; i < 40; ++i)
            text += QStringLiteral("The vesk read this line of the report and kept it. ");
        // The address comes after 40 sentences of 51 characters, at position 2040. The summary
        // (700 characters) and the first chunk (300) are therefore cut from the sentences, and the
        // address appears in the extracted text alone. Having no spaces, it offers word wrapping
        // no gap to break at.
        text += QStringLiteral("https://example.com/a/very/long/address/that/has/no/spaces/at/all/in/it/whatsoever/0123456789");
        setState(id, Operation::extract, OpState(Status::done, std::nullopt, OpResult::extract(text, 12)));
        setState(id, Operation::summarise, OpState(Status::done, std::nullopt, OpResult::summarise(text.left(700))));
        OpResult::Redacted copy{QUrl::fromLocalFile(dir.filePath("Outputs/quarterly-report-for-the-board-of-directors-final-version_redacted.pdf")),
                                7, QString("WEBVTT\n"), AudioMode::bleep, false, false};
        setState(id, Operation::piiRedact, OpState(Status::done, std::nullopt, OpResult::piiRedact(copy)));
        OpResult::Shared link{QUrl("https://vesk.example/s/0123456789abcdef0123456789abcdef0123456789abcdef"), "doc-1", "share-1",
                              QDateTime::currentDateTimeUtc().addSecs(86400), 5, ShareSource::redacted, false};
        setState(id, Operation::share, OpState(Status::done, std::nullopt, OpResult::share(link)));
        // The fifth finished state. The number of states set here must match the count of cards
        // that expectEverythingInside asks for.
        setState(id, Operation::chunk, OpState(Status::done, std::nullopt, OpResult::chunk({text.left(300), "two", "three"}, std::nullopt)));
        return id;
    }

    // Everything the results show lies inside the results pane's visible width.
    void expectEverythingInside(const char *when)
    {
        SCOPED_TRACE(when);
        auto *results = qobject_cast<ResultsView *>(view->resultView());
        // A failed ASSERT leaves this helper but not the test that called it, so the caller goes
        // on with its next step.
        ASSERT_NE(results, nullptr);
        QWidget *viewport = results->viewport();
        EXPECT_FALSE(results->horizontalScrollBar()->isVisible());
        EXPECT_LE(results->widget()->width(), viewport->width());
        ASSERT_EQ(results->cards().size(), 5);
        const auto inside = [&](QWidget *w, const QString &what) {
            // The position is converted to viewport coordinates. QRect::right() is left plus width
            // minus one, so a widget 300 wide at 0 ends at 299, which is why the limit below is
            // the viewport's width minus one.
            const QRect at(w->mapTo(viewport, QPoint(0, 0)), w->size());
            EXPECT_GE(at.left(), 0) << what.toStdString();
            EXPECT_LE(at.right(), viewport->width() - 1) << what.toStdString() << " ends at " << at.right() << " of "
                                                          << viewport->width();
        };
        for (ResultCard *card : results->cards())
            inside(card, "card");
        // Hidden buttons are skipped, since a layout gives them no place and their old geometry
        // would mean nothing.
        for (QAbstractButton *button : results->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(results))
                inside(button, "button " + button->text() + button->objectName());
        for (QLabel *label : results->findChildren<QLabel *>())
            if (label->isVisibleTo(results))
                inside(label, "label " + label->objectName() + ": " + label->text().left(30));
    }
};

TEST_F(DropScreenLayoutTest, ResultsAndTheChatStandWholeAtEveryWindowSize)
{
    const QUuid id = fileWithFiveResults();
    for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
        const std::string name = std::to_string(size.width()) + "x" + std::to_string(size.height());
        show(size);
        if (view->selection() != id) {
            // A real click on the file's card selects it.
            QTest::mouseClick(view->fileList()->card(id), Qt::LeftButton);
            settle();
        }
        // These two stop the test, because all later checks need the file's results on screen.
        ASSERT_EQ(view->selection(), id);
        ASSERT_EQ(view->column(), PondView::Column::results);
        EXPECT_EQ(window.width(), size.width()) << "the window keeps the size the user gave it";
        expectEverythingInside((name + ", chat closed").c_str());
        // The results take their share of the screen: about 30 % beside the 70 % column.
        const double share = double(view->findChild<QWidget *>("rightColumn")->width()) / view->width();
        // Accepts 27 % to 33 %, which for a view 814 wide is roughly 220 to 268 pixels.
        EXPECT_NEAR(share, 0.3, 0.03) << name;

        view->openChat();
        settle();
        QApplication::processEvents();
        EXPECT_EQ(window.width(), size.width()) << "opening the chat does not widen the window";
        // The chat and the file list stand whole: nothing runs off the window's edge and the cards
        // never scroll sideways. The results stay beside them where the three fit (1280) and give way
        // while the chat is open where they don't (1024).
        const QRect chat(view->inspector()->mapTo(view, QPoint(0, 0)), view->inspector()->size());
        EXPECT_LE(chat.right(), view->width() - 1) << name << ": the chat ends at " << chat.right();
        EXPECT_GE(view->inspector()->width(), 320) << name;
        EXPECT_FALSE(view->fileList()->horizontalScrollBar()->isVisible()) << name;
        const bool beside = size.width() >= 1280;
        EXPECT_EQ(view->findChild<QWidget *>("rightColumn")->isVisible(), beside) << name;
        // The inside check needs a results column that is laid out, so it is left out where the
        // column is hidden.
        if (beside)
            expectEverythingInside((name + ", chat open").c_str());
        view->closeChat();
        settle();
        EXPECT_TRUE(view->findChild<QWidget *>("rightColumn")->isVisible()) << name << ": the results come back";
        expectEverythingInside((name + ", chat closed again").c_str());
    }
}

TEST_F(DropScreenLayoutTest, EveryClickOnAFileCardSelectsOrDeselectsIt)
{
    batch->add({file("a.pdf"), file("b.pdf")});
    const QUuid a = idAt(0);
    setState(a, Operation::extract, OpState(Status::done, std::nullopt, OpResult::extract("x", 1)));
    setState(a, Operation::summarise, OpState(Status::running, "Chewing…"));
    show(QSize(1280, 800));
    QWidget *card = view->fileList()->card(a);
    ASSERT_NE(card, nullptr);
    // Points all over the card: its corners, its name, its icon, its chips, its size.
    const QRect inner = card->rect().adjusted(3, 3, -7, -7);
    // The inset leaves room for the moved click below, which adds (3, 2). On a card 200 wide the
    // right edge is 199, the inner one 192, and the release lands at 195, still inside.
    std::vector<QPoint> points{inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight(), inner.center()};
    for (QWidget *child : card->findChildren<QWidget *>())
        if (child->isVisibleTo(card))
            points.push_back(child->mapTo(card, child->rect().center()));
    // The expected state, flipped before each comparison. Every point gets two clicks, so it ends
    // in the state it began with.
    bool selected = false;
    int clicks = 0;
    for (const QPoint &at : points) {
        QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, at);
        settle();
        selected = !selected;
        ++clicks;
        EXPECT_EQ(view->selection().has_value(), selected) << "click " << clicks << " at " << at.x() << "," << at.y();
        // After a mismatch the real state is taken over, so one missed click is reported once and
        // doesn't fail all the points after it.
        if (view->selection().has_value() != selected)
            selected = view->selection().has_value();
        // A short move between press and release inside the card still counts.
        QTest::mousePress(card, Qt::LeftButton, Qt::NoModifier, at);
        // The move is 5 pixels in all (3 + 2), below Qt's default drag distance of 10.
        QTest::mouseMove(card, at + QPoint(3, 2));
        QTest::mouseRelease(card, Qt::LeftButton, Qt::NoModifier, at + QPoint(3, 2));
        settle();
        selected = !selected;
        EXPECT_EQ(view->selection().has_value(), selected) << "moved click at " << at.x() << "," << at.y();
        if (view->selection().has_value() != selected)
            selected = view->selection().has_value();
    }
}

} // namespace
