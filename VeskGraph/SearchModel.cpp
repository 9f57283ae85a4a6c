#include "VeskGraph/SearchModel.h"

#include "Base/Async.h"
#include "Base/RegularFile.h"
#include "Base/Settings.h"
#include "Platform/SentenceEncoder.h"
#include "VeskGraph/DeviceEmbedder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Empty when the file cannot be read. Only a regular file is read, opened without blocking: a
// pipe planted among the model's files would otherwise hold this worker, and every wait on it,
// for ever.
QByteArray searchModelDigest(const QString &path)
{
    try {
        const Files::RegularFile file = Files::RegularFile::open(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QByteArray buffer(1024 * 1024, Qt::Uninitialized);
        for (qint64 offset = 0;;) {
            const qint64 got = file.readAt(offset, buffer.data(), buffer.size());
            if (got == 0)
                break;
            hash.addData(QByteArrayView(buffer.constData(), got));
            offset += got;
        }
        return hash.result().toHex();
    } catch (const Files::FileError &) {
        return {};
    }
}

QString searchModelIdentifier(const QString &name, const QString &revision)
{
    return QStringLiteral("device-contextual-") + name + QLatin1Char('-') + revision.left(12);
}

enum class FileAtName { none, regular, other };

// What is at `path` itself, links not followed.
FileAtName fileAtName(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return FileAtName::none;
    return S_ISREG(info.st_mode) ? FileAtName::regular : FileAtName::other;
}

// Opens the partial file of a fetch for reading and writing, with `have` its length. A partial
// file is resumed only when it is a regular file of ours, opened without following a link;
// anything else at its name is removed and a new, empty file made in its place (never through a
// link: the name must not exist).
bool openPartial(const QString &path, QFile &part, qint64 &have)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
            ::close(fd);
            fd = -1;
        } else {
            have = info.st_size;
        }
    }
    if (fd < 0) {
        ::unlink(name.constData());
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        have = 0;
    }
    if (fd < 0)
        return false;
    // Regular files never block; the flag only kept a FIFO planted at the name from holding us.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!part.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool searchModelSafeSource(const QUrl &url)
{
    if (url.scheme() == QLatin1String("https"))
        return true;
    const QHostAddress host(url.host());
    return url.scheme() == QLatin1String("http") && (host.isLoopback() || url.host() == QLatin1String("localhost"));
}

} // namespace

const SearchModel::Source &SearchModel::pinned()
{
    // The files of sentence-transformers/all-MiniLM-L6-v2 at one revision of its public
    // repository. The hashes are those the repository publishes (the Git LFS pointer of the
    // weights, the blob hashes of the small files) as recorded by several independent projects;
    // they could not be checked against a download from this build machine. A file that does
    // not match is removed and the WordNet model goes on serving.
    static const Source source{
        QStringLiteral("all-MiniLM-L6-v2"),
        QStringLiteral("1110a243fdf4706b3f48f1d95db1a4f5529b4d41"),
        QUrl(QStringLiteral("https://huggingface.co/sentence-transformers/all-MiniLM-L6-v2/resolve/"
                            "1110a243fdf4706b3f48f1d95db1a4f5529b4d41")),
        {
            {QStringLiteral("config.json"), "953f9c0d463486b10a6871cc2fd59f223b2c70184f49815e7efbcab5d8908b41", 612},
            {QStringLiteral("tokenizer_config.json"), "acb92769e8195aabd29b7b2137a9e6d6e25c476a4f15aa4355c233426c61576b", 350},
            {QStringLiteral("vocab.txt"), "07eced375cec144d27c900241f3e339478dec958f92fddbc551f295c992038a3", 231508},
            {QStringLiteral("model.safetensors"), "53aa51172d142c89d9012cce15ae4d6cc0ca6895895114379cacb4fab128d9db",
             90868376},
        },
        // Its sentence-transformers setting: tuned on passages of up to 256 pieces.
        256,
    };
    return source;
}

QString SearchModel::configuredFolder(const Settings *settings)
{
    const QString variable = qEnvironmentVariable(folderVariable).trimmed();
    if (!variable.isEmpty())
        return variable;
    return settings ? settings->string(folderKey).trimmed() : QString();
}

QString SearchModel::fetchFolder(const QString &modelsFolder, const Source &source)
{
    return QDir(modelsFolder).filePath(source.name + QLatin1Char('-') + source.revision.left(12));
}

SearchModel::Loaded SearchModel::load(const QString &folder, const Source &source, bool checked)
{
    bool isSource = checked;
    QString revision;
    if (!checked) {
        // A folder the user named: the pinned model when every file hashes as pinned, else a
        // model of its own, named after its folder and a digest of its files.
        QCryptographicHash all(QCryptographicHash::Sha256);
        isSource = !source.files.empty();
        for (const File &file : source.files) {
            const QByteArray digest = searchModelDigest(QDir(folder).filePath(file.name));
            all.addData(digest);
            isSource = isSource && digest == file.sha256;
        }
        revision = QString::fromLatin1(all.result().toHex());
    }
    Loaded loaded;
    loaded.encoder = SentenceEncoder::load(folder, isSource ? source.maxTokens : 0);
    loaded.identifier = isSource ? searchModelIdentifier(source.name, source.revision)
                                 : searchModelIdentifier(QFileInfo(QDir::cleanPath(folder)).fileName(), revision);
    return loaded;
}

