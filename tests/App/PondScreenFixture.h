#pragma once

// The pond pages' fixture with the screens' actions recorded instead of shown, for the tests of
// the pond screens.

#include "File_Veskaroon/Ponds/Screen/PondScreenActions.h"

#include "PondPagesFixture.h"

#include <QStringList>

#include <optional>
#include <vector>

class PondScreenFixture : public PondPagesFixture {
protected:
    void SetUp() override
    {
        settlingWaitsForMapping = true;
        PondPagesFixture::SetUp();
        actions.showError = [this](const QString &message, QWidget *) { errors << message; };
        actions.openFolder = [this](const QUrl &folder) { opened.push_back(folder); };
        actions.showItems = [this](const std::vector<QUrl> &items) { shown.push_back(items); };
        actions.chooseFolder = [this](const QString &prompt) {
            prompts << prompt;
            return nextFolder;
        };
    }

    PondScreenActions actions;
    QStringList errors;
    std::vector<QUrl> opened;
    std::vector<std::vector<QUrl>> shown;
    QStringList prompts;
    std::optional<QUrl> nextFolder;
};
