#pragma once

// The password prompt that opens a locked pond: "File Veskaroon wants to open the Taxes pond."
// with a hidden password field. The password is checked for the user this program runs as; a
// wrong one clears the field and says so, and the prompt stays for another try. A success, the
// user's cancelling, or a check that cannot be made closes it and answers the caller once.

#include "File_Veskaroon/Ponds/Screen/PondScreenActions.h"
#include "Platform/UserAuthentication.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class UnlockDialog : public QDialog {
    Q_OBJECT
public:
    // Checks one password; default: UserAuthentication::verifyUserPassword.
    using Verifier = std::function<QCoro::Task<UserAuthentication::Result>(const QString &password)>;

    // `reason` completes "File Veskaroon wants to …" ("open the Taxes pond"). `reply` is called
    // once, when the dialog finishes; not at all if the dialog is destroyed before that.
    UnlockDialog(const QString &reason, PondScreenActions::AuthReply reply, Verifier verifier = {}, QWidget *parent = nullptr);

    // Opens a window-modal dialog over `parent` that deletes itself once it has answered.
    static UnlockDialog *ask(const QString &reason, QWidget *parent, PondScreenActions::AuthReply reply, Verifier verifier = {});

    // Checks the password in the field (the "Unlock" button and Return).
    void submit();
    // Cancel, Escape or closing the window: answers with the cancelled sentence.
    void reject() override;
    void accept() override { submit(); }

    bool isChecking() const { return m_checking; }
    QString prompt() const;
    // The last failure shown under the field; empty while there is none.
    QString message() const;
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *unlockButton() const { return m_unlock; }
    QPushButton *cancelButton() const { return m_cancel; }

    static QString promptFor(const QString &reason);

private:
    static QCoro::Task<void> check(QPointer<UnlockDialog> self, Verifier verifier, QString password);
    void checked(const UserAuthentication::Result &result);
    void finish(bool success, std::optional<QString> error);
    // Makes the dialog exactly as tall as its texts wrapped at its width.
    void fitHeight();

    PondScreenActions::AuthReply m_reply;
    Verifier m_verifier;
    bool m_checking = false;
    bool m_finished = false;
    QLabel *m_prompt = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_unlock = nullptr;
    QPushButton *m_cancel = nullptr;
};