QString SearchModel::useFromDisk(DeviceEmbedder &embedder, const Settings *settings, const QString &modelsFolder)
{
    QString folder = configuredFolder(settings);
    if (folder.isEmpty() && !modelsFolder.isEmpty()) {
        folder = fetchFolder(modelsFolder);
        for (const File &file : pinned().files) {
            if (!QFileInfo::exists(QDir(folder).filePath(file.name)))
                return {};
        }
    }
    if (folder.isEmpty())
        return {};
    try {
        Loaded loaded = load(folder);
        embedder.useContextual(std::move(loaded.encoder), loaded.identifier);
        return {};
    } catch (const Error &error) {
        return error.description();
    }
}

SearchModel::SearchModel(std::shared_ptr<DeviceEmbedder> embedder, std::shared_ptr<Settings> settings, QString modelsFolder,
                         QNetworkAccessManager *network, QObject *parent)
    : QObject(parent), m_embedder(std::move(embedder)), m_settings(std::move(settings)), m_modelsFolder(std::move(modelsFolder)),
      m_network(network), m_source(pinned())
{
}

SearchModel::~SearchModel() = default;

QString SearchModel::host() const
{
    if (m_modelsFolder.isEmpty() || !configuredFolder(m_settings.get()).isEmpty())
        return {};
    return m_source.base.host();
}

void SearchModel::setStatus(QString status, int percent)
{
    m_percent = percent;
    if (m_status == status)
        return;
    m_status = std::move(status);
    emit statusChanged();
}

