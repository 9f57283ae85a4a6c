#include "ServiceClient/KeyStore.h"

namespace KeyStores {

QCoro::Task<std::optional<QString>> load(std::shared_ptr<KeyStore> store)
{
    auto work = [store] { return store->load(); };
    std::optional<QString> key = co_await Async::run(std::move(work));
    co_return key;
}

QCoro::Task<void> save(std::shared_ptr<KeyStore> store, QString key)
{
    auto work = [store, key] { store->save(key); };
    co_await Async::run(std::move(work));
}

QCoro::Task<void> deleteKey(std::shared_ptr<KeyStore> store)
{
    auto work = [store] { store->deleteKey(); };
    co_await Async::run(std::move(work));
}

VeskClient::Credentials credentials(std::shared_ptr<KeyStore> store)
{
    return [store]() { return load(store); };
}

} // namespace KeyStores

std::optional<QString> MemoryKeyStore::load() const
{
    std::lock_guard lock(m_lock);
    return m_key;
}

void MemoryKeyStore::save(const QString &key)
{
    std::lock_guard lock(m_lock);
    m_key = key;
}

void MemoryKeyStore::deleteKey()
{
    std::lock_guard lock(m_lock);
    m_key.reset();
}
