#pragma once

#include "ServiceClient/KeyStore.h"

#include <QString>

#include <optional>

// Keeps the key as one item of the desktop keyring (the Secret Service: GNOME Keyring, KWallet),
// found by its "service" and "account" attributes, and by "access-group" when one is set. The
// store keeps nothing itself: every operation asks the keyring, and blocks while it answers.
// There is no other place the key could go: without a keyring, `load` gives nothing and `save`
// throws.
class KeyringKeyStore final : public KeyStore {
public:
    KeyringKeyStore(QString service, QString account, std::optional<QString> accessGroup = std::nullopt);

    // The application's device key: service "com.file-vesk.device-key", account "device".
    static KeyringKeyStore deviceKey();
    // A device key a sign-out could not revoke at the service, kept apart from the device key so
    // that it never signs anything in: service "com.file-vesk.device-key", account
    // "pending-revocation".
    static KeyringKeyStore pendingRevocation();

    const QString &service() const { return m_service; }
    const QString &account() const { return m_account; }
    const std::optional<QString> &accessGroup() const { return m_accessGroup; }

    std::optional<QString> load() const override;
    // Replaces the stored item in one step: a refused save leaves the earlier key in place.
    void save(const QString &key) override;
    // Throws also when the keyring answers without an error yet keeps the item (a locked
    // collection does); a keyring that cannot be asked at all holds no key to remove.
    void deleteKey() override;

private:
    QString m_service;
    QString m_account;
    std::optional<QString> m_accessGroup;
};
