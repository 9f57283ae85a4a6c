#pragma once

#include <QString>

// The application's names as the desktop shows them.
namespace AppInfo {
inline const QString name = QStringLiteral("File Veskaroon");
inline const QString desktopFileName = QStringLiteral("file-veskaroon");
} // namespace AppInfo
