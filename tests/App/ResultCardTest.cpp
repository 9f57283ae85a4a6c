/*
 * Checks the widgets that show an operation's outcome by building them directly from hand-made
 * states and results, then reading their child widgets by object name. Small helpers make the
 * items, results and personal-data entities and collect label and button texts. What a button does
 * beyond its card is observed through the callbacks in ResultActions, which the tests fill with
 * recorders. Most checks need neither a shown window nor an event loop; those about geometry show
 * the view and process events, and those about the desktop's answer or the service wait for it.
 * The revocation tests share a fixture with a scripted local HTTP server and a fixed clock, and
 * each reply has to be queued before the button is pressed.
 */
#include "File_Veskaroon/Results/ChunksResult.h"
#include "File_Veskaroon/Results/PiiResultView.h"
#include "File_Veskaroon/Results/RedactedResult.h"
#include "File_Veskaroon/Results/ResultCard.h"
#include "File_Veskaroon/Results/ResultsView.h"
#include "File_Veskaroon/Results/SaveButton.h"
#include "File_Veskaroon/Results/ShareResult.h"
#include "File_Veskaroon/Results/TextResult.h"
#include "ServiceClient/VeskClient.h"
#include "VeskCore/History.h"

#include "FakeHttpServer.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QMimeDatabase>
#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Status = OpState::Status;

// The path under /tmp is only a label: nothing is created there, so tests built on this item must
// not depend on reading the file. Without `ops` the item stands for a file that was never run.
BatchItem itemNamed(const QString &filename, std::map<Operation, OpState> ops = {})
{
    BatchItem item(FileUpload{QUrl::fromLocalFile("/tmp/" + filename), filename, "application/pdf", 10});
    item.ops = std::move(ops);
    return item;
}

// The message stays unset unless given, so a card has to draw its text from the result alone.
OpState done(OpResult result, std::optional<QString> message = std::nullopt)
{
    return OpState(Status::done, std::move(message), std::move(result));
}

// The texts of a widget's visible-to-be labels named `name`, in creation order.
QStringList texts(const QWidget *root, const QString &name)
{
    // The search goes through all descendants, and a name that matches nothing gives an empty
    // list. Tests rely on that to state that a note or a context is absent.
    QStringList found;
    for (const QLabel *label : root->findChildren<QLabel *>(name))
        found << label->text();
    return found;
}

// The status widget is either a bare label or a container whose text sits in a child label named
// "title"; both forms are read here. A card without a status gives a null string, and a container
// is expected to have its title label.
QString statusText(const ResultCard &card)
{
    const QWidget *status = card.findChild<QWidget *>("status");
    if (!status)
        return {};
    if (const auto *label = qobject_cast<const QLabel *>(status))
        return label->text();
    return status->findChild<QLabel *>("title")->text();
}

// isHidden() is true only for a widget hidden explicitly, so this also works on views that were
// never shown. isVisible() would be false for all of their buttons and the list would come out
// empty.
QStringList buttonTitles(const QWidget *root)
{
    QStringList titles;
    for (const QPushButton *button : root->findChildren<QPushButton *>())
        if (!button->isHidden())
            titles << button->text();
    return titles;
}

PiiEntity entity(const QString &text, const QString &category)
{
    PiiEntity e;
    e.text = text;
    e.category = category;
    return e;
}

} // namespace

TEST(ResultsView, AFileNeverRunShowsItsNameAndTheInvitationAndCardsFollowOperationOrder)
{
    ResultsView fresh(itemNamed("report.pdf"), {});
    EXPECT_EQ(fresh.findChild<QLabel *>("filename")->text(), "report.pdf");
    EXPECT_FALSE(fresh.findChild<QLabel *>("notRun")->isHidden());
    EXPECT_EQ(fresh.findChild<QLabel *>("notRun")->text(), "Pick what to do and feed the vesk.");
    EXPECT_TRUE(fresh.cards().isEmpty());

    // Summarise was picked first; the Extract card still comes first.
    BatchItem run = itemNamed("report.pdf", {{Operation::summarise, OpState()}, {Operation::extract, OpState(Status::running)}});
    // The operations sit in a std::map, which sorts by key, so the order in which they were
    // written into the initialiser is already gone when the view reads them.
    ResultsView view(run, {});
    EXPECT_TRUE(view.findChild<QLabel *>("notRun")->isHidden());
    const auto cards = view.cards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->operation(), Operation::extract);
    EXPECT_EQ(cards[1]->operation(), Operation::summarise);
    EXPECT_EQ(cards[0]->findChild<QWidget *>("operation")->findChild<QLabel *>("title")->text(), "Extract");
    EXPECT_EQ(cards[1]->property("popInDelay").toDouble(), 0.06);

    // A state change keeps the cards; only the changed card's content is new.
    const QWidget *summaryContent = cards[1]->findChild<QWidget *>("stateContent");
    // Only the extract state is replaced, and the view learns of it through setItem(). The two
    // checks after it compare pointers, not contents: equal pointers mean that the card objects,
    // and the summary's content widget, were kept rather than rebuilt with the same look.
    run.ops[Operation::extract] = done(OpResult::extract("Hello", 3));
    view.setItem(run);
    EXPECT_EQ(view.cards(), cards);
    EXPECT_EQ(cards[1]->findChild<QWidget *>("stateContent"), summaryContent);
    EXPECT_EQ(texts(cards[0], "note"), QStringList{"3 pages"});
}

