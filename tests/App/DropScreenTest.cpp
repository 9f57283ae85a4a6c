/*
 * Drives the drop screen through its own widgets and checks what the batch and the screen make of
 * it. Tests send drag events, click tiles and buttons or change the batch directly, then read
 * texts, visibility and the current column. Where a run is needed, the fake client answers extract
 * requests with made-up text and an after-run hook counts the finished runs, which is what the
 * tests wait for. Other hooks stand in for the result views and the file dialog. The views are not
 * shown, so visibility is asked relative to the view.
 */
#include "File_Veskaroon/Operations/DropHint.h"
#include "File_Veskaroon/Operations/FeedBar.h"
#include "File_Veskaroon/Operations/FileList.h"
#include "File_Veskaroon/Operations/FileRow.h"
#include "File_Veskaroon/Operations/OperationPicker.h"
#include "File_Veskaroon/Operations/PondView.h"

#include "OperationsFixture.h"

#include <QAction>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>

namespace {

// The helpers are static and take what they need as arguments, so they can also serve as client
// handlers and hooks.
class DropScreenTest : public OperationsFixture {
protected:
    // Drops `urls` on the screen's left column; gives whether the drop was accepted.
    static bool drop(PondView &view, const QList<QUrl> &urls)
    {
        // The events keep a pointer to this data and don't own it, so it has to live until both
        // have been sent.
        QMimeData data;
        data.setUrls(urls);
        QWidget *area = view.dropArea();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent returns after the event has been handled, so the targeted state and the hint's
        // text can be checked straight away.
        QCoreApplication::sendEvent(area, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_TRUE(view.targeted());
        EXPECT_EQ(view.dropHint()->title()->text(), "Let go! The vesk is hungry");
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &event);
        EXPECT_FALSE(view.targeted());
        // Accepted doesn't mean that files were added: a drop holding nothing but a web link is
        // accepted too, and the batch stays as it was.
        return event.isAccepted();
    }

    // Answers with one successful result per upload, in the order given. The list is taken by
    // value so that the coroutine owns its copy for as long as it runs. The options and the stop
    // token are ignored.
    static QCoro::Task<ExtractResponse> extractAll(std::vector<FileUpload> files, VeskClient::ExtractOptions,
                                                   std::stop_token)
    {
        ExtractResponse response;
        for (const FileUpload &f : files) {
            DocumentResult result;
            result.filename = f.filename;
            result.success = true;
            result.content = DocumentResult::Content::makeChunks({"Hello from " + f.filename});
            result.pageCount = 1;
            result.tokens = 4;
            response.results.push_back(result);
        }
        co_return response;
    }

