#pragma once

// Checks the password of the user this program runs as, through the system's PAM stack: the
// desktop's counterpart of asking the device owner to authenticate.

#include <QCoroTask>
#include <QString>

namespace UserAuthentication {

// The PAM service whose stack is run. "login" is present on every Debian system (and every other
// Linux distribution) and runs the system's ordinary password check (common-auth, common-account)
// behind its failure delay; we only authenticate and check the account, never open a session.
inline constexpr const char *serviceName = "login";

struct Result {
    enum class Kind { success, wrongPassword, unavailable };
    Kind kind = Kind::unavailable;
    // The sentence for the user; empty on success.
    QString message;

    bool succeeded() const { return kind == Kind::success; }
};

inline const QString wrongPasswordMessage = QStringLiteral("Incorrect password. Try again.");
inline const QString expiredPasswordMessage =
    QStringLiteral("Your password has expired. Change it, then try again.");
// "%1" is PAM's own description of what went wrong.
inline const QString unavailableMessage = QStringLiteral("Your password can't be checked on this computer (%1).");

// Blocking: runs `serviceName` for the current user (getpwuid(geteuid())) with `password` (UTF-8,
// need not be terminated), answering PAM's hidden prompt with it. A refusal by the stack is a
// wrong password (after the stack's own delay); any other failure is unavailable. The password
// is never logged, and every copy made here is overwritten before its memory is released.
Result checkPassword(const char *password, size_t size);

// `checkPassword` on the worker pool; resumes on the calling thread. Never throws.
QCoro::Task<Result> verifyUserPassword(const QString &password);

} // namespace UserAuthentication