void SearchModel::setError(QString error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

void SearchModel::setProgress(qint64 done)
{
    qint64 total = 0;
    for (const File &file : m_source.files)
        total += file.size;
    const int percent = total > 0 ? int(std::clamp<qint64>(done * 100 / total, 0, 100)) : 0;
    setStatus(QStringLiteral("Getting the search model… %1 %").arg(percent), percent);
}

void SearchModel::use(Loaded loaded)
{
    m_embedder->useContextual(std::move(loaded.encoder), loaded.identifier);
    m_identifier = loaded.identifier;
    setError(QString());
    emit arrived(m_identifier);
}

QCoro::Task<void> SearchModel::prepare(std::stop_token token)
{
    if (m_preparing || isReady() || !m_embedder)
        co_return;
    m_preparing = true;
    QPointer<SearchModel> self(this);
    const QString configured = configuredFolder(m_settings.get());
    const QString folder = configured.isEmpty() ? fetchFolder(m_modelsFolder, m_source) : configured;
    const Source source = m_source;
    try {
        if (configured.isEmpty()) {
            if (m_modelsFolder.isEmpty()) {
                m_preparing = false;
                co_return;
            }
            co_await fetch(token);
            if (!self)
                co_return;
        }
        const bool checked = configured.isEmpty();
        auto loadFolder = [folder, source, checked]() { return load(folder, source, checked); };
        Loaded loaded = co_await Async::run(std::move(loadFolder));
        if (!self)
            co_return;
        use(std::move(loaded));
    } catch (const Async::Cancelled &) {
        if (!self)
            co_return;
    } catch (const Error &error) {
        if (!self)
            co_return;
        setError(error.description());
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setError(QString::fromUtf8(error.what()));
    }
    setStatus(QString(), -1);
    m_preparing = false;
}

QCoro::Task<void> SearchModel::fetch(std::stop_token token)
{
    if (!m_network)
        throw MessageError(QStringLiteral("The vesk couldn't get the search model (no network here)."));
    if (!searchModelSafeSource(m_source.base))
        throw MessageError(QStringLiteral("The search model can only be fetched over HTTPS."));
    const QString folder = fetchFolder(m_modelsFolder, m_source);
    if (!QDir().mkpath(folder))
        throw MessageError(QStringLiteral("The folder %1 for the search model can't be made.").arg(QDir::toNativeSeparators(folder)));
    const std::vector<File> files = m_source.files;
    m_doneBytes = 0;
    for (const File &file : files) {
        co_await fetchFile(folder, file, token);
        m_doneBytes += file.size;
    }
}

QCoro::Task<void> SearchModel::fetchFile(const QString &folder, const File &file, std::stop_token token)
{
    QPointer<SearchModel> self(this);
    const QString finalPath = QDir(folder).filePath(file.name);
    const QString partPath = finalPath + QStringLiteral(".download");
    const File expected = file;

    // A file already in place is checked again: a damaged one is fetched anew. Only a regular
    // file counts; anything else at that name (a link above all) is taken away, never read through.
    const FileAtName atFinal = fileAtName(finalPath);
    if (atFinal == FileAtName::regular) {
        auto digest = [finalPath]() { return searchModelDigest(finalPath); };
        const QByteArray found = co_await Async::run(std::move(digest));
        if (found == expected.sha256)
            co_return;
    }
    if (atFinal != FileAtName::none)
        ::unlink(QFile::encodeName(finalPath).constData());
    if (!self)
        throw Async::Cancelled();

    QFile part;
    qint64 have = 0;
    if (!openPartial(partPath, part, have))
        throw MessageError(QStringLiteral("The search model's file %1 can't be written.").arg(QDir::toNativeSeparators(partPath)));
    QUrl url = m_source.base;
    url.setPath(url.path() + QLatin1Char('/') + expected.name);
    QNetworkRequest request(url);
    // The repository hands its large files to a content server on another host; the checksum,
    // not the host, vouches for what arrives.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("File Veskaroon"));
    request.setTransferTimeout(60000);
    if (have > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(have) + "-");
    QNetworkReply *reply = m_network->get(request);
    // Qt's network thread reads only a little ahead of us, so a server that floods the
    // connection waits on it instead of filling memory.
    reply->setReadBufferSize(1024 * 1024);
    std::optional<bool> resumed;
    qint64 received = 0;
    bool tooLong = false;
    auto write = [&]() {
        if (!resumed) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status != 200 && status != 206)
                return;
            // A server that ignores the range sends the whole file again.
            resumed = status == 206;
            if (!*resumed) {
                part.resize(0);
                have = 0;
            }
            part.seek(have);
        }
        const QByteArray bytes = reply->readAll();
        // The file's length is pinned with its checksum: a server that sends more is cut off
        // there, and what it sent is not kept.
        if (expected.size > 0 && have + bytes.size() > expected.size) {
            tooLong = true;
            reply->abort();
            return;
        }
        if (part.write(bytes) != bytes.size())
            reply->abort();
        have += bytes.size();
        received += bytes.size();
        if (self)
            self->setProgress(m_doneBytes + std::min(have, expected.size));
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, write);
    std::optional<std::stop_callback<std::function<void()>>> onStop;
    onStop.emplace(token, std::function<void()>([reply]() {
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }));
    if (self)
        setProgress(m_doneBytes + std::min(have, expected.size));
    std::function<void(Async::Completion<void>)> wait = [reply](Async::Completion<void> done) {
        if (reply->isFinished()) {
            done.resolve();
            return;
        }
        QObject::connect(reply, &QNetworkReply::finished, reply, [done]() { done.resolve(); });
    };
    co_await Async::awaitCallback<void>(std::move(wait));
    onStop.reset();
    if (reply->bytesAvailable() > 0)
        write();
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError failure = reply->error();
    QString reason = reply->errorString();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // A connection closed before the announced length is a cut, however Qt reports it.
    const bool cut = failure == QNetworkReply::NoError && announced.isValid() && received < announced.toLongLong();
    if (cut)
        reason = QStringLiteral("the connection ended early");
    reply->deleteLater();
    part.close();
    if (token.stop_requested() || !self)
        throw Async::Cancelled();
    if (tooLong) {
        ::unlink(QFile::encodeName(partPath).constData());
        throw MessageError(QStringLiteral("The search model's file %1 did not match its checksum and was removed; the vesk fetches it again later.")
                               .arg(expected.name));
    }
    if (status == 416) {
        // The piece kept from before is no prefix of the file: start it again next time.
        QFile::remove(partPath);
        throw MessageError(QStringLiteral("The vesk couldn't get the search model: %1 has to be fetched again.").arg(expected.name));
    }
    if (cut || failure != QNetworkReply::NoError || (status != 200 && status != 206)) {
        // What arrived stays: the next attempt asks for the rest only.
        const QString why = status >= 400 ? QStringLiteral("the server answered %1 for %2").arg(status).arg(expected.name) : reason;
        throw MessageError(QStringLiteral("The vesk couldn't get the search model (%1); search goes on by word meanings and the vesk tries again later.")
                               .arg(why));
    }
    auto digest = [partPath]() { return searchModelDigest(partPath); };
    const QByteArray found = co_await Async::run(std::move(digest));
    if (found != expected.sha256) {
        ::unlink(QFile::encodeName(partPath).constData());
        throw MessageError(QStringLiteral("The search model's file %1 did not match its checksum and was removed; the vesk fetches it again later.")
                               .arg(expected.name));
    }
    // One rename puts the checked file in place; whatever held the name before (a link
    // included) is replaced, never written through.
    if (::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(finalPath).constData()) != 0)
        throw MessageError(QStringLiteral("The search model's file %1 can't be put in place.").arg(QDir::toNativeSeparators(finalPath)));
}
