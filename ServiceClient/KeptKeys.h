#pragma once

// The device keys waiting for the service to take their revocation (the keyring item
// "pending-revocation"), each with the service that issued it: a kept key goes to that service
// only, whichever one a later start uses. Stored as a JSON array of {"baseURL", "key"}; the
// older text of one key a line still reads, each key taken as issued by the built-in service.

#include "Base/Json.h"
#include "ServiceClient/KeyStore.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <vector>

struct KeptKey {
    QUrl baseURL; // the service that issued the key
    QString key;

    static KeptKey fromJson(const Json::Reader &r);
    void toJson(Json::Writer &w) const;
    bool operator==(const KeptKey &) const = default;
};

namespace KeptKeys {
// The keys a stored text holds, in order; an unreadable text holds none.
std::vector<KeptKey> read(const std::optional<QString> &stored);
QString write(const std::vector<KeptKey> &keys);

// The keys the store holds now (read on the worker pool).
QCoro::Task<std::vector<KeptKey>> load(std::shared_ptr<KeyStore> store);
// Adds the key unless it is there, in one step of reading and writing the store that no other
// change of this process's kept keys comes between. Throws when the store refuses.
QCoro::Task<void> keep(std::shared_ptr<KeyStore> store, KeptKey key);
// Takes these keys out, leaving any kept meanwhile; with none left the item goes. One step as
// `keep`. Throws when the store refuses.
QCoro::Task<void> drop(std::shared_ptr<KeyStore> store, std::vector<KeptKey> keys);
} // namespace KeptKeys
