/*
 * Builds the view of one share link and runs its revocation. The constructor lays out the link,
 * its copy and mail buttons, the expiry line and a hidden error label. A press on the sink button
 * goes through revoke() to the coroutine revokeIn(), which asks the service and then, if the view
 * still exists, calls setRevoked() or setError(). The expiry wording comes from two static
 * functions that take the current time as an argument, so they depend on no widget.
 */
#include "File_Veskaroon/Results/ShareResult.h"

#include "File_Veskaroon/Brand/Kit.h"

#include "Base/Async.h"
#include "File_Veskaroon/Results/CopyButton.h"
#include "File_Veskaroon/Results/ResultText.h"
#include "File_Veskaroon/Results/WrapLayout.h"
#include "ServiceClient/VeskClient.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <array>
#include <cstdlib>

QString ShareResult::relativeDate(const QDateTime &target, const QDateTime &now)
{
    const qint64 seconds = now.secsTo(target);
    // The size picks the unit and the count, the sign only the wording, so past and future round
    // alike.
    const qint64 size = std::llabs(seconds);
    const bool future = seconds > 0;
    struct Unit {
        qint64 seconds;
        const char *name;
        const char *next; // the named form for one unit ahead
        const char *last; // and one behind
    };
    // Largest unit first: the loop returns at the first unit that fits, and each entry looks at
    // the next one for its half step.
    static constexpr std::array<Unit, 7> units{{
        {365 * 86400, "year", "next year", "last year"},
        {30 * 86400, "month", "next month", "last month"},
        {7 * 86400, "week", "next week", "last week"},
        {86400, "day", "tomorrow", "yesterday"},
        {3600, "hour", nullptr, nullptr},
        {60, "minute", nullptr, nullptr},
        {1, "second", nullptr, nullptr},
    }};
    // The nearest whole unit: a link made a moment ago for 24 hours sinks "tomorrow", not "in 23
    // hours". A unit is taken from half a step of the next smaller unit below it.
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Unit &unit = units[i];
        // For a day the half step is 1800 seconds, so "tomorrow" starts at 84600 seconds, 23 and a
        // half hours. The last unit has no smaller neighbour and uses 0.
        const qint64 halfStep = i + 1 < units.size() ? units[i + 1].seconds / 2 : 0;
        if (size < unit.seconds - halfStep)
            continue;
        // Adding half a unit before the integer division rounds to the nearest count: 36 hours is
        // (129600 + 43200) / 86400 = 2, "in 2 days", while 35 hours gives 1, "tomorrow".
        const qint64 count = qMax<qint64>(1, (size + unit.seconds / 2) / unit.seconds);
        // Hours, minutes and seconds have no named form, so a count of 1 falls through to "in 1
        // hour" or "1 hour ago".
        if (count == 1 && unit.next)
            return QString::fromLatin1(future ? unit.next : unit.last);
        const QString amount = ResultText::counted(count, QString::fromLatin1(unit.name));
        return future ? QStringLiteral("in ") + amount : amount + QStringLiteral(" ago");
    }
    // Reached only when both times are less than a second apart, since one whole second already
    // matches the last unit.
    return QStringLiteral("now");
}

QString ShareResult::expiryLine(const OpResult::Shared &shared, bool revoked, const QDateTime &now)
{
    // Revocation overrides both limits, so neither the date nor the download count is shown any
    // more.
    if (revoked)
        return QStringLiteral("Sunk early");
    QString line = QStringLiteral("Sinks ") + relativeDate(shared.expiresAt, now);
    // The limit is optional; with a limit of 1 a line reads "Sinks tomorrow, or after 1 download".
    if (shared.maxDownloads)
        line += QStringLiteral(", or after ") + ResultText::counted(*shared.maxDownloads, QStringLiteral("download"));
    return line;
}

