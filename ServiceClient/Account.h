#pragma once

// The account the signed-in computer belongs to. Its reply carries lowerCamel keys and is read
// with Json::KeyStyle::asIs, without key conversion.

#include "Base/Json.h"

#include <QString>

#include <optional>

struct Account {
    bool isAnonymous = false;
    std::optional<QString> email;

    // The key style of the account reply.
    static constexpr Json::KeyStyle keyStyle = Json::KeyStyle::asIs;

    static Account fromJson(const Json::Reader &r);
    void toJson(Json::Writer &w) const;
    bool operator==(const Account &) const = default;
};