TEST(ResultCard, EachStateShowsItsMessageOrItsOwnWords)
{
    // An empty `symbol` means that the symbol is not checked for that row, not that the card must
    // have none.
    struct Case {
        OpState state;
        QString shown;
        QString symbol;
    };
    const std::vector<Case> cases = {
        {OpState(Status::queued), "Waiting…", ""},
        {OpState(Status::queued, "Busy pond: trying again in 4 s"), "Busy pond: trying again in 4 s", ""},
        {OpState(Status::running), "Chewing…", ""},
        {OpState(Status::running, "Uploading…"), "Uploading…", ""},
        {OpState(Status::error), "Something went wrong", "exclamationmark.triangle"},
        {OpState(Status::error, "Too big"), "Too big", "exclamationmark.triangle"},
        {OpState(Status::skipped), "Something went wrong", "minus.circle"},
        {OpState(Status::skipped, "Not a picture"), "Not a picture", "minus.circle"},
        {OpState(Status::done, "Kept from before"), "Kept from before", ""},
    };
    // Chunk stands in for any operation here, since none of these states carries a result. A fresh
    // card per row keeps one state's widgets from being found while checking the next.
    for (const Case &c : cases) {
        ResultCard card(itemNamed("a.pdf", {{Operation::chunk, c.state}}), Operation::chunk, {});
        SCOPED_TRACE(c.shown.toStdString());
        EXPECT_EQ(statusText(card), c.shown);
        if (!c.symbol.isEmpty()) {
            EXPECT_EQ(card.findChild<QWidget *>("status")->property("symbol").toString(), c.symbol);
        }
        // Holds in both directions: a running card must have the progress bar, and a card in any
        // other state must not have one at all, not even hidden.
        EXPECT_EQ(card.findChild<QProgressBar *>("progress") != nullptr, c.state.status == Status::running);
        // A done state without a result has no body.
        for (const QWidget *child : card.findChildren<QWidget *>())
            EXPECT_FALSE(child->property("resultBody").toBool());
    }
    EXPECT_EQ(ResultCard::cardFill(Status::done, false), QColor("#FFFFFF"));
    EXPECT_EQ(ResultCard::cardFill(Status::error, true), QColor("#4A1F33"));
    EXPECT_EQ(ResultCard::cardFill(Status::skipped, false), QColor("#EEFBFF"));
}

TEST(ResultCard, SummariesShowTheirMarkdownRenderedAndCopyBothForms)
{
    const QString summary = "**letter.pdf** asks for *payment*.";
    ResultCard card(itemNamed("letter.pdf", {{Operation::summarise, done(OpResult::summarise(summary))}}), Operation::summarise, {});
    const QLabel *text = card.findChild<QLabel *>("text");
    ASSERT_NE(text, nullptr);
    // The format alone would not show that the Markdown was converted, so the next checks also
    // demand that the asterisks are gone and the words are still there.
    EXPECT_EQ(text->textFormat(), Qt::RichText);
    EXPECT_FALSE(text->text().contains("**"));
    EXPECT_TRUE(text->text().contains("letter.pdf"));

    card.findChild<QPushButton *>("copy")->click();
    // The clipboard owns this object, so it must not be deleted, and it should be read before
    // anything else is copied.
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // Trimmed because turning a rendered document into plain text may leave line ends around it.
    // The plain form loses the markers, while the text/markdown form below must match the source
    // byte for byte.
    EXPECT_EQ(copied->text().trimmed(), "letter.pdf asks for payment.");
    EXPECT_EQ(copied->data("text/markdown"), summary.toUtf8());
    EXPECT_FALSE(copied->hasHtml());
}

