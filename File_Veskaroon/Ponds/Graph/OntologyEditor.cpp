/*
 * A modal dialog that edits a pond's ontology: its kinds of thing and, unless the pond is local,
 * the relations between them. m_ontology is the working copy, and the row widgets are only a
 * picture of it: typing writes straight into it, while adding, removing or dragging changes its
 * list and then has rebuild() make that section's rows anew. A drag runs from DragHandle through
 * the mime payload to RowList, which calls moveEntry(). Save hands a copy without blank names to
 * m_writes, and the dialog closes only once that write reports success; a failure leaves the edits
 * on screen with a notice.
 */
#include "File_Veskaroon/Ponds/Graph/OntologyEditor.h"

#include "File_Veskaroon/Brand/Kit.h"

#include "File_Veskaroon/Ponds/Graph/GraphWidgets.h"
#include "File_Veskaroon/Ponds/StoreWrite.h"
#include "VeskGraph/PondStore.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// DragHandle writes this format and RowList::source() reads it, so the two must agree on both the
// string and the payload layout.
constexpr auto rowMime = "application/x-vesk-ontology-row";

// The grip of a row: dragging it carries the row's section and index.
class DragHandle : public QLabel {
public:
    // The section and index are fixed for the life of the handle. They stay right because each
    // reorder, insertion or removal recreates the section's rows with fresh indexes.
    DragHandle(int section, int index, QWidget *parent) : QLabel(QStringLiteral("⋮⋮"), parent), m_section(section), m_index(index)
    {
        setObjectName(QStringLiteral("dragHandle"));
        setCursor(Qt::OpenHandCursor);
        setToolTip(QStringLiteral("Drag to reorder"));
    }

protected:
    // The press point, in the handle's own coordinates, is the origin for the distance check in
    // mouseMoveEvent().
    void mousePressEvent(QMouseEvent *event) override { m_pressed = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Small jitters during a click must not start a drag. With a start distance of 10, a move
        // by (6, 3) has length 9 and is ignored, while (6, 4) reaches 10 and starts it.
        if (!(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - m_pressed).manhattanLength() < QApplication::startDragDistance())
            return;
        auto *data = new QMimeData;
        // Two decimal numbers with one space between them: row 3 of section 1 travels as "1 3".
        data->setData(QLatin1String(rowMime), QByteArray::number(m_section) + ' ' + QByteArray::number(m_index));
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        // exec() returns only when the drag is over, so a drop in this dialog has already run
        // moveEntry() and rebuild() by then, and this handle's row has been retired. Code that
        // uses the handle should not follow this call.
        drag->exec(Qt::MoveAction);
    }

private:
    int m_section;
    int m_index;
    QPoint m_pressed;
};

// The rows of one section; a row dropped on it moves to the place under the pointer.
class RowList : public QWidget {
public:
    RowList(int section, std::function<void(int, int)> move, QWidget *parent)
        : QWidget(parent), m_section(section), m_move(std::move(move))
    {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Accepting only payloads of the same section keeps a kind from being dropped among the
        // relations, and the other way round.
        if (source(event->mimeData()) >= 0)
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (source(event->mimeData()) >= 0)
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        const int from = source(event->mimeData());
        if (from < 0)
            return;
        // The target is the row under the pointer (or the last one below every row).
        int to = 0;
        const int y = event->position().toPoint().y();
        // The position in this result is used as the entry index. That works because rebuild()
        // creates the rows in list order and children are returned in the order they were added.
        const QList<QWidget *> rows = findChildren<QWidget *>(QStringLiteral("kindRow"), Qt::FindDirectChildrenOnly);
        // The last row whose top edge is at or above the pointer wins. With tops at 0, 30 and 60,
        // y = 45 gives row 1 and y = 200 gives row 2; a pointer above the first row leaves 0.
        for (int i = 0; i < rows.size(); ++i)
            if (y >= rows[i]->geometry().top())
                to = i;
        event->acceptProposedAction();
        m_move(from, to);
    }

private:
    // The index carried by a drag from this section, else -1.
    int source(const QMimeData *data) const
    {
        // Data without this format yields no two parts and so ends in -1. The index is only parsed
        // here; moveEntry() checks it against the list.
        const QList<QByteArray> parts = data->data(QLatin1String(rowMime)).split(' ');
        if (parts.size() != 2 || parts[0].toInt() != m_section)
            return -1;
        bool ok = false;
        const int index = parts[1].toInt(&ok);
        return ok ? index : -1;
    }

