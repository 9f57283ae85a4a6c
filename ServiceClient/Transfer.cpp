#include "ServiceClient/Transfer.h"

#include "ServiceClient/VeskError.h"

#include "Base/Async.h"

#include <QBuffer>
#include <QHostAddress>

#include <algorithm>

namespace {
// What Qt's network thread may hold for us before it waits: a few network reads.
constexpr qint64 readAhead = 1024 * 1024;
// Replies at least this large are joined off the main thread.
constexpr qint64 joinOnWorker = 1024 * 1024;
} // namespace

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

static int effectivePort(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

bool isSameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effectivePort(a) == effectivePort(b);
}

Transfer::Transfer(const HttpSession &session, const HttpRequest &request, std::stop_token token)
    : m_bodyDevice(request.bodyDevice), m_maxReplyBytes(request.maxReplyBytes)
{
    QNetworkRequest req = request.request;
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);

    // The session's manager has gone (its owner is being torn down): nothing can be sent.
    if (!session.manager)
        throw Async::Cancelled();
    if (m_bodyDevice) {
        m_reply = session.manager->sendCustomRequest(req, request.method, m_bodyDevice.get());
    } else if (!request.body.isEmpty() || request.method == "POST" || request.method == "PUT") {
        m_reply = session.manager->sendCustomRequest(req, request.method, request.body);
    } else {
        m_reply = session.manager->sendCustomRequest(req, request.method);
    }

    m_idle.setSingleShot(true);
    m_total.setSingleShot(true);
    auto expire = [this] {
        if (m_finished)
            return;
        m_timedOut = true;
        if (m_reply)
            m_reply->abort();
    };
    connect(&m_idle, &QTimer::timeout, this, expire);
    connect(&m_total, &QTimer::timeout, this, expire);
    m_idle.start(session.idleTimeout);
    m_total.start(session.totalTimeout);

    // Bytes are counted as they arrive, whether or not anyone reads them yet, so a reply is cut
    // off as soon as it passes its limit instead of growing in memory.
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        m_received = received;
        m_expected = total;
        refuseIfTooLarge(std::max(received, total));
        touch();
    });
    // Qt's network thread reads ahead of us only this far: the rest waits in the connection, so
    // a flood the main thread has not looked at yet cannot pile up in memory.
    m_reply->setReadBufferSize(readAhead);
    // Progress is reported at most every so often; what has arrived is known at every arrival.
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        if (m_reply)
            refuseIfTooLarge(m_consumed + m_reply->bytesAvailable());
    });
    connect(m_reply, &QNetworkReply::uploadProgress, this, &Transfer::touch);
    // The announced length is known with the headers: a reply that claims too much is refused
    // before a byte of its body is taken.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (m_reply) {
            m_reply->setReadBufferSize(readAhead);
            bool known = false;
            const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            if (known)
                refuseIfTooLarge(announced);
        }
        touch();
    });
    connect(m_reply, &QNetworkReply::redirected, this, &Transfer::onRedirected);
    connect(m_reply, &QNetworkReply::finished, this, [this] {
        m_finished = true;
        m_idle.stop();
        m_total.stop();
        emit done();
    });
    // The reply goes with its manager without finishing (the manager's owner is torn down): the
    // transfer ends as cancelled rather than waiting for ever.
    connect(m_reply, &QObject::destroyed, this, [this] {
        if (m_finished)
            return;
        m_cancelled = true;
        m_finished = true;
        m_idle.stop();
        m_total.stop();
        emit done();
    });

    // A stop may be requested from any thread; the abort itself happens on ours.
    QPointer<Transfer> self(this);
    m_onStop.emplace(token, std::function<void()>([self] {
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self && !self->m_finished) {
                    self->m_cancelled = true;
                    if (self->m_reply)
                        self->m_reply->abort();
                }
            },
            Qt::QueuedConnection);
    }));
}

Transfer::~Transfer()
{
    m_onStop.reset();
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        if (!m_finished)
            m_reply->abort();
        m_reply->deleteLater();
    }
}

void Transfer::touch()
{
    if (!m_finished)
        m_idle.start();
}

QByteArray Transfer::read() { return readSome(-1); }

