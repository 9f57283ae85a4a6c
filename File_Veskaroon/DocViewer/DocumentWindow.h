#pragma once

// The document window: one top-level window per DocumentRef, showing the DocumentViewer under a
// toolbar with "Show in Files" and "Open in Default App", titled with the reference's title.
//
//     OpenDocument open = DocumentWindow::opener();   // for the pond pages, chat and graph views
//     open(DocumentRef{path, title, page, passage});  // opens the window, or brings it forward

#include "File_Veskaroon/DocViewer/DocumentViewer.h"
#include "File_Veskaroon/DocViewer/DocumentRef.h"

#include <QList>
#include <QMainWindow>
#include <QUrl>

#include <functional>

class QAction;

class DocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    // What the window does outside itself; each default goes to the desktop.
    struct Actions {
        // "Show in Files": shows the file in the file manager; default: selected there (`revealFiles`).
        std::function<void(const QUrl &file)> reveal;
        // "Open in Default App": default: the desktop's handler for the file.
        std::function<void(const QUrl &file)> openFile;
        // A web link clicked in a text document; default: the desktop's URL handler.
        std::function<void(const QUrl &url)> openLink;
    };

    static inline const QString showInFilesTitle = QStringLiteral("Show in Files");
    static inline const QString openInDefaultAppTitle = QStringLiteral("Open in Default App");
    static constexpr QSize defaultSize{820, 760};

    explicit DocumentWindow(DocumentRef ref, Actions actions = {}, QWidget *parent = nullptr);
    ~DocumentWindow() override;

    const DocumentRef &ref() const { return m_ref; }
    DocumentViewer *viewer() const { return m_viewer; }
    QAction *showInFilesAction() const { return m_reveal; }
    QAction *openInDefaultAppAction() const { return m_open; }

    // Opens the window for `ref`, or raises the one already open for an equal reference; a new
    // window opens at the default size or less, inside its screen's available area, and deletes
    // itself when closed.
    static DocumentWindow *open(const DocumentRef &ref, Actions actions = {});
    // The action the screens are given to open documents with.
    static OpenDocument opener(Actions actions = {});
    // The document windows open now, oldest first.
    static QList<DocumentWindow *> openWindows();

private:
    DocumentRef m_ref;
    Actions m_actions;
    DocumentViewer *m_viewer = nullptr;
    QAction *m_reveal = nullptr;
    QAction *m_open = nullptr;
};