TEST(ResultCard, DocumentTextIsShownAsPlainTextWithItsNoteAndSuggestedNames)
{
    // Tags, an image with a script handler, an entity and a link: each would change or vanish if
    // the label interpreted the text, so comparing the label's text and format with the source
    // covers them together.
    const QString markup = "<b>bold</b> <img src=x onerror=alert(1)> &amp; <a href='http://x'>link</a>";
    // The cards come out as extract, chunk, summarise, not in the order written here, so below
    // cards[1] is the chunk card and cards[2] the summary.
    BatchItem item = itemNamed("notes.tar.gz", {{Operation::extract, done(OpResult::extract(markup, 1))},
                                                {Operation::summarise, done(OpResult::summarise("<h1>Gist</h1>"))},
                                                {Operation::chunk, done(OpResult::chunk({"one"}, std::nullopt))}});
    ResultsView view(item, {});
    const auto cards = view.cards();
    ASSERT_EQ(cards.size(), 3);

    const QLabel *text = cards[0]->findChild<QLabel *>("text");
    EXPECT_EQ(text->text(), markup);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(texts(cards[0], "note"), QStringList{"1 page"});
    // Only the last suffix is dropped before the new one is added: "notes.tar.gz" becomes
    // "notes.tar" and then "notes.tar.md". The chunk and summary names below follow the same rule.
    EXPECT_EQ(cards[0]->findChild<SaveButton *>("save")->filename(), "notes.tar.md");
    EXPECT_EQ(cards[0]->findChild<SaveButton *>("save")->text(), "Save…");

    EXPECT_EQ(cards[1]->findChild<SaveButton *>("save")->filename(), "notes.tar.chunks.json");
    // A summary's Markdown is rendered; HTML in it stays text.
    EXPECT_EQ(cards[2]->findChild<QLabel *>("text")->textFormat(), Qt::RichText);
    // The tags survive into the plain text, which shows that they were taken as characters; had
    // they been read as HTML, only "Gist" would remain.
    EXPECT_EQ(TextResult::markdownPlainText("<h1>Gist</h1>").trimmed(), "<h1>Gist</h1>");
    EXPECT_TRUE(texts(cards[2], "note").isEmpty());
    EXPECT_EQ(cards[2]->findChild<SaveButton *>("save")->filename(), "notes.tar.summary.md");

    // No page count, no note; zero pages is counted.
    EXPECT_EQ(ResultBody::pageNote(std::nullopt), std::nullopt);
    // Zero is a known count and gets the plural, whereas an unset count gives no note at all.
    EXPECT_EQ(ResultBody::pageNote(0), "0 pages");
    EXPECT_EQ(ResultBody::pageNote(12), "12 pages");
}

// In the narrow column of a 1024-pixel window the buttons beside "4 pages" wrap onto a line of
// their own; the card grows to show it rather than cutting Save… off.
TEST(ResultsView, ButtonsThatWrapInANarrowColumnStayInsideTheirCard)
{
    for (const int width : {200, 230, 320}) {
        BatchItem item = itemNamed("Quarterly report 2025.pdf", {{Operation::extract, done(OpResult::extract("# Quarterly report", 4))},
                                                                  {Operation::summarise, done(OpResult::summarise("Revenue up 12%."))}});
        ResultsView view(item, {});
        view.resize(width, 600);
        view.show();
        // Sizes and wrapping are settled by layout events that arrive once the view is shown.
        // Without this step the rectangles checked below could still be the ones from before the
        // layout.
        QCoreApplication::processEvents();
        for (const ResultCard *card : view.cards()) {
            const auto buttons = card->findChildren<QPushButton *>();
            ASSERT_FALSE(buttons.isEmpty());
            for (const QPushButton *button : buttons) {
                // A hidden button takes no part in the layout, so its rectangle says nothing about
                // what is cut off.
                if (button->isHidden())
                    continue;
                // A button's own position is relative to its direct parent, which need not be the
                // card; mapTo() gives it in the card's coordinates, where it can be compared with
                // card->rect().
                const QRect inCard(button->mapTo(card, QPoint(0, 0)), button->size());
                EXPECT_TRUE(card->rect().contains(inCard))
                    << width << " px: " << button->text().toStdString() << " at " << inCard.y() << ".." << inCard.bottom()
                    << " in a card of height " << card->height();
            }
        }
    }
}

TEST(TextResult, MoreIsOfferedAbove600CharactersAndTogglesTheLimit)
{
    // Exactly 600 characters is still within the limit, and the button is then not created at all
    // rather than hidden.
    TextResult exact(QString(600, 'a'), "a.md", std::nullopt, {});
    EXPECT_EQ(exact.findChild<QPushButton *>("more"), nullptr);

    // 601 user-perceived characters, each two code units long.
    QString flags;
    // Each round adds an "e" and the combining acute accent U+0301, which read as one character.
    // 601 rounds give 601 characters in 1202 code units, one character above the limit.
    for (int i = 0; i < 601; ++i)
        flags += QString::fromUtf8("e\xCC\x81");
    TextResult longer(flags, "a.md", std::nullopt, {});
    auto *more = longer.findChild<QPushButton *>("more");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->text(), "More");
    // Taken before the click, because the label's maximum height is what the toggle changes; only
    // that it grows is required, not by how much.
    const int collapsed = longer.findChild<QLabel *>("text")->maximumHeight();
    more->click();
    EXPECT_TRUE(longer.expanded());
    EXPECT_EQ(more->text(), "Less");
    EXPECT_GT(longer.findChild<QLabel *>("text")->maximumHeight(), collapsed);
    more->click();
    EXPECT_EQ(more->text(), "More");

    // 5 + 595 = 600 characters again, this time of mixed letters, so still no button.
    TextResult shortOne(QString(600, 'a').left(5) + QString(595, 'b'), "a.md", std::nullopt, {});
    EXPECT_EQ(shortOne.findChild<QPushButton *>("more"), nullptr);
}

