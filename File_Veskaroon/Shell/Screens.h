#pragma once

// How the main window's screens are made from the root model: the drop screen with its result
// views and the overview across files.

#include "File_Veskaroon/Operations/PondView.h"
#include "File_Veskaroon/Results/ResultActions.h"

#include <functional>

class AppModel;
struct PondInfo;
class QWidget;

namespace Screens {

// What the result views need from the application: the client that revokes share links, the rest
// at the desktop's defaults.
ResultActions resultActions(const AppModel &model);

// The drop screen's hooks: files chosen through the model, the account refreshed after a run,
// each file's results and the overview followed as the batch changes.
PondView::Hooks pondViewHooks(AppModel &model, QWidget *window);

// The screen of one pond with its tabs: chat, things, timeline, review and documents (the graph
// canvas and the model tab are not there yet and show an empty page).
QWidget *pondScreen(AppModel &model, const PondInfo &pond, QWidget *parent);

// The new-pond sheet's window title.
inline const QString newPondTitle = QStringLiteral("New Pond");

// The sheet that makes a new pond; `created` gets the new pond.
void showNewPondSheet(AppModel &model, QWidget *parent, std::function<void(const PondInfo &)> created);

} // namespace Screens
