#pragma once

// What outside AI tools may read: the sharing policy ("mcp.json" in the Ponds folder) and the
// Ponds folder as the MCP host sees it (the policy, the pond list and the pond databases, opened
// read-only).

#include "VeskGraph/PondInfo.h"
#include "VeskGraph/PondStore.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

struct MCPPolicy {
    enum class Access { none, full };

    Access access = Access::none;
    std::vector<QUuid> ponds; // written as upper-case 8-4-4-4-12 texts

    static constexpr const char *fileName = "mcp.json";

    bool operator==(const MCPPolicy &) const = default;

    // The policy the application writes: with sharing on, every pond that is not locked; with it
    // off, nothing.
    static MCPPolicy forPonds(bool sharing, const std::vector<PondInfo> &ponds);

    // Both keys are required; a missing key, another type, an unknown "access" or a pond id that is
    // not a UUID gives nothing. Other keys are ignored.
    static std::optional<MCPPolicy> decode(const QByteArray &bytes);
    QByteArray encode() const;

    // The policy in `folder`; a missing or unreadable file gives no sharing.
    static MCPPolicy read(const QString &folder);
    // Writes the policy whole into `folder` (created when missing), replacing the old file in one
    // step. A file there that cannot be read is kept aside first. Gives false on any failure, and
    // then the old file is as it was and `failure` (when given) gets the sentence that says so.
    static bool write(const QString &folder, const MCPPolicy &policy, QString *failure = nullptr);
};

// The Ponds folder as a program outside the application sees it. Reads only.
class PondDirectory {
public:
    // The application's own Ponds folder.
    PondDirectory();
    explicit PondDirectory(QString folder);

    const QString &folder() const { return m_folder; }

    MCPPolicy policy() const;
    // The ponds the policy shares, in the order of "ponds.json" (when that list is missing or
    // unreadable, of the ponds its databases describe). A locked pond is never among them,
    // whatever the policy holds. Empty when the policy is missing or unreadable.
    std::vector<PondInfo> sharedPonds() const;
    // "<ID>.vesk" in the folder.
    QString databasePath(const QUuid &id) const;
    // The pond's database, opened read-only and without migration. Throws the opening's failure.
    std::shared_ptr<PondStore> openStore(const QUuid &id) const;

private:
    QString m_folder;
};
