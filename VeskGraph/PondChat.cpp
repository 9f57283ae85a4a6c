/*
 * Turns a question into a stored turn: `ask` appends the turn, then one coroutine, `answerTask`,
 * fills it with graph facts and search hits, and then with the answer's pieces as they stream in.
 * The coroutine knows its turn by id and looks it up again for each write, because `clear` may
 * empty the list while it is suspended. `m_answering` admits one question at a time; `ask` raises
 * it and `finishAnswer` lowers it and writes the archive. Loading and saving share
 * `m_archiveUnreadable`, so an archive that failed to load is moved aside before anything replaces
 * it.
 */
#include "VeskGraph/PondChat.h"

#include "VeskGraph/PondIngestor.h"

#include "Base/Error.h"
#include "Base/Files.h"
#include "Base/Text.h"
#include "VeskGraph/PondStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <set>

// ---- Turn -------------------------------------------------------------------------------------

PondChat::Turn PondChat::Turn::asked(QString question)
{
    Turn turn;
    turn.id = QUuid::createUuid();
    turn.askedAt = QDateTime::currentDateTimeUtc();
    turn.question = std::move(question);
    return turn;
}

std::vector<std::pair<int, SearchHit>> PondChat::Turn::citedSources() const
{
    // With sources 1 to 3, the answer "a [2][9] b [1] c [2]" yields 2, then 1: 9 has no source and
    // the second 2 was already seen. "[123]" and "[1, 2]" do not match at all.
    static const QRegularExpression citation(QStringLiteral("\\[([0-9]{1,2})\\]"));
    std::vector<std::pair<int, SearchHit>> cited;
    std::set<int> seen;
    for (auto it = citation.globalMatch(answer); it.hasNext();) {
        const int number = it.next().captured(1).toInt();
        if (!seen.insert(number).second)
            continue;
        if (auto source = sources.find(number); source != sources.end())
            cited.emplace_back(number, source->second);
    }
    return cited;
}

