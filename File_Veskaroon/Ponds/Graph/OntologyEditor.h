#pragma once

// The modal dialog in which the user edits a pond's kinds of thing and the ways they connect, each
// with a name and a one-line meaning. It starts from the stored kinds; nothing reaches the store
// before Save, which keeps the entries with a name and stores them in their order. Every field
// shows the start of its text.

#include "VeskGraph/Ontology.h"

#include <QDialog>

#include <memory>

class PondStore;
class QPushButton;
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
    void save();

    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    // Save went through (whether or not the store took the kinds); the dialog closes after it.
    void changed();

private:
    std::vector<Ontology::Kind> &entries(Section section);
    void rebuild(Section section);
    void updateSave();

    std::shared_ptr<PondStore> m_store;
    bool m_local = false;
    Ontology m_ontology;
    QVBoxLayout *m_kindRows = nullptr;
    QVBoxLayout *m_relationRows = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};
