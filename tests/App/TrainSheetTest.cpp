/*
 * Checks the sheet that starts a training run, first through its widgets and then through the text
 * helpers it shares with the model tab. The sheet tests build a TrainSheet on the fixture's
 * TrainingModel, operate its boxes, name field and start button, and read the outcome from the
 * sheet and from the model's runs. A start needs the consent box ticked first, and the run it
 * registers is kept in the model, so it outlives the sheet. The ModelTabText tests need no
 * widgets: they pin band edges, plurals, name cutting and shell quoting with fixed inputs.
 */
#include "File_Veskaroon/Ponds/Model/TrainSheet.h"

#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Ponds/Model/ModelTabText.h"

#include "ModelTabFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

using namespace ModelTabFixtureData;

// Adds a sheet factory to the fixture, which supplies the pond, the service and the TrainingModel
// that the sheets share; two sheets made in one test therefore see the same runs.
class TrainSheetTest : public ModelTabFixture {
protected:
    std::unique_ptr<TrainSheet> makeSheet(const PondInfo &info, qint64 documents = 3, bool recordings = false)
    {
        // Only the document count is filled in, because the consent sentence is the one text here
        // that depends on the summary. The estimate's 42 is what the duration label later shows as
        // "about 42 min".
        TrainingSet::Summary summary;
        summary.documents = documents;
        return std::make_unique<TrainSheet>(*training, info, summary, FinetuneEstimate{1, 1, 42, true, std::nullopt}, recordings);
    }
};

TEST_F(TrainSheetTest, MaskingBoxesFollowThePondsMasking)
{
    const QString masked = "This pond already masks personal data, so its text is masked.";
    struct Case {
        std::optional<PondInfo::Masking> masking;
        bool maskEnabled, namesTicked, namesEnabled;
    };
    // Masking that the pond already does can't be switched off here, so its box is ticked and
    // locked. With details alone the names box is still a free choice; with detailsAndNames both
    // boxes are locked.
    for (const Case &c : {Case{PondInfo::Masking::details, false, false, true},
                          Case{PondInfo::Masking::detailsAndNames, false, true, false}}) {
        // A copy, so the fixture's pond keeps its own masking for the sheet made after the loop.
        PondInfo info = pond;
        info.masking = c.masking;
        auto sheet = makeSheet(info);
        EXPECT_TRUE(sheet->maskBox()->isChecked());
        EXPECT_EQ(sheet->maskBox()->isEnabled(), c.maskEnabled);
        EXPECT_EQ(sheet->namesBox()->isChecked(), c.namesTicked);
        EXPECT_EQ(sheet->namesBox()->isEnabled(), c.namesEnabled);
        EXPECT_EQ(sheet->maskingHelpLabel()->text(), masked);
    }

    // A pond that does not mask: unticking the first box disables the names box and warns.
    auto sheet = makeSheet(pond);
    EXPECT_TRUE(sheet->namesBox()->isEnabled());
    EXPECT_TRUE(sheet->maskingHelpLabel()->text().startsWith("Emails, phone numbers"));
    sheet->maskBox()->click();
    EXPECT_FALSE(sheet->namesBox()->isEnabled());
    EXPECT_EQ(sheet->maskingHelpLabel()->text(),
              "Without masking, the model may learn and repeat contact details and ID numbers from your documents.");
    sheet->maskBox()->click();
    EXPECT_TRUE(sheet->namesBox()->isEnabled());

    // The flags the start passes.
    using ModelTabText::maskingFlags;
    // The arguments are the pond's masking, then the two boxes; the result is masking, then names.
    // What the pond masks wins over an unticked box: detailsAndNames with both boxes off still
    // gives true, true. The last case shows that the names flag is passed on as ticked even when
    // masking is off.
    EXPECT_EQ(maskingFlags(PondInfo::Masking::detailsAndNames, false, false), std::make_pair(true, true));
    EXPECT_EQ(maskingFlags(PondInfo::Masking::details, false, true), std::make_pair(true, true));
    EXPECT_EQ(maskingFlags(PondInfo::Masking::details, false, false), std::make_pair(true, false));
    EXPECT_EQ(maskingFlags(std::nullopt, false, true), std::make_pair(false, true));
}

