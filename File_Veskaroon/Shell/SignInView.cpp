/*
 * Shows the sign-in card and keeps it in step with the root model. The constructor builds both
 * contents of the card once, one for signed out and one for a sign-in under way, with an error
 * line beneath them. After that update() rereads the model's session and error whenever either
 * changes, then fills the labels and shows one of the two contents. The buttons change no widget
 * themselves: sign-in and cancel go to the model, whose signals lead back to update(). Fonts and
 * colours are set apart from this, in dressSignIn, which finds the labels by object name.
 */
#include "File_Veskaroon/Shell/SignInView.h"

#include "File_Veskaroon/Brand/Kit.h"

#include "File_Veskaroon/Results/CopyButton.h"
#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Brand/Decorations.h"
#include "File_Veskaroon/Brand/Motion.h"
#include "File_Veskaroon/Shell/AppModel.h"

#include <QDesktopServices>

#include <thread>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The object name is what dressSignIn looks a label up by, so renaming one here without changing
// it there leaves the label undressed. Plain text is forced because some labels show strings that
// come from the session or an error, and Qt would otherwise render anything resembling markup.
QLabel *makeLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Keeps the pond under the whole screen; the card pops in the first time it shows.
class SignInStage : public QObject {
public:
    // Parented to the view, so it goes when the view goes and nobody has to keep a pointer to it.
    SignInStage(QWidget *view, PondBackground *pond, QWidget *card) : QObject(view), m_pond(pond)
    {
        view->installEventFilter(this);
        Motion::popInWhenShown(card, 100);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The cast holds because the filter is installed on the view alone.
        auto *view = static_cast<QWidget *>(watched);
        // The pond is in no layout, so its size is set here. Show is handled as well as Resize to
        // have it fitted whenever the screen appears, and lower() puts it beneath its siblings,
        // the logo and the card.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            m_pond->setGeometry(view->rect());
            m_pond->lower();
        }
        // False lets the event go on to the view, which still has to lay out its own children.
        return false;
    }

private:
    PondBackground *m_pond;
};

// Accepts null, so callers can pass the result of findChild unchecked. The palette is copied and
// only its text colour replaced, which leaves the label's other colours as they were.
void setLook(QLabel *label, const QFont &font, const QColor &colour)
{
    if (!label)
        return;
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The brand faces and colours of the card's texts, in the appearance shown now.
void dressSignIn(QWidget *view)
{
    // Both contents have a label named "title", so all of them are visited and the parent's name
    // decides the size: 26 within "signedOut", 24 in the signing-in content, which has no object
    // name.
    for (QLabel *title : view->findChildren<QLabel *>(QStringLiteral("title")))
        setLook(title, Brand::brandFont(title->parentWidget()->objectName() == QLatin1String("signedOut") ? 26 : 24, QFont::Bold),
                Brand::ink());
    for (const char *name : {"blurb", "sentence"})
        setLook(view->findChild<QLabel *>(QLatin1String(name)), Kit::font(TextStyle::heading, QFont::Normal), Brand::softInk());
    setLook(view->findChild<QLabel *>(QStringLiteral("waiting")), Kit::font(TextStyle::body), Brand::softInk());
    // Only ink and panel are set here. The code's font stays with the constructor, which measures
    // the label's minimum height from it.
    if (auto *code = view->findChild<QLabel *>(QStringLiteral("code"))) {
        Kit::setInk(code, Brand::green50);
        Kit::setPanel(code, Brand::night, 18);
    }
    if (auto *error = view->findChild<QLabel *>(QStringLiteral("error"))) {
        error->setFont(Kit::font(TextStyle::body, QFont::Medium));
        Kit::setInk(error, Brand::outline);
        Kit::setPanel(error, Brand::pink50, 14);
    }
}

// The code the user compares with the web page: large, monospaced and bold, with its padding
// counted into its height so no glyph is cut.
QFont signInCodeFont()
{
    QFont code = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    code.setStyleHint(QFont::Monospace);
    code.setPointSize(34);
    code.setBold(true);
    return code;
}

} // namespace