    // The counter is passed as a pointer, which is copied into the coroutine's own state. The hook
    // lambdas only forward it, so nothing here depends on a lambda outliving the call. The counter
    // itself must outlive the run.
    static QCoro::Task<void> countCall(int *calls)
    {
        ++*calls;
        co_return;
    }
};

TEST_F(DropScreenTest, DroppingFilesAddsThemOnceAndIgnoresOtherLinks)
{
    PondView view(*batch);
    EXPECT_EQ(view.windowTitle(), "Pond");
    EXPECT_GE(view.minimumWidth(), 680);
    // Empty: the drop hint with its texts.
    EXPECT_TRUE(view.dropHint()->isVisibleTo(&view));
    // isVisible() would be false for every child here because the view is never shown;
    // isVisibleTo() tells whether the child would appear if it were.
    EXPECT_FALSE(view.fileList()->isVisibleTo(&view));
    EXPECT_EQ(view.dropHint()->title()->text(), "Drop files in the pond");
    EXPECT_EQ(view.dropHint()->subtitle()->text(), "PDFs, Word and PowerPoint files, pictures, audio and video.");
    EXPECT_EQ(view.dropHint()->chooseButton()->text(), "Choose Files…");

    const QUrl a = file("a.pdf"), b = file("notes.txt");
    // The link sits between the two files to show that it is skipped without stopping the rest or
    // changing their order.
    EXPECT_TRUE(drop(view, {a, QUrl("https://example.com/page"), b}));
    ASSERT_EQ(batch->items().size(), 2u);
    EXPECT_EQ(batch->items()[0].file.url, a);
    EXPECT_EQ(batch->items()[1].file.url, b);
    EXPECT_EQ(view.selection(), std::nullopt);
    EXPECT_TRUE(view.fileList()->isVisibleTo(&view));
    EXPECT_FALSE(view.dropHint()->isVisibleTo(&view));
    EXPECT_EQ(view.fileList()->rows().size(), 2u);

    // A file already in the batch is accepted and not added again, so the count below is still 2.
    EXPECT_TRUE(drop(view, {a}));
    EXPECT_TRUE(drop(view, {QUrl("https://example.com/only-a-link")}));
    EXPECT_EQ(batch->items().size(), 2u);

    // A drag without URLs is refused.
    QMimeData text;
    text.setText("just words");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Sent by hand because drop() itself expects the drag to be accepted.
    QCoreApplication::sendEvent(view.dropArea(), &enter);
    EXPECT_FALSE(enter.isAccepted());

    // Clearing brings the hint back.
    view.feedBar()->clearButton()->click();
    EXPECT_TRUE(batch->items().empty());
    EXPECT_TRUE(view.dropHint()->isVisibleTo(&view));
}

TEST_F(DropScreenTest, TilesToggleOperationsAndTheNoteNamesBlockedOnes)
{
    PondView view(*batch);
    OperationPicker *picker = view.picker();
    QStringList titles, tips;
    // Titles and tips are gathered in the order of allCases(), so a new or moved operation changes
    // both lists below.
    for (Operation op : Operation::allCases()) {
        titles << picker->tile(op)->text();
        tips << picker->tile(op)->toolTip();
    }
    EXPECT_EQ(titles, QStringList({"Extract", "Chunk", "Summarise", "Chat", "Sniff PII", "Redact", "Share"}));
    EXPECT_EQ(tips, QStringList({"Chomp the text out as tidy markdown", "Bite it into AI-sized pieces", "Gulp it down to the gist",
                                 "Ask the vesk questions about your documents", "Find names, emails, numbers and secrets",
                                 "Black out the sensitive bits, or bleep audio and video", "A link that sinks after a while"}));
    EXPECT_TRUE(picker->tile(Operation::extract)->isChecked());
    EXPECT_EQ(picker->tile(Operation::extract)->property("symbol").toString(), "checkmark.circle.fill");

    // Extract starts out selected, so this click turns it off, while the next two turn their
    // operations on. Tiles act independently: selecting one leaves the others as they are.
    picker->tile(Operation::extract)->click();
    picker->tile(Operation::piiRedact)->click();
    picker->tile(Operation::piiDetect)->click();
    EXPECT_EQ(batch->selected(), OperationSet({Operation::piiDetect, Operation::piiRedact}));
    EXPECT_FALSE(picker->tile(Operation::extract)->isChecked());
    EXPECT_EQ(picker->tile(Operation::extract)->property("symbol").toString(), "doc.text");
    EXPECT_TRUE(picker->tile(Operation::piiRedact)->isChecked());
    EXPECT_FALSE(picker->noteBox()->isVisibleTo(&view)); // empty batch: no note

    batch->add({file("clip.mp4")});
    // Both selected operations can work on a video, so there is nothing to note.
    EXPECT_FALSE(picker->noteBox()->isVisibleTo(&view));
    batch->clear();
    // Clearing removed the files but not the selected operations, so both are now checked against
    // the zip alone. The note gets one sentence for each.
    batch->add({file("bundle.zip")});
    EXPECT_TRUE(picker->noteBox()->isVisibleTo(&view));
    EXPECT_EQ(picker->note()->text(), "Sniff PII can't open the files here. Redact works on PDF, Word, PowerPoint and text "
                                      "files, pictures, audio and video, not on the files here.");
    // Blocked tiles stay selectable; the run stays off.
    EXPECT_TRUE(picker->tile(Operation::piiDetect)->isEnabled());
    // A file and two operations are there, but neither operation can take the file.
    EXPECT_FALSE(view.feedBar()->runButton()->isEnabled());
}

TEST_F(DropScreenTest, TheRunBarFollowsTheBatch)
{
    PondView view(*batch);
    FeedBar *bar = view.feedBar();
    EXPECT_EQ(bar->runButton()->text(), "Feed the Vesk!");
    EXPECT_FALSE(bar->runButton()->isEnabled());
    EXPECT_FALSE(bar->count()->isVisibleTo(&view));
    EXPECT_FALSE(bar->chewing()->isVisibleTo(&view));

    batch->add({file("a.pdf")});
    // Running needs a file as well as a selected operation. Extract is selected from the start, so
    // adding the file is enough.
    EXPECT_TRUE(bar->runButton()->isEnabled());
    EXPECT_EQ(bar->count()->text(), "1 file in the pond");
    EXPECT_TRUE(bar->clearButton()->isVisibleTo(&view));
    batch->add({file("b.pdf")});
    EXPECT_EQ(bar->count()->text(), "2 files in the pond");

    // The files stay, so the missing operation alone must turn the button off; the second click
    // selects extract again and turns it back on.
    view.picker()->tile(Operation::extract)->click(); // nothing selected
    EXPECT_FALSE(bar->runButton()->isEnabled());
    view.picker()->tile(Operation::extract)->click();
    EXPECT_TRUE(bar->runButton()->isEnabled());

    // During a run: the chewing line instead of the count, no run, no tiles.
    batch->setStartedAt(QDateTime::currentDateTime().addSecs(-65));
    // The start time is set before the running state, so the timer has a time to count from once
    // the chewing line appears.
    batch->setRunning(true);
    EXPECT_TRUE(bar->chewing()->isVisibleTo(&view));
    EXPECT_FALSE(bar->clearButton()->isVisibleTo(&view));
    EXPECT_FALSE(bar->count()->isVisibleTo(&view));
    // 65 seconds are 1:05. A second may pass between setting the start and reading the text, so
    // 1:06 is right as well.
    EXPECT_TRUE(bar->timer()->text() == "1:05" || bar->timer()->text() == "1:06") << bar->timer()->text().toStdString();
    EXPECT_FALSE(bar->runButton()->isEnabled());
    EXPECT_FALSE(view.picker()->tile(Operation::chunk)->isEnabled());
    batch->setRunning(false);
    batch->setStartedAt(std::nullopt);
    EXPECT_FALSE(bar->chewing()->isVisibleTo(&view));
    EXPECT_TRUE(bar->count()->isVisibleTo(&view));
    EXPECT_TRUE(view.picker()->tile(Operation::chunk)->isEnabled());

    // 750 is 12 × 60 + 30, and 3723 is 3600 + 2 × 60 + 3. Below an hour the minutes stand without
    // a leading zero and there is no hours part; with hours the minutes get two digits.
    EXPECT_EQ(FeedBar::elapsedText(7), "0:07");
    EXPECT_EQ(FeedBar::elapsedText(750), "12:30");
    EXPECT_EQ(FeedBar::elapsedText(3723), "1:02:03");
}

TEST_F(DropScreenTest, FeedingRunsTheBatchThenTheFollowUp)
{
    int followUps = 0;
    PondView::Hooks hooks;
    hooks.afterRun = [&followUps] { return countCall(&followUps); };
    PondView view(*batch, hooks);
    fake->on_extractDocuments = extractAll;
    batch->add({file("a.pdf"), file("b.pdf")});
    view.feedBar()->runButton()->click();
    // The run is asynchronous, so this keeps the event loop going until the follow-up has been
    // counted, or gives up after 20 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return followUps == 1; }, 20000));
    EXPECT_FALSE(batch->running());
    for (FileRow *row : view.fileList()->rows()) {
        // One chip per file, as extract is the one operation selected.
        ASSERT_EQ(row->chips().size(), 1u);
        EXPECT_EQ(row->chips()[0]->status(), Status::done);
    }
    // Both files travel in a single request.
    EXPECT_EQ(fake->calls.count("extractDocuments"), 1);
}

TEST_F(DropScreenTest, FeedingAgainRunsOnlyWhatIsNotDoneYet)
{
    int followUps = 0;
    PondView::Hooks hooks;
    hooks.afterRun = [&followUps] { return countCall(&followUps); };
    PondView view(*batch, hooks);
    std::vector<QStringList> sent;
    fake->on_extractDocuments = [&sent](std::vector<FileUpload> files, VeskClient::ExtractOptions options, std::stop_token token) {
        QStringList names;
        for (const FileUpload &f : files)
            names << f.filename;
        sent.push_back(names);
        // The names have to be copied before this line, because it moves the files away.
        return extractAll(std::move(files), std::move(options), std::move(token));
    };
    batch->add({file("a.pdf")});
    view.feedBar()->runButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return followUps == 1; }, 20000));
    batch->add({file("b.pdf")});
    view.feedBar()->runButton()->click();
    // The counter is not reset between runs, so the second run is over when it reaches 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return followUps == 2; }, 20000));
    // The first file was done after the first run, so the second request holds the new one alone.
    EXPECT_EQ(sent, (std::vector<QStringList>{{"a.pdf"}, {"b.pdf"}}));
    for (const BatchItem &item : batch->items())
        EXPECT_EQ(item.state(Operation::extract)->status, Status::done) << item.file.filename.toStdString();

    // Clearing starts afresh.
    batch->clear();
    batch->add({file("a.pdf")});
    view.feedBar()->runButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return followUps == 3; }, 20000));
    // The same file is sent again, since its finished state went with the old batch.
    EXPECT_EQ(sent.back(), QStringList{"a.pdf"});
}