TEST_F(TrainSheetTest, ConsentSentenceCountsDocumentsAndRecordings)
{
    struct Case {
        qint64 documents;
        bool recordings;
        QString start;
    };
    // One document takes the singular, while zero and two take the plural. Recordings are named
    // only when they are included.
    for (const Case &c : {Case{1, false, "I understand the text of 1 document is uploaded"},
                          Case{0, false, "I understand the text of 0 documents is uploaded"},
                          Case{2, true, "I understand the text of 2 documents and recordings is uploaded"}}) {
        auto sheet = makeSheet(pond, c.documents, c.recordings);
        const QString text = sheet->findChild<QLabel *>("consentText")->text();
        EXPECT_TRUE(text.startsWith(c.start)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(" to train this model, and that the model can repeat what was in it."));
    }
}

TEST_F(TrainSheetTest, StartWaitsForConsentThenRegistersTheRunOnce)
{
    polls = {pollOf(JobStatus::running, 0.2)};
    auto sheet = makeSheet(pond);
    EXPECT_EQ(sheet->findChild<QLabel *>("duration")->text(), "about 42 min");
    EXPECT_EQ(sheet->nameField()->placeholderText(), "Contracts");
    EXPECT_FALSE(sheet->startButton()->isEnabled());
    sheet->show();
    // Return in the name field acts as the start button, so it has to respect the same consent
    // rule as a click.
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_TRUE(training->runs().empty()) << "Return does nothing before consent";

    sheet->consentBox()->setChecked(true);
    ASSERT_TRUE(sheet->startButton()->isEnabled());
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    ASSERT_TRUE(training->runs().count(pond.id));
    EXPECT_EQ(training->runs().at(pond.id).stage, "Getting your pond's text ready…");
    EXPECT_TRUE(training->isRunning(TrainingModel::taskKey(pond.id)));
    // The run is registered at once, but its job id arrives only after the service has created the
    // job, so the comparison below has to wait for it.
    ASSERT_TRUE(waitUntil([&] { return training->runs().at(pond.id).jobId.has_value(); }));
    // A copy rather than a reference: the check after the second start would otherwise compare the
    // run with itself.
    const TrainingModel::Run running = training->runs().at(pond.id);

    // A second start while the task runs closes the sheet and leaves the run as it was.
    auto again = makeSheet(pond);
    again->consentBox()->setChecked(true);
    again->startButton()->click();
    EXPECT_EQ(again->result(), QDialog::Accepted);
    EXPECT_EQ(training->runs().at(pond.id).jobId, running.jobId);
    EXPECT_EQ(service->calls.count("createFinetuneJob"), 1);
    // The scripted poll says running, which is not a final state, so the test ends the run itself
    // before the fixture goes.
    Async::syncWait(training->stop(pond));
}

// ---- texts -------------------------------------------------------------------------------------

TEST(ModelTabTextTest, VerdictBands)
{
    struct Case {
        qint64 characters;
        QString verdict;
    };
    // The inputs sit on both sides of each edge: 199996 characters are too few and 199997 are
    // enough, 10000000 are still accepted and 10000001 are too many. Just below the first edge the
    // text still asks for one page, not zero.
    const Case cases[] = {
        {0, "Not enough yet: add about 76 more pages of documents"},
        {199996, "Not enough yet: add about 1 more pages of documents"},
        {199997, "Enough to train; more documents would make it better"},
        {999997, "Plenty to learn from"},
        {10000000, "Plenty to learn from"},
        {10000001, "Too much text to train on at once (up to " + QLocale().toString(3846) + " pages)"},
    };
    for (const Case &c : cases) {
        TrainingSet::Summary summary;
        summary.characters = c.characters;
        EXPECT_EQ(ModelTabText::verdict(ModelTabText::tokens(summary)).text, c.verdict) << c.characters;
    }
    TrainingSet::Summary empty;
    EXPECT_EQ(ModelTabText::sizeLine(empty), "0 documents · about 1 page · 0 tokens");
    // The token limit itself is allowed and one more is not. The third case has few enough tokens,
    // so its true first argument alone is what prevents training.
    EXPECT_FALSE(ModelTabText::canTrain(false, FinetuneEstimate{0, 0, 5, true, std::nullopt}, 2500001));
    EXPECT_TRUE(ModelTabText::canTrain(false, FinetuneEstimate{0, 0, 5, true, std::nullopt}, 2500000));
    EXPECT_FALSE(ModelTabText::canTrain(true, FinetuneEstimate{0, 0, 5, true, std::nullopt}, 60000));

    TrainingSet::Summary mixed;
    mixed.pictures = 2;
    mixed.recordings = 1;
    mixed.unreadable = 1;
    EXPECT_EQ(ModelTabText::leftOutLine(mixed, false),
              "Left out: 2 pictures, 1 recording, 1 document the pond couldn't read.");
    // Once recordings are included they are no longer left out, so they disappear from the line
    // while the other counts stay.
    EXPECT_EQ(ModelTabText::leftOutLine(mixed, true), "Left out: 2 pictures, 1 document the pond couldn't read.");
    EXPECT_EQ(ModelTabText::recordingsToggleText(1), "Include transcripts of 1 recording");
}