// The model is kept by reference and must outlive the view. The signals are connected and update()
// is called only at the end, since update() uses the labels and both contents without checking
// them for null.
SignInView::SignInView(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("SignInView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 40, 40, 40);
    outer->setSpacing(28);
    outer->addStretch();

    // Left out of the layout on purpose: it lies behind the whole screen, and SignInStage gives it
    // its geometry.
    auto *pond = new PondBackground(true, this);
    pond->setObjectName(QStringLiteral("pondBackground"));
    auto *logo = new VeskLogo(58, this);
    logo->setObjectName(QStringLiteral("VeskLogo"));
    outer->addWidget(logo, 0, Qt::AlignHCenter);

    auto *card = new CartoonCard(Brand::Surface::paleCard, 26, 6, this);
    card->setObjectName(QStringLiteral("SignInCard"));
    card->setFixedWidth(420);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(26, 26, 26, 26);
    cardLayout->setSpacing(14);
    // Centred by a row of its own: the row hands the card its own width, so its wrapped texts are
    // measured at that width and keep all their lines.
    auto *cardRow = new QHBoxLayout();
    cardRow->addStretch();
    cardRow->addWidget(card);
    cardRow->addStretch();
    outer->addLayout(cardRow);
    outer->addStretch();

    // Only the content of the current state takes room in the card, so the card is as tall as the
    // texts it shows and every wrapped line keeps its place.
    m_content = new QWidget(card);
    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    cardLayout->addWidget(m_content);

    // Signed out.
    m_signedOut = new QWidget(m_content);
    m_signedOut->setObjectName(QStringLiteral("signedOut"));
    {
        auto *layout = new QVBoxLayout(m_signedOut);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(14);
        layout->addWidget(makeLabel(QStringLiteral("Sign in to the pond"), "title", m_signedOut));
        layout->addWidget(makeLabel(QStringLiteral("Redact, summarise, share and chat with your documents, and turn "
                                                   "folders into ponds you can ask questions."),
                                    "blurb", m_signedOut));
        m_signInButton = new CartoonButton(QStringLiteral("Sign In with Your Browser"), {Brand::yellow50, true}, m_signedOut);
        m_signInButton->setProperty("symbol", QStringLiteral("arrow.up.forward.app"));
        m_signInButton->setObjectName(QStringLiteral("signIn"));
        m_signInButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // QPushButton's default flag answers Return only inside a QDialog, so in this plain widget
        // the shortcuts below do that work.
        m_signInButton->setDefault(true);
        layout->addWidget(m_signInButton);
        connect(m_signInButton, &QPushButton::clicked, this, [this] { m_model.signIn(); });
        // Return starts the sign-in, as the default button of the window would.
        for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
            auto *shortcut = new QShortcut(QKeySequence(key), m_signedOut);
            // Fires only while the focus is within the signed-out content, so Return cannot start
            // a second sign-in while the code is showing.
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, m_signInButton, &QPushButton::click);
        }
    }
    contentLayout->addWidget(m_signedOut);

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
        // Undoes makeLabel's wrapping: the code has to stay on one line to be compared at a
        // glance.
        m_code->setWordWrap(false);
        m_code->setAlignment(Qt::AlignCenter);
        m_code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_code->setFont(signInCodeFont());
        m_code->setContentsMargins(0, 12, 0, 12);
        // The 24 is the top and bottom margin of 12 each set above. With a font 50 pixels high the
        // label gets at least 74; change the margins and this sum together.
        m_code->setMinimumHeight(QFontMetrics(m_code->font()).height() + 24);
        m_code->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        layout->addWidget(m_code);

        // The approval page's address, to open by hand when no browser came up.
        auto *addressRow = new QHBoxLayout();
        addressRow->setSpacing(8);
        m_address = makeLabel(QString(), "address", m_signingIn);
        m_address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Ignored makes the layout disregard the address's own width, so a long one cannot push
        // the row wider than the card. The label takes what the Copy button leaves.
        m_address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        addressRow->addWidget(m_address, 1);
        m_copyAddress = new CopyButton(QString(), m_signingIn);
        m_copyAddress->setObjectName(QStringLiteral("copyAddress"));
        addressRow->addWidget(m_copyAddress, 0, Qt::AlignTop);
        layout->addLayout(addressRow);

        auto *waiting = new QHBoxLayout();
        waiting->setSpacing(8);
        auto *spinner = new QProgressBar(m_signingIn);
        // An empty range turns the bar into a busy indicator with no percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedWidth(48);
        waiting->addWidget(spinner);
        waiting->addWidget(makeLabel(QStringLiteral("Waiting for you to approve it…"), "waiting", m_signingIn), 1);
        layout->addLayout(waiting);

        auto *buttons = new QHBoxLayout();
        m_openAgain = new CartoonButton(QStringLiteral("Open the Page Again"), {Brand::Surface::blueCard, false}, m_signingIn);
        m_openAgain->setObjectName(QStringLiteral("openAgain"));
        m_cancel = new CartoonButton(QStringLiteral("Cancel"), {Brand::Surface::blueCard, false}, m_signingIn);
        m_cancel->setObjectName(QStringLiteral("cancel"));
        buttons->addStretch();
        buttons->addWidget(m_openAgain);
        buttons->addWidget(m_cancel);
        buttons->addStretch();
        layout->addLayout(buttons);
        // The session is read at the click, not when the button is made, because the code may have
        // changed or gone by then. The address is copied into the thread, which may still be
        // running after the session or this view has ended.
        connect(m_openAgain, &QPushButton::clicked, this, [this] {
            const auto &code = m_model.session().code;
            if (code && code->opensInBrowser()) {
                // On a thread of its own: starting a browser can take seconds.
                const QUrl page = code->verificationUriComplete;
                std::thread([page] { QDesktopServices::openUrl(page); }).detach();
            }
        });
        connect(m_cancel, &QPushButton::clicked, this, [this] { m_model.cancelSignIn(); });
    }
    contentLayout->addWidget(m_signingIn);
    m_signingIn->hide();

    // A child of the card and not of either content, so the sentence can show beneath whichever
    // one is up.
    m_error = makeLabel(QString(), "error", card);
    m_error->setContentsMargins(10, 10, 10, 10);
    m_error->setProperty("symbol", QStringLiteral("exclamationmark.triangle.fill"));
    m_error->setProperty("symbolColor", Brand::outline);
    cardLayout->addWidget(m_error);

    new SignInStage(this, pond, card);
    Brand::follow(this, [this] { dressSignIn(this); });

    connect(&m_model, &AppModel::sessionChanged, this, &SignInView::update);
    connect(&m_model, &AppModel::signInErrorChanged, this, &SignInView::update);
    // Fills the card from the model's present state, for which no signal may come.
    update();
}

