#pragma once

// One question of a pond's chat with everything of its answer: the question bubble, the answer
// (or the progress line while it is written, or a fixed line when there is nothing to write), the
// error with the fallback, and the numbered passages, each of which opens its document at that
// passage. Only reads the turn; `setTurn` updates just the parts that changed, so a streamed
// answer does not rebuild the view.

#include "File_Veskaroon/DocViewer/DocumentRef.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "VeskGraph/PondChat.h"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <set>

class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

class PondTurnView final : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        bool answering = false;
        std::optional<PondsModel::Answerer> writer;
        std::optional<QString> wakingNote;
        std::function<void()> fallback; // empty: no fallback offered
        bool fallbackSends = false;
        bool fallbackHelp = false;
        bool operator==(const Inputs &other) const
        {
            return answering == other.answering && writer == other.writer && wakingNote == other.wakingNote
                && bool(fallback) == bool(other.fallback) && fallbackSends == other.fallbackSends
                && fallbackHelp == other.fallbackHelp;
        }
    };

    // `makeHelp` builds the button that offers to get or open Ollama (shown with `fallbackHelp`).
    PondTurnView(PondChat::Turn turn, Inputs inputs, OpenDocument openDocument,
                 std::function<QWidget *(QWidget *)> makeHelp = {}, QWidget *parent = nullptr);

    const PondChat::Turn &turn() const { return m_turn; }
    const Inputs &inputs() const { return m_inputs; }
    bool showSources() const { return m_showSources; }

    void setTurn(const PondChat::Turn &turn);
    void setInputs(Inputs inputs);

    // The progress line for a turn `elapsed` whole seconds after it was asked.
    static QString progressLine(const PondChat::Turn &turn, const std::optional<QString> &wakingNote, qint64 elapsed);
    // "Used 2 of 5 passages" / "Read 1 passage" / "Read 3 passages".
    static QString toggleText(const PondChat::Turn &turn);
    // The snippet without its marks, else the first 220 characters of the passage.
    static QString excerpt(const SearchHit &hit);
    // The title, then ", page " and the page when the hit has one.
    static QString titleLine(const SearchHit &hit);

private:
    void updateAnswer();
    void updateProgress();
    void updateError();
    void updateSources();
    bool expanded() const;

    PondChat::Turn m_turn;
    Inputs m_inputs;
    OpenDocument m_openDocument;
    std::function<QWidget *(QWidget *)> m_makeHelp;
    bool m_showSources = false;

    QLabel *m_question = nullptr;
    QLabel *m_answer = nullptr;
    QWidget *m_progress = nullptr;
    QLabel *m_progressLine = nullptr;
    QLabel *m_status = nullptr; // "Here's what the pond found:" or nothing found
    QWidget *m_errorPart = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_fallbackRow = nullptr;
    QWidget *m_sourcesPart = nullptr;
    QPushButton *m_toggle = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QTimer *m_tick = nullptr;
    // What the error and source parts were last built from.
    std::optional<std::pair<std::optional<QString>, Inputs>> m_errorBuiltFrom;
    std::optional<std::map<int, SearchHit>> m_rowsBuiltFrom;
    std::set<int> m_rowsCited;
};
