#pragma once

// The content of the main window. It is the sign-in gate (a progress indicator while the sign-in
// state is being checked, the sign-in screen while signed out or signing in, the navigation once
// signed in) and, when signed in, the navigation: a sidebar of destinations on the left and the
// screen of the selected destination beside it.
//
// Screens are handed in per destination with `setScreen`; a destination without a screen shows a
// plain page carrying its title.

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class AppModel;
struct PondInfo;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QStackedWidget;
class QVBoxLayout;
class SignInView;

class RootView : public QWidget {
    Q_OBJECT
public:
    // What the detail area shows.
    struct Destination {
        enum class Kind { lake, pond, history, videos, allPonds };
        Kind kind = Kind::pond;
        QUuid pondId; // only for `lake`

        static Destination lake(QUuid id) { return {Kind::lake, id}; }
        static Destination pond() { return {Kind::pond, {}}; }
        static Destination history() { return {Kind::history, {}}; }
        static Destination videos() { return {Kind::videos, {}}; }
        static Destination allPonds() { return {Kind::allPonds, {}}; }

        bool operator==(const Destination &) const = default;
    };

    // Which of its three faces the window shows.
    enum class Gate { checking, signIn, navigation };

    explicit RootView(AppModel &model, QWidget *parent = nullptr);

    Gate gate() const;
    // The sidebar selection; none shows the same as `pond`.
    const std::optional<Destination> &destination() const { return m_destination; }
    void setDestination(std::optional<Destination> destination);

    // The screen shown for `destination`; the view takes ownership. A screen set before replaces
    // the earlier one, which is deleted.
    void setScreen(const Destination &destination, QWidget *screen);
    // Builds the screen of one pond (a `lake`). Choosing a pond, or coming back to it, builds a
    // fresh screen, so its tab and selection start over.
    using PondScreenFactory = std::function<QWidget *(const PondInfo &pond, QWidget *parent)>;
    void setPondScreenFactory(PondScreenFactory factory);
    // The screen the detail area shows now.
    QWidget *currentScreen() const;
    // The title of a destination: the sidebar row's text (a pond's name for `lake`).
    QString title(const Destination &destination) const;

    QListWidget *sidebar() const { return m_sidebar; }
    // The context menu of a pond's sidebar row ("Update Now", "Delete Pond…"); none for a pond the
    // library does not list. The caller owns the menu.
    QMenu *pondMenu(const QUuid &pondId, QWidget *parent);
    // Asks whether to delete the pond and, once the user agrees, deletes it (moving the selection
    // off it first). The documents in its folders stay.
    void confirmDeletePond(const PondInfo &pond);
    // Whether the pond's row shows its ingest spinner.
    bool showsSpinner(const QUuid &pondId) const;
    SignInView *signInView() const { return m_signIn; }
    // The line across the top that tells what saved files could not be read at start; shown
    // until its Dismiss button is pressed, whether or not a desktop notification got out.
    QWidget *setAsideLine() const { return m_setAsideLine; }

signals:
    void destinationChanged();
    // "New Pond…" was chosen.
    void newPondRequested();

private:
    void updateGate();
    void rebuildSidebar();
    void selectInSidebar();
    void showDetail();
    void rowActivated(QListWidgetItem *item);
    QWidget *screenFor(const Destination &destination);
    void watchIngestors();
    void updateSpinners();
    // Marks the rows of ponds whose database stays closed, with why as their tooltip.
    void markClosedPonds();
    void showSetAside();

    AppModel &m_model;
    QWidget *m_setAsideLine = nullptr;
    QLabel *m_setAsideText = nullptr;
    QVBoxLayout *m_setAsideMargin = nullptr;
    QStackedWidget *m_gate = nullptr;
    QWidget *m_checking = nullptr;
    SignInView *m_signIn = nullptr;
    QWidget *m_navigation = nullptr;
    QListWidget *m_sidebar = nullptr;
    QStackedWidget *m_detail = nullptr;
    QWidget *m_empty = nullptr; // a `lake` whose pond has gone
    std::optional<Destination> m_destination = Destination::pond();
    std::vector<std::pair<Destination, QWidget *>> m_screens;
    PondScreenFactory m_pondScreenFactory;
    QPointer<QWidget> m_pondScreen; // the screen of the pond shown last
    std::optional<Destination> m_lastShown;
    bool m_rebuilding = false;
};
