#include "File_Veskaroon/Screens/AccountView.h"

#include "Base/Async.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Shell/AppModel.h"

#include <QPointer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

AccountView::AccountView(std::function<void()> refresh, std::function<void()> signOut, QWidget *parent)
    : QWidget(parent), m_refresh(std::move(refresh)), m_signOutAction(std::move(signOut))
{
    setWindowTitle(QStringLiteral("Account"));
    auto *layout = new QVBoxLayout(this);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);
    layout->addStretch(1);

    m_checking = new QWidget(m_stack);
    {
        auto *row = new QHBoxLayout(m_checking);
        row->setContentsMargins(0, 0, 0, 0);
        auto *spinner = new QProgressBar(m_checking);
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setMaximumWidth(120);
        row->addWidget(spinner);
        auto *label = new QLabel(QStringLiteral("Checking your account…"), m_checking);
        label->setObjectName(QStringLiteral("checking"));
        row->addWidget(label);
        row->addStretch(1);
    }

    m_signedOut = new QWidget(m_stack);
    {
        auto *row = new QHBoxLayout(m_signedOut);
        row->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(QStringLiteral("Not signed in."), m_signedOut);
        label->setObjectName(QStringLiteral("notSignedIn"));
        row->addWidget(label);
        row->addStretch(1);
    }

    m_account = new QWidget(m_stack);
    {
        auto *column = new QVBoxLayout(m_account);
        column->setContentsMargins(0, 0, 0, 0);
        auto *section = new QGroupBox(QStringLiteral("Account"), m_account);
        auto *rows = new QVBoxLayout(section);
        // One sentence, the address in it, so it reads as written and the address can be selected.
        m_email = new QLabel(section);
        m_email->setObjectName(QStringLiteral("email"));
        m_email->setTextFormat(Qt::PlainText);
        m_email->setWordWrap(true);
        m_email->setTextInteractionFlags(Qt::TextSelectableByMouse);
        rows->addWidget(m_email);
        column->addWidget(section);

        auto *actions = new QGroupBox(m_account);
        auto *row = new QHBoxLayout(actions);
        row->addStretch(1);
        m_signOut = new QPushButton(QStringLiteral("Sign Out of This Computer"), actions);
        m_signOut->setObjectName(QStringLiteral("signOut"));
        Kit::setDestructive(m_signOut);
        connect(m_signOut, &QPushButton::clicked, this, [this] {
            if (m_signOutAction)
                m_signOutAction();
        });
        row->addWidget(m_signOut, 0, Qt::AlignVCenter);
        column->addWidget(actions);
    }

    // Below every page: a sign-out the keyring half refused leaves this computer signed out or
    // signed in, and either way the line says what the keyring kept.
    m_problem = Kit::label(QString(), TextStyle::body, this, true);
    m_problem->setObjectName(QStringLiteral("signOutProblem"));
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->hide();
    layout->insertWidget(1, m_problem);

    m_stack->addWidget(m_checking);
    m_stack->addWidget(m_signedOut);
    m_stack->addWidget(m_account);
    setState(std::nullopt, false);
}

QString AccountView::signedInSentence(const Account &account)
{
    const QString email = account.email.value_or(QString()).trimmed();
    if (email.isEmpty())
        return QStringLiteral("This computer is signed in to an account without an e-mail address.");
    return QStringLiteral("This computer is signed in as ") + email;
}

void AccountView::setSignOutProblem(const std::optional<QString> &problem)
{
    m_problem->setText(problem.value_or(QString()));
    m_problem->setVisible(problem.has_value());
}

void AccountView::setState(std::optional<Account> account, bool signedIn)
{
    if (account) {
        m_email->setText(signedInSentence(*account));
        m_stack->setCurrentWidget(m_account);
    } else {
        m_stack->setCurrentWidget(signedIn ? m_checking : m_signedOut);
    }
    // The stack is as tall as the page it shows, so the line below follows it closely.
    for (QWidget *page : {m_checking, m_signedOut, m_account}) {
        const QSizePolicy::Policy policy = page == m_stack->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        page->setSizePolicy(policy, policy);
    }
    m_stack->updateGeometry();
}

AccountView::Page AccountView::page() const
{
    if (m_stack->currentWidget() == m_account)
        return Page::account;
    return m_stack->currentWidget() == m_checking ? Page::checking : Page::signedOut;
}

void AccountView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_refresh)
        m_refresh();
}

AccountView *AccountView::over(AppModel &model, QWidget *parent)
{
    QPointer<AppModel> source(&model);
    auto *view = new AccountView(
        [source] {
            if (source)
                Async::detach(source->refreshAccount());
        },
        [source] {
            if (source)
                Async::detach(source->signOut());
        },
        parent);
    auto follow = [view, source] {
        if (source)
            view->setState(source->account(), source->session().state == AppModel::Session::State::signedIn);
    };
    connect(&model, &AppModel::accountChanged, view, follow);
    connect(&model, &AppModel::sessionChanged, view, follow);
    connect(&model, &AppModel::signOutErrorChanged, view, [view, source] {
        if (source)
            view->setSignOutProblem(source->signOutError());
    });
    follow();
    view->setSignOutProblem(model.signOutError());
    return view;
}
