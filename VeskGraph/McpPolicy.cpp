/*
 * Stores which ponds outside tools may read and applies that choice to a folder of pond databases.
 * The policy goes to disk as JSON through encode and comes back through a strict decode, where a
 * doubtful file counts as no sharing. PondDirectory holds only the folder path and reads the files
 * again on each call, so a changed policy takes effect at the next one. Its sharedPonds joins the
 * policy's ids with the pond list, while openStore opens whatever id it is given, so callers must
 * pick ids from sharedPonds.
 */
#include "VeskGraph/McpPolicy.h"

#include "Base/Files.h"
#include "Base/Json.h"
#include "Platform/Paths.h"
#include "VeskGraph/PondLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

static const QString pondListName = QStringLiteral("ponds.json");

// QUuid::fromString also takes other spellings, such as one in braces, and turns bad text into a
// null id without an error. The pattern admits only the plain hyphenated form, so a malformed
// entry gives nothing instead of a null id.
static std::optional<QUuid> uuidFromText(const std::string &text)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    const QString value = QString::fromStdString(text);
    if (!form.match(value).hasMatch())
        return std::nullopt;
    return QUuid::fromString(value);
}

MCPPolicy MCPPolicy::forPonds(bool sharing, const std::vector<PondInfo> &ponds)
{
    MCPPolicy policy;
    if (!sharing)
        return policy;
    policy.access = Access::full;
    for (const PondInfo &pond : ponds) {
        // An unset lock flag counts as not locked, here and in sharedPonds.
        if (!pond.locked.value_or(false))
            policy.ponds.push_back(pond.id);
    }
    return policy;
}

std::optional<MCPPolicy> MCPPolicy::decode(const QByteArray &bytes)
{
    const std::optional<Json::Value> value = Json::parse(bytes);
    if (!value || !value->is_object())
        return std::nullopt;
    const auto access = value->find("access");
    const auto ponds = value->find("ponds");
    if (access == value->end() || ponds == value->end() || !access->is_string() || !ponds->is_array())
        return std::nullopt;
    MCPPolicy policy;
    const std::string &raw = access->get_ref<const std::string &>();
    if (raw == "none")
        policy.access = Access::none;
    else if (raw == "full")
        policy.access = Access::full;
    else
        return std::nullopt;
    // One bad entry rejects the whole policy, so a damaged file is never applied in part.
    for (const Json::Value &item : *ponds) {
        if (!item.is_string())
            return std::nullopt;
        const std::optional<QUuid> id = uuidFromText(item.get_ref<const std::string &>());
        if (!id)
            return std::nullopt;
        policy.ponds.push_back(*id);
    }
    return policy;
}

QByteArray MCPPolicy::encode() const
{
    Json::Value object = Json::Value::object();
    object["access"] = access == Access::full ? "full" : "none";
    Json::Value list = Json::Value::array();
    for (const QUuid &id : ponds)
        list.push_back(pondIdText(id).toStdString());
    object["ponds"] = std::move(list);
    return Json::serialize(object);
}

MCPPolicy MCPPolicy::read(const QString &folder)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(fileName));
    try {
        if (std::optional<MCPPolicy> policy = decode(Files::readAll(path)))
            return *policy;
    } catch (const Error &) {
    }
    return MCPPolicy();
}

bool MCPPolicy::write(const QString &folder, const MCPPolicy &policy, QString *failure)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(fileName));
    try {
        QDir().mkpath(folder);
        if (QFileInfo::exists(path)) {
            // A file this program cannot read is not its own to drop silently.
            bool readable = false;
            try {
                readable = decode(Files::readAll(path)).has_value();
            } catch (const Error &) {
            }
            // This still runs inside the outer try: if keepAside throws, the write below is not
            // reached and the unreadable file is not replaced.
            if (!readable)
                Files::keepAside(path);
        }
        Files::writeAtomically(path, policy.encode());
        return true;
    } catch (const Error &error) {
        if (failure)
            *failure = Files::saveFailure(QStringLiteral("which ponds AI tools may read"), error.description());
        return false;
    } catch (const std::exception &) {
        if (failure)
            *failure = Files::saveFailure(QStringLiteral("which ponds AI tools may read"), QStringLiteral("Could not write %1.").arg(path));
        return false;
    }
}

PondDirectory::PondDirectory() : m_folder(Paths::pondsFolder()) {}

PondDirectory::PondDirectory(QString folder) : m_folder(std::move(folder)) {}

MCPPolicy PondDirectory::policy() const
{
    return MCPPolicy::read(m_folder);
}

std::vector<PondInfo> PondDirectory::sharedPonds() const
{
    const MCPPolicy sharing = policy();
    // Checked before the list is read, so with sharing off neither the list nor any database is
    // touched.
    if (sharing.access == MCPPolicy::Access::none)
        return {};
    std::vector<PondInfo> ponds;
    try {
        ponds = Json::decode<std::vector<PondInfo>>(Files::readAll(QDir(m_folder).filePath(pondListName)),
                                                    Json::KeyStyle::asIs);
    } catch (const Error &) {
        // The list is lost or broken: the databases still say which ponds there are.
        ponds = PondLibrary::foundInFolder(m_folder);
    }
    std::vector<PondInfo> shared;
    for (PondInfo &pond : ponds) {
        const bool listed = std::find(sharing.ponds.begin(), sharing.ponds.end(), pond.id) != sharing.ponds.end();
        // The lock is tested again because the policy holds only ids. A pond that was shared and
        // then locked may still be named in an older policy file, and this test keeps it out.
        if (listed && !pond.locked.value_or(false))
            shared.push_back(std::move(pond));
    }
    return shared;
}

QString PondDirectory::databasePath(const QUuid &id) const
{
    // Uses the same id text that encode writes, so the policy entry and the database file name
    // agree.
    return QDir(m_folder).filePath(pondIdText(id) + QStringLiteral(".vesk"));
}

std::shared_ptr<PondStore> PondDirectory::openStore(const QUuid &id) const
{
    return PondStore::openReadOnly(databasePath(id));
}