TEST(ResultCard, ChunksShowTheirCountFivePreviewsAndContextsWhereGiven)
{
    const std::vector<QString> seven = {"c0", "c1", "c2", "c3", "c4", "c5", "c6"};
    // Three contexts for seven chunks: index 0 and 2 have one, index 1 is explicitly unset, and
    // from index 3 on the list has ended. The last two cases must look the same, a preview without
    // a context label.
    ChunksResult many(seven, std::vector<std::optional<QString>>{QString("ctx0"), std::nullopt, QString("ctx2")}, "a.chunks.json", {});
    EXPECT_EQ(texts(&many, "count"), QStringList{"7 chunks"});
    const auto previews = many.findChildren<QFrame *>("chunk");
    // Only the previews stop at five; the count above still says seven.
    ASSERT_EQ(previews.size(), 5);
    EXPECT_EQ(texts(previews[0], "context"), QStringList{"ctx0"});
    EXPECT_TRUE(texts(previews[1], "context").isEmpty());
    EXPECT_EQ(texts(previews[2], "context"), QStringList{"ctx2"});
    EXPECT_TRUE(texts(previews[3], "context").isEmpty()); // past the end of the contexts
    EXPECT_EQ(texts(previews[4], "text"), QStringList{"c4"});

    // With no context list at all the view must still build, and a single chunk gets the singular.
    ChunksResult one({"only"}, std::nullopt, "a.chunks.json", {});
    EXPECT_EQ(texts(&one, "count"), QStringList{"1 chunk"});
    EXPECT_EQ(one.findChildren<QFrame *>("chunk").size(), 1);
}

TEST(ResultCard, ChatShowsOnlyTheTokenCount)
{
    // The default locale decides how the count is grouped: US English writes 12345 as "12,345",
    // while the C locale leaves the comma out. It has to be set before the card is built, because
    // the text is made then.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ResultCard card(itemNamed("a.pdf", {{Operation::chat, done(OpResult::chat("secret text", 12345))}}), Operation::chat, {});
    EXPECT_EQ(texts(&card, "chatReady"), QStringList{"Ready to chat: 12,345 tokens of text."});
    for (const QLabel *label : card.findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains("secret text"));
    // The default locale belongs to the whole process, so it is put back to C for the tests that
    // run after this one.
    QLocale::setDefault(QLocale::c());
}

// The service's category names read as words, whatever way the service writes them.
TEST(PiiResultView, CategoriesReadInTheUsersWords)
{
    // Capitals alone do not decide the outcome: "EMAIL_ADDRESS" becomes ordinary words, while
    // "US_SSN" and "IBAN" stay as they are. In "IPAddress" the split falls before the last capital
    // of the run, giving "IP" and "address". Underscores, hyphens and changes of case all separate
    // words, and an empty category stays empty.
    const std::pair<const char *, const char *> cases[] = {
        {"PhoneNumber", "Phone number"},    {"EMAIL_ADDRESS", "Email address"},   {"IPAddress", "IP address"},
        {"CreditCardNumber", "Credit card number"}, {"US_SSN", "US SSN"},   {"person", "Person"},
        {"date-of-birth", "Date of birth"}, {"IBAN", "IBAN"},                    {"Address", "Address"},
        {"NationalIDNumber", "National ID number"}, {"", ""},
    };
    for (const auto &[category, label] : cases)
        EXPECT_EQ(PiiResultView::categoryLabel(category).toStdString(), label) << category;
    PiiResultView view({entity("+44 20 7946 0000", "PhoneNumber")}, std::nullopt);
    const auto groups = view.findChildren<QToolButton *>("group");
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0]->text(), "Phone number (1)");
}