namespace {

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// UTC in whole seconds, "2024-03-05T10:20:30Z".
QString archiveDate(const QDateTime &date)
{
    QDateTime utc = date.toUTC();
    // Drops the milliseconds, so a turn read back may differ in `askedAt` from the one in memory
    // by less than a second.
    utc.setTime(QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
    return utc.toString(Qt::ISODate);
}

} // namespace

void PondChat::Turn::toJson(Json::Writer &writer) const
{
    writer.set("id", uuidText(id));
    writer.set("askedAt", archiveDate(askedAt));
    writer.set("question", question);
    writer.set("answer", answer);
    Json::Value numbered = Json::Value::object();
    // JSON object keys are text, so each passage number is written in decimal; `fromJson` turns it
    // back into an int.
    for (const auto &[number, hit] : sources)
        numbered[std::to_string(number)] = Json::encodeValue(hit, Json::KeyStyle::asIs);
    writer.setRaw("sources", std::move(numbered));
    writer.set("facts", facts);
    writer.set("error", error);
}

PondChat::Turn PondChat::Turn::fromJson(const Json::Reader &reader)
{
    Turn turn;
    const QString id = reader.get<QString>("id");
    turn.id = QUuid::fromString(id);
    // `fromString` gives the null UUID for text it can't parse, so this refuses both malformed ids
    // and the null id itself.
    if (turn.id.isNull())
        throw Json::DecodeError(QStringLiteral("Not a UUID: ") + id, reader.pathOf("id"));
    turn.askedAt = reader.get<QDateTime>("askedAt").toUTC();
    turn.askedAt.setTime(QTime(turn.askedAt.time().hour(), turn.askedAt.time().minute(), turn.askedAt.time().second()));
    turn.question = reader.get<QString>("question");
    turn.answer = reader.get<QString>("answer");
    for (auto &[key, hit] : reader.get<std::map<QString, SearchHit>>("sources")) {
        static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+$"));
        bool ok = false;
        const int number = key.toInt(&ok);
        // Both tests are needed: `toInt` accepts forms such as "+3", which the pattern refuses,
        // and the pattern accepts numbers too large for an int, which `toInt` refuses.
        if (!ok || !decimal.match(key).hasMatch())
            throw Json::DecodeError(QStringLiteral("Not a passage number: ") + key, reader.pathOf("sources"));
        turn.sources[number] = std::move(hit);
    }
    turn.facts = reader.get<std::vector<QString>>("facts");
    turn.error = reader.optional<QString>("error");
    return turn;
}

// ---- The answer's parts -------------------------------------------------------------------------

QString PondChat::factLine(const GraphEntity &entity, const std::vector<Neighbour> &links)
{
    QStringList texts;
    for (const Neighbour &link : links) {
        const QString &name = link.entity.name;
        // A typed edge is worded by its direction. With type "part_of" and neighbour "Harbour", an
        // edge starting at this entity reads "part of Harbour", and one starting at the neighbour
        // reads "Harbour part of it".
        if (link.edge.type) {
            QString relation = *link.edge.type;
            relation.replace(QLatin1Char('_'), QLatin1Char(' '));
            if (link.edge.source == entity.id)
                texts << relation + QLatin1Char(' ') + name;
            else
                texts << name + QLatin1Char(' ') + relation + QStringLiteral(" it");
        } else {
            // Without a type there is no relation to word, so the neighbour's own type is given
            // instead, as in "mentioned with Harbour (place)".
            texts << QStringLiteral("mentioned with ") + name + QStringLiteral(" (") + link.entity.type.toLower()
                         + QLatin1Char(')');
        }
    }
    QString line = entity.name;
    if (!entity.aliases.isEmpty())
        line += QStringLiteral(" (also written ") + entity.aliases.mid(0, 3).join(QStringLiteral(", ")) + QLatin1Char(')');
    line += QStringLiteral(", a ") + entity.type.toLower() + QStringLiteral(" in ") + QString::number(entity.mentionCount)
            + QStringLiteral(" passage");
    if (entity.mentionCount != 1)
        line += QLatin1Char('s');
    line += QStringLiteral(": ") + (texts.isEmpty() ? QStringLiteral("no known links") : texts.join(QStringLiteral("; ")));
    return line;
}

QString PondChat::graphText(const std::vector<QString> &facts)
{
    // Without facts there is no heading either, so the context text begins directly with passage 1
    // or stays empty.
    if (facts.empty())
        return {};
    QStringList lines;
    for (const QString &fact : facts)
        lines << QStringLiteral("- ") + fact;
    return QStringLiteral("What the pond's graph knows:\n") + lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
}

PondChat::Context PondChat::numberPassages(const QString &graphText, const std::vector<SearchHit> &hits, int budget)
{
    Context context{{}, graphText};
    // The graph text counts towards the budget but is never cut. With a budget of 7000, a graph
    // text of 100 characters and blocks of 4000, 2800 and 300, the first two fit (6900) and the
    // third would reach 7200, so it is left out.
    qsizetype length = Text::characterCount(graphText);
    std::set<qint64> seen;
    for (const SearchHit &hit : hits) {
        // Repeats are skipped before a number is given out, which keeps the numbering free of
        // gaps.
        if (seen.contains(hit.chunkId))
            continue;
        seen.insert(hit.chunkId);
        const int number = int(context.sources.size()) + 1;
        QString block = QLatin1Char('[') + QString::number(number) + QStringLiteral("] ") + hit.title;
        if (hit.page)
            block += QStringLiteral(", page ") + QString::number(*hit.page);
        block += QLatin1Char('\n') + hit.text + QStringLiteral("\n\n");
        // Every block starts with "[" after a line feed (or at the start), so the characters of
        // the whole text are those of its parts.
        const qsizetype blockLength = Text::characterCount(block);
        // Numbering ends at the first block that doesn't fit; later, shorter hits are not tried.
        // As hits come best first, the context holds an unbroken run of the best ones. A block
        // that lands exactly on the budget still fits.
        if (length + blockLength > budget)
            break;
        context.text += block;
        length += blockLength;
        context.sources[number] = hit;
    }
    return context;
}

std::vector<ChatMessage> PondChat::history(const std::vector<Turn> &earlier)
{
    std::vector<const Turn *> answered;
    for (const Turn &turn : earlier) {
        // Turns without answer text are left out, so each user message is followed by an assistant
        // message. A partial answer that ended in an error still counts as answered.
        if (!Text::trimmedWhitespaceAndNewlines(turn.answer).isEmpty())
            answered.push_back(&turn);
    }
    // With 13 answered turns the first 3 are skipped, leaving 20 messages.
    const std::size_t skip = answered.size() > 10 ? answered.size() - 10 : 0;
    std::vector<ChatMessage> messages;
    for (std::size_t i = skip; i < answered.size(); ++i) {
        messages.push_back({ChatMessage::Role::user, answered[i]->question});
        messages.push_back({ChatMessage::Role::assistant, answered[i]->answer});
    }
    return messages;
}

// ---- The chat -----------------------------------------------------------------------------------

static QCoro::Task<std::vector<SearchHit>> searchIngestor(QPointer<PondIngestor> ingestor, QString query, int limit)
{
    if (!ingestor)
        co_return {};
    co_return co_await ingestor->search(std::move(query), limit);
}

PondChat::Search PondChat::searchOf(PondIngestor *ingestor)
{
    // The lambda holds a QPointer, so the search may outlive the ingestor. The coroutine is a
    // separate function because its parameters are copied into its own frame, while the captures
    // of a coroutine lambda would die with the lambda object.
    return [ingestor = QPointer<PondIngestor>(ingestor)](QString query, int limit) {
        return searchIngestor(ingestor, std::move(query), limit);
    };
}

PondChat::PondChat(Search search, std::shared_ptr<PondStore> store, std::shared_ptr<PondAnswerer> answerer,
                   std::optional<QString> archive, QObject *parent)
    : QObject(parent), m_search(std::move(search)), m_store(std::move(store)), m_answerer(std::move(answerer)),
      m_archive(std::move(archive))
{
    load();
}

// A running task is stopped by its handle, a child of the chat, and ends without touching it.
PondChat::~PondChat() = default;

void PondChat::setAnswerer(std::shared_ptr<PondAnswerer> answerer)
{
    if (m_answerer == answerer)
        return;
    m_answerer = std::move(answerer);
    emit answererChanged();
}

void PondChat::ask(const QString &rawQuestion)
{
    QString question = Text::trimmedWhitespaceAndNewlines(rawQuestion);
    if (question.isEmpty() || m_answering)
        return;
    Turn turn = Turn::asked(question);
    // Copied before the turn is moved into the list; the task finds its turn by this id.
    const QUuid id = turn.id;
    m_turns.push_back(std::move(turn));
    emit turnsChanged();
    // Raised before the task starts, because the task lowers it through `finishAnswer`. In the
    // other order, a task that ended within `start` would leave the flag up and block further
    // questions.
    setAnswering(true);

    // The previous task has ended (asking waits for it); its handle goes once its body has returned.
    if (m_task)
        m_task->deleteLater();
    m_task = new Async::TaskHandle(this);
    QPointer<PondChat> self(this);
    m_task->start([self, id, question](std::stop_token stop) { return answerTask(self, id, question, stop); });
    emit taskChanged();
}

void PondChat::stop()
{
    if (m_task)
        m_task->cancel();
}

void PondChat::clear()
{
    // Cancelling doesn't wait for the task. It may resume once the turns are gone; its writes then
    // find no turn, and `ask` keeps refusing questions until it has called `finishAnswer`.
    stop();
    if (!m_turns.empty()) {
        m_turns.clear();
        emit turnsChanged();
    }
    save();
}

namespace {

// Takes the search by value, so the coroutine's frame keeps the function alive even if the chat is
// destroyed during the await.
QCoro::Task<std::vector<SearchHit>> searchQuietly(PondChat::Search search, QString query, int limit)
{
    std::vector<SearchHit> hits;
    try {
        if (search)
            hits = co_await search(std::move(query), limit);
    } catch (...) {
        // The search swallows its own failures; one that escapes counts as nothing found.
    }
    co_return hits;
}

} // namespace

// Static, with a guarded pointer, because the chat may be destroyed while the coroutine is
// suspended. After each await `self` must be tested before it is used again.
QCoro::Task<void> PondChat::answerTask(QPointer<PondChat> self, QUuid turnId, QString question, std::stop_token stop)
{
    const std::shared_ptr<PondAnswerer> planned = self->m_answerer;
    // The budget also decides how many hits are asked for: the answerers' 60000, 36000 and 16000
    // characters give 14, the default 7000 gives 6.
    const int budget = planned ? planned->contextBudget() : defaultBudget;
    std::vector<QString> factLines = self->facts(question);

    // The search is not abandoned on stop: its hits still go into the turn.
    std::vector<SearchHit> hits = co_await searchQuietly(self->m_search, question, budget >= 10001 ? 14 : 6);
    if (!self)
        co_return;
    Context context = numberPassages(graphText(factLines), hits, budget);
    // Facts alone are enough to put the question to the answerer. This has to be worked out before
    // the sources are moved into the turn below.
    const bool nothing = context.sources.empty() && factLines.empty();
    std::vector<PondPassage> passages;
    // The number and title match the block headings made by `numberPassages`, so "[n]" means the
    // same passage whether an answerer uses the passages or the context text.
    for (const auto &[number, hit] : context.sources) {
        QString title = hit.title;
        if (hit.page)
            title += QStringLiteral(", page ") + QString::number(*hit.page);
        passages.push_back({number, std::move(title), hit.text});
    }
    // Done before the checks below, so a turn that is stopped or has no answerer still shows its
    // sources and facts.
    self->setRetrieved(turnId, std::move(context.sources), factLines);

    // Read again, since the answerer may have been replaced during the search. The context keeps
    // the size planned for the earlier one.
    const std::shared_ptr<PondAnswerer> answerer = self->m_answerer;
    // A turn removed by `clear` meanwhile is not written again.
    const auto position = std::find_if(self->m_turns.begin(), self->m_turns.end(), [&](const Turn &t) { return t.id == turnId; });
    if (!answerer || position == self->m_turns.end()) {
        self->finishAnswer();
        co_return;
    }
    // The fixed sentence becomes the turn's answer without a request being made. This comes before
    // the stop test, so a stopped question that found nothing gets it too.
    if (nothing) {
        self->appendAnswer(turnId, nothingFound);
        self->finishAnswer();
        co_return;
    }
    if (stop.stop_requested()) {
        self->finishAnswer();
        co_return;
    }

    // Only the turns before this one are passed on, so the current question isn't sent twice. They
    // are copied here because `m_turns` may change while the answer streams.
    const std::vector<ChatMessage> earlier = history(std::vector<Turn>(self->m_turns.begin(), position));
    std::optional<QString> failure;
    {
        // The stream belongs to this block: leaving it for whatever reason drops the stream, and
        // with it the request, before the turn is finished.
        Async::Receiver<QString> stream;
        try {
            stream = answerer->answer(question, std::move(passages), factLines, context.text, earlier);
        } catch (...) {
            failure = describeCurrentException();
        }
        while (!failure) {
            std::optional<QString> piece;
            try {
                piece = co_await Async::nextOrStop(stream, stop);
            } catch (const Async::Cancelled &) {
                // Stopping is not a failure: the turn keeps the pieces received so far and gets no
                // error.
                break;
            } catch (...) {
                failure = describeCurrentException();
                break;
            }
            if (!self)
                co_return;
            if (!piece)
                break;
            self->appendAnswer(turnId, *piece);
        }
    }
    // The loop's catch branches leave before the test inside the loop, so the chat may already be
    // gone here.
    if (!self)
        co_return;
    if (failure)
        self->setError(turnId, *failure);
    self->finishAnswer();
}

std::vector<QString> PondChat::facts(const QString &question) const
{
    std::vector<QString> lines;
    if (!m_store)
        return lines;
    std::vector<GraphEntity> entities;
    try {
        entities = m_store->entitiesMentioned(question, 5);
    } catch (...) {
        return lines;
    }
    for (const GraphEntity &entity : entities) {
        std::vector<Neighbour> links;
        try {
            links = m_store->neighbourhood(entity.id, 8);
        } catch (...) {
            // An entity whose links can't be read still gets its line, ending in "no known links".
            links.clear();
        }
        lines.push_back(factLine(entity, links));
    }
    return lines;
}

// The pointer leads into `m_turns` and is good only until that vector changes. Callers finish with
// it before they emit, since a connected slot may call `ask` or `clear`.
PondChat::Turn *PondChat::turn(const QUuid &id)
{
    for (Turn &t : m_turns) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}

void PondChat::setRetrieved(const QUuid &id, std::map<int, SearchHit> sources, std::vector<QString> facts)
{
    Turn *t = turn(id);
    if (!t || (t->sources == sources && t->facts == facts))
        return;
    t->sources = std::move(sources);
    t->facts = std::move(facts);
    emit turnChanged(id);
    emit turnsChanged();
}

void PondChat::appendAnswer(const QUuid &id, const QString &piece)
{
    Turn *t = turn(id);
    if (!t || piece.isEmpty())
        return;
    t->answer += piece;
    emit turnChanged(id);
    emit turnsChanged();
}

void PondChat::setError(const QUuid &id, const QString &error)
{
    Turn *t = turn(id);
    if (!t || t->error == error)
        return;
    t->error = error;
    emit turnChanged(id);
    emit turnsChanged();
}

void PondChat::setAnswering(bool answering)
{
    if (m_answering == answering)
        return;
    m_answering = answering;
    emit answeringChanged(answering);
}

void PondChat::finishAnswer()
{
    // Neither `ask` nor the arriving pieces write the archive; it is written here, once the
    // answering has ended.
    setAnswering(false);
    save();
}

// ---- Archive ------------------------------------------------------------------------------------

void PondChat::load()
{
    if (!m_archive || !QFileInfo::exists(*m_archive))
        return;
    try {
        m_turns = Json::decode<std::vector<Turn>>(Files::readAll(*m_archive), Json::KeyStyle::asIs);
    } catch (...) {
        // One bad turn empties the whole chat; the file is kept aside at the next save.
        m_turns.clear();
        m_archiveUnreadable = true;
    }
}

void PondChat::save()
{
    if (!m_archive)
        return;
    const QString path = *m_archive;
    QDir().mkpath(QFileInfo(path).absolutePath());
    static const QString what = QStringLiteral("this chat");
    // This comes before the empty-chat case, so clearing the chat can't delete an archive that was
    // never read. The flag falls only after the move has succeeded; otherwise the next save tries
    // again.
    if (m_archiveUnreadable) {
        try {
            Files::keepAsideDated(path, QDateTime::currentDateTimeUtc());
            m_archiveUnreadable = false;
        } catch (const Error &error) {
            // Never a write over an archive that could not be read and could not be kept.
            setSaveError(Files::saveFailure(what, error.description()));
            return;
        }
    }
    if (m_turns.empty()) {
        QFile::remove(path);
        setSaveError({});
        return;
    }
    try {
        Files::writeAtomically(path, Json::encode(m_turns, Json::KeyStyle::asIs));
    } catch (const Error &error) {
        setSaveError(Files::saveFailure(what, error.description())); // the previous file stays as it was
        return;
    }
    setSaveError({});
}

void PondChat::setSaveError(const QString &sentence)
{
    if (sentence == m_saveError)
        return;
    m_saveError = sentence;
    emit saveErrorChanged();
}
