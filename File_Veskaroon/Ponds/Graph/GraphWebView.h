#pragma once

// The place where a graph view shows the one graph web view: a plain container that takes the
// shared web view in when it is made and whenever `adopt` finds it elsewhere, and installs its
// tap handler on the page. When the container goes away while it holds the web view, it lets the
// web view go (hidden, without parent) so that the next graph view can take it, and the window it
// was in, once it holds no web view, goes back to composing without OpenGL (right after, on the
// main thread; a hidden or minimised window keeps its composition until the next time).

#include "File_Veskaroon/Ponds/Graph/GraphPage.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

class GraphWebView : public QWidget {
    Q_OBJECT
public:
    GraphWebView(GraphPage &page, GraphPage::Tapped tapped, QWidget *parent = nullptr);
    ~GraphWebView() override;

    // Renews the tap handler and takes the web view back when it is elsewhere.
    void adopt();
    // Whether the web view is in this container now.
    bool holdsWebView() const;

    // Puts a visible window that holds no web view back to plain composition when a web view had
    // switched it to OpenGL; does nothing otherwise. Main thread.
    static void composeWithoutWebView(QWidget *window);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<GraphPage> m_page;
    GraphPage::Tapped m_tapped;
    QVBoxLayout *m_layout = nullptr;
};