TEST(PiiResultView, GroupsByCategoryLargestFirstWithDistinctSortedTexts)
{
    // The two categories are interleaved and "Ann" comes twice, so grouping, counting and removing
    // repeats are all exercised by one list.
    const std::vector<PiiEntity> found = {entity("Ann", "person"), entity("zed", "nickname"), entity("Ann", "person"),
                                          entity("Zed", "nickname"), entity("Bob", "person")};
    // The number counts every finding, the list only distinct texts: person has 3 findings but two
    // names. Texts that differ in case stay separate, with "Zed" before "zed".
    EXPECT_EQ(PiiResultView::groups(found), (std::vector<PiiResultView::Group>{{"person", 3, {"Ann", "Bob"}}, {"nickname", 2, {"Zed", "zed"}}}));

    PiiResultView view(found, 2);
    // 3 + 2 findings make 5; the faces are counted apart and not added to them.
    EXPECT_EQ(texts(&view, "count"), QStringList{"5 found, 2 faces"});
    const auto groups = view.findChildren<QToolButton *>("group");
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0]->text(), "Person (3)");
    EXPECT_EQ(groups[1]->text(), "Nickname (2)");
    // These lists are matched to the group buttons by index, which relies on both being created in
    // the same order. Each list starts hidden and its button opens it.
    const auto lists = view.findChildren<QWidget *>("entities");
    EXPECT_TRUE(lists[0]->isHidden());
    groups[0]->click();
    EXPECT_FALSE(lists[0]->isHidden());
    EXPECT_EQ(texts(lists[0], "entity"), (QStringList{"Ann", "Bob"}));

    struct Case {
        std::vector<PiiEntity> entities;
        std::optional<qint64> faces;
        bool none;
        QString count;
    };
    // The message that nothing was found needs both sides empty: no entities, and faces either
    // unset or 0. Two faces without any entity still show "0 found, 2 faces", and a face count of
    // 0 beside an entity is left out of the line.
    const std::vector<Case> cases = {
        {{}, std::nullopt, true, ""}, {{}, 0, true, ""}, {{}, 2, false, "0 found, 2 faces"},
        {{entity("a@b.c", "email")}, 1, false, "1 found, 1 face"}, {{entity("a@b.c", "email")}, 0, false, "1 found"},
    };
    for (const Case &c : cases) {
        PiiResultView shown(c.entities, c.faces);
        const QWidget *none = shown.findChild<QWidget *>("none");
        EXPECT_EQ(none != nullptr, c.none) << c.count.toStdString();
        if (none) {
            EXPECT_EQ(none->findChild<QLabel *>("title")->text(), "No personal data found.");
            EXPECT_EQ(none->property("symbol").toString(), "checkmark.shield");
            // The count label must be missing, not merely empty, when the message takes its place.
            EXPECT_EQ(shown.findChild<QLabel *>("count"), nullptr);
        } else {
            EXPECT_EQ(texts(&shown, "count"), QStringList{c.count});
        }
    }
    // An entity text that looks like markup stays text.
    PiiResultView markup({entity("<b>Ann</b>", "person")}, std::nullopt);
    const auto line = markup.findChild<QLabel *>("entity");
    EXPECT_EQ(line->text(), "<b>Ann</b>");
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
}

TEST(RedactedResult, SummaryLineButtonsAndCaptionsName)
{
    struct Case {
        std::optional<qint64> count;
        std::optional<AudioMode> audio;
        bool faces;
        QString line;
    };
    // The parts are joined by a middle dot, and a part without a value is skipped together with
    // its separator. A count of 0 has its own sentence, whereas an unset count adds nothing, so
    // the third row gives an empty line.
    const std::vector<Case> cases = {
        {1, AudioMode::mute, true, "1 redaction · speech muted · faces covered"},
        {0, std::nullopt, false, "Nothing needed blacking out"},
        {std::nullopt, std::nullopt, false, ""},
        {7, AudioMode::bleep, false, "7 redactions · speech bleeped"},
        {std::nullopt, std::nullopt, true, "faces covered"},
    };
    for (const Case &c : cases) {
        OpResult::Redacted redacted{QUrl::fromLocalFile("/tmp/x_redacted.pdf"), c.count, std::nullopt, c.audio, false, c.faces};
        EXPECT_EQ(RedactedResult::redactionSummary(redacted), c.line);
    }

    // The third value holds the captions. It is unset here, so the list of button titles below has
    // no "Save Captions", while the clip further down has one.
    OpResult::Redacted plain{QUrl::fromLocalFile("/tmp/out/letter_redacted.pdf"), 2, std::nullopt, std::nullopt, false, false};
    // Declared before the view because the callbacks write into them by reference, so they must
    // live at least as long as it does.
    std::vector<QUrl> opened, revealed;
    ResultActions actions;
    actions.openFile = [&](const QUrl &url) { opened.push_back(url); };
    actions.revealFile = [&](const QUrl &url) { revealed.push_back(url); };
    RedactedResult view(plain, actions);
    EXPECT_EQ(texts(&view, "name"), QStringList{"letter_redacted.pdf"});
    EXPECT_EQ(texts(&view, "summary"), QStringList{"2 redactions"});
    EXPECT_EQ(buttonTitles(&view), (QStringList{"Preview", "Open", "Show in Files", "Save As…"}));
    // This button saves from a file on disk, while the captions button below carries its bytes in
    // memory; hence file() is checked here and data() there.
    EXPECT_EQ(view.findChild<SaveButton *>("saveCopy")->file(), plain.file);
    EXPECT_EQ(view.findChild<SaveButton *>("saveCopy")->filename(), "letter_redacted.pdf");
    view.findChild<QPushButton *>("open")->click();
    view.findChild<QPushButton *>("reveal")->click();
    EXPECT_EQ(opened, std::vector<QUrl>{plain.file});
    EXPECT_EQ(revealed, std::vector<QUrl>{plain.file});

    OpResult::Redacted clip{QUrl::fromLocalFile("/tmp/clip_redacted.mp4"), std::nullopt, QString("WEBVTT\n"), AudioMode::bleep, true, false};
    RedactedResult video(clip, {});
    auto *captions = video.findChild<SaveButton *>("saveCaptions");
    ASSERT_NE(captions, nullptr);
    EXPECT_EQ(captions->text(), "Save Captions");
    // The name follows the redacted copy with its suffix exchanged: "clip_redacted.mp4" gives
    // "clip_redacted.vtt".
    EXPECT_EQ(captions->filename(), "clip_redacted.vtt");
    EXPECT_EQ(captions->data(), QByteArray("WEBVTT\n"));
}

