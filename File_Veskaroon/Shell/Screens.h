#pragma once

// How the main window's screens are made from the root model: the drop screen with its result
// views and the overview across files.

#include "File_Veskaroon/Operations/PondView.h"
#include "File_Veskaroon/Results/ResultActions.h"

class AppModel;
class QWidget;

namespace Screens {

// What the result views need from the application: the client that revokes share links, the rest
// at the desktop's defaults.
ResultActions resultActions(const AppModel &model);

// The drop screen's hooks: files chosen through the model, the account refreshed after a run,
// each file's results and the overview followed as the batch changes.
PondView::Hooks pondViewHooks(AppModel &model, QWidget *window);

} // namespace Screens
