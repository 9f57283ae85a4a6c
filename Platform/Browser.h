#pragma once

// Hands a web page to the desktop's browser through `xdg-open`.

#include <QUrl>

#include <chrono>

namespace Browser {

// Asks `xdg-open` to show `page` and says whether a browser took it: true when the opener ended
// successfully, or is still running after `patience` (it then waits on a browser it started in the
// foreground, which has the page); false when it could not be started or ended with a failure (no
// browser, no handler for the address). Never kills the opener. Blocks for up to `patience`: call
// it off the main thread.
bool open(const QUrl &page, std::chrono::milliseconds patience = std::chrono::seconds(20));

} // namespace Browser