// Preview of a copy the application cannot show asks the desktop (xdg-mime) for an application:
// never with the window waiting, once per type of file for the whole run. The xdg-mime here waits
// until the test lets it answer.
TEST(RedactedResult, PreviewAsksTheDesktopOffTheMainThreadOncePerType)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("asked.log");
    const QString release = dir.filePath("release");
    QDir().mkpath(dir.filePath("bin"));
    QFile tool(dir.filePath("bin/xdg-mime"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    // The script stands in for `xdg-mime query default <type>`, whose third argument is the type.
    // It logs that type first, then loops until the release file exists, and only then names an
    // application. A question is therefore visible in the log while its answer is still held back.
    tool.write(QString("#!/bin/sh\necho \"$3\" >> '%1'\nwhile [ ! -e '%2' ]; do sleep 0.02; done\necho drawing.desktop\n")
                   .arg(log, release)
                   .toUtf8());
    tool.close();
    // The execute permission is needed for the script to be started as a program.
    tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The folder goes in front so that this xdg-mime is found before an installed one; the old
    // path stays behind it because the script itself needs `sleep`.
    qputenv("PATH", dir.filePath("bin").toUtf8() + ":" + path);
    // A failed ASSERT returns from the test at once, so the restoring is tied to the scope and not
    // to the last line.
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    // The questions about the copies' type (a card of another test may still be asking about its own).
    QString type;
    // Counts the log lines that equal the type exactly. A log that does not exist yet counts as 0,
    // so this can be polled before the script has run.
    const auto asked = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n').count(type) : 0;
    };

    std::vector<QUrl> opened;
    ResultActions actions;
    actions.openFile = [&](const QUrl &url) { opened.push_back(url); };
    // A notice in place of an opened file would mean that the desktop's answer was not used, so
    // any notice fails the test.
    actions.showNotice = [&](const QString &message, QWidget *) { ADD_FAILURE() << message.toStdString(); };
    // Keeps both cards alive while their answers are pending. Being declared after the recorder
    // and the folder, they are also destroyed before them.
    std::vector<std::unique_ptr<RedactedResult>> cards;
    for (const QString name : {"plan_redacted.odg", "sketch_redacted.odg"}) {
        QFile copy(dir.filePath(name));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("not really a drawing");
        copy.close();
        // Looked up from the real file, so the log is searched for the name that this system's
        // MIME database gives. Both files end in .odg, so the second round is expected to give the
        // same type as the first.
        type = QMimeDatabase().mimeTypeForFile(copy.fileName()).name();
        cards.push_back(std::make_unique<RedactedResult>(
            OpResult::Redacted{QUrl::fromLocalFile(copy.fileName()), 1, std::nullopt, std::nullopt, false, false}, actions));
        cards.back()->quickLook();
    }
    // The release file does not exist yet, so no answer can have arrived: reaching this line with
    // nothing opened shows that quickLook() returned without waiting.
    EXPECT_TRUE(opened.empty()) << "Preview waited for the desktop's answer";
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked() == 1; }, 20000)) << asked();
    // Opening for writing creates the empty file, and its existence alone ends the script's loop.
    // One answer must then open both copies.
    QFile(release).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == 2; }, 20000));
    QStringList names{opened[0].fileName(), opened[1].fileName()};
    // Nothing fixes which of the two cards is served first, so the names are sorted before they
    // are compared.
    names.sort();
    EXPECT_EQ(names, (QStringList{"plan_redacted.odg", "sketch_redacted.odg"}));
    // Asked again at the end, because a second question could have been logged after the first
    // wait had ended.
    EXPECT_EQ(asked(), 1) << "one question for one type";
}