bool SignInView::showsSigningIn() const
{
    // Asks for the content's own hidden flag. isVisible() would be false as long as the window
    // itself is not shown.
    return !m_signingIn->isHidden();
}

// Hides QWidget::update(), so a call to update() within this class refreshes the content and does
// not just ask for a repaint. It can run any number of times. A sign-in that has no code yet takes
// the else branch and keeps the signed-out content up.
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
        // The same test guards the "Open the Page Again" button, so when that button works, the
        // address shown is the one it opens. Otherwise the plain approval address is shown.
        const QUrl page = code.opensInBrowser() ? code.verificationUriComplete : code.verificationUri;
        const QString address = page.toString(QUrl::FullyEncoded);
        m_address->setText(address);
        m_copyAddress->setCopyText(address);
        // Has to be asked before show() below: hidden here means the content is only now
        // appearing. Later updates during the same sign-in find it shown and do not replay the
        // motion.
        if (m_signingIn->isHidden())
            Motion::popIn(m_code);
        m_signedOut->hide();
        m_signingIn->show();
    } else {
        m_signingIn->hide();
        m_signedOut->show();
    }
    const auto &error = m_model.signInError();
    // The line shakes each time it comes to say something new; the same sentence again stays still.
    const bool news = error && (m_error->isHidden() || m_error->text() != *error);
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    if (news)
        Motion::wiggle(m_error);
}
