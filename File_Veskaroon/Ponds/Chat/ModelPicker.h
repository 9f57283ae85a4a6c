#pragma once

// The small menu at the end of a pond chat's footer that chooses who writes the pond's answers:
// the cloud service, a trained model the service hosts, or a trained model in the local Ollama.
// Its entries are built from the stored choices and the model lists each time it opens. While it
// is on screen it refreshes Ollama's model list and the account's trained models.

#include "Base/Async.h"
#include "File_Veskaroon/Ponds/Chat/AnswerModels.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "VeskGraph/PondInfo.h"

#include <QToolButton>

#include <functional>
#include <optional>

class QMenu;

class ModelPicker final : public QToolButton {
    Q_OBJECT
public:
    // One entry of the menu as it is built (for the view and its tests).
    struct Entry {
        enum class Kind { button, text, section };
        Kind kind = Kind::button;
        QString text;
        QString symbol;
        std::function<void()> act; // buttons only
        bool operator==(const Entry &other) const
        {
            return kind == other.kind && text == other.text && symbol == other.symbol;
        }
    };

    static inline const QString getOllamaText = QStringLiteral("Get Ollama Free from ollama.com…");

    ModelPicker(PondsModel *ponds, AnswerModels *models, PondInfo pond, QWidget *parent = nullptr);

    std::optional<PondsModel::Answerer> choice() const { return m_choice; }
    void setChoice(std::optional<PondsModel::Answerer> choice);

    // The label's text and symbol for the current choice.
    QString labelText() const;
    QString labelSymbol() const;
    // The menu's entries as they stand now.
    std::vector<Entry> entries() const;
    // Builds the menu from the current values (also done each time it opens).
    void rebuildMenu();
    QMenu *choices() const { return m_menu; }

signals:
    // The pond's stored choice has changed through the menu.
    void chosen();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // The label ends in its own arrow: the style's menu arrow is left out.
    void initStyleOption(QStyleOptionToolButton *option) const override;

private:
    static QCoro::Task<void> refresh(QPointer<AnswerModels> models, std::stop_token token);
    void updateLabel();
    QString suffix() const;

    PondsModel *m_ponds;
    QPointer<AnswerModels> m_models;
    PondInfo m_pond;
    std::optional<PondsModel::Answerer> m_choice;
    QMenu *m_menu;
    Async::TaskHandle *m_refresh;
};