TEST(ShareResult, ExpiryLineAndRelativeDates)
{
    // Passed into each call, so the wording never depends on the real clock.
    const QDateTime now = QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);
    OpResult::Shared shared{QUrl("https://vesk.test/s/abc"), "doc-1", "share-1", now.addSecs(2 * 3600), std::nullopt, ShareSource::redacted, false};
    EXPECT_EQ(ShareResult::expiryLine(shared, false, now), "Sinks in 2 hours");
    shared.maxDownloads = 1;
    EXPECT_EQ(ShareResult::expiryLine(shared, false, now), "Sinks in 2 hours, or after 1 download");
    shared.maxDownloads = 5;
    EXPECT_EQ(ShareResult::expiryLine(shared, false, now), "Sinks in 2 hours, or after 5 downloads");
    // A link that was revoked says so whatever its expiry and download limit are; both are still
    // set here.
    EXPECT_EQ(ShareResult::expiryLine(shared, true, now), "Sunk early");

    // Seconds relative to `now`, negative for the past. Rounding comes before the choice of words:
    // 86395 s is 23.999 hours, which rounds to a full day and reads "tomorrow"; 5400 s is 1.5
    // hours and rounds up to 2; 82900 s is 23.03 hours and stays at 23.
    const std::vector<std::pair<qint64, QString>> cases = {
        {0, "now"}, {30, "in 30 seconds"}, {900, "in 15 minutes"}, {3600, "in 1 hour"}, {86400, "tomorrow"},
        {604800, "next week"}, {3 * 86400, "in 3 days"}, {-7200, "2 hours ago"}, {-86400, "yesterday"},
        // Rounded to the nearest unit: a fresh 24-hour link seen a few seconds later.
        {86400 - 5, "tomorrow"}, {3600 - 10, "in 1 hour"}, {5400, "in 2 hours"}, {23 * 3600 + 100, "in 23 hours"},
    };
    for (const auto &[seconds, words] : cases)
        EXPECT_EQ(ShareResult::relativeDate(now.addSecs(seconds), now), words) << seconds;
}

namespace {

// Gives each test its own server, client and fixed time. The session holds a plain pointer to
// `manager` and the clock callback captures the fixture, so neither may be used after the test
// ends.
struct ShareRevoke : ::testing::Test {
    QNetworkAccessManager manager;
    FakeHttpServer server;
    ResultActions actions;
    QDateTime now = QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);

    void SetUp() override
    {
        auto session = std::make_shared<HttpSession>();
        session->manager = &manager;
        // The client gets its key through a coroutine, which here finishes at once with a fixed
        // value.
        actions.client = std::make_shared<VeskClient>(server.url(), session,
                                                      []() -> QCoro::Task<std::optional<QString>> { co_return QString("key"); });
        actions.now = [this] { return now; };
    }

    // The expiry lies 60 seconds before the fixture's `now`, so the link is already past and reads
    // "Sinks 1 minute ago".
    OpResult::Shared link(bool containsPii = false) const
    {
        return {QUrl("https://vesk.test/s/abc"), "doc-1", "share-1", now.addSecs(-60), std::nullopt, ShareSource::original, containsPii};
    }

    // The spy is connected before the click so that the signal cannot be missed, and wait() runs
    // the event loop in which the request and its reply are handled. A failed ASSERT here leaves
    // only this helper; the calling test carries on.
    static void pressAndWait(ShareResult &view)
    {
        QSignalSpy finished(&view, &ShareResult::revokeFinished);
        view.findChild<QPushButton *>("sink")->click();
        ASSERT_TRUE(finished.wait(30000));
    }
};

} // namespace

TEST_F(ShareRevoke, APastLinkStillOffersSinkingAndASuccessStrikesItThrough)
{
    ShareResult view(link(true), actions);
    EXPECT_EQ(view.findChild<QWidget *>("warning")->findChild<QLabel *>("title")->text(),
              "This is the original, and the vesk found personal data in it.");
    EXPECT_EQ(texts(&view, "link"), QStringList{"https://vesk.test/s/abc"});
    EXPECT_EQ(texts(&view, "expiry"), QStringList{"Sinks 1 minute ago"});
    EXPECT_FALSE(view.findChild<QPushButton *>("sink")->isHidden());

    // The reply has to be waiting before the button is pressed, as the request goes out during
    // pressAndWait().
    server.enqueue(ScriptedReply::json(200, "{}"));
    pressAndWait(view);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "DELETE");
    // Only the end of the path is compared: the document and share identifiers from link(), in
    // that order. What stands before them is up to the client.
    EXPECT_TRUE(server.requests()[0].target.endsWith("doc-1/shares/share-1")) << server.requests()[0].target.toStdString();
    EXPECT_TRUE(view.revoked());
    EXPECT_TRUE(view.findChild<QLabel *>("link")->font().strikeOut());
    EXPECT_EQ(texts(&view, "expiry"), QStringList{"Sunk early"});
    EXPECT_TRUE(view.findChild<QPushButton *>("sink")->isHidden());

    // A new view of the same link shows it live again.
    ShareResult again(link(), actions);
    // The revoked mark of the first view lives in that view and not in the link's data, so a
    // second view built from the same values starts live. It has no warning either, since link()
    // leaves containsPii false by default.
    EXPECT_FALSE(again.revoked());
    EXPECT_EQ(again.findChild<QWidget *>("warning"), nullptr);
}

