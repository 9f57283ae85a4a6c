#pragma once

// What a screen shows while it has nothing to list: a short title, one symbol and a sentence in
// the vesk's voice, centred.

#include <QIcon>
#include <QString>
#include <QWidget>

class QLabel;

class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    EmptyStateView(QString title, QString symbol, QString description, QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    const QString &symbol() const { return m_symbol; }
    const QString &description() const { return m_description; }

private:
    QString m_title;
    QString m_symbol;
    QString m_description;
};

// The icon drawn for a symbol name ("clock", "film", "trash", ...): the desktop theme's nearest
// icon, or an empty icon when the theme has none.
QIcon symbolIcon(const QString &symbol);
