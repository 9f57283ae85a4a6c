#pragma once

// Small pieces the result views share: labels that always show their text as plain text (never as
// markup, whatever a document holds), in the roles the views use (secondary, caption, red …), and
// the counted phrases ("1 page", "7 chunks").

#include <QLabel>
#include <QString>

class QHBoxLayout;

namespace ResultText {

enum class Role { body, secondary, caption, callout, red, green, orange };

// A label that shows `text` as plain text in `role`; `selectable` lets the user select and copy it.
QLabel *label(const QString &text, Role role = Role::body, bool selectable = false, QWidget *parent = nullptr);

// A label with a leading symbol (its name is kept as the "symbol" property for the icon table).
QWidget *symbolLabel(const QString &text, const QString &symbol, Role role, QWidget *parent = nullptr);

// Lets a wrapped label be narrower than its longest word (a long address, a file name): it takes
// the width its column gives and wraps there, so it never widens the results pane.
void letNarrow(QLabel *label);

// `count` in plain digits, a space and `noun`, with "s" unless the count is exactly 1.
QString counted(qint64 count, const QString &noun);

} // namespace ResultText
