#include "File_Veskaroon/Ponds/Screen/UnlockDialog.h"

#include "File_Veskaroon/Brand/Kit.h"

#include "Base/Async.h"
#include "Base/Error.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int unlockDialogWidth = 420;

} // namespace

UnlockDialog::UnlockDialog(const QString &reason, PondScreenActions::AuthReply reply, Verifier verifier, QWidget *parent)
    : QDialog(parent), m_reply(std::move(reply)), m_verifier(std::move(verifier))
{
    if (!m_verifier)
        m_verifier = [](const QString &password) { return UserAuthentication::verifyUserPassword(password); };
    setObjectName(QStringLiteral("unlockDialog"));
    setWindowTitle(QStringLiteral("Unlock"));

    // A readable width for the prompt to wrap in; the height follows the wrapped texts (see
    // fitHeight), which a minimum-size layout does not count and so squeezed them.
    setFixedWidth(unlockDialogWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    m_prompt = new QLabel(promptFor(reason), this);
    m_prompt->setObjectName(QStringLiteral("unlockPrompt"));
    m_prompt->setTextFormat(Qt::PlainText);
    m_prompt->setWordWrap(true);
    QFont promptFont = m_prompt->font();
    promptFont.setBold(true);
    m_prompt->setFont(promptFont);
    column->addWidget(m_prompt);
    auto *detail = new QLabel(QStringLiteral("Enter your password to allow this."), this);
    detail->setTextFormat(Qt::PlainText);
    detail->setWordWrap(true);
    column->addWidget(detail);

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("unlockPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("Password"));
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    column->addWidget(m_password);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("unlockMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    Kit::setInk(m_message, Brand::Surface::warning);
    m_message->hide();
    column->addWidget(m_message);

    auto *buttons = new QDialogButtonBox(this);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_unlock = buttons->addButton(QStringLiteral("Unlock"), QDialogButtonBox::AcceptRole);
    m_unlock->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &UnlockDialog::submit);
    connect(buttons, &QDialogButtonBox::rejected, this, &UnlockDialog::reject);
    column->addWidget(buttons);
    m_password->setFocus();
    fitHeight();
}

void UnlockDialog::fitHeight()
{
    layout()->activate();
    setFixedHeight(layout()->totalHeightForWidth(width()));
}

UnlockDialog *UnlockDialog::ask(const QString &reason, QWidget *parent, PondScreenActions::AuthReply reply, Verifier verifier)
{
    auto *dialog = new UnlockDialog(reason, std::move(reply), std::move(verifier), parent);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
    return dialog;
}

QString UnlockDialog::promptFor(const QString &reason)
{
    return QStringLiteral("File Veskaroon wants to ") + reason + QStringLiteral(".");
}

QString UnlockDialog::prompt() const
{
    return m_prompt->text();
}

QString UnlockDialog::message() const
{
    return m_message->text();
}

void UnlockDialog::submit()
{
    if (m_checking || m_finished)
        return;
    m_checking = true;
    // The field lets go of the password at once; the check works on its own copy.
    QString password = m_password->text();
    m_password->clear();
    m_password->setEnabled(false);
    m_unlock->setEnabled(false);
    Async::detach(check(QPointer<UnlockDialog>(this), m_verifier, std::move(password)));
}

QCoro::Task<void> UnlockDialog::check(QPointer<UnlockDialog> self, Verifier verifier, QString password)
{
    UserAuthentication::Result result;
    bool failed = false;
    QString failure;
    try {
        result = co_await verifier(password);
    } catch (...) {
        failed = true;
        failure = describeCurrentException();
    }
    password.fill(QChar(0));
    if (failed)
        result = {UserAuthentication::Result::Kind::unavailable, UserAuthentication::unavailableMessage.arg(failure)};
    if (self)
        self->checked(result);
}

void UnlockDialog::checked(const UserAuthentication::Result &result)
{
    m_checking = false;
    if (m_finished)
        return;
    switch (result.kind) {
    case UserAuthentication::Result::Kind::success:
        finish(true, std::nullopt);
        return;
    case UserAuthentication::Result::Kind::wrongPassword:
        m_message->setText(result.message);
        m_message->show();
        fitHeight();
        m_password->clear();
        m_password->setEnabled(true);
        m_unlock->setEnabled(true);
        m_password->setFocus();
        return;
    case UserAuthentication::Result::Kind::unavailable:
        finish(false, result.message);
        return;
    }
}

void UnlockDialog::reject()
{
    finish(false, PondScreenActions::cancelledMessage);
}

void UnlockDialog::finish(bool success, std::optional<QString> error)
{
    if (m_finished)
        return;
    m_finished = true;
    m_password->clear();
    PondScreenActions::AuthReply reply = std::move(m_reply);
    m_reply = nullptr;
    QDialog::done(success ? QDialog::Accepted : QDialog::Rejected);
    if (reply)
        reply(success, std::move(error));
}