    int m_section;
    std::function<void(int, int)> m_move;
};

// True for an empty name or one made only of spaces and tabs. For " \t" start runs up to end (2 ==
// 2), so it is blank; for "  a " the scan stops at 2 and 3, so it is not. Other whitespace
// characters count as a name.
bool blankName(const QString &name)
{
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && (name[start] == QLatin1Char(' ') || name[start] == QLatin1Char('\t')))
        ++start;
    while (end > start && (name[end - 1] == QLatin1Char(' ') || name[end - 1] == QLatin1Char('\t')))
        --end;
    return start == end;
}

// Copies the entries that have a name, in their order. An entry with a description but a blank
// name is dropped; kept names are not trimmed and duplicates are not merged.
std::vector<Ontology::Kind> named(const std::vector<Ontology::Kind> &kinds)
{
    std::vector<Ontology::Kind> kept;
    for (const Ontology::Kind &kind : kinds)
        if (!blankName(kind.name))
            kept.push_back(kind);
    return kept;
}

} // namespace

OntologyEditor::OntologyEditor(std::shared_ptr<PondStore> store, QWidget *parent, bool local)
    : QDialog(parent), m_store(std::move(store)), m_local(local)
{
    setObjectName(QStringLiteral("ontologyEditor"));
    setWindowTitle(QStringLiteral("Kinds of Thing"));
    setModal(true);
    resize(520, 600);
    if (m_store) {
        try {
            m_ontology = m_store->ontology();
        } catch (...) {
        }
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *form = new QWidget(scroll);
    m_form = form;
    auto *formColumn = new QVBoxLayout(form);

    // Builds one titled section and stores its row layout through the `rows` reference, so the
    // member passed in is set when the call returns. The rows themselves come later, from
    // rebuild().
    const auto section = [&](Section which, const QString &title, QVBoxLayout *&rows) {
        auto *group = new QGroupBox(title, form);
        group->setObjectName(which == Section::kinds ? QStringLiteral("kindsSection") : QStringLiteral("relationsSection"));
        auto *column = new QVBoxLayout(group);
        auto *list = new RowList(int(which), [this, which](int from, int to) { moveEntry(which, from, to); }, group);
        rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        column->addWidget(list);
        // Said where a kind is added: a local pond's extractor files nothing under a kind of the
        // user's own.
        if (m_local && which == Section::kinds) {
            QLabel *localNote = Kit::label(QString::fromUtf8(Ontology::localKindsText), TextStyle::caption, group, true);
            localNote->setObjectName(QStringLiteral("localKindsNote"));
            column->addWidget(localNote);
        }
        auto *add = new QPushButton(QStringLiteral("Add"), group);
        add->setObjectName(which == Section::kinds ? QStringLiteral("addKind") : QStringLiteral("addRelation"));
        connect(add, &QPushButton::clicked, this, [this, which] { addEntry(which); });
        column->addWidget(add, 0, Qt::AlignLeft);
        formColumn->addWidget(group);
    };
    section(Section::kinds, QStringLiteral("Kinds of thing"), m_kindRows);
    if (!m_local) {
        section(Section::relations, QStringLiteral("Ways they connect"), m_relationRows);
    } else {
        // Kept out of sight and stored again as they were: a local pond stores no relations.
        auto *hidden = new RowList(int(Section::relations), [](int, int) {}, form);
        hidden->hide();
        // rebuild() runs for both sections and reaches the list through this layout's parent, so
        // the layout must exist even when the relations are not shown.
        m_relationRows = new QVBoxLayout(hidden);
    }
    QLabel *note = Kit::label(
        QStringLiteral("Changes apply to documents read from now on. Use Rebuild Graph to apply them to everything."), TextStyle::caption, Kit::defaultInk(TextStyle::caption), form, false, QFont::Normal);
    note->setObjectName(QStringLiteral("note"));
    note->setWordWrap(true);
    formColumn->addWidget(note);
    formColumn->addStretch(1);
    scroll->setWidget(form);
    outer->addWidget(scroll, 1);

    // Why the dialog is still open after Save: the pond is busy, or the save failed.
    m_notice = graphNotice(QStringLiteral("saveNotice"), outer, QMargins(16, 8, 16, 0), this);

    m_writes = new StoreWrite(this);
    // The busy text and a failure message share one label, so the end of the wait clears whatever
    // it shows.
    connect(m_writes, &StoreWrite::waitingForPondChanged, this, [this](bool waiting) {
        showNotice(waiting ? StoreWrite::busyText : QString());
    });

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 12, 16, 12);
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    outer->addLayout(buttons);
    // Cancel sits outside m_form and showSaving() leaves it enabled, so it can be pressed while a
    // write is still pending.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_writes->cancel();
        reject();
    });
    connect(m_save, &QPushButton::clicked, this, &OntologyEditor::save);

    // These calls come last because updateSave() uses both m_save and m_writes, and rebuild()
    // needs both row layouts.
    rebuild(Section::kinds);
    rebuild(Section::relations);
    updateSave();
}

