#pragma once

// The one graph web page of the process. It owns the single web view that shows the page
// (qrc:/graph/graph.html), carries scripts into it and takes the page's messages out of it.
//
// Scripts: "render(<payload JSON>)", "highlight(<JSON string>)", "fit()", "relayout()". Until the
// page has said "ready" they wait in order, and only the newest render waits.
// Messages arrive through the web channel object "pond" as {"kind": …, "id": …}: "ready" runs the
// waiting scripts, "rendered" sets `rendered`, any other kind with a numeric id goes to the tap
// handler of the graph view that showed the web view last.
//
// The web view refuses to navigate away from the page, refuses drops, opens no windows and its
// page cannot reach remote addresses or local files. Graph views take the web view into their
// own container (`GraphWebView`); it is moved between them, never rebuilt.

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <optional>

class QWebChannel;
class QWebEngineProfile;


// What the page offers the program through the web channel: one entry for its messages.
class GraphMessages : public QObject {
    Q_OBJECT
public:
    explicit GraphMessages(QObject *parent = nullptr) : QObject(parent) {}
    // Called by the page with each message body.
    Q_INVOKABLE void post(const QJsonValue &body) { emit received(body); }

signals:
    void received(const QJsonValue &body);
};

// The web page object of the graph view: stays on its own page.
class GraphWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    GraphWebPage(QWebEngineProfile *profile, QObject *parent = nullptr);

    // Only the graph page itself may be loaded into the view; every other navigation (a link, a
    // dropped file, a script setting the location, a remote address) is refused.
    static bool allowsNavigation(const QUrl &url, bool isMainFrame);

    static inline const QUrl pageUrl = QUrl(QStringLiteral("qrc:/graph/graph.html"));

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
};

class GraphPage : public QObject {
    Q_OBJECT
public:
    using Tapped = std::function<void(const QString &kind, qint64 id)>;
    // Evaluates one script in the page; results and errors are ignored.
    using Evaluate = std::function<void(const QString &script)>;

    // Sets up the process for the web engine; call once, before the application object is made.
    static void prepareProcess();

    // The web engine refuses to run its sandbox as root and ends the whole process at the first
    // page it loads; a start as root (a container's or a rescue shell's desktop) runs the pages
    // without it instead. Call before the application object; returns the sentence that start
    // prints, empty when the process is not root or the sandbox was already switched off.
    static QString leaveTheSandboxForRoot();
    static const QString rootSandboxNotice;

    // The one page of the process, made with its web view on first use. Main thread, after the
    // application object exists; it goes away before the web engine does.
    static GraphPage &shared();
    // Whether the shared page exists already.
    static bool exists();
    // Deletes the shared page: its web view, then its page, then its profile. A program calls it
    // once its event loop has ended, while the application object still exists (the web engine's
    // pages must go before their profile, and the profile before the application).
    static void releaseShared();

    // A page without a web view whose scripts go to `evaluate` (for tests of the bridge alone).
    explicit GraphPage(Evaluate evaluate, QObject *parent = nullptr);
    ~GraphPage() override;

    // The web view showing the page; null for a page made without one.
    QWebEngineView *webView() const { return m_webView; }

    // Makes `window` composed through OpenGL from its first show, as it is once the web view is
    // in it: a shown window switched over later is made again, a tenth of a second or more on a
    // software OpenGL. Cheap (no web engine); does nothing where there is no OpenGL. Call before
    // the window is first shown. Main thread.
    static void prepareWindow(QWidget *window);
    // Keeps the web view in `window` while no graph view holds it: shown, one pixel in size, below
    // every other child and disabled (no pointer, no keyboard focus). The window is then composed
    // with the view from its first show and the view's renderer is ready before a graph first
    // opens; made at that moment instead, on a software OpenGL, the two stall the window for a
    // tenth of a second or more. Call before the window is first shown, or after `prepareWindow`.
    // Main thread.
    void parkIn(QWidget *window);
    // Takes the web view back to where it waits: the parking window, else hidden without parent.
    // Once the page has loaded, a parked page is hidden from the engine (no frames are made).
    void park();

    bool ready() const { return m_ready; }
    const QStringList &pending() const { return m_pending; }
    // The page has drawn the latest render.
    bool rendered() const { return m_rendered; }
    void setRendered(bool rendered);
    // The count of nodes the page reported with its latest "rendered"; none before one.
    std::optional<int> renderedNodes() const { return m_renderedNodes; }

    const Tapped &tapped() const { return m_tapped; }
    void setTapped(Tapped tapped) { m_tapped = std::move(tapped); }

    // Runs a script now when the page is ready, else queues it (a render replaces a waiting one).
    void runGraphScript(const QString &script);
    // "highlight(" + the text as a JSON string literal + ")".
    void highlight(const QString &text);
    // One message body from the page.
    void handleGraphMessage(const QJsonValue &body);

    // The script that draws a payload given as JSON text.
    static QString renderScript(const QByteArray &payloadJson);
    // Brings a drawn graph up to a newer payload of the same view, keeping the places of the nodes
    // already drawn; a page that has not drawn yet gets a render instead.
    void updateGraph(const QByteArray &payloadJson);

    // The page's renderer went away (a crash, or killed). The first time, the page loads again
    // and, once ready, gets the latest render and highlight again; when it goes away again before
    // it has drawn, the page gives up (`failed`).
    void rendererEnded();
    // The page gave up drawing; graph views show so.
    bool failed() const { return m_failed; }
    // A graph view coming on screen tries a page that gave up once more.
    void retryAfterFailure();

signals:
    void renderedChanged(bool rendered);
    void readyChanged();
    void failedChanged(bool failed);

private:
    GraphPage();
    void evaluate(const QString &script);

    void restIfParked();

    QPointer<QWebEngineView> m_webView;
    QPointer<QWidget> m_parking; // where the web view waits, inside the window given to `parkIn`
    QWebEngineProfile *m_profile = nullptr;
    GraphWebPage *m_page = nullptr;
    QWebChannel *m_channel = nullptr;
    GraphMessages *m_messages = nullptr;
    Evaluate m_evaluate;

    bool m_rendered = false;
    std::optional<int> m_renderedNodes;
    Tapped m_tapped;
    bool m_ready = false;
    QStringList m_pending;
    QString m_lastRender;    // the latest render script, sent again after a restart
    QString m_lastHighlight; // likewise the latest highlight
    bool m_restarted = false; // the page was loaded again and has not drawn since
    bool m_failed = false;
};
