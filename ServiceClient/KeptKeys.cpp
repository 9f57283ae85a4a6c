#include "ServiceClient/KeptKeys.h"

#include <algorithm>
#include <mutex>

KeptKey KeptKey::fromJson(const Json::Reader &r)
{
    return {QUrl(r.get<QString>("baseURL")), r.get<QString>("key")};
}

void KeptKey::toJson(Json::Writer &w) const
{
    w.set("baseURL", baseURL.toString());
    w.set("key", key);
}

namespace KeptKeys {

std::vector<KeptKey> read(const std::optional<QString> &stored)
{
    if (!stored)
        return {};
    const QString text = stored->trimmed();
    if (text.startsWith(QLatin1Char('['))) {
        try {
            return Json::decode<std::vector<KeptKey>>(text.toUtf8(), Json::KeyStyle::asIs);
        } catch (const Error &) {
            return {};
        }
    }
    // Written before the service was kept with each key: only the built-in one issued keys then
    // that a start could not tell apart. A key is a header value: it has no line end.
    std::vector<KeptKey> keys;
    for (const QString &line : stored->split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        keys.push_back({VeskClient::defaultBaseURL(), line});
    return keys;
}

QString write(const std::vector<KeptKey> &keys)
{
    return QString::fromUtf8(Json::encode(keys, Json::KeyStyle::asIs));
}

QCoro::Task<std::vector<KeptKey>> load(std::shared_ptr<KeyStore> store)
{
    const std::optional<QString> stored = co_await KeyStores::load(std::move(store));
    co_return read(stored);
}

namespace {

// Reads, changes and writes the kept keys as one step: a sign-out that keeps a key while a
// start's retry drops the ones the service took loses neither change.
std::mutex changing;

void change(KeyStore &store, const std::function<void(std::vector<KeptKey> &)> &edit)
{
    std::lock_guard lock(changing);
    std::vector<KeptKey> keys = read(store.load());
    const std::vector<KeptKey> before = keys;
    edit(keys);
    if (keys == before)
        return;
    if (keys.empty())
        store.deleteKey();
    else
        store.save(write(keys));
}

} // namespace

QCoro::Task<void> keep(std::shared_ptr<KeyStore> store, KeptKey key)
{
    auto work = [store, key] {
        change(*store, [&](std::vector<KeptKey> &keys) {
            if (std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(key);
        });
    };
    co_await Async::run(std::move(work));
}

QCoro::Task<void> drop(std::shared_ptr<KeyStore> store, std::vector<KeptKey> gone)
{
    auto work = [store, gone] {
        change(*store, [&](std::vector<KeptKey> &keys) {
            std::erase_if(keys, [&](const KeptKey &k) { return std::find(gone.begin(), gone.end(), k) != gone.end(); });
        });
    };
    co_await Async::run(std::move(work));
}

} // namespace KeptKeys
