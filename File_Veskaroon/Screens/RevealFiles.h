#pragma once

// Shows files in the desktop's file manager, selected where the file manager can select them.

#include <QList>
#include <QUrl>

#include <functional>

// Asks the file manager (org.freedesktop.FileManager1) to show the files selected, without
// waiting for it; when no file manager answers, opens each folder that holds some of them once.
// An empty list does nothing.
void revealFiles(const QList<QUrl> &files);

// How a screen reveals files; tests put a recorder in its place.
using RevealFiles = std::function<void(const QList<QUrl> &)>;
