#pragma once

// The five settings of work started outside the main window, read from and written to the user
// defaults as one group: "runOptions", "destinationBookmark", "clipboardHotKey", "menuBarHotKey"
// and "menuBarOperations". Reading applies the fallbacks and writes nothing; writing stores all
// five keys.

#include "VeskCore/Operation.h"
#include "VeskCore/RunOptions.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

class Settings;

struct AnywhereValues {
    RunOptions options;
    std::optional<QByteArray> destinationBookmark;
    bool clipboardHotKey = true;
    bool trayHotKey = true;
    OperationSet trayOperations{Operation::piiRedact};

    bool operator==(const AnywhereValues &) const = default;

    static inline const QString runOptionsKey = QStringLiteral("runOptions");
    static inline const QString destinationBookmarkKey = QStringLiteral("destinationBookmark");
    static inline const QString clipboardHotKeyKey = QStringLiteral("clipboardHotKey");
    static inline const QString trayHotKeyKey = QStringLiteral("menuBarHotKey");
    static inline const QString trayOperationsKey = QStringLiteral("menuBarOperations");
    static bool isAnywhereKey(const QString &key);

    // A missing key, a value of another kind or data that does not decode gives the fallback.
    static AnywhereValues read(const Settings &settings);
    // Writes all five keys; no bookmark removes "destinationBookmark".
    void write(Settings &settings) const;

    // The folder that receives the files: the bookmarked folder when it resolves, else the
    // "File Veskaroon" folder in Downloads. Creates nothing.
    QUrl destination() const;
};
