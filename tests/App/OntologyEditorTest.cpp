/*
 * Checks the dialog that edits the kinds of thing and the ways of connecting them in a pond's
 * stored ontology. Each fixture test starts from the same stored ontology, edits through row
 * widgets found by object name or through the editor's own calls, and then saves or cancels. A
 * save is finished by a worker, so the store is read only after saving() has turned false. Rows
 * without a name are dropped on the way to the store, while other names keep their spaces.
 */
#include "GraphTabsFixture.h"

#include "File_Veskaroon/Ponds/Graph/OntologyEditor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

using Section = OntologyEditor::Section;

class OntologyEditorTest : public GraphTabsFixture {
protected:
    const Ontology stored{{{"Person", "A human"}, {"Place", "Somewhere"}}, {{"works_for", "Employment"}}};

    // Runs before each test, so a test may count on two kinds and one relation: the first kind it
    // adds is row 2.
    void SetUp() override { store->saveOntology(stored); }

    // Saves are written on a worker: waits until the store has answered.
    static void saved(OntologyEditor &editor)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.saving(); }, 60000));
    }

    // Looks the rows up afresh on each call, in the order findChildren gives them, so call it
    // again after adding a row. The section has to exist: a local pond's editor has no
    // "relationsSection", and asking for its rows would go through a null pointer.
    static QList<QWidget *> rows(OntologyEditor &editor, const char *section)
    {
        return editor.findChild<QWidget *>(QLatin1String(section))->findChildren<QWidget *>(QStringLiteral("kindRow"));
    }
};

TEST_F(OntologyEditorTest, OpensWithTheStoredKindsAndCancelStoresNothing)
{
    OntologyEditor editor(store);
    EXPECT_EQ(editor.ontology(), stored);
    const auto kinds = rows(editor, "kindsSection");
    ASSERT_EQ(kinds.size(), 2);
    EXPECT_EQ(kinds[1]->findChild<QLineEdit *>(QStringLiteral("name"))->text(), "Place");
    EXPECT_EQ(kinds[1]->findChild<QLineEdit *>(QStringLiteral("name"))->placeholderText(), "Vehicle");
    EXPECT_EQ(rows(editor, "relationsSection")[0]->findChild<QLineEdit *>(QStringLiteral("name"))->placeholderText(),
              "owned_by");

    QSignalSpy changed(&editor, &OntologyEditor::changed);
    // Leaves an unsaved change in the first row, so that cancelling has something to throw away.
    QTest::keyClicks(kinds[0]->findChild<QLineEdit *>(QStringLiteral("name")), "X");
    editor.cancelButton()->click();
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(store->ontology(), stored);
}