TEST(ModelTabTextTest, SlugsPercentagesAndQuotedPaths)
{
    EXPECT_EQ(ModelTabText::modelSlug("Pond notes, part 3!"), "pond-notes-part-3");
    EXPECT_EQ(ModelTabText::modelSlug("!!!"), "");
    EXPECT_EQ(ModelTabText::modelSlug("Café Ünï"), "café-ünï");
    // The slug is cut to 40 characters after its dashes are placed: 39 letters, a dash and "b"
    // make 41, so the "b" goes and the dash stays at the end.
    EXPECT_EQ(ModelTabText::modelSlug(QString(39, 'a') + " b"), QString(39, 'a') + "-");
    // A name that leaves an empty slug falls back to "my-pond", so the commands still name a
    // model.
    EXPECT_EQ(ModelTabText::ollamaCommands("/d/x.gguf", "!!!"), "cd \"/d\"\nollama create my-pond -f Modelfile\nollama run my-pond");
    EXPECT_EQ(ModelTabText::percent(0.125), 13);

    // An ordinary path, spaces included, goes between double quotes; one that a shell would read
    // into goes between single quotes so pasting the command runs nothing else.
    EXPECT_EQ(ModelTabText::lmStudioCommand("/home/me/My Models/a.gguf"), "lms import \"/home/me/My Models/a.gguf\"");
    // Single quotes can't be escaped inside single quotes, so each one closes the quoting, adds an
    // escaped quote and opens it again: ' becomes '\''.
    EXPECT_EQ(ModelTabText::unpackCommand("/tmp/a\"$(rm -rf ~)\"'b.tar"), "tar -xf '/tmp/a\"$(rm -rf ~)\"'\\''b.tar'");
    EXPECT_EQ(ModelTabText::shellQuoted("/tmp/`id`"), "'/tmp/`id`'");

    // The slash in the id must be encoded as %2F, or it would split the id into two path segments.
    // The base address's own trailing slash is not doubled.
    EXPECT_EQ(ModelTabText::hostPage(QUrl("https://vesk.example/"), "m 1/2").toString(QUrl::FullyEncoded),
              "https://vesk.example/host/m%201%2F2");
    EXPECT_EQ(ModelTabText::accountPage(QUrl("https://vesk.example")).toString(), "https://vesk.example/account");

    TrainedModel::Tally tie;
    tie.judged = 20;
    tie.tunedWins = 5;
    tie.baseWins = 5;
    tie.tunedScore = 3;
    tie.baseScore = 3;
    EXPECT_EQ(ModelTabText::resultChip(tie).symbol, "equal.circle");
    EXPECT_EQ(ModelTabText::resultChip(tie).colour, QColor(0xD3, 0xF3, 0xFD));
    // Scores are still level here, so the fewer wins, 4 against 6, are enough to change the chip's
    // colour.
    tie.tunedWins = 4;
    tie.baseWins = 6;
    EXPECT_EQ(ModelTabText::resultChip(tie).colour, QColor(0xFF, 0xE2, 0x7A));
    tie.judged = 0;
    EXPECT_FALSE(ModelTabText::showsTally(tie));
}

} // namespace