TEST_F(ShareRevoke, ALinkInANarrowCardUsesTheCardsWidthAndKeepsItsEnds)
{
    OpResult::Shared shared = link();
    shared.url = QUrl("https://vesk.example/s/0123456789abcdef0123456789abcdef");
    ShareResult view(shared, actions);
    // Narrow enough that the 55-character address should not fit on one line. The width checked
    // below exists only after the view was shown and its events were processed.
    view.resize(260, 160);
    view.show();
    QApplication::processEvents();
    auto *shown = view.findChild<QLabel *>("link");
    ASSERT_NE(shown, nullptr);
    // The link has the card's width, not what two buttons leave of it.
    EXPECT_GE(shown->width(), view.width() - 4);
    const QString whole = shared.url.toString();
    // Repeats the shortening from the label's own font and inner width, since the shortened form
    // cannot be read back from the widget. Cutting in the middle keeps the host and the last
    // characters, and at least 24 characters, ellipsis included, must remain.
    const QString drawn = shown->fontMetrics().elidedText(whole, Qt::ElideMiddle, shown->contentsRect().width());
    EXPECT_GE(drawn.size(), 24) << drawn.toStdString();
    EXPECT_TRUE(drawn.startsWith("https://vesk") && drawn.endsWith("cdef")) << drawn.toStdString();
    EXPECT_EQ(shown->toolTip(), whole);
}

TEST_F(ShareRevoke, SinkingFromTheCardSinksTheLinkInTheHistory)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("history.json");
    History history(file);
    BatchItem item = itemNamed("letter.pdf", {{Operation::share, done(OpResult::share(link()))}});
    // The entry has to exist first, because the revocation later finds it by its share identifier,
    // "share-1".
    history.record({item}, now);
    ASSERT_EQ(history.entries().size(), 1u);
    ASSERT_FALSE(history.entries()[0].link->revoked);
    // Set before the view is built so that the view receives it. The callback holds a reference to
    // `history`, which is declared earlier and so outlives the view.
    actions.revoked = [&history](const QString &shareId) { history.markShareRevoked(shareId); };

    ShareResult view(link(), actions);
    server.enqueue(ScriptedReply::json(200, "{}"));
    pressAndWait(view);
    EXPECT_TRUE(history.entries()[0].link->revoked);
    // Saving may still be under way when the mark is already set in memory. Only after this wait
    // does a second History reading the same file show what was really stored.
    history.waitForWrites();
    EXPECT_TRUE(History(file).entries()[0].link->revoked) << "the mark is saved";
}

TEST_F(ShareRevoke, AFailedRevocationShowsTheErrorAndKeepsTheLinkLive)
{
    ShareResult view(link(), actions);
    // Any failure must leave the card as it was, with the button still offered so that the user
    // can try again; the label has to show the same words that error() returns.
    server.enqueue(ScriptedReply::json(500, R"({"message":"The pond is frozen"})"));
    pressAndWait(view);
    EXPECT_FALSE(view.revoked());
    ASSERT_TRUE(view.error().has_value());
    EXPECT_FALSE(view.findChild<QLabel *>("error")->isHidden());
    EXPECT_EQ(view.findChild<QLabel *>("error")->text(), *view.error());
    EXPECT_FALSE(view.findChild<QPushButton *>("sink")->isHidden());
    EXPECT_FALSE(view.findChild<QLabel *>("link")->font().strikeOut());
}

TEST(CombinedSummaryView, OverviewStates)
{
    CombinedSummaryView failed(OpState(Status::error), {});
    // Without a message the view falls back to its own sentence; with one, as in the next case,
    // the message replaces it entirely.
    EXPECT_EQ(texts(&failed, "status"), QStringList{"The overview failed"});
    CombinedSummaryView failedWithReason(OpState(Status::error, "No text to combine"), {});
    EXPECT_EQ(texts(&failedWithReason, "status"), QStringList{"No text to combine"});
    CombinedSummaryView running(OpState(Status::running), {});
    EXPECT_EQ(texts(&running, "status"), QStringList{"Writing the overview…"});
    CombinedSummaryView ready(done(OpResult::summarise("All of it")), {});
    // The overview's Markdown is shown rendered.
    EXPECT_EQ(ready.findChild<QLabel *>("text")->textFormat(), Qt::RichText);
    // The label holds rendered markup, so the words are searched for rather than compared whole.
    // value(0) gives an empty string if no label was found, which fails the check instead of
    // reading past the list.
    EXPECT_TRUE(texts(&ready, "text").value(0).contains("All of it"));
    EXPECT_EQ(ready.findChild<SaveButton *>("save")->filename(), "Overview.md");
    EXPECT_EQ(texts(&ready, "title"), QStringList{"Overview of all files"});
}