ShareResult::ShareResult(OpResult::Shared shared, const ResultActions &actions, QWidget *parent)
    : QWidget(parent), m_shared(std::move(shared)), m_actions(actions)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    if (m_shared.containsPii) {
        QWidget *warning = ResultText::symbolLabel(QStringLiteral("This is the original, and the vesk found personal data in it."),
                                                   QStringLiteral("exclamationmark.triangle.fill"), ResultText::Role::orange, this);
        warning->setObjectName(QStringLiteral("warning"));
        layout->addWidget(warning);
    }

    // One encoded string serves the label, the copy button and the mail, so all three carry the
    // same address.
    const QString link = m_shared.url.toString(QUrl::FullyEncoded);
    // The link has a line of its own, as wide as the card, cut short in the middle only when even
    // that is too narrow (the whole link is the tooltip, and Copy always takes it whole); its
    // buttons stand below it.
    auto *linkRow = new QHBoxLayout;
    linkRow->setSpacing(8);
    m_link = new FitLabel(link, 1, this);
    m_link->setObjectName(QStringLiteral("link"));
    m_link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(m_link->font().pointSizeF() * 0.95);
    m_link->setFont(mono);
    layout->addWidget(m_link);
    auto *copy = new CopyButton(link, this);
    copy->setObjectName(QStringLiteral("copy"));
    linkRow->addWidget(copy);
    // The desktop has no common share sheet: the link goes out by e-mail.
    auto *share = new QToolButton(this);
    share->setObjectName(QStringLiteral("share"));
    share->setProperty("symbol", QStringLiteral("square.and.arrow.up"));
    share->setToolTip(QStringLiteral("Share"));
    share->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(share);
    // The link is captured by value because the local ends with the constructor. Passing this as
    // context drops the connection when the view is destroyed. The mail address is left blank for
    // the user to fill in.
    menu->addAction(QStringLiteral("Email Link"), this, [this, link] {
        QUrl mail(QStringLiteral("mailto:"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("body"), link);
        mail.setQuery(query);
        m_actions.browse(mail);
    });
    share->setMenu(menu);
    linkRow->addWidget(share);
    linkRow->addStretch(1);
    layout->addLayout(linkRow);

    // Made without a parent because addLayout() below hands it to the main layout. On a narrow
    // card the sink button moves to a line below the expiry text.
    auto *expiryRow = new WrapLayout(nullptr, 8);
    m_expiry = ResultText::label(expiryLine(m_shared, false, m_actions.currentTime()), ResultText::Role::caption, false, this);
    m_expiry->setObjectName(QStringLiteral("expiry"));
    expiryRow->addWidget(m_expiry);
    m_sink = new QPushButton(QStringLiteral("Sink It Now"), this);
    m_sink->setObjectName(QStringLiteral("sink"));
    Kit::setDestructive(m_sink);
    connect(m_sink, &QPushButton::clicked, this, &ShareResult::revoke);
    expiryRow->addTrailing(m_sink);
    layout->addLayout(expiryRow);

    m_errorLabel = ResultText::label(QString(), ResultText::Role::red, false, this);
    m_errorLabel->setObjectName(QStringLiteral("error"));
    QFont small = m_errorLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_errorLabel->setFont(small);
    // A hidden label takes no room in the layout, so the row appears only once setError() has
    // something to show.
    m_errorLabel->setVisible(false);
    layout->addWidget(m_errorLabel);
}

void ShareResult::revoke()
{
    // Every press sends its own request, as long as the button is there.
    Async::detach(revokeIn(QPointer<ShareResult>(this), m_actions.client, m_shared.documentId, m_shared.shareId));
}

// Static, with parameters taken by value, because the view can be deleted while the request is
// under way: the coroutine's frame keeps its own client pointer and ids.
QCoro::Task<void> ShareResult::revokeIn(QPointer<ShareResult> self, std::shared_ptr<const VeskClient> client, QString documentId,
                                        QString shareId)
{
    // Three outcomes share this value: unset means revoked, an empty string means cancelled and
    // shown as nothing, other text is the error to show.
    std::optional<QString> failure;
    if (!client) {
        failure = QStringLiteral("Not signed in.");
    } else {
        try {
            co_await client->revokeShare(documentId, shareId);
        } catch (const Async::Cancelled &) {
            failure = QString(); // nothing to show
        } catch (const std::exception &error) {
            failure = describeError(error);
        }
    }
    // The view may have gone during the await, so this check has to come before any use of its
    // members.
    if (!self)
        co_return;
    if (!failure) {
        self->setRevoked();
        if (self->m_actions.revoked)
            self->m_actions.revoked(shareId);
    }
    else if (!failure->isEmpty())
        self->setError(*failure);
    // Sent after a cancelled request too, so a listener learns of the end in each case where the
    // view still exists.
    emit self->revokeFinished();
}

// The link stays readable but struck out, and hiding the button keeps the user from sending
// another request.
void ShareResult::setRevoked()
{
    m_revoked = true;
    QFont struck = m_link->font();
    struck.setStrikeOut(true);
    m_link->setFont(struck);
    m_expiry->setText(expiryLine(m_shared, true, m_actions.currentTime()));
    m_sink->hide();
}

// The sink button stays visible, so a failed revocation can be tried again.
void ShareResult::setError(const QString &error)
{
    m_error = error;
    m_errorLabel->setText(error);
    m_errorLabel->setVisible(true);
}
