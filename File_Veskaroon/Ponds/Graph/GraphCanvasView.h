#pragma once

// The pond screen's Graph tab: a bar of controls (the kind filter "Show", the "Documents" switch,
// the find field, "Fit" and "Shuffle") above the shared graph web page, which it draws the pond's
// graph into. It draws once when made and again whenever the kind filter or the documents switch
// changes; the find text is highlighted at every change. A clicked thing opens on the pond screen's
// Things tab (`entityOpened`, and `showEntity` of the screen the canvas lies in); a clicked
// document opens in a document window through `openDocument`. While the page has not drawn the
// latest render, a waiting overlay covers the graph.
//
// The pond screen's tab factory builds it for the Graph tab:
//     new GraphCanvasView(ponds.library().store(pond), openDocument, parent)

#include "File_Veskaroon/DocViewer/DocumentRef.h"
#include "File_Veskaroon/Ponds/Graph/GraphPage.h"
#include "File_Veskaroon/Ponds/Screen/PondTab.h"
#include "File_Veskaroon/Ponds/StoreRead.h"
#include "VeskGraph/PondDocument.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class GraphWebView;
class PondStore;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class GraphCanvasView : public QWidget, public GraphFollower {
    Q_OBJECT
public:
    // At most this many things per drawing, the most mentioned first.
    static constexpr int nodeLimit = 120;
    // Loads ahead what building the first canvas would otherwise load on the spot: the find
    // field's clear icon comes from the icon theme and an image plugin the first time (8 ms, a
    // tenth of the first Graph tab's opening). Main thread, after the application object exists.
    static void preload();
    // What the cover over the graph says while the page draws: the drawing itself, or, while the
    // pond is being written, the mapping that goes on under it.
    static inline const QString waitingText = QStringLiteral("Drawing the graph…");
    static inline const QString mappingText = QStringLiteral("Mapping the pond…");
    static inline const QString failedText =
        QStringLiteral("The graph could not be drawn. Open the Graph tab again to try once more.");

    // `store` is the pond's open store, or null when it could not be opened. Uses the shared page.
    // `busy` tells whether the pond is being written now: the payload is then built on the worker
    // pool, so the window never waits for the writer (unset: never busy).
    explicit GraphCanvasView(std::shared_ptr<PondStore> store, OpenDocument openDocument = {}, QWidget *parent = nullptr,
                             std::function<bool()> busy = {});
    GraphCanvasView(std::shared_ptr<PondStore> store, GraphPage &page, OpenDocument openDocument = {},
                    QWidget *parent = nullptr, std::function<bool()> busy = {});

    // ---- view state ------------------------------------------------------------------------------
    // The kind filter; none for every kind.
    const std::optional<QString> &type() const { return m_type; }
    void setType(const std::optional<QString> &type);
    bool documents() const { return m_documents; }
    void setDocuments(bool documents);
    const QString &find() const { return m_find; }
    void setFind(const QString &find);
    // The names of the pond's kinds of thing, as the picker offers them after "Everything".
    QStringList kinds() const;
    // "<kind>-true": what the drawing follows.
    QString renderIdentity() const;

    // ---- actions ---------------------------------------------------------------------------------
    // Builds the payload from the store and sends it to the page.
    void renderGraph();
    // Brings the drawing up to what the store holds now, keeping the places of the nodes drawn.
    void followGraph() override;
    void fit();
    void shuffle();
    // What a click on the page does with a node's kind and id. A document is looked up off the
    // main thread while the pond is being written, and opens when it is found.
    void openTapped(const QString &kind, qint64 id);

    // ---- parts, for tests --------------------------------------------------------------------------
    QComboBox *showPicker() const { return m_show; }
    QCheckBox *documentsSwitch() const { return m_documentsBox; }
    QLineEdit *findField() const { return m_findField; }
    QPushButton *fitButton() const { return m_fit; }
    QPushButton *shuffleButton() const { return m_shuffle; }
    GraphWebView *webArea() const { return m_web; }
    QWidget *waitingOverlay() const { return m_overlay; }
    QLabel *waitingLabel() const { return m_waitingText; }

signals:
    // A thing was clicked in the graph.
    void entityOpened(qint64 id);

private:
    void build();
    void reloadKinds();
    void fillKinds(const QStringList &names);
    void showWaiting();
    void sendPayload(bool update);

    std::shared_ptr<PondStore> m_store;
    GraphPage &m_page;
    OpenDocument m_openDocument;

    std::optional<QString> m_type;
    bool m_documents = true;
    QString m_find;
    QString m_renderedIdentity;
    std::function<bool()> m_busy;
    StoreRead<QByteArray> m_payload{this};
    StoreRead<QStringList> m_kinds{this};
    StoreRead<std::optional<PondDocument>> m_tapped{this};

    QComboBox *m_show = nullptr;
    QCheckBox *m_documentsBox = nullptr;
    QLineEdit *m_findField = nullptr;
    QPushButton *m_fit = nullptr;
    QPushButton *m_shuffle = nullptr;
    GraphWebView *m_web = nullptr;
    QWidget *m_overlay = nullptr;
    QLabel *m_waitingText = nullptr;
};