// The reference points into m_ontology itself, so changes through it are edits of the working
// copy. References to single elements do not survive an insertion or removal.
std::vector<Ontology::Kind> &OntologyEditor::entries(Section section)
{
    return section == Section::kinds ? m_ontology.entityTypes : m_ontology.relationTypes;
}

// The new entry starts blank at the end of the list. If it is still unnamed at Save, named()
// leaves it out.
void OntologyEditor::addEntry(Section section)
{
    entries(section).push_back({});
    rebuild(section);
    updateSave();
}

void OntologyEditor::removeEntry(Section section, int index)
{
    auto &list = entries(section);
    if (index < 0 || std::size_t(index) >= list.size())
        return;
    list.erase(list.begin() + index);
    rebuild(section);
    updateSave();
}

// `to` is the index the entry has after the move, in either direction. In A B C D, 0 to 2 removes
// A and inserts it at 2, giving B C A D; 3 to 1 gives A D B C. The number of entries stays the
// same, so Save needs no update.
void OntologyEditor::moveEntry(Section section, int from, int to)
{
    auto &list = entries(section);
    const int size = int(list.size());
    if (from < 0 || from >= size || to < 0 || to >= size || from == to)
        return;
    Ontology::Kind moved = list[std::size_t(from)];
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(moved));
    rebuild(section);
}

void OntologyEditor::save()
{
    if (saving())
        return;
    // The write works on its own copy, captured by value, and never reads m_ontology. Blank rows
    // are dropped from the copy alone, so they are still in the form if the save fails.
    const Ontology kept{named(m_ontology.entityTypes), named(m_ontology.relationTypes)};
    // Without a store nothing is written, yet the dialog still emits changed() and closes as
    // accepted.
    if (!m_store) {
        emit changed();
        accept();
        return;
    }
    showNotice({});
    showSaving(true);
    // The callback may run after the dialog is destroyed; the QPointer is then null and the result
    // is ignored.
    QPointer<OntologyEditor> self(this);
    m_writes->start(m_store, [kept](PondStore &store) { store.saveOntology(kept); },
                    [self](std::optional<QString> failure) {
                        if (!self)
                            return;
                        // This reaches updateSave(), which asks saving() again, so Save is enabled
                        // here only if m_writes no longer counts this write as pending.
                        self->showSaving(false);
                        if (failure) {
                            // The edits stay as they were: Save tries again, Cancel drops them.
                            self->showNotice(QStringLiteral("The kinds of thing couldn't be saved. ") + *failure);
                            return;
                        }
                        emit self->changed();
                        self->accept();
                    });
}

