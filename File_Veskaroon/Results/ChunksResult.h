#pragma once

// A chunk list: how many chunks, the first five (each with its context line when it has one, and at
// most four lines of text), and saving them as the chunks file.

#include "File_Veskaroon/Results/ResultActions.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class ChunksResult final : public QWidget {
    Q_OBJECT
public:
    ChunksResult(const std::vector<QString> &chunks, const std::optional<std::vector<std::optional<QString>>> &contexts,
                 QString filename, const ResultActions &actions, QWidget *parent = nullptr);

    static constexpr std::size_t previewCount = 5;
    static constexpr int previewLines = 4;
};
