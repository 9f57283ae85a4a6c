#pragma once

// Where the device key lives: one text value that can be read, replaced and removed.

#include "Base/Async.h"
#include "ServiceClient/VeskClient.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class KeyStore {
public:
    virtual ~KeyStore() = default;

    // The stored key, or nothing; never fails.
    virtual std::optional<QString> load() const = 0;
    // Replaces the stored key; throws when the store refuses it.
    virtual void save(const QString &key) = 0;
    // Removes the key; nothing to remove is no failure. Throws when the store refuses and the
    // key stays.
    virtual void deleteKey() = 0;
};

// The three operations may block (a keyring answers over D-Bus): from the main thread call them
// through these, which run them on the worker pool. The store is kept alive until they end.
namespace KeyStores {
QCoro::Task<std::optional<QString>> load(std::shared_ptr<KeyStore> store);
QCoro::Task<void> save(std::shared_ptr<KeyStore> store, QString key);
QCoro::Task<void> deleteKey(std::shared_ptr<KeyStore> store);
// The client's key source: loads the key from the store before every request.
VeskClient::Credentials credentials(std::shared_ptr<KeyStore> store);
} // namespace KeyStores

// Keeps the key in memory only.
class MemoryKeyStore final : public KeyStore {
public:
    explicit MemoryKeyStore(std::optional<QString> key = std::nullopt) : m_key(std::move(key)) {}

    std::optional<QString> load() const override;
    void save(const QString &key) override;
    void deleteKey() override;

private:
    mutable std::mutex m_lock;
    std::optional<QString> m_key;
};
