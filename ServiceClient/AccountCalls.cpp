/*
 * Fetches the signed-in account and removes the device through the service. Both calls await
 * makeRequest for the prepared request and then send it; the account reply is decoded with its
 * keys as they stand, while the reply to the removal is dropped.
 */
#include "ServiceClient/Account.h"
#include "ServiceClient/VeskClient.h"

Account Account::fromJson(const Json::Reader &r)
{
    return {r.get<bool>("isAnonymous"), r.optional<QString>("email")};
}

void Account::toJson(Json::Writer &w) const
{
    w.set("isAnonymous", isAnonymous);
    w.set("email", email);
}

QCoro::Task<Account> VeskClient::account(std::stop_token token) const
{
    HttpRequest request = co_await makeRequest(QStringLiteral("account"), "GET");
    const Reply reply = co_await send(std::move(request), token);
    Account value = co_await decodeReplyAsync<Account>(reply.body, Account::keyStyle);
    co_return value;
}

QCoro::Task<void> VeskClient::deleteDevice(std::stop_token token) const
{
    HttpRequest request = co_await makeRequest(QStringLiteral("device"), "DELETE");
    co_await send(std::move(request), token);
}