TEST_F(DropScreenTest, TheRightColumnShowsResultsThenTheOverviewThenTheOptions)
{
    std::vector<QUuid> made;
    int overviews = 0;
    PondView::Hooks hooks;
    // Notes which file each result view is built for. The label gets the parent it is given, so Qt
    // deletes it along with that parent.
    hooks.resultView = [&made](Batch &, QUuid item, QWidget *parent) {
        made.push_back(item);
        return new QLabel("results", parent);
    };
    hooks.combinedSummaryView = [&overviews](Batch &, QWidget *parent) {
        ++overviews;
        return new QLabel("overview", parent);
    };
    PondView view(*batch, hooks);
    EXPECT_EQ(view.column(), PondView::Column::options);
    batch->add({file("a.pdf"), file("b.pdf")});
    const QUuid a = idAt(0), b = idAt(1);

    view.fileList()->toggleSelection(a);
    EXPECT_EQ(view.column(), PondView::Column::results);
    ASSERT_NE(view.resultView(), nullptr);
    view.fileList()->toggleSelection(b);
    // Choosing b replaced a instead of joining it, and one view was built for each choice.
    EXPECT_EQ(made, std::vector<QUuid>({a, b}));

    // The selected file goes: the options panel (no overview yet); the selection itself stays.
    batch->remove(b);
    EXPECT_EQ(view.column(), PondView::Column::options);
    EXPECT_EQ(view.selection(), b);
    EXPECT_EQ(view.resultView(), nullptr);

    batch->setCombinedSummary(OpState(Status::done, std::nullopt, OpResult::summarise("All of it")));
    // The selection still names the removed file, yet the overview appears. Results need a
    // selected file that is in the batch; failing that, a combined summary is shown, and without
    // one the options.
    EXPECT_EQ(view.column(), PondView::Column::combinedSummary);
    EXPECT_EQ(overviews, 1);
    view.fileList()->toggleSelection(a);
    EXPECT_EQ(view.column(), PondView::Column::results);
    // This clears the selection, which leads to the overview and not the options, because the
    // summary is still there.
    view.optionsAction()->trigger();
    EXPECT_EQ(view.selection(), std::nullopt);
    EXPECT_EQ(view.column(), PondView::Column::combinedSummary);
    batch->clear();
    // Clearing the batch drops the combined summary too, so the options are what is left.
    EXPECT_EQ(view.column(), PondView::Column::options);
}

