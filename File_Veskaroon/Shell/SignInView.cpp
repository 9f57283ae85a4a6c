#include "File_Veskaroon/Shell/SignInView.h"

#include "File_Veskaroon/Results/CopyButton.h"
#include "File_Veskaroon/Shell/AppModel.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QLabel *makeLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

SignInView::SignInView(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("SignInView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 40, 40, 40);
    outer->setSpacing(28);
    outer->addStretch();

    auto *logo = makeLabel(QStringLiteral("File Veskaroon"), "VeskLogo", this);
    logo->setAlignment(Qt::AlignCenter);
    outer->addWidget(logo, 0, Qt::AlignHCenter);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("SignInCard"));
    card->setFixedWidth(420);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(26, 26, 26, 26);
    cardLayout->setSpacing(14);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch();

    m_content = new QStackedWidget(card);
    cardLayout->addWidget(m_content);

    // Signed out.
    m_signedOut = new QWidget(m_content);
    {
        auto *layout = new QVBoxLayout(m_signedOut);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(14);
        layout->addWidget(makeLabel(QStringLiteral("Sign in to the pond"), "title", m_signedOut));
        layout->addWidget(makeLabel(QStringLiteral("Redact, summarise, share and chat with your documents, and turn "
                                                   "folders into ponds you can ask questions."),
                                    "blurb", m_signedOut));
        m_signInButton = new QPushButton(QStringLiteral("Sign In with Your Browser"), m_signedOut);
        m_signInButton->setObjectName(QStringLiteral("signIn"));
        m_signInButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_signInButton->setDefault(true);
        layout->addWidget(m_signInButton);
        connect(m_signInButton, &QPushButton::clicked, this, [this] { m_model.signIn(); });
        // Return starts the sign-in, as the default button of the window would.
        for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
            auto *shortcut = new QShortcut(QKeySequence(key), m_signedOut);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, m_signInButton, &QPushButton::click);
        }
    }
    m_content->addWidget(m_signedOut);

    // Signing in.
    m_signingIn = new QWidget(m_content);
    {
        auto *layout = new QVBoxLayout(m_signingIn);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(14);
        layout->addWidget(makeLabel(QStringLiteral("Check the code"), "title", m_signingIn));
        m_sentence = makeLabel(QString(), "sentence", m_signingIn);
        layout->addWidget(m_sentence);
        m_code = makeLabel(QString(), "code", m_signingIn);
        m_code->setAlignment(Qt::AlignCenter);
        m_code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QFont codeFont(QStringLiteral("monospace"));
        codeFont.setStyleHint(QFont::Monospace);
        codeFont.setPointSize(34);
        codeFont.setBold(true);
        m_code->setFont(codeFont);
        m_code->setContentsMargins(0, 12, 0, 12);
        layout->addWidget(m_code);

        // The approval page's address, to open by hand when no browser came up.
        auto *addressRow = new QHBoxLayout();
        addressRow->setSpacing(8);
        m_address = makeLabel(QString(), "address", m_signingIn);
        m_address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        addressRow->addWidget(m_address, 1);
        m_copyAddress = new CopyButton(QString(), m_signingIn);
        m_copyAddress->setObjectName(QStringLiteral("copyAddress"));
        addressRow->addWidget(m_copyAddress, 0, Qt::AlignTop);
        layout->addLayout(addressRow);

        auto *waiting = new QHBoxLayout();
        waiting->setSpacing(8);
        auto *spinner = new QProgressBar(m_signingIn);
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedWidth(48);
        waiting->addWidget(spinner);
        waiting->addWidget(makeLabel(QStringLiteral("Waiting for you to approve it…"), "waiting", m_signingIn), 1);
        layout->addLayout(waiting);

        auto *buttons = new QHBoxLayout();
        m_openAgain = new QPushButton(QStringLiteral("Open the Page Again"), m_signingIn);
        m_openAgain->setObjectName(QStringLiteral("openAgain"));
        m_cancel = new QPushButton(QStringLiteral("Cancel"), m_signingIn);
        m_cancel->setObjectName(QStringLiteral("cancel"));
        buttons->addStretch();
        buttons->addWidget(m_openAgain);
        buttons->addWidget(m_cancel);
        buttons->addStretch();
        layout->addLayout(buttons);
        connect(m_openAgain, &QPushButton::clicked, this, [this] {
            const auto &code = m_model.session().code;
            if (code && code->opensInBrowser())
                QDesktopServices::openUrl(code->verificationUriComplete);
        });
        connect(m_cancel, &QPushButton::clicked, this, [this] { m_model.cancelSignIn(); });
    }
    m_content->addWidget(m_signingIn);

    m_error = makeLabel(QString(), "error", card);
    m_error->setContentsMargins(10, 10, 10, 10);
    cardLayout->addWidget(m_error);

    connect(&m_model, &AppModel::sessionChanged, this, &SignInView::update);
    connect(&m_model, &AppModel::signInErrorChanged, this, &SignInView::update);
    update();
}

bool SignInView::showsSigningIn() const
{
    return m_content->currentWidget() == m_signingIn;
}

void SignInView::update()
{
    const AppModel::Session &session = m_model.session();
    if (session.state == AppModel::Session::State::signingIn && session.code) {
        const DeviceCode &code = *session.code;
        // The web site the approval page is on; a page that is not a web page is named whole.
        const QString site = code.verificationUri.host().isEmpty() ? code.verificationUri.toString()
                                                                   : code.verificationUri.host();
        if (session.browserOpened)
            m_sentence->setText(QStringLiteral("Your browser is open at ") + site
                                + QStringLiteral(". Approve this computer there if the code matches:"));
        else
            m_sentence->setText(QStringLiteral("Open the address below in your browser and approve this computer "
                                               "there if the code matches:"));
        m_code->setText(code.userCode);
        const QUrl page = code.opensInBrowser() ? code.verificationUriComplete : code.verificationUri;
        const QString address = page.toString(QUrl::FullyEncoded);
        m_address->setText(address);
        m_copyAddress->setCopyText(address);
        m_content->setCurrentWidget(m_signingIn);
    } else {
        m_content->setCurrentWidget(m_signedOut);
    }
    const auto &error = m_model.signInError();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}
