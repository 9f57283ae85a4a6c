#include "File_Veskaroon/Anywhere/AnywhereSettings.h"

#include "Base/Settings.h"

AnywhereSettings::AnywhereSettings(std::shared_ptr<Settings> defaults, QObject *parent)
    : QObject(parent), m_defaults(std::move(defaults)), m_values(AnywhereValues::read(*m_defaults))
{
    connect(m_defaults.get(), &Settings::changed, this, [this](const QString &key) {
        if (!m_saving && AnywhereValues::isAnywhereKey(key))
            reload();
    });
}

void AnywhereSettings::setOptions(RunOptions options)
{
    AnywhereValues values = m_values;
    values.options = std::move(options);
    assign(std::move(values));
}

void AnywhereSettings::setDestinationBookmark(std::optional<QByteArray> bookmark)
{
    AnywhereValues values = m_values;
    values.destinationBookmark = std::move(bookmark);
    assign(std::move(values));
}

void AnywhereSettings::setClipboardHotKey(bool on)
{
    AnywhereValues values = m_values;
    values.clipboardHotKey = on;
    assign(std::move(values));
}

void AnywhereSettings::setTrayHotKey(bool on)
{
    AnywhereValues values = m_values;
    values.trayHotKey = on;
    assign(std::move(values));
}

void AnywhereSettings::setTrayOperations(OperationSet operations)
{
    AnywhereValues values = m_values;
    values.trayOperations = std::move(operations);
    assign(std::move(values));
}

void AnywhereSettings::assign(AnywhereValues values)
{
    const AnywhereValues before = std::exchange(m_values, std::move(values));
    save();
    announce(before);
}

void AnywhereSettings::save()
{
    m_saving = true;
    m_values.write(*m_defaults);
    m_saving = false;
}

void AnywhereSettings::announce(const AnywhereValues &before)
{
    if (before.options != m_values.options)
        emit optionsChanged();
    if (before.destinationBookmark != m_values.destinationBookmark)
        emit destinationBookmarkChanged();
    if (before.clipboardHotKey != m_values.clipboardHotKey)
        emit clipboardHotKeyChanged();
    if (before.trayHotKey != m_values.trayHotKey)
        emit trayHotKeyChanged();
    if (before.trayOperations != m_values.trayOperations)
        emit trayOperationsChanged();
}

void AnywhereSettings::reload()
{
    const AnywhereValues before = std::exchange(m_values, AnywhereValues::read(*m_defaults));
    announce(before);
}
