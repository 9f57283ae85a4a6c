#include "File_Veskaroon/Ponds/Graph/GraphPage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QThread>
#include <QWebChannel>
#include <QWebEngineProfile>

#include <unistd.h>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <cmath>
#include <utility>

namespace {

GraphPage *sharedPage = nullptr;

// Every request the page makes must stay inside the program's resources.
class ResourcesOnly : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != QLatin1String("qrc") && scheme != QLatin1String("data") && scheme != QLatin1String("blob"))
            info.block(true);
    }
};

// Where the web view waits inside a window. It lets the view go (hidden, without parent) before
// the window deletes its children, so the view is only ever deleted by its page.
class GraphParking : public QWidget {
public:
    explicit GraphParking(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("graphParking"));
        setEnabled(false);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
    }
    ~GraphParking() override
    {
        for (QWebEngineView *view : findChildren<QWebEngineView *>(Qt::FindDirectChildrenOnly)) {
            view->hide();
            view->setParent(nullptr);
        }
    }
};

// Runs before the web engine tears itself down at exit (post routines run newest first), so the
// web view never outlives it; a program that calls `releaseShared` first has nothing left here.
void destroySharedPage()
{
    GraphPage::releaseShared();
}

} // namespace

// ---- GraphWebPage ----------------------------------------------------------------------------------

GraphWebPage::GraphWebPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
{
    QWebEngineSettings *s = settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    setUrlRequestInterceptor(new ResourcesOnly(this));
    // The canvas's own background shows through the page.
    setBackgroundColor(Qt::transparent);
}

bool GraphWebPage::allowsNavigation(const QUrl &url, bool isMainFrame)
{
    if (!isMainFrame)
        return false;
    return url.adjusted(QUrl::RemoveFragment) == pageUrl;
}

bool GraphWebPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    return allowsNavigation(url, isMainFrame);
}

QWebEnginePage *GraphWebPage::createWindow(WebWindowType)
{
    return nullptr;
}

// ---- GraphPage -------------------------------------------------------------------------------------

void GraphPage::prepareProcess()
{
    // The web engine shares its OpenGL contexts with the widgets around it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

const QString GraphPage::rootSandboxNotice = QStringLiteral(
    "File Veskaroon is running as root, so its pages run without the web engine's sandbox; start it as "
    "your own user to keep the sandbox on.");

QString GraphPage::leaveTheSandboxForRoot()
{
    if (::geteuid() != 0 || !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        return {};
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return rootSandboxNotice;
}

GraphPage &GraphPage::shared()
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!sharedPage) {
        sharedPage = new GraphPage();
        qAddPostRoutine(destroySharedPage);
    }
    return *sharedPage;
}

bool GraphPage::exists()
{
    return sharedPage != nullptr;
}

void GraphPage::releaseShared()
{
    delete std::exchange(sharedPage, nullptr);
}

GraphPage::GraphPage()
{
    // A profile of its own, kept in memory only, so the page and its view can be deleted before
    // it and it before the application object.
    m_profile = new QWebEngineProfile(this);
    m_page = new GraphWebPage(m_profile, this);
    m_messages = new GraphMessages(this);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("pond"), m_messages);
    m_page->setWebChannel(m_channel);
    connect(m_messages, &GraphMessages::received, this, &GraphPage::handleGraphMessage);

    m_webView = new QWebEngineView();
    m_webView->setObjectName(QStringLiteral("graphWebView"));
    m_webView->setPage(m_page);
    m_webView->setAcceptDrops(false);
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    m_webView->resize(800, 600);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus, int) { rendererEnded(); });
    m_page->load(GraphWebPage::pageUrl);
}

