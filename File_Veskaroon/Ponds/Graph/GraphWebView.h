#pragma once

// The place where a graph view shows the one graph web view: a plain container that installs its
// tap handler on the page when it is made, and takes the shared web view in whenever it shows (or
// `adopt` finds the view elsewhere). When the container goes away while it holds the web view,
// the view goes back to where it waits (`GraphPage::park`) for the next graph view.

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

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<GraphPage> m_page;
    GraphPage::Tapped m_tapped;
    QVBoxLayout *m_layout = nullptr;
};
