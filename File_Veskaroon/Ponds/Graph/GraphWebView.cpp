#include "File_Veskaroon/Ponds/Graph/GraphWebView.h"

#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWindow>

GraphWebView::GraphWebView(GraphPage &page, GraphPage::Tapped tapped, QWidget *parent)
    : QWidget(parent), m_page(&page), m_tapped(std::move(tapped))
{
    setObjectName(QStringLiteral("graphWebViewContainer"));
    setAcceptDrops(false);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    adopt();
}

GraphWebView::~GraphWebView()
{
    if (!m_page)
        return;
    QWebEngineView *view = m_page->webView();
    if (view && view->parentWidget() == this) {
        m_layout->removeWidget(view);
        view->hide();
        view->setParent(nullptr);
        // Qt switches a window to OpenGL composition when a web view enters it and never back: every
        // small repaint (an animation, a busy indicator) would go on uploading the whole window. Not
        // now: the window may be going away, or another graph view may take the web view back in.
        if (QWidget *top = window(); top && top != this) {
            QTimer::singleShot(0, top, [guarded = QPointer<QWidget>(top)] {
                if (guarded)
                    composeWithoutWebView(guarded);
            });
        }
    }
}

void GraphWebView::composeWithoutWebView(QWidget *window)
{
    if (!window || !window->isVisible() || window->isMinimized() || !window->findChildren<QWebEngineView *>().isEmpty())
        return;
    QWindow *handle = window->windowHandle();
    if (!handle || handle->surfaceType() == QSurface::RasterSurface)
        return;
    // The native window is made again with a plain surface, as Qt made it again for OpenGL when
    // the web view came in; the widget keeps its geometry, state and contents.
    const bool active = window->isActiveWindow();
    handle->setSurfaceType(QSurface::RasterSurface);
    handle->destroy();
    handle->create();
    handle->setVisible(true);
    if (active)
        window->activateWindow();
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
}

void GraphWebView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    adopt();
}