bool OntologyEditor::saving() const { return m_writes->pending(); }

// isHidden() tells whether the label itself was hidden, not whether it is on screen, so the text
// is returned even while the dialog is not shown.
QString OntologyEditor::notice() const { return m_notice->isHidden() ? QString() : m_notice->text(); }

void OntologyEditor::showSaving(bool saving)
{
    // The form waits while its kinds are being stored: what is stored is what it shows.
    m_form->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("Saving…") : QStringLiteral("Save"));
    // After a save the button goes through updateSave() rather than being switched on directly, so
    // the rule about an empty list of kinds still holds.
    if (saving)
        m_save->setEnabled(false);
    else
        updateSave();
}

void OntologyEditor::showNotice(const QString &text)
{
    m_notice->setText(text);
    // A hidden label takes no room in the layout, so an empty notice leaves no gap above the
    // buttons.
    m_notice->setVisible(!text.isEmpty());
}

// At least one row of kinds is required; relations may be empty. Calls are needed wherever the
// number of kinds or the saving state changes.
void OntologyEditor::updateSave() { m_save->setEnabled(!m_ontology.entityTypes.empty() && !saving()); }

// Replaces a section's rows with new ones made from m_ontology. Text need not be read back from
// the old fields first, as each keystroke has already been stored.
void OntologyEditor::rebuild(Section section)
{
    QVBoxLayout *rows = section == Section::kinds ? m_kindRows : m_relationRows;
    QWidget *list = rows->parentWidget();
    // Rows go at the next turn of the event loop: a remove button may be delivering its click.
    for (QWidget *row : list->findChildren<QWidget *>(QStringLiteral("kindRow"), Qt::FindDirectChildrenOnly)) {
        retireWidget(row);
    }
    const auto &list_ = entries(section);
    for (int index = 0; index < int(list_.size()); ++index) {
        auto *row = new QWidget(list);
        row->setObjectName(QStringLiteral("kindRow"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->addWidget(new DragHandle(int(section), index, row));
        auto *name = new QLineEdit(list_[std::size_t(index)].name, row);
        name->setObjectName(QStringLiteral("name"));
        name->setAccessibleName(QStringLiteral("Name"));
        name->setPlaceholderText(section == Section::kinds ? QStringLiteral("Vehicle") : QStringLiteral("owned_by"));
        name->setFixedWidth(140);
        auto *meaning = new QLineEdit(list_[std::size_t(index)].description, row);
        meaning->setObjectName(QStringLiteral("description"));
        meaning->setAccessibleName(QStringLiteral("What it means"));
        meaning->setPlaceholderText(QStringLiteral("What it means"));
        auto *remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("remove"));
        remove->setText(QStringLiteral("−"));
        remove->setProperty("symbol", QStringLiteral("minus.circle"));
        remove->setToolTip(QStringLiteral("Remove"));
        remove->setAutoRaise(true);
        // The start of a long text shows, not its end.
        name->setCursorPosition(0);
        meaning->setCursorPosition(0);
        layout->addWidget(name);
        layout->addWidget(meaning, 1);
        layout->addWidget(remove);
        rows->addWidget(row);
        // The closures hold the index and look the entry up on each edit, since a pointer to it
        // would dangle once the vector reallocates. textEdited fires for the user's typing only,
        // not for text set by code.
        connect(name, &QLineEdit::textEdited, this,
                [this, section, index](const QString &text) { entries(section)[std::size_t(index)].name = text; });
        connect(meaning, &QLineEdit::textEdited, this,
                [this, section, index](const QString &text) { entries(section)[std::size_t(index)].description = text; });
        connect(remove, &QToolButton::clicked, this, [this, section, index] { removeEntry(section, index); });
    }
}
