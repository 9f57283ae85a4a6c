#include "File_Veskaroon/Ponds/Graph/GraphWebView.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

GraphWebView::GraphWebView(GraphPage &page, GraphPage::Tapped tapped, QWidget *parent)
    : QWidget(parent), m_page(&page), m_tapped(std::move(tapped))
{
    setObjectName(QStringLiteral("graphWebViewContainer"));
    setAcceptDrops(false);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The view comes in when the container shows, inside its window: taken now, while the
    // container may have no window yet, the view would build drawing for a window of its own (an
    // OpenGL context, a tenth of a second on a software OpenGL) only to move on at once.
    m_page->setTapped(m_tapped);
}

GraphWebView::~GraphWebView()
{
    if (!m_page)
        return;
    QWebEngineView *view = m_page->webView();
    if (view && view->parentWidget() == this) {
        m_layout->removeWidget(view);
        m_page->park();
    }
}

bool GraphWebView::holdsWebView() const
{
    QWebEngineView *view = m_page ? m_page->webView() : nullptr;
    return view && view->parentWidget() == this;
}

void GraphWebView::adopt()
{
    if (!m_page)
        return;
    m_page->setTapped(m_tapped);
    QWebEngineView *view = m_page->webView();
    if (!view || view->parentWidget() == this)
        return;
    if (QWidget *holder = view->parentWidget(); holder && holder->layout())
        holder->layout()->removeWidget(view);
    view->setParent(this);
    m_layout->addWidget(view);
    view->show();
    // A parked page was hidden from the engine; it draws again here.
    if (view->page())
        view->page()->setVisible(true);
}

void GraphWebView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    adopt();
}
