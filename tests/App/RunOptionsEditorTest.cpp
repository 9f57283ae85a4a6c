/*
 * Drives the run-options section and its word-list editor through their own controls and checks
 * what they show, hold and announce. The section is tested in both directions: an edit to a
 * control must reach options() and arrive once through optionsChanged, while a value given to
 * setOptions must reach the controls with no signal at all. A recorder tied to the section's
 * lifetime collects the signals. The last test takes a word list on its own through length,
 * duplicates, blanks, capacity and removal.
 */
#include "File_Veskaroon/Settings/RunOptionsSection.h"
#include "File_Veskaroon/Settings/WordListEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

struct Recorded {
    std::vector<RunOptions> values;
};

// The record is freed when the section emits destroyed, so the returned pointer is good only while
// the section lives. Call this before the first edit, because values announced earlier are not
// seen.
Recorded *record(RunOptionsSection &section)
{
    auto *recorded = new Recorded;
    QObject::connect(&section, &RunOptionsSection::optionsChanged, &section,
                     [recorded](const RunOptions &o) { recorded->values.push_back(o); });
    QObject::connect(&section, &QObject::destroyed, [recorded] { delete recorded; });
    return recorded;
}

QStringList itemTexts(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Goes through the button and not addTyped(), so a disabled button ignores the click and the list
// stays as it was. setText replaces the whole field, so text left from a refused word does not
// leak into the next one.
void type(WordListEditor *list, const QString &text)
{
    list->field()->setText(text);
    QTest::mouseClick(list->addButton(), Qt::LeftButton);
}

} // namespace

TEST(RunOptionsEditor, ShowsTheSectionsAndChoicesWithTheirTexts)
{
    // The order of the entries matters as much as their texts, because the next test picks them by
    // index: 2 in the first list is Financial, 3 in the last is 7 days.
    RunOptionsSection section;
    EXPECT_EQ(section.personalData()->title(), "Personal data");
    EXPECT_EQ(section.summariesAndLinks()->title(), "Summaries and links");
    EXPECT_EQ(itemTexts(section.lookFor()),
              QStringList({"Common PII", "Personal identifiers", "Financial", "Government IDs", "Online IDs"}));
    EXPECT_EQ(section.faces()->text(), "Find and cover faces");
    EXPECT_EQ(itemTexts(section.coverFacesWith()), QStringList({"A solid block", "Pixels"}));
    EXPECT_EQ(itemTexts(section.speech()), QStringList({"Bleep it", "Mute it"}));
    EXPECT_EQ(itemTexts(section.summaryLength()), QStringList({"Short", "Medium", "Long"}));
    EXPECT_EQ(itemTexts(section.linksSinkAfter()), QStringList({"15 min", "1 hour", "24 hours", "7 days"}));
    EXPECT_EQ(section.includeWords()->findChild<QLabel *>("title")->text(), "Always catch these words");
    EXPECT_EQ(section.keepWords()->findChild<QLabel *>("title")->text(), "Never black out these words");
    // findChildren searches every depth, so texts of nested widgets can be mixed in; the check
    // therefore asks for presence and not for an exact list.
    QStringList labels;
    for (auto *label : section.findChildren<QLabel *>())
        labels << label->text();
    for (const char *label : {"Look for", "Cover faces with", "Speech in audio and video", "Summary length", "Links sink after"})
        EXPECT_TRUE(labels.contains(label)) << label;
}

TEST(RunOptionsEditor, EachControlChangesItsOwnFieldAndKeepsTheDownloadLimit)
{
    RunOptions start;
    // None of the cases below touches this field, so the 7 must survive every edit. A section that
    // built fresh options from its controls alone would lose it.
    start.shareMaxDownloads = 7;
    RunOptionsSection section(start);
    Recorded *recorded = record(section);

    struct Case {
        const char *name;
        std::function<void()> act;
        std::function<void(RunOptions &)> expect;
    };
    // Each pick has to differ from the value already held, since a combo box set to its current
    // index emits nothing. The typed "  Acme Ltd \n" is expected as "Acme Ltd": trimmed at both
    // ends, inner space kept.
    const std::vector<Case> cases{
        {"look for", [&] { section.lookFor()->setCurrentIndex(2); }, [](RunOptions &o) { o.piiGroup = PiiGroup::financial; }},
        {"faces", [&] { section.faces()->click(); }, [](RunOptions &o) { o.faces = true; }},
        {"cover with", [&] { section.coverFacesWith()->setCurrentIndex(1); },
         [](RunOptions &o) { o.imageStyle = ImageStyle::pixelate; }},
        {"speech", [&] { section.speech()->setCurrentIndex(1); }, [](RunOptions &o) { o.audioMode = AudioMode::mute; }},
        {"include", [&] { type(section.includeWords(), "  Acme Ltd \n"); },
         [](RunOptions &o) { o.includeWords = {"Acme Ltd"}; }},
        {"keep", [&] { type(section.keepWords(), "Paris"); }, [](RunOptions &o) { o.keepWords = {"Paris"}; }},
        {"summary", [&] { section.summaryLength()->setCurrentIndex(2); },
         [](RunOptions &o) { o.summaryLength = SummaryLength::long_; }},
        {"expiry", [&] { section.linksSinkAfter()->setCurrentIndex(3); },
         [](RunOptions &o) { o.shareExpiry = ShareExpiry::week; }},
    };
    // The expected value builds up, one field per case. After the third case piiGroup is
    // financial, faces is true and imageStyle is pixelate, so a control that reset another one's
    // field fails at its own step.
    RunOptions expected = start;
    for (const Case &c : cases) {
        c.act();
        c.expect(expected);
        // back() on an empty vector is undefined, so the test has to stop here if no signal came.
        ASSERT_FALSE(recorded->values.empty()) << c.name;
        EXPECT_EQ(recorded->values.back(), expected) << c.name;
        EXPECT_EQ(section.options(), expected) << c.name;
    }
    // Eight edits must give eight signals; a control that announced its change twice would pass
    // the checks in the loop but not this one.
    EXPECT_EQ(recorded->values.size(), cases.size());
    EXPECT_EQ(section.options().shareMaxDownloads, 7);
}

