#pragma once

#include <QString>

// Where the program keeps its files on this desktop.
namespace Paths {

// "~/.local/share/File Veskaroon" (the XDG data home), created on demand.
QString applicationSupport();
// The "Ponds" folder inside the application's data folder: "ponds.json", the pond databases and
// "mcp.json". Not created here; whoever writes into it first creates it.
QString pondsFolder();
// "~/.config/File Veskaroon" (the XDG config home), where the settings file lives.
QString configFolder();
// The user's download folder.
QString downloads();
// A private 0700 folder under the system temporary folder, created once per process.
QString privateTemp();

} // namespace Paths
