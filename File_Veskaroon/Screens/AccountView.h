#pragma once

// The account tab of the settings window: which account this computer is signed in to, and the
// button that signs it out. It keeps nothing of its own: the root model hands it the account and
// the sign-in state whenever they change, and it asks the model to fetch the account again each
// time it is shown.

#include "ServiceClient/Account.h"

#include <QWidget>

#include <functional>
#include <optional>

class AppModel;
class QLabel;
class QPushButton;
class QStackedWidget;

class AccountView : public QWidget {
    Q_OBJECT
public:
    // `refresh` fetches the account again (the model's account refresh, started as a task);
    // `signOut` signs this computer out (the model's sign-out, started as a task).
    AccountView(std::function<void()> refresh, std::function<void()> signOut, QWidget *parent = nullptr);
    // The account tab over the root model: follows its account and session, refreshes the account
    // each time it is shown, and signs out through the model. The model must outlive the view.
    static AccountView *over(AppModel &model, QWidget *parent = nullptr);

    // What the form shows: the account as the service last reported it, and whether the computer
    // is signed in. Call it with the model's values at once and after every change of either.
    void setState(std::optional<Account> account, bool signedIn);

    // What the last sign-out could not do (the model's sign-out error), shown under the page, the
    // signed-out one included; none hides it.
    void setSignOutProblem(const std::optional<QString> &problem);
    QLabel *signOutProblemLabel() const { return m_problem; }

    // The line of the account page: "This computer is signed in as " and the address, one space
    // between them (leading and trailing spaces of the address dropped); an account without an
    // address is said so.
    static QString signedInSentence(const Account &account);

    enum class Page { checking, signedOut, account };
    Page page() const;
    // The account page's sentence.
    QLabel *emailLabel() const { return m_email; }
    QPushButton *signOutButton() const { return m_signOut; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::function<void()> m_refresh;
    std::function<void()> m_signOutAction;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_checking = nullptr;
    QWidget *m_signedOut = nullptr;
    QWidget *m_account = nullptr;
    QLabel *m_email = nullptr;
    QPushButton *m_signOut = nullptr;
    QLabel *m_problem = nullptr;
};