QByteArray Transfer::readSome(qint64 maxBytes)
{
    if (!m_reply || m_tooLarge)
        return {};
    QByteArray bytes = maxBytes < 0 ? m_reply->readAll() : m_reply->read(maxBytes);
    m_consumed += bytes.size();
    refuseIfTooLarge(m_consumed);
    if (m_tooLarge)
        return {};
    return bytes;
}

QCoro::Task<QByteArray> Transfer::readToEnd()
{
    // The pieces are kept as they arrive and joined once. Growing one array on the main thread
    // would copy a wide reply again into tens of megabytes of fresh memory there, and the window
    // would wait for every page of it; a wide reply is joined on a worker instead.
    QByteArrayList pieces;
    qint64 total = 0;
    const auto take = [&] {
        QByteArray bytes = read();
        if (bytes.isEmpty())
            return;
        total += bytes.size();
        pieces.push_back(std::move(bytes));
    };
    while (true) {
        take();
        if (m_finished || m_tooLarge)
            break;
        co_await nextActivity();
    }
    take();
    if (pieces.size() == 1)
        co_return pieces.front();
    if (total < joinOnWorker)
        co_return pieces.join();
    auto join = [pieces = std::move(pieces)]() { return pieces.join(); };
    co_return co_await Async::run(std::move(join));
}

void Transfer::refuseIfTooLarge(qint64 bytes)
{
    if (m_finished || m_tooLarge || bytes <= m_maxReplyBytes)
        return;
    m_tooLarge = true;
    if (m_reply)
        m_reply->abort();
}

void Transfer::onRedirected(const QUrl &url)
{
    // The device key may only ever reach the origin it was meant for.
    if (m_reply && isSameOrigin(m_reply->request().url(), url) && m_reply->url().scheme() == url.scheme()) {
        emit m_reply->redirectAllowed();
        return;
    }
    m_refusedRedirectStatus = m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 302;
    if (m_reply)
        m_reply->abort();
}

void Transfer::abort()
{
    if (!m_finished) {
        m_cancelled = true;
        if (m_reply)
            m_reply->abort();
    }
}

Async::CallbackAwaiter<void> Transfer::finished()
{
    QPointer<Transfer> self(this);
    return Async::CallbackAwaiter<void>([self](Async::Completion<void> completion) {
        if (!self || self->m_finished) {
            completion.resolve();
            return;
        }
        QObject::connect(self.data(), &Transfer::done, self.data(), [completion] { completion.resolve(); });
    });
}

Async::CallbackAwaiter<void> Transfer::nextActivity()
{
    QPointer<Transfer> self(this);
    return Async::CallbackAwaiter<void>([self](Async::Completion<void> done) {
        if (!self || self->m_finished || !self->m_reply || self->m_reply->bytesAvailable() > 0) {
            done.resolve();
            return;
        }
        // One listener per wait, gone as soon as it fired (or with the transfer).
        auto *listener = new QObject(self.data());
        auto fire = [done, listener] {
            done.resolve();
            listener->deleteLater();
        };
        QObject::connect(self->m_reply, &QNetworkReply::readyRead, listener, fire);
        QObject::connect(self->m_reply, &QNetworkReply::metaDataChanged, listener, fire);
        QObject::connect(self.data(), &Transfer::done, listener, fire);
    });
}

int Transfer::check() const
{
    if (m_cancelled)
        throw Async::Cancelled();
    if (m_timedOut)
        throw VeskError::offline();
    if (m_tooLarge)
        throw replyTooLarge(m_maxReplyBytes);
    if (m_refusedRedirectStatus)
        return *m_refusedRedirectStatus;
    if (!m_reply)
        throw VeskError::badResponse(QStringLiteral("No response"));
    const auto error = m_reply->error();
    // Errors below 200 are connection and proxy failures; from 200 on Qt reports HTTP statuses.
    if (error != QNetworkReply::NoError && int(error) < 200)
        throw VeskError::offline();
    // A connection that closed before the announced length arrived is a lost connection, even
    // when the stack reports the short body without an error.
    if (m_expected > 0 && m_received < m_expected)
        throw VeskError::offline();
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw VeskError::badResponse(QStringLiteral("No response"));
    return status.toInt();
}
