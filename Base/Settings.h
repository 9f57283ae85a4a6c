#pragma once

#include "Base/Json.h"

#include <QObject>
#include <QString>

#include <mutex>

// The user defaults: one JSON file of small settings, written whole on every change. Getters give
// the fallback when a key is missing or holds a value of another type. Keys are the settings'
// own names ("runOptions", "appearance", "chat.local." followed by a pond's id, ...).
class Settings : public QObject {
    Q_OBJECT
public:
    // `folder` holds "settings.json"; the application passes Paths::configFolder().
    explicit Settings(QString folder, QObject *parent = nullptr);

    QString filePath() const { return m_path; }
    // Whether the file was there at start but could not be read (the defaults serve then).
    bool fileWasUnreadable() const { return m_fileWasUnreadable; }
    // Whether that file is still in its place, to be moved aside by the next write.
    bool keepsAsideAtNextSave() const { return m_keepAsideBeforeWrite; }
    // Why the last save failed ("The vesk couldn't save your settings. Could not write …"), or
    // empty once a save lands. A failed save keeps the change in memory and the file as it was.
    QString saveError() const;

    bool contains(const QString &key) const;
    QString string(const QString &key, const QString &fallback = {}) const;
    bool boolean(const QString &key, bool fallback = false) const;
    qint64 integer(const QString &key, qint64 fallback = 0) const;
    double number(const QString &key, double fallback = 0) const;
    QByteArray data(const QString &key, const QByteArray &fallback = {}) const;
    QStringList strings(const QString &key, const QStringList &fallback = {}) const;
    Json::Value value(const QString &key) const;

    void setString(const QString &key, const QString &value);
    void setBoolean(const QString &key, bool value);
    void setInteger(const QString &key, qint64 value);
    void setNumber(const QString &key, double value);
    void setData(const QString &key, const QByteArray &value);
    void setStrings(const QString &key, const QStringList &value);
    void setValue(const QString &key, Json::Value value);
    void remove(const QString &key);

signals:
    void changed(const QString &key);
    // `saveError` changed.
    void saveErrorChanged();

private:
    void store(const QString &key, Json::Value value);
    // Writes the file; false when `saveError` changed.
    bool save();

    QString m_path;
    mutable std::mutex m_mutex;
    Json::Value m_values;
    bool m_keepAsideBeforeWrite = false;
    bool m_fileWasUnreadable = false;
    QString m_saveError;
};
