/*
 * Runs a password through PAM for the effective user's account and turns the PAM status into a
 * Result. verifyUserPassword moves the password into a wiping buffer and sends it to a worker,
 * where checkPassword finds the account name, takes a process-wide lock and opens a PAM
 * transaction. PAM calls back into converse while it authenticates; the Conversation on
 * checkPassword's stack brings it the password and records that it was used. The account check
 * runs only after the password is accepted.
 */
#include "Platform/UserAuthentication.h"

#include "Base/Async.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <pwd.h>
#include <security/pam_appl.h>
#include <string.h>
#include <unistd.h>

namespace UserAuthentication {

namespace {

// A byte buffer that is overwritten before its memory goes back.
class SecretBytes {
public:
    SecretBytes(const char *data, size_t size) : m_bytes(data, data + size) {}
    // Moving takes over the vector's memory and leaves the source empty, so no second copy of the
    // bytes arises that would need wiping.
    SecretBytes(SecretBytes &&other) noexcept : m_bytes(std::move(other.m_bytes)) {}
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    SecretBytes &operator=(SecretBytes &&) = delete;
    ~SecretBytes()
    {
        // explicit_bzero is used because a plain memset just before the memory is freed may be
        // optimised away.
        if (!m_bytes.empty())
            explicit_bzero(m_bytes.data(), m_bytes.size());
    }

    const char *data() const { return m_bytes.data(); }
    size_t size() const { return m_bytes.size(); }

private:
    std::vector<char> m_bytes;
};

// What converse needs during one PAM transaction. The password is borrowed, so it must outlive the
// PAM handle.
struct Conversation {
    const char *password = nullptr;
    size_t size = 0;
    bool answered = false;
};

// Wipes and frees a reply array, even one filled only in part: entries not yet answered are null
// from calloc and are skipped.
void dropResponses(pam_response *responses, int count)
{
    if (!responses)
        return;
    for (int i = 0; i < count; ++i) {
        if (char *text = responses[i].resp) {
            explicit_bzero(text, std::strlen(text));
            std::free(text);
        }
    }
    std::free(responses);
}

// Answers the one hidden prompt (the password) and takes note of messages without keeping them.
// A visible prompt or a second hidden one asks for something we do not have: the conversation
// fails, and the check is unavailable rather than answered with the password again.
int converse(int count, const pam_message **messages, pam_response **out, void *data)
{
    auto *conversation = static_cast<Conversation *>(data);
    if (count <= 0 || count > PAM_MAX_NUM_MSG || !out)
        return PAM_CONV_ERR;
    *out = nullptr;
    // Zeroed, so messages that need no reply keep a null text. On success PAM owns the array and
    // its texts and releases them with free(), hence calloc and malloc rather than new.
    auto *responses = static_cast<pam_response *>(std::calloc(size_t(count), sizeof(pam_response)));
    if (!responses)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        switch (messages[i]->msg_style) {
        case PAM_PROMPT_ECHO_OFF: {
            if (conversation->answered) {
                dropResponses(responses, count);
                return PAM_CONV_ERR;
            }
            auto *text = static_cast<char *>(std::malloc(conversation->size + 1));
            if (!text) {
                dropResponses(responses, count);
                return PAM_BUF_ERR;
            }
            std::memcpy(text, conversation->password, conversation->size);
            text[conversation->size] = '\0';
            responses[i].resp = text;
            conversation->answered = true;
            break;
        }
        case PAM_ERROR_MSG:
        case PAM_TEXT_INFO:
            break;
        default:
            dropResponses(responses, count);
            return PAM_CONV_ERR;
        }
    }
    *out = responses;
    return PAM_SUCCESS;
}

// Must run before pam_end, as it passes the handle to PAM. Without a description the number of the
// status is shown instead.
Result unavailable(pam_handle_t *handle, int status)
{
    const char *description = pam_strerror(handle, status);
    return {Result::Kind::unavailable,
            unavailableMessage.arg(description ? QString::fromLocal8Bit(description) : QString::number(status))};
}

std::string currentUserName()
{
    const uid_t uid = geteuid();
    // sysconf gives -1 when the system states no limit; the buffer then starts at 16384 bytes and
    // doubles for as long as the entry does not fit.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry{};
    passwd *found = nullptr;
    while (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    // pw_name points into the local buffer, so the name is copied out. A failed look-up leaves
    // `found` null and gives an empty name, which checkPassword reports as unavailable.
    return found && found->pw_name ? std::string(found->pw_name) : std::string();
}

} // namespace

Result checkPassword(const char *password, size_t size)
{
    const std::string user = currentUserName();
    if (user.empty())
        return {Result::Kind::unavailable, unavailableMessage.arg(QStringLiteral("no account for this user"))};

    // PAM modules are not all safe to run side by side in one process: one check at a time.
    static std::mutex oneAtATime;
    std::lock_guard lock(oneAtATime);

    Conversation conversation{password, size, false};
    const pam_conv conv{&converse, &conversation};
    pam_handle_t *handle = nullptr;
    int status = pam_start(serviceName, user.c_str(), &conv, &handle);
    if (status != PAM_SUCCESS) {
        Result result = unavailable(handle, status);
        if (handle)
            pam_end(handle, status);
        return result;
    }

    Result result;
    status = pam_authenticate(handle, PAM_SILENT);
    // Only this status blames the password; other failures, such as a module that cannot run, must
    // not tell the user that it was mistyped.
    if (status == PAM_AUTH_ERR) {
        result = {Result::Kind::wrongPassword, wrongPasswordMessage};
    } else if (status != PAM_SUCCESS) {
        result = unavailable(handle, status);
    } else {
        // A correct password is not enough: the account itself may be expired or barred.
        status = pam_acct_mgmt(handle, PAM_SILENT);
        if (status == PAM_SUCCESS)
            result = {Result::Kind::success, QString()};
        else if (status == PAM_NEW_AUTHTOK_REQD)
            result = {Result::Kind::unavailable, expiredPasswordMessage};
        else
            result = unavailable(handle, status);
    }
    pam_end(handle, status);
    return result;
}

QCoro::Task<Result> verifyUserPassword(const QString &password)
{
    QByteArray utf8 = password.toUtf8();
    SecretBytes secret(utf8.constData(), size_t(utf8.size()));
    // QByteArray frees its memory without clearing it, so this copy is wiped as soon as `secret`
    // holds the bytes.
    explicit_bzero(utf8.data(), size_t(utf8.size()));
    // The closure owns the secret, so the bytes stay valid while the worker runs and are wiped
    // when the closure is destroyed. Exceptions, such as a failed allocation, become an
    // unavailable result.
    return Async::run([secret = std::move(secret)]() noexcept -> Result {
        try {
            return checkPassword(secret.data(), secret.size());
        } catch (...) {
            return {Result::Kind::unavailable, unavailableMessage.arg(QStringLiteral("internal error"))};
        }
    });
}

} // namespace UserAuthentication
