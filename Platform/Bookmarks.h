#pragma once

// Persistent references to folders the user picked. On this desktop a bookmark is simply the
// folder's absolute path in UTF-8: there is no sandbox, so opening and closing access always
// succeed, and a bookmark whose target has gone still resolves, reported as stale.

#include "Base/Error.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Bookmarks {

// A location that cannot be remembered (not an absolute local path, or nothing there).
class BookmarkError : public MessageError {
public:
    using MessageError::MessageError;
};

// The bookmark data of the item at `path` (made absolute and cleaned). Throws BookmarkError when
// the path is empty or nothing exists there.
QByteArray create(const QString &path);

struct Resolution {
    QString path;
    bool stale = false; // nothing exists at the path any more
};

// The location the data names; nothing for data that is not a bookmark (empty, not UTF-8, not an
// absolute path, or holding a NUL). Never throws and writes nothing.
std::optional<Resolution> resolve(const QByteArray &data);

// Opening and closing access to a resolved location; always granted here.
bool startAccess(const QString &path);
void stopAccess(const QString &path);

// Access held for the lifetime of the object.
class ScopedAccess {
public:
    explicit ScopedAccess(QString path) : m_path(std::move(path)), m_granted(startAccess(m_path)) {}
    ~ScopedAccess()
    {
        if (m_granted)
            stopAccess(m_path);
    }
    ScopedAccess(const ScopedAccess &) = delete;
    ScopedAccess &operator=(const ScopedAccess &) = delete;
    bool granted() const { return m_granted; }

private:
    QString m_path;
    bool m_granted;
};

} // namespace Bookmarks