TEST(RunOptionsEditor, AValueSetFromOutsideShowsWithoutAnnouncingIt)
{
    RunOptionsSection section;
    Recorded *recorded = record(section);
    section.show();
    EXPECT_FALSE(section.coverFacesWithShown());

    RunOptions value;
    value.piiGroup = PiiGroup::onlineIdentifiers;
    value.faces = true;
    value.imageStyle = ImageStyle::pixelate;
    value.audioMode = AudioMode::mute;
    value.includeWords = {"alpha", "beta"};
    value.keepWords = {"gamma"};
    value.summaryLength = SummaryLength::short_;
    value.shareExpiry = ShareExpiry::fifteenMinutes;
    // Combo boxes and check boxes emit their own change signals when set from code too, and the
    // section must not pass those on as optionsChanged.
    section.setOptions(value);

    EXPECT_TRUE(recorded->values.empty());
    EXPECT_EQ(section.lookFor()->currentText(), "Online IDs");
    EXPECT_TRUE(section.faces()->isChecked());
    EXPECT_TRUE(section.coverFacesWithShown());
    EXPECT_EQ(section.coverFacesWith()->currentText(), "Pixels");
    EXPECT_EQ(section.speech()->currentText(), "Mute it");
    EXPECT_EQ(section.includeWords()->words(), QStringList({"alpha", "beta"}));
    EXPECT_EQ(section.keepWords()->words(), QStringList({"gamma"}));
    EXPECT_EQ(section.summaryLength()->currentText(), "Short");
    EXPECT_EQ(section.linksSinkAfter()->currentText(), "15 min");

    // Turning faces off hides the style picker; on again it shows the style already held.
    section.faces()->click();
    EXPECT_FALSE(section.coverFacesWithShown());
    section.faces()->click();
    EXPECT_TRUE(section.coverFacesWithShown());
    EXPECT_EQ(section.coverFacesWith()->currentText(), "Pixels");
}

TEST(RunOptionsEditor, WordListKeepsItsLimits)
{
    WordListEditor list("Words");
    // 120 characters (some made of two code points) are cut to their first 100.
    const QString accented = QStringLiteral("e\u0301");
    QString longWord;
    for (int i = 0; i < 120; ++i)
        longWord += accented;
    type(&list, longWord);
    ASSERT_EQ(list.words().size(), 1);
    // Each accented character takes two UTF-16 units, so 120 of them are 240 units and the first
    // 100 are 200. A limit counted in units would keep only 50 characters.
    EXPECT_EQ(list.words().first(), longWord.left(200));

    // A word already listed is not added twice, and the field keeps what was typed.
    type(&list, "twice");
    type(&list, " twice ");
    EXPECT_EQ(list.words().count("twice"), 1);
    EXPECT_EQ(list.field()->text(), " twice ");
    // The same word in another Unicode form is the same word.
    type(&list, QStringLiteral("caf\u00E9"));
    type(&list, QStringLiteral("cafe\u0301"));
    // The three are the long word, "twice" and the first café. QString's == sees the two spellings
    // as different, so the list has to bring them to one form before comparing.
    EXPECT_EQ(list.words().size(), 3);
    EXPECT_EQ(list.field()->text(), QStringLiteral("cafe\u0301"));

    // Spaces and tabs alone leave "Add" disabled.
    list.field()->setText(" \t ");
    EXPECT_FALSE(list.addButton()->isEnabled());

    // Starts at 3, so the fillers are w3, w4 and so on, none of them listed yet; a repeat would be
    // refused and leave the list short.
    for (int i = list.words().size(); i < WordListEditor::maxWords; ++i)
        type(&list, QString("w%1").arg(i));
    EXPECT_EQ(list.words().size(), WordListEditor::maxWords);
    list.field()->setText("one more");
    EXPECT_FALSE(list.addButton()->isEnabled());
    // Called directly, because the limit must hold in the method as well as in the button's state.
    EXPECT_FALSE(list.addTyped());
    EXPECT_EQ(list.words().size(), WordListEditor::maxWords);

    // A chip's remove button takes that word out.
    QList<QToolButton *> buttons;
    // The list is never shown, so isVisible() would be false for every chip; isHidden() reads the
    // widget's own flag.
    for (auto *button : list.findChildren<QToolButton *>("removeWord")) {
        if (!button->parentWidget()->isHidden())
            buttons << button;
    }
    ASSERT_EQ(buttons.size(), WordListEditor::maxWords);
    // Chips follow the order of adding: 0 is the long word, 1 is "twice".
    auto *remove = buttons.at(1);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_FALSE(list.words().contains("twice"));
    EXPECT_EQ(list.words().size(), WordListEditor::maxWords - 1);
    // The field still holds "one more", so one free place is enough to enable the button.
    EXPECT_TRUE(list.addButton()->isEnabled());
}
