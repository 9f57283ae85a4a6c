#pragma once

// The modal dialog in which the user edits a pond's kinds of thing and the ways they connect, each
// with a name and a one-line meaning. It starts from the stored kinds; nothing reaches the store
// before Save, which keeps the entries with a name and stores them in their order, on a worker:
// while the store takes them the form waits, greyed, and the dialog stays open; while another
// program holds the pond's database it says so and tries again until the kinds are stored, then
// closes. A save that fails otherwise says why and leaves the form as it was, for Save or Cancel.
// Cancel stops the tries (one already waiting on the database may still store the kinds, and then
// `changed` comes). Every field shows the start of its text.

#include "VeskGraph/Ontology.h"

#include <QDialog>

#include <memory>

class PondStore;
class QLabel;
class QPushButton;
class StoreWrite;
class QVBoxLayout;

class OntologyEditor : public QDialog {
    Q_OBJECT
public:
    enum class Section { kinds, relations };

    // Reads the store's kinds; on a failing read (or without a store) both lists start empty.
    // For a `local` pond the kinds section says, beside its Add, which kinds such a pond maps, and
    // the ways things connect are not offered (a local pond stores no relations; stored ones are
    // kept as they are).
    explicit OntologyEditor(std::shared_ptr<PondStore> store, QWidget *parent = nullptr, bool local = false);

    bool local() const { return m_local; }

    const Ontology &ontology() const { return m_ontology; }

    // What the rows do, also reachable by tests.
    void addEntry(Section section);
    void removeEntry(Section section, int index);
    // Moves an entry to a new place in its own section (a row dragged and dropped).
    void moveEntry(Section section, int from, int to);
    // Stores the named entries and closes once they are stored (at once without a store).
    void save();
    // Whether a save is under way or waiting for the pond's database.
    bool saving() const;

    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    // What the dialog says about its save: the busy sentence while the pond's database is held
    // elsewhere, why a save failed; empty otherwise.
    QString notice() const;

signals:
    // The store took the kinds (or there is no store to take them); the dialog closes after it.
    void changed();

private:
    std::vector<Ontology::Kind> &entries(Section section);
    void rebuild(Section section);
    void updateSave();
    void showSaving(bool saving);
    void showNotice(const QString &text);

    std::shared_ptr<PondStore> m_store;
    bool m_local = false;
    Ontology m_ontology;
    QVBoxLayout *m_kindRows = nullptr;
    QVBoxLayout *m_relationRows = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    QWidget *m_form = nullptr;
    QLabel *m_notice = nullptr;
    StoreWrite *m_writes = nullptr;
};
