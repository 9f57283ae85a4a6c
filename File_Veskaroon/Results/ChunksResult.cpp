#include "File_Veskaroon/Results/ChunksResult.h"

#include "File_Veskaroon/Brand/Kit.h"

#include "File_Veskaroon/Results/ResultText.h"
#include "File_Veskaroon/Results/SaveButton.h"
#include "File_Veskaroon/Results/WrapLayout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ChunksResult::ChunksResult(const std::vector<QString> &chunks, const std::optional<std::vector<std::optional<QString>>> &contexts,
                           QString filename, const ResultActions &actions, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    QLabel *count = ResultText::label(ResultText::counted(qint64(chunks.size()), QStringLiteral("chunk")), ResultText::Role::secondary, false, this);
    count->setObjectName(QStringLiteral("count"));
    layout->addWidget(count);

    for (std::size_t i = 0; i < chunks.size() && i < previewCount; ++i) {
        auto *preview = new QFrame(this);
        preview->setObjectName(QStringLiteral("chunk"));
        preview->setProperty("position", qulonglong(i));
        Kit::setPanel(preview, Brand::Surface::paleCard, 8);
        auto *inner = new QVBoxLayout(preview);
        inner->setContentsMargins(8, 8, 8, 8);
        inner->setSpacing(4);
        if (contexts && i < contexts->size() && (*contexts)[i]) {
            QLabel *context = ResultText::label(*(*contexts)[i], ResultText::Role::caption, false, preview);
            context->setObjectName(QStringLiteral("context"));
            QFont italic = context->font();
            italic.setItalic(true);
            context->setFont(italic);
            inner->addWidget(context);
        }
        QLabel *text = ResultText::label(chunks[i], ResultText::Role::body, true, preview);
        ResultText::letNarrow(text);
        text->setObjectName(QStringLiteral("text"));
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * previewLines);
        inner->addWidget(text);
        layout->addWidget(preview);
    }

    auto *bar = new WrapLayout(nullptr, 8);
    auto *save = new SaveButton(ResultSaving::chunksJSON(chunks, contexts), std::nullopt, std::move(filename), QStringLiteral("Save…"),
                                actions, this);
    save->setObjectName(QStringLiteral("save"));
    bar->addTrailing(save);
    layout->addLayout(bar);
}