TEST_F(DropScreenTest, TheChatButtonOpensAFreshChatEachTime)
{
    int chooses = 0;
    PondView::Hooks hooks;
    hooks.chooseFiles = [&chooses] { ++chooses; };
    PondView view(*batch, hooks);
    batch->add({file("a.pdf")});
    QPushButton *chat = view.feedBar()->chatButton();
    EXPECT_FALSE(chat->isVisibleTo(&view));
    // Text is put on the item directly, without a run. The button needs both this text and the
    // selected chat tile, so it stays hidden until the tile is clicked below.
    batch->updateItem(idAt(0), [](BatchItem &item) { item.extracted = Extracted{{"Hello", "there"}, 1, 3}; });
    EXPECT_FALSE(chat->isVisibleTo(&view)); // the chat tile is not selected
    view.picker()->tile(Operation::chat)->click();
    EXPECT_TRUE(chat->isVisibleTo(&view));

    chat->click();
    ChatSession *first = view.chat();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->documents().size(), 1u);
    // The two pieces of text are joined with a blank line between them.
    EXPECT_EQ(first->documents()[0].text, "Hello\n\nthere");
    EXPECT_TRUE(view.inspector()->isVisibleTo(&view));
    // Clicked while a chat is already open: there must still be a session afterwards, and one
    // without turns.
    chat->click();
    EXPECT_NE(view.chat(), nullptr);
    EXPECT_TRUE(view.chat()->turns().empty());
    view.closeChat();
    EXPECT_EQ(view.chat(), nullptr);
    EXPECT_FALSE(view.inspector()->isVisibleTo(&view));

    view.picker()->tile(Operation::chat)->click();
    // The extracted text is still there, so the tile alone decides this.
    EXPECT_FALSE(chat->isVisibleTo(&view));

    // Every way of adding files goes to the same dialog hook.
    view.addFilesAction()->trigger();
    view.fileList()->addTile()->click();
    // An empty batch brings back the drop hint, whose button is the third way in. With the action
    // and the tile above, that makes 3 calls.
    batch->clear();
    view.dropHint()->chooseButton()->click();
    EXPECT_EQ(chooses, 3);
}

} // namespace