void GraphPage::prepareWindow(QWidget *window)
{
    // Only on a desktop's own display and with OpenGL (the shared context `prepareProcess` asks
    // for): elsewhere (the offscreen platform of the tests, a display without OpenGL) a window
    // can not be composed so, and the web view draws in software.
    const QString platform = QGuiApplication::platformName();
    if (!QOpenGLContext::globalShareContext()
        || !(platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"))))
        return;
    // Hidden, it still marks the window for composition through OpenGL when the native window is
    // made, and never starts drawing of its own.
    auto *composed = new QOpenGLWidget(window);
    composed->setObjectName(QStringLiteral("graphComposition"));
    composed->hide();
}

void GraphPage::parkIn(QWidget *window)
{
    if (!m_webView || !window)
        return;
    delete m_parking.data();
    auto *parking = new GraphParking(window);
    m_parking = parking;
    parking->lower();
    parking->show();
    park();
}

void GraphPage::park()
{
    if (!m_webView)
        return;
    if (!m_parking) {
        m_webView->hide();
        m_webView->setParent(nullptr);
        return;
    }
    if (m_webView->parentWidget() != m_parking) {
        m_webView->setParent(m_parking);
        m_webView->setGeometry(0, 0, 1, 1);
        m_webView->show();
    }
    restIfParked();
}

void GraphPage::restIfParked()
{
    // Shown, even at one pixel, the page would have the engine's compositor make frames sixty
    // times a second for nobody. Hidden once it has loaded, it keeps its renderer and script and
    // draws again as soon as a graph view shows it.
    if (m_page && m_ready && m_webView && m_parking && m_webView->parentWidget() == m_parking)
        m_page->setVisible(false);
}

void GraphPage::rendererEnded()
{
    m_ready = false;
    setRendered(false);
    emit readyChanged();
    if (m_restarted) {
        // Gone again before it drew anything: the page stays down until a graph view asks again.
        m_pending.clear();
        m_failed = true;
        emit failedChanged(true);
        return;
    }
    m_restarted = true;
    m_pending.clear();
    if (!m_lastRender.isEmpty())
        m_pending.append(m_lastRender);
    if (!m_lastHighlight.isEmpty())
        m_pending.append(m_lastHighlight);
    if (m_page)
        m_page->load(GraphWebPage::pageUrl);
}

void GraphPage::retryAfterFailure()
{
    if (!m_failed)
        return;
    m_failed = false;
    m_restarted = true;
    emit failedChanged(false);
    m_pending.clear();
    if (m_page)
        m_page->load(GraphWebPage::pageUrl);
}

GraphPage::GraphPage(Evaluate evaluate, QObject *parent) : QObject(parent), m_evaluate(std::move(evaluate)) {}

GraphPage::~GraphPage()
{
    // The view goes before its page, the page before its profile.
    delete m_webView.data();
    delete m_page;
    m_page = nullptr;
    delete m_profile;
    m_profile = nullptr;
}

void GraphPage::setRendered(bool rendered)
{
    if (rendered == m_rendered)
        return;
    m_rendered = rendered;
    emit renderedChanged(rendered);
}

void GraphPage::evaluate(const QString &script)
{
    if (m_evaluate)
        m_evaluate(script);
    else if (m_page)
        m_page->runJavaScript(script);
}

void GraphPage::runGraphScript(const QString &script)
{
    if (script.startsWith(QLatin1String("render(")))
        m_lastRender = script;
    else if (script.startsWith(QLatin1String("highlight(")))
        m_lastHighlight = script;
    if (m_failed)
        return;
    if (m_ready) {
        evaluate(script);
        return;
    }
    static const QString render = QStringLiteral("render(");
    if (script.startsWith(render))
        m_pending.removeIf([](const QString &waiting) { return waiting.startsWith(render); });
    m_pending.append(script);
}

void GraphPage::highlight(const QString &text)
{
    // A JSON string literal: the array's one element, cut out of "[…]".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    const QString literal = QString::fromUtf8(array.mid(1, array.size() - 2));
    runGraphScript(QStringLiteral("highlight(") + literal + QLatin1Char(')'));
}

QString GraphPage::renderScript(const QByteArray &payloadJson)
{
    return QStringLiteral("render(") + QString::fromUtf8(payloadJson) + QLatin1Char(')');
}

void GraphPage::updateGraph(const QByteArray &payloadJson)
{
    if (!m_ready || m_failed || !m_rendered) {
        runGraphScript(renderScript(payloadJson));
        return;
    }
    // A restarted page draws the newest payload from scratch.
    m_lastRender = renderScript(payloadJson);
    evaluate(QStringLiteral("update(") + QString::fromUtf8(payloadJson) + QLatin1Char(')'));
}

void GraphPage::handleGraphMessage(const QJsonValue &body)
{
    if (!body.isObject())
        return;
    const QJsonObject message = body.toObject();
    const QJsonValue kindValue = message.value(QLatin1String("kind"));
    if (!kindValue.isString())
        return;
    const QString kind = kindValue.toString();

    std::optional<qint64> id;
    const QJsonValue idValue = message.value(QLatin1String("id"));
    if (idValue.isDouble()) {
        const double number = std::trunc(idValue.toDouble());
        if (std::isfinite(number) && std::abs(number) < 9.2e18)
            id = static_cast<qint64>(number);
    }

    if (kind == QLatin1String("ready")) {
        if (m_ready)
            return;
        m_ready = true;
        const QStringList waiting = std::exchange(m_pending, {});
        for (const QString &script : waiting)
            runGraphScript(script);
        emit readyChanged();
        restIfParked();
        return;
    }
    if (kind == QLatin1String("rendered")) {
        const QJsonValue nodes = message.value(QLatin1String("nodes"));
        if (nodes.isDouble())
            m_renderedNodes = nodes.toInt();
        m_restarted = false; // drawing again: a later crash gets its own restart
        setRendered(true);
        return;
    }
    if (id && m_tapped) {
        // A copy: the handler may replace itself (its view may be rebuilt) while it runs.
        const Tapped handler = m_tapped;
        handler(kind, *id);
    }
}
