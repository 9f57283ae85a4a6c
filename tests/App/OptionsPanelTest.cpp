/*
 * Checks the options panel against a real batch, in both directions. The selected operations
 * decide which sections are visible, each control writes one property of the batch, and a property
 * changed elsewhere shows up in its control. The tests change the batch or click a control and
 * then read the other side straight away, with no waiting. The panel is never put on the screen,
 * so visibility is asked relative to the view itself.
 */
#include "File_Veskaroon/Operations/OptionsView.h"
#include "File_Veskaroon/Settings/WordListEditor.h"

#include "OperationsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

class OptionsPanelTest : public OperationsFixture {
protected:
    static QStringList itemTexts(const QComboBox *box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // isVisibleTo tells whether the widget would show if the view did. Plain isVisible would be
    // false throughout, because the view is never shown.
    static bool shown(const QWidget *w, const OptionsView &view) { return w->isVisibleTo(&view); }
};

TEST_F(OptionsPanelTest, SectionsFollowTheSelectedOperations)
{
    OptionsView view(*batch);
    using Op = Operation;
    // One row gives a selection and what must be visible for it. The hint is expected exactly
    // where no other column is true: with nothing selected, and with Extract or Chat, which bring
    // no options of their own.
    struct Case {
        OperationSet selected;
        bool personal, keep, redaction, sharing, source, summaries, chunks, hint;
    };
    // The choice of what to share needs Redact and Share together. With Share alone there is no
    // redacted copy to choose, and with Redact alone nothing is shared.
    const std::vector<Case> cases{
        {{}, false, false, false, false, false, false, false, true},
        {{Op::extract}, false, false, false, false, false, false, false, true},
        {{Op::extract, Op::chat}, false, false, false, false, false, false, false, true},
        {{Op::piiDetect}, true, false, false, false, false, false, false, false},
        {{Op::piiRedact}, true, true, true, false, false, false, false, false},
        {{Op::share}, false, false, false, true, false, false, false, false},
        {{Op::piiRedact, Op::share}, true, true, true, true, true, false, false, false},
        {{Op::summarise}, false, false, false, false, false, true, false, false},
        {{Op::chunk, Op::chat}, false, false, false, false, false, false, true, false},
    };
    // One view goes through all the rows, so each row also checks that sections left over from the
    // row before are hidden again.
    for (const Case &c : cases) {
        batch->setSelected(c.selected);
        QString name;
        for (Op op : c.selected)
            name += op.title() + " ";
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(shown(view.personalData(), view), c.personal);
        // `keep` is set only in rows that set `personal` too, so the second operand changes
        // nothing for these rows.
        EXPECT_EQ(shown(view.keepWords(), view), c.keep && c.personal);
        EXPECT_EQ(shown(view.redaction(), view), c.redaction);
        EXPECT_EQ(shown(view.sharing(), view), c.sharing);
        EXPECT_EQ(shown(view.shareSource(), view), c.source);
        EXPECT_EQ(shown(view.summaries(), view), c.summaries);
        EXPECT_EQ(shown(view.chunks(), view), c.chunks);
        EXPECT_EQ(shown(view.hint(), view), c.hint);
    }
}

TEST_F(OptionsPanelTest, AFreshBatchShowsItsDefaultsWithTheTexts)
{
    batch->setSelected({Operation::piiRedact, Operation::share, Operation::summarise, Operation::chunk});
    OptionsView view(*batch);
    EXPECT_EQ(view.personalData()->title(), "Personal data");
    EXPECT_EQ(view.redaction()->title(), "Redaction");
    EXPECT_EQ(view.sharing()->title(), "Sharing");
    EXPECT_EQ(view.summaries()->title(), "Summaries");
    EXPECT_EQ(view.chunks()->title(), "Chunks");
    EXPECT_EQ(view.hint()->text(), "Pick Sniff PII, Redact, Share, Summarise or Chunk to see their options. "
                                   "Select a file to see what the vesk made of it.");

    EXPECT_EQ(itemTexts(view.lookFor()),
              QStringList({"Common PII", "Personal identifiers", "Financial", "Government IDs", "Online identifiers"}));
    EXPECT_EQ(view.lookFor()->currentText(), "Common PII");
    EXPECT_EQ(view.faces()->text(), "Find faces in pictures and videos");
    EXPECT_FALSE(view.faces()->isChecked());
    EXPECT_EQ(view.includeWords()->findChild<QLabel *>("title")->text(), "Always catch these words");
    EXPECT_EQ(view.keepWords()->findChild<QLabel *>("title")->text(), "Never black out these words");
    EXPECT_EQ(itemTexts(view.coverFacesWith()), QStringList({"A solid block", "Pixels"}));
    EXPECT_FALSE(shown(view.coverFacesWith(), view)); // faces are off
    EXPECT_EQ(itemTexts(view.speech()), QStringList({"Bleep it", "Mute it"}));
    EXPECT_EQ(view.speech()->currentText(), "Bleep it");
    EXPECT_EQ(itemTexts(view.linkSinksAfter()), QStringList({"15 min", "1 hour", "24 hours", "7 days"}));
    EXPECT_EQ(view.linkSinksAfter()->currentText(), "24 hours");
    EXPECT_EQ(itemTexts(view.downloadsAllowed()), QStringList({"No limit", "1", "3", "10", "100"}));
    EXPECT_EQ(view.downloadsAllowed()->currentText(), "No limit");
    EXPECT_EQ(itemTexts(view.shareSource()), QStringList({"The redacted copy", "The original"}));
    EXPECT_EQ(view.shareSource()->currentText(), "The redacted copy");
    EXPECT_EQ(itemTexts(view.length()), QStringList({"Short", "Medium", "Long"}));
    EXPECT_EQ(view.length()->currentText(), "Medium");
    EXPECT_EQ(view.combine()->text(), "Also write one overview across all files");
    EXPECT_TRUE(view.combine()->isChecked());
    EXPECT_EQ(view.enrich()->text(), "Add context to each chunk");
    EXPECT_FALSE(view.enrich()->isChecked());
    // Hidden because adding context is off by default. Turning it on below brings the stepper up.
    EXPECT_FALSE(shown(view.windowStepper(), view));

    // Collects the text of every label, hidden ones included, since "Cover faces with" belongs to
    // a picker that is not showing yet.
    QStringList labels;
    for (auto *label : view.findChildren<QLabel *>())
        labels << label->text();
    for (const char *label : {"Look for", "Cover faces with", "Audio and video speech", "Link sinks after", "Downloads allowed",
                              "Share", "Length"})
        EXPECT_TRUE(labels.contains(label)) << label;

    // Turning the context on shows the stepper at 2; faces on shows the cover picker.
    view.enrich()->click();
    EXPECT_TRUE(shown(view.windowStepper(), view));
    EXPECT_EQ(view.windowStepper()->value(), 2);
    EXPECT_EQ(view.windowLabel()->text(), "Read 2 chunks either side");
    view.faces()->click();
    EXPECT_TRUE(shown(view.coverFacesWith(), view));
}

TEST_F(OptionsPanelTest, EachControlWritesItsBatchPropertyAndFollowsIt)
{
    batch->setSelected({Operation::piiRedact, Operation::share, Operation::summarise, Operation::chunk});
    OptionsView view(*batch);
    // `act` works a control and `holds` looks at the batch, so a case passes only if the change
    // went through the panel.
    struct Case {
        const char *name;
        std::function<void()> act;
        std::function<bool()> holds;
    };
    // The cases run in order on one panel and depend on where it stands. "No limit" undoes the 10
    // downloads set just before it. "Combine" starts checked, so its click turns it off and the
    // check is negated, while "faces" and "enrich" start unchecked.
    const std::vector<Case> cases{
        {"look for", [&] { view.lookFor()->setCurrentIndex(2); }, [&] { return batch->piiGroup() == PiiGroup::financial; }},
        {"faces", [&] { view.faces()->click(); }, [&] { return batch->faces(); }},
        {"cover", [&] { view.coverFacesWith()->setCurrentIndex(1); }, [&] { return batch->imageStyle() == ImageStyle::pixelate; }},
        {"speech", [&] { view.speech()->setCurrentIndex(1); }, [&] { return batch->audioMode() == AudioMode::mute; }},
        {"expiry", [&] { view.linkSinksAfter()->setCurrentIndex(0); },
         [&] { return batch->shareExpiry() == ShareExpiry::fifteenMinutes; }},
        {"downloads 10", [&] { view.downloadsAllowed()->setCurrentIndex(3); },
         [&] { return batch->shareMaxDownloads() == std::optional<qint64>(10); }},
        {"no limit", [&] { view.downloadsAllowed()->setCurrentIndex(0); }, [&] { return !batch->shareMaxDownloads(); }},
        {"source", [&] { view.shareSource()->setCurrentIndex(1); }, [&] { return batch->shareSource() == ShareSource::original; }},
        {"length", [&] { view.length()->setCurrentIndex(2); }, [&] { return batch->summaryLength() == SummaryLength::long_; }},
        {"combine", [&] { view.combine()->click(); }, [&] { return !batch->combineSummaries(); }},
        {"enrich", [&] { view.enrich()->click(); }, [&] { return batch->enrichChunks(); }},
        {"window", [&] { view.windowStepper()->setValue(5); }, [&] { return batch->enrichWindow() == 5; }},
    };
    for (const Case &c : cases) {
        c.act();
        EXPECT_TRUE(c.holds()) << c.name;
    }
    EXPECT_EQ(view.windowLabel()->text(), "Read 5 chunks either side");
    // The range stops at 5, the value already set, so neither the stepper nor the batch changes.
    view.windowStepper()->setValue(9); // the stepper keeps to 1…5
    EXPECT_EQ(batch->enrichWindow(), 5);

    // Changes made elsewhere show in the controls.
    batch->setPiiGroup(PiiGroup::onlineIdentifiers);
    // 3 is a number of downloads, not a position: the picker has to find the entry "3", which
    // stands at index 2.
    batch->setShareMaxDownloads(3);
    batch->setSummaryLength(SummaryLength::short_);
    batch->setEnrichWindow(1);
    // The word lists follow the batch too, and not only the pickers and the stepper.
    batch->setIncludeWords({"Acme"});
    EXPECT_EQ(view.lookFor()->currentText(), "Online identifiers");
    EXPECT_EQ(view.downloadsAllowed()->currentText(), "3");
    EXPECT_EQ(view.length()->currentText(), "Short");
    EXPECT_EQ(view.windowStepper()->value(), 1);
    EXPECT_EQ(view.windowLabel()->text(), "Read 1 chunks either side");
    EXPECT_EQ(view.includeWords()->words(), QStringList({"Acme"}));
    // Reading the batch wrote nothing back.
    EXPECT_EQ(batch->shareMaxDownloads(), std::optional<qint64>(3));
}

TEST_F(OptionsPanelTest, WordListsEditTheBatchLists)
{
    batch->setSelected({Operation::piiRedact});
    OptionsView view(*batch);
    view.includeWords()->field()->setText("  Invoice  ");
    // Return adds the word just as the button does. The spaces around it are trimmed first and the
    // field is emptied for the next word.
    QTest::keyClick(view.includeWords()->field(), Qt::Key_Return);
    EXPECT_EQ(batch->includeWords(), std::vector<QString>({"Invoice"}));
    EXPECT_TRUE(view.includeWords()->field()->text().isEmpty());
    // The same word again is dropped, but "invoice" differs in case and is kept, so the list ends
    // with two entries.
    view.includeWords()->field()->setText("Invoice");
    view.includeWords()->addButton()->click();
    view.includeWords()->field()->setText("invoice");
    view.includeWords()->addButton()->click();
    EXPECT_EQ(batch->includeWords(), std::vector<QString>({"Invoice", "invoice"}));

    view.keepWords()->field()->setText("Acme Ltd");
    view.keepWords()->addButton()->click();
    EXPECT_EQ(batch->keepWords(), std::vector<QString>({"Acme Ltd"}));
    // Empties the list of words to keep and must leave the list of words to catch alone, which
    // still holds its two.
    view.keepWords()->removeWord("Acme Ltd");
    EXPECT_TRUE(batch->keepWords().empty());
    EXPECT_EQ(batch->includeWords().size(), 2u);
}

} // namespace
