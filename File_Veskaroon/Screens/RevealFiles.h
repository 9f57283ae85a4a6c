#pragma once

// Shows files in the desktop's file manager, selected where the file manager can select them. Every
// "Show in Files" of the application comes here.

#include <QList>
#include <QUrl>

#include <functional>

// Asks the file manager (org.freedesktop.FileManager1) to show the files selected, without
// waiting for it, in one request naming the first file of each folder: one window a folder,
// whatever the file manager. When no file manager answers, opens the folder that holds the first
// file. An empty list does nothing.
void revealFiles(const QList<QUrl> &files);

// How a screen reveals files; tests put a recorder in its place.
using RevealFiles = std::function<void(const QList<QUrl> &)>;

// Sends every later `revealFiles` of this process to `instead` (tests record there); an empty
// function gives the file manager back. Main thread only.
void replaceFileManager(RevealFiles instead);
