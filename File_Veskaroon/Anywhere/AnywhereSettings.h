#pragma once

// The user's choices for work started outside the main window: the options of every such run, the
// folder that receives its files, the two hot-key switches and the operations a run from the tray
// icon performs. One instance per process, over the application's user defaults.
//
// Every assignment stores the value and rewrites all five keys ("runOptions",
// "destinationBookmark", "clipboardHotKey", "menuBarHotKey", "menuBarOperations"), also when the
// value is unchanged; observers hear of a field only when its value really changed. A change
// written to the same keys by someone else (the settings window edits them directly) is read back
// and announced the same way, without writing anything.
//
// Lives on the main thread.

#include "File_Veskaroon/Settings/AnywhereValues.h"

#include <QObject>

#include <memory>

class Settings;

class AnywhereSettings final : public QObject {
    Q_OBJECT
public:
    // Reads the five keys, applying the fallbacks; writes nothing.
    explicit AnywhereSettings(std::shared_ptr<Settings> defaults, QObject *parent = nullptr);

    const RunOptions &options() const { return m_values.options; }
    void setOptions(RunOptions options);
    const std::optional<QByteArray> &destinationBookmark() const { return m_values.destinationBookmark; }
    void setDestinationBookmark(std::optional<QByteArray> bookmark);
    bool clipboardHotKey() const { return m_values.clipboardHotKey; }
    void setClipboardHotKey(bool on);
    bool trayHotKey() const { return m_values.trayHotKey; }
    void setTrayHotKey(bool on);
    const OperationSet &trayOperations() const { return m_values.trayOperations; }
    void setTrayOperations(OperationSet operations);

    // All five values at once.
    const AnywhereValues &values() const { return m_values; }
    const std::shared_ptr<Settings> &defaults() const { return m_defaults; }

    // The folder that receives the files of runs from anywhere: the chosen folder when its bookmark
    // resolves, else the "File Veskaroon" folder in Downloads. Creates nothing.
    QUrl anywhereDestination() const { return m_values.destination(); }

signals:
    void optionsChanged();
    void destinationBookmarkChanged();
    void clipboardHotKeyChanged();
    void trayHotKeyChanged();
    void trayOperationsChanged();

private:
    // Stores the values and announces the fields that differ from `before`.
    void assign(AnywhereValues values);
    void save();
    void announce(const AnywhereValues &before);
    void reload();

    std::shared_ptr<Settings> m_defaults;
    AnywhereValues m_values;
    bool m_saving = false;
};
