#pragma once

// "All Ponds": one query searched in every pond the user may open (locked ponds only once opened
// in this run), the best passages listed under their ponds' names. A search runs 0.3 s after the
// last change of the query, pond after pond; a blank query shows the starting view and finds
// nothing. A row opens the passage's document at the passage the way the desktop opens items
// (a double click, or a single click where the desktop is set so). Leaving the view clears it.
//
//     auto *view = new PondSearchView(appModel.ponds(), openDocument);

#include "File_Veskaroon/DocViewer/DocumentRef.h"
#include "VeskGraph/PondInfo.h"
#include "VeskGraph/SearchHit.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <utility>
#include <vector>

class PondsModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QTimer;

// One found passage: the file's icon, the document's title, its page when it has one, and the
// excerpt with the matched words in bold.
class HitRow final : public QWidget {
    Q_OBJECT
public:
    explicit HitRow(const SearchHit &hit, QWidget *parent = nullptr);

    const SearchHit &hit() const { return m_hit; }
    QLabel *icon() const { return m_icon; }
    QLabel *title() const { return m_title; }
    QLabel *page() const { return m_page; } // null without a page
    QLabel *excerpt() const { return m_excerpt; }

    // The excerpt's pieces, in order, each with whether it is emphasised: the snippet (else the
    // first 280 characters of the passage) cut at every "«" and "»", the marks dropped; the pieces
    // at odd positions are the emphasised ones.
    static std::vector<std::pair<QString, bool>> excerptPieces(const SearchHit &hit);
    // The pieces as rich text: every piece escaped, the emphasised ones in bold.
    static QString excerptHtml(const SearchHit &hit, const QColor &primary);
    // "page 3".
    static QString pageText(int page);

protected:
    // The matched words take the main text colour of the appearance now shown.
    void changeEvent(QEvent *event) override;

private:
    SearchHit m_hit;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_page = nullptr;
    QLabel *m_excerpt = nullptr;
};

class PondSearchView final : public QWidget {
    Q_OBJECT
public:
    struct Found {
        PondInfo pond;
        SearchHit hit;
    };

    static constexpr int hitsPerPond = 10;
    static constexpr int hitsShown = 40;
    static constexpr int waitMs = 300;

    explicit PondSearchView(PondsModel &ponds, OpenDocument openDocument = {}, QWidget *parent = nullptr);

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    const std::vector<Found> &hits() const { return m_hits; }

    // Searches every pond that may be opened with the current query and replaces the hits. A
    // search that a newer one overtook keeps its findings to itself. The ponds searched are those
    // listed, and the locked ones opened, when it starts; a search still waiting for the query to
    // rest is dropped, as this one searches the same query. A pond whose database is not open
    // yet is opened off the main thread: the hits of the open ponds show meanwhile, and each
    // such pond adds its own once it is open.
    QCoro::Task<void> searchAll();
    // Whether a search waits for the query to rest (0.3 s after the last change).
    bool searchWaiting() const;

    // "By words or meaning, across 3 ponds.", counting the ponds a search reaches: a locked pond
    // not opened in this run, and one whose database is damaged or newer, are not counted.
    static QString startingDescription(qsizetype ponds);
    // The line over the hits: "Searched across 2 ponds. Still opening: Letters. Their passages
    // join the list once they're open. Not searched: Old (its database can't be read)."
    static QString statusText(qsizetype searched, const QStringList &opening, const QStringList &notSearched);
    QLabel *statusLabel() const { return m_status; }
    // Whether the pond's hits may show now: it is not locked, or it was opened in this run.
    static bool searchable(const PondsModel &ponds, const PondInfo &pond);
    static QString noResultsTitle(const QString &query);

    QLineEdit *searchField() const { return m_field; }
    QStackedWidget *pages() const { return m_pages; }
    QWidget *startingView() const { return m_starting; }
    QLabel *startingText() const { return m_startingText; }
    QWidget *noResultsView() const { return m_noResults; }
    QLabel *noResultsText() const { return m_noResultsTitle; }
    QListWidget *list() const { return m_list; }
    // Calls the open action for the row, as a double click does, with the hit's named passage.
    void openRow(int row);
    // The passage a hit opens its document at: the part of the hit's passage that its row shows.
    // A long passage holds several pieces (blank-line apart), the first of them repeated from the
    // passage before it; when the hit shows the words it matched (its snippet), the lines of the
    // piece holding those words that the snippet stands in; otherwise the whole passage, whose
    // beginning the row shows.
    static QString namedPassage(const SearchHit &hit);
    // The tooltip of a row: how the desktop opens items (a click or a double click).
    static QString openHint(const QWidget *list);

signals:
    // A search replaced the hits: once it ends, or sooner while ponds it searches still open.
    void searched();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    static QCoro::Task<void> searchIn(QPointer<PondSearchView> self, QPointer<PondsModel> ponds, QString query,
                                      quint64 generation);
    void setHits(std::vector<Found> hits);
    void setStatus(const QString &text);
    void refresh();
    qsizetype searchableCount() const;
    static QString whyNotSearched(const PondsModel &ponds, const PondInfo &pond);

    QPointer<PondsModel> m_ponds;
    OpenDocument m_openDocument;
    QString m_query;
    std::vector<Found> m_hits;
    quint64 m_generation = 0;

    QString m_statusText;

    QLineEdit *m_field;
    QLabel *m_status;
    QTimer *m_wait;
    QStackedWidget *m_pages;
    QWidget *m_starting;
    QLabel *m_startingText;
    QWidget *m_noResults;
    QLabel *m_noResultsTitle;
    QListWidget *m_list;
};