// In a local pond the editor says, where a kind is added, which kinds such a pond maps, and offers
// no ways of connecting (a local pond stores none); the stored ones are kept by Save. A cloud
// pond's editor offers both and needs no such word.
TEST_F(OntologyEditorTest, SaysThatALocalPondMapsOnlyTheBuiltInKinds)
{
    OntologyEditor editor(store, nullptr, true);
    QWidget *kinds = editor.findChild<QWidget *>(QStringLiteral("kindsSection"));
    ASSERT_NE(kinds, nullptr);
    const QLabel *note = kinds->findChild<QLabel *>(QStringLiteral("localKindsNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "A local pond maps only people, organisations, places, dates, amounts and topics; kinds of "
                            "your own are found in cloud ponds.");
    EXPECT_NE(kinds->findChild<QPushButton *>(QStringLiteral("addKind")), nullptr);
    EXPECT_EQ(editor.findChild<QWidget *>(QStringLiteral("relationsSection")), nullptr);
    EXPECT_EQ(editor.findChild<QPushButton *>(QStringLiteral("addRelation")), nullptr);
    // Adds a row with no name, so the save has something to drop while the relations, which have
    // no widgets here, must come through unchanged.
    editor.addEntry(Section::kinds);
    editor.save();
    saved(editor);
    EXPECT_EQ(store->ontology(), stored) << "the blank kind is dropped, the relations kept";

    OntologyEditor cloud(store);
    EXPECT_EQ(cloud.findChild<QLabel *>(QStringLiteral("localKindsNote")), nullptr);
    EXPECT_NE(cloud.findChild<QWidget *>(QStringLiteral("relationsSection")), nullptr);
}

// A long meaning shows its start, not its end.
TEST_F(OntologyEditorTest, FieldsShowTheStartOfTheirText)
{
    const QString longMeaning = QStringLiteral("A person named in the documents, such as an author, a signatory or anyone "
                                               "they write about at some length");
    store->saveOntology({{{"Person", longMeaning}}, {}});
    OntologyEditor editor(store);
    editor.resize(520, 600);
    editor.show();
    const auto kinds = rows(editor, "kindsSection");
    ASSERT_EQ(kinds.size(), 1);
    // QLineEdit::setText leaves the cursor at the end, and a field scrolls to keep its cursor in
    // view. Position 0 is therefore what makes a long text show its beginning.
    for (auto *field : kinds[0]->findChildren<QLineEdit *>())
        EXPECT_EQ(field->cursorPosition(), 0) << field->objectName().toStdString();
}

TEST_F(OntologyEditorTest, SaveKeepsNamedEntriesAsTypedInTheirNewOrder)
{
    OntologyEditor editor(store);
    QSignalSpy changed(&editor, &OntologyEditor::changed);

    editor.addEntry(Section::kinds);
    QTest::keyClicks(rows(editor, "kindsSection")[2]->findChild<QLineEdit *>(QStringLiteral("name")), " Vehicle ");
    QTest::keyClicks(rows(editor, "kindsSection")[2]->findChild<QLineEdit *>(QStringLiteral("description")), "Cars");
    editor.addEntry(Section::kinds);
    // A name made only of white space counts as no name, so this row is expected to be dropped.
    QTest::keyClicks(rows(editor, "kindsSection")[3]->findChild<QLineEdit *>(QStringLiteral("name")), " \t ");
    editor.addEntry(Section::relations); // no name: dropped
    // Before the move the kinds are Person, Place, " Vehicle " and the blank one. Moving 2 to 0
    // gives " Vehicle ", Person, Place, blank, and the save then drops the blank.
    editor.moveEntry(Section::kinds, 2, 0);

    editor.saveButton()->click();
    saved(editor);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.notice(), "");
    const Ontology expected{{{" Vehicle ", "Cars"}, {"Person", "A human"}, {"Place", "Somewhere"}},
                            {{"works_for", "Employment"}}};
    EXPECT_EQ(store->ontology(), expected);
}

TEST_F(OntologyEditorTest, SaveNeedsAKindOfThingButNotAWayToConnect)
{
    OntologyEditor editor(store);
    EXPECT_TRUE(editor.saveButton()->isEnabled());
    // Takes away the only relation through its row's own button. Save stays on, since only the
    // kinds decide that.
    QTest::mouseClick(rows(editor, "relationsSection")[0]->findChild<QToolButton *>(QStringLiteral("remove")),
                      Qt::LeftButton);
    EXPECT_TRUE(editor.ontology().relationTypes.empty());
    EXPECT_TRUE(editor.saveButton()->isEnabled());
    // Index 0 twice removes both kinds: Place moves up to 0 once Person has gone.
    editor.removeEntry(Section::kinds, 0);
    editor.removeEntry(Section::kinds, 0);
    EXPECT_FALSE(editor.saveButton()->isEnabled());

    // Kinds whose names are all blank still enable Save, which stores no kinds at all.
    editor.addEntry(Section::kinds);
    // Save depends on there being a kind row, not on its name. The relation went earlier and the
    // blank kind is dropped, so an empty ontology is stored.
    EXPECT_TRUE(editor.saveButton()->isEnabled());
    editor.saveButton()->click();
    saved(editor);
    EXPECT_EQ(store->ontology(), Ontology{});
}

TEST(OntologyEditorNoStoreTest, StartsEmptyWithSaveOffAndStillClosesOnSave)
{
    OntologyEditor editor(nullptr);
    EXPECT_EQ(editor.ontology(), Ontology{});
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    QSignalSpy changed(&editor, &OntologyEditor::changed);
    editor.addEntry(OntologyEditor::Section::kinds);
    // With no store there is nothing to wait for: the signal and the accepted result are expected
    // as soon as save() returns. Calling it directly also does not depend on the button's state.
    editor.save();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(editor.result(), QDialog::Accepted);
}

} // namespace
