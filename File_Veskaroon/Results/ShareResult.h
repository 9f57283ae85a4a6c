#pragma once

// A share link: the warning when it serves an original with personal data, the link with copy and
// share, when it sinks, and "Sink It Now", which revokes it on the service. Revoking is this view's
// own state: the batch item and the history keep the link as made.

#include "File_Veskaroon/Results/ResultActions.h"
#include "VeskCore/BatchItem.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

class ShareResult final : public QWidget {
    Q_OBJECT
public:
    ShareResult(OpResult::Shared shared, const ResultActions &actions, QWidget *parent = nullptr);

    bool revoked() const { return m_revoked; }
    const std::optional<QString> &error() const { return m_error; }

    // What "Sink It Now" does: asks the service to revoke the link.
    void revoke();

    // "Sunk early" once revoked; else "Sinks " with the expiry in words and the download limit.
    static QString expiryLine(const OpResult::Shared &shared, bool revoked, const QDateTime &now);
    // `target` relative to `now` in words: "now", "in 2 hours", "tomorrow", "3 days ago", "last week".
    static QString relativeDate(const QDateTime &target, const QDateTime &now);

signals:
    // A revocation ended, with or without success.
    void revokeFinished();

private:
    static QCoro::Task<void> revokeIn(QPointer<ShareResult> self, std::shared_ptr<const VeskClient> client, QString documentId,
                                      QString shareId);
    void setRevoked();
    void setError(const QString &error);

    OpResult::Shared m_shared;
    ResultActions m_actions;
    bool m_revoked = false;
    std::optional<QString> m_error;
    QLabel *m_link = nullptr;
    QLabel *m_expiry = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_sink = nullptr;
};
