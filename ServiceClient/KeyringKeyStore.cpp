// GLib names a struct member "signals", which Qt defines as a keyword: libsecret comes first.
#include <libsecret/secret.h>

#include "ServiceClient/KeyringKeyStore.h"

#include "ServiceClient/VeskError.h"

#include <QByteArray>

#include <memory>

namespace {

const SecretSchema *schema()
{
    static const SecretSchema deviceKeySchema = {
        "com.file-vesk.DeviceKey",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"access-group", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &deviceKeySchema;
}

// The attributes that find the item. The table points into `bytes`, which must outlive it.
struct Query {
    QByteArray service, account, accessGroup;
    std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)> table{nullptr, &g_hash_table_unref};

    Query(const QString &s, const QString &a, const std::optional<QString> &group)
        : service(s.toUtf8()), account(a.toUtf8()), accessGroup(group ? group->toUtf8() : QByteArray())
    {
        table.reset(g_hash_table_new(g_str_hash, g_str_equal));
        g_hash_table_insert(table.get(), const_cast<char *>("service"), service.data());
        g_hash_table_insert(table.get(), const_cast<char *>("account"), account.data());
        if (group)
            g_hash_table_insert(table.get(), const_cast<char *>("access-group"), accessGroup.data());
    }
};

struct ErrorHolder {
    GError *error = nullptr;
    ~ErrorHolder()
    {
        if (error)
            g_error_free(error);
    }
};

enum class Left { nothing, unlocked, locked, unknown };

// What the keyring still holds under the query's attributes, locked items included, asked
// without unlocking anything (so without a prompt); unknown when the keyring cannot be asked.
Left leftItems(const Query &query)
{
    ErrorHolder failure;
    GList *items = secret_service_search_sync(nullptr, schema(), query.table.get(), SECRET_SEARCH_ALL, nullptr,
                                              &failure.error);
    if (failure.error)
        return Left::unknown;
    Left left = Left::nothing;
    for (GList *item = items; item; item = item->next)
        left = secret_item_get_locked(SECRET_ITEM(item->data)) ? Left::locked
               : left == Left::locked                            ? Left::locked
                                                                 : Left::unlocked;
    g_list_free_full(items, g_object_unref);
    return left;
}

} // namespace

KeyringKeyStore::KeyringKeyStore(QString service, QString account, std::optional<QString> accessGroup)
    : m_service(std::move(service)), m_account(std::move(account)), m_accessGroup(std::move(accessGroup))
{
}

KeyringKeyStore KeyringKeyStore::deviceKey()
{
    return KeyringKeyStore(QStringLiteral("com.file-vesk.device-key"), QStringLiteral("device"));
}

KeyringKeyStore KeyringKeyStore::pendingRevocation()
{
    return KeyringKeyStore(QStringLiteral("com.file-vesk.device-key"), QStringLiteral("pending-revocation"));
}

std::optional<QString> KeyringKeyStore::load() const
{
    Query query(m_service, m_account, m_accessGroup);
    ErrorHolder failure;
    gchar *secret = secret_password_lookupv_sync(schema(), query.table.get(), nullptr, &failure.error);
    // No keyring, a locked or refusing one, and no item all read as no key.
    if (!secret)
        return std::nullopt;
    std::optional<QString> key;
    if (g_utf8_validate(secret, -1, nullptr))
        key = QString::fromUtf8(secret);
    secret_password_free(secret);
    return key;
}

void KeyringKeyStore::save(const QString &key)
{
    Query query(m_service, m_account, m_accessGroup);
    const QByteArray secret = key.toUtf8();
    ErrorHolder failure;
    // Storing with the same attributes replaces the earlier item in the keyring itself.
    const gboolean stored = secret_password_storev_sync(schema(), query.table.get(), SECRET_COLLECTION_DEFAULT,
                                                        "File Veskaroon device key", secret.constData(), nullptr,
                                                        &failure.error);
    if (!stored) {
        const QString reason = failure.error ? QString::fromUtf8(failure.error->message) : QStringLiteral("unknown error");
        throw VeskError::badResponse(QStringLiteral("The keyring wouldn't keep the key (%1)").arg(reason));
    }
}

void KeyringKeyStore::deleteKey()
{
    Query query(m_service, m_account, m_accessGroup);
    ErrorHolder failure;
    secret_password_clearv_sync(schema(), query.table.get(), nullptr, &failure.error);
    // A locked collection answers "nothing removed" without an error, and a dismissed prompt may
    // too: only an item still there tells a refusal from a key that was never stored. A keyring
    // that cannot be asked at all holds nothing this computer could load either.
    const Left left = leftItems(query);
    if (left == Left::nothing || left == Left::unknown)
        return;
    const QString reason = failure.error         ? QString::fromUtf8(failure.error->message)
                           : left == Left::locked ? QStringLiteral("the keyring is locked")
                                                  : QStringLiteral("the keyring kept it");
    throw VeskError::badResponse(QStringLiteral("The keyring wouldn't remove the key (%1)").arg(reason));
}
