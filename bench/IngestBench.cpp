#include "../tests/support/EncoderModelFiles.h"
#include "LocalPond.h"
#include "Base/Async.h"
#include "Platform/SentenceEncoder.h"
#include "VeskGraph/DeviceEmbedder.h"
#include "VeskGraph/Extraction.h"
#include "Platform/DataDetector.h"
#include "Platform/LanguageTagger.h"
#include "Platform/NameTagger.h"
#include "VeskGraph/LocalParser.h"
#include "VeskGraph/PondIngestor.h"
#include "VeskGraph/PondStore.h"
#include "VeskGraph/ReaderPool.h"
#include "tests/support/TextPdf.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <QDirIterator>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Ingest passes over generated corpora into fresh local ponds: listing, hashing, parsing,
// chunking, embedding and storing, without graph mapping.
// - BM_IngestText/N: N text documents. Reports ms per document ("ms_per_doc"), and at the larger
//   sizes its ratio to that of the first size of the same run ("per_doc/first"), which stays near
//   1 while the pass grows linearly with the pond. "main_block_ms" is the longest time the main
//   thread's event loop was kept from running during the pass.
// - BM_IngestPdf: PDFs of text. Reports the pass's time beside the time `pdftotext` takes for the
//   same files one after another in the same run ("pdftotext_ms"), and their ratio.
// Real corpora from Debian's documentation packages (a case is skipped when its package is absent),
// each run `INGEST_RUNS` times (3 unless set), reported as min, median and max:
// - BM_IngestRealHtml: 1,591 HTML pages (python3-doc, then debian-handbook's languages in turn).
//   "ingest/parser": the pass against our parser alone reading the same files on as many
//   threads as the machine has cores, measured in the same run; "cores_busy": the CPU time of
//   the process and its readers during the pass divided by its wall time ("cpu_s": that CPU time); "store_share": the
//   time the pond's database connection spent running statements (the single writer, mostly)
//   divided by the pass's wall time. `INGEST_READERS` sets how many files a pass reads at once.
// - BM_IngestRealShape: the same HTML pages (the first `INGEST_PAGES` of them when set) into a
//   pond whose vectors come from a contextual encoder of the real model's shape (6 layers, width
//   384, 12 heads, 30,522 pieces) with random weights. "ingest/encoder": the pass against the
//   encoder alone embedding the pond's passages on every core, measured in the same run;
//   "passages_per_s": the pond's passages over the pass's time.
// - BM_GraphPass: the knowledge graph of a pond of the same HTML pages (the first `GRAPH_PAGES`
//   when set, else 400) mapped by the on-device extractor. "pass/extractor": the pass against
//   the extractor alone finding the same passages' names on as many threads as the pass uses,
//   measured in the same run; "threads": that number (`GRAPH_THREADS`, else every core).
// - BM_IngestMasking: Python's HTML pages into ponds that mask nothing, contact details and ID
//   numbers, and those and people's names; each setting's pass time against the unmasked one's
//   in the same round ("details/none" and "names/none", the cost of masking), and "cores" the
//   cores the process may use (run it under `taskset -c 8-11` for four).
// - BM_MaskingStages: where the masking of the same pages spends its time, on one thread: the
//   fixed patterns, the data detector (telephone numbers and addresses), the telephone numbers of
//   the other countries, the name stages (the tagger's masked names), and the whole masker at
//   each level; "<stage>_s" seconds and "<stage>_ms_per_MB".
// - BM_IngestRealPdf: the PDFs of texlive-latex-base-doc. "ingest/pdftotext": the pass against
//   `pdftotext` over the same files one after another; "ingest/pdftotext_p8": against eight
//   `pdftotext` at a time. "cores_busy" and "cpu/pdftotext" (the pass's processor time against
//   the sequential `pdftotext`'s time) count the readers' processor time beside this process's
//   ("readers_cpu_s"); "cores": the cores the process may use (run it under `taskset -c 0-3` for
//   four).
namespace {

constexpr int pdfFiles = 120;
constexpr int pdfPages = 4;

struct Random {
    std::uint32_t state;
    std::uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int below(int n) { return int(next() % std::uint32_t(n)); }
};

// A vocabulary of a few hundred made-up words beside some real ones, so the full-text index
// grows as it would on real prose.
const QStringList &vocabulary()
{
    static const QStringList words = [] {
        QStringList out = {"pond", "otter", "contract", "invoice", "meeting", "river", "budget", "report", "London",
                           "Berlin", "Alice", "Bob", "quarter", "growth", "risk", "policy", "water", "heron", "survey",
                           "review", "the", "of", "and", "a", "to", "in", "is", "for"};
        static const char *const syllables[] = {"ka", "ro", "mi", "ten", "sul", "ba", "vor", "li", "que", "dra",
                                                "ne", "pos", "hu", "gar", "te", "zim", "lo", "fa", "rin", "cho"};
        Random random{3};
        while (out.size() < 800) {
            QString word;
            const int length = 2 + random.below(3);
            for (int i = 0; i < length; ++i)
                word += QLatin1String(syllables[random.below(20)]);
            out << word;
        }
        return out;
    }();
    return words;
}

QString sentence(Random &random, int words)
{
    const QStringList &vocabularyWords = vocabulary();
    QStringList out;
    for (int i = 0; i < words; ++i)
        out << vocabularyWords[random.below(int(vocabularyWords.size()))];
    QString text = out.join(QLatin1Char(' '));
    text[0] = text[0].toUpper();
    return text + QLatin1Char('.');
}

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "IngestBench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

// A folder of `count` text documents of about a thousand words each.
struct TextCorpus {
    QTemporaryDir dir;
    QString folder;

    explicit TextCorpus(int count)
    {
        folder = dir.filePath(QStringLiteral("Corpus"));
        Random random{42};
        for (int i = 0; i < count; ++i) {
            const QString sub = QStringLiteral("%1/part-%2").arg(folder).arg(i / 500);
            QDir().mkpath(sub);
            QStringList paragraphs;
            for (int p = 0; p < 12; ++p) {
                QStringList sentences;
                for (int s = 0; s < 6; ++s)
                    sentences << sentence(random, 8 + random.below(10));
                paragraphs << sentences.join(QLatin1Char(' '));
            }
            QFile file(QStringLiteral("%1/note-%2.txt").arg(sub).arg(i, 5, 10, QLatin1Char('0')));
            if (file.open(QIODevice::WriteOnly))
                file.write(paragraphs.join(QStringLiteral("\n\n")).toUtf8());
        }
    }
};

struct PdfCorpus {
    QTemporaryDir dir;
    QString folder;
    QStringList pdfs;

    PdfCorpus()
    {
        folder = dir.filePath(QStringLiteral("Pdf"));
        QDir().mkpath(folder);
        Random random{7};
        for (int i = 0; i < pdfFiles; ++i) {
            const QString path = QStringLiteral("%1/paper-%2.pdf").arg(folder).arg(i, 3, 10, QLatin1Char('0'));
            QList<QStringList> pages(pdfPages);
            for (QStringList &lines : pages)
                for (int line = 0; line < 50; ++line)
                    lines << sentence(random, 9);
            Fixtures::writeTextPdf(path, pages, {.points = QSizeF(420, 595), .pixelSize = 9, .lineStep = 11});
            pdfs << path;
        }
    }
};

struct Pass {
    double seconds = 0;
    double longestBlockMs = 0;
    int documents = 0;
    double storeSeconds = 0; // time the pond's connection spent running statements
    double readersCpu = 0;   // the processor time of the readers during the pass
};

// Adds up the run time of every statement the pond's connection finishes: the writer's share of
// the pass, reads of the pass included.
int ingestBenchProfile(unsigned type, void *total, void *, void *nanoseconds)
{
    if (type == SQLITE_TRACE_PROFILE)
        *static_cast<double *>(total) += double(*static_cast<sqlite3_int64 *>(nanoseconds)) / 1e9;
    return 0;
}

double seconds(const rusage &usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The processor time of this process, of its children reaped so far (ended readers among them),
// and of each reader of the shared pool alive now, read from the system.
struct ProcessorTime {
    double own = 0;
    double reaped = 0;
    std::map<pid_t, double> live;

    static ProcessorTime now()
    {
        ProcessorTime time;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        time.own = seconds(usage);
        getrusage(RUSAGE_CHILDREN, &usage);
        time.reaped = seconds(usage);
        const double tick = double(sysconf(_SC_CLK_TCK));
        for (const pid_t pid : ReaderPool::shared()->processes()) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.read(1024);
            // utime and stime are the 12th and 13th fields after the name's closing parenthesis.
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 12)
                time.live[pid] = double(fields[11].toLongLong() + fields[12].toLongLong()) / tick;
        }
        return time;
    }
    // The readers' time since `before`: of those reaped since (less what they had taken before),
    // and what those alive now have taken since.
    double readersSince(const ProcessorTime &before) const
    {
        double total = reaped - before.reaped;
        for (const auto &[pid, time] : live) {
            const auto was = before.live.find(pid);
            total += time - (was != before.live.end() ? was->second : 0);
        }
        for (const auto &[pid, time] : before.live) {
            if (!live.count(pid))
                total -= time;
        }
        return total;
    }
};

// One pass over `folder` into a fresh pond, watching the main thread's event loop meanwhile.
Pass ingestOnce(const QString &folder, double *cpu = nullptr, std::optional<PersonalDataMasker> masker = std::nullopt)
{
    LocalPond pond;
    pond.ingestor.setMasker(std::move(masker));
    const std::shared_ptr<PondStore> &store = pond.store;
    Pass pass;
    store->db->read([&pass](Db::Connection &db) {
        sqlite3_trace_v2(db.handle(), SQLITE_TRACE_PROFILE, ingestBenchProfile, &pass.storeSeconds);
    });
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        pass.longestBlockMs = std::max(pass.longestBlockMs, double(sinceTick.nsecsElapsed()) / 1e6 - 5);
        sinceTick.restart();
    });
    QElapsedTimer timer;
    const ProcessorTime before = ProcessorTime::now();
    timer.start();
    sinceTick.start();
    ticker.start();
    Async::syncWait(pond.ingestor.ingest({QUrl::fromLocalFile(folder)}));
    ticker.stop();
    pass.seconds = double(timer.nsecsElapsed()) / 1e9;
    const ProcessorTime after = ProcessorTime::now();
    pass.readersCpu = after.readersSince(before);
    if (cpu)
        *cpu = after.own - before.own + pass.readersCpu;
    store->db->read([](Db::Connection &db) { sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr); });
    pass.documents = store->documentCount();
    return pass;
}

void BM_IngestText(benchmark::State &state)
{
    ensureApplication();
    static double firstPerDocument = 0;
    TextCorpus corpus(int(state.range(0)));
    double seconds = 0, documents = 0, block = 0;
    for (auto _ : state) {
        const Pass pass = ingestOnce(corpus.folder);
        seconds += pass.seconds;
        documents += pass.documents;
        block = std::max(block, pass.longestBlockMs);
    }
    const double perDocument = documents > 0 ? seconds * 1000 / documents : 0;
    if (firstPerDocument == 0)
        firstPerDocument = perDocument;
    state.counters["ms_per_doc"] = perDocument;
    state.counters["per_doc/first"] = firstPerDocument > 0 ? perDocument / firstPerDocument : 0;
    state.counters["documents"] = documents / double(state.iterations());
    state.counters["main_block_ms"] = block;
}
BENCHMARK(BM_IngestText)->Arg(250)->Arg(1000)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IngestPdf(benchmark::State &state)
{
    ensureApplication();
    static PdfCorpus corpus;
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    double seconds = 0, pdftotextTime = 0, block = 0;
    for (auto _ : state) {
        const Pass pass = ingestOnce(corpus.folder);
        seconds += pass.seconds;
        block = std::max(block, pass.longestBlockMs);
        state.PauseTiming();
        if (!pdftotext.isEmpty()) {
            QElapsedTimer timer;
            timer.start();
            for (const QString &pdf : corpus.pdfs) {
                QProcess process;
                process.start(pdftotext, {QStringLiteral("-q"), pdf, QStringLiteral("-")});
                process.waitForFinished(-1);
                process.readAllStandardOutput();
            }
            pdftotextTime += double(timer.nsecsElapsed()) / 1e9;
        }
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["ingest_ms"] = seconds * 1000 / runs;
    state.counters["pdftotext_ms"] = pdftotext.isEmpty() ? -1 : pdftotextTime * 1000 / runs;
    state.counters["ingest/pdftotext"] = pdftotextTime > 0 ? seconds / pdftotextTime : 0;
    state.counters["main_block_ms"] = block;
}
BENCHMARK(BM_IngestPdf)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Real corpora ------------------------------------------------------------------------------

// Copies of real files in a temporary folder (the packages' folders hold other kinds as well).
struct RealCorpus {
    QTemporaryDir dir;
    QString folder;
    QStringList files;

    RealCorpus(const QStringList &roots, const QStringList &suffixes, int limit)
    {
        folder = dir.filePath(QStringLiteral("Real"));
        QStringList found;
        for (const QString &root : roots) {
            QStringList here;
            QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
            while (it.hasNext()) {
                const QString path = it.next();
                if (suffixes.contains(QFileInfo(path).suffix().toLower()))
                    here << path;
            }
            here.sort();
            found << here;
        }
        for (int i = 0; i < found.size() && i < limit; ++i) {
            const QString copy = QStringLiteral("%1/%2/%3").arg(folder).arg(i / 200).arg(
                QStringLiteral("%1-%2").arg(i, 4, 10, QLatin1Char('0')).arg(QFileInfo(found[i]).fileName()));
            QDir().mkpath(QFileInfo(copy).path());
            if (QFile::copy(found[i], copy))
                files << copy;
        }
    }
};

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spread(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

void report(benchmark::State &state, const char *name, const std::vector<double> &values)
{
    const Spread s = spread(values);
    state.counters[std::string(name) + "_min"] = s.min;
    state.counters[std::string(name) + "_med"] = s.median;
    state.counters[std::string(name) + "_max"] = s.max;
}

int realRuns()
{
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("INGEST_RUNS", &ok);
    return ok && runs > 0 ? runs : 3;
}

// Our parser alone over the files, on as many threads as the machine has cores.
double parserAlone(const QStringList &files)
{
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    const LocalParser parser;
    QElapsedTimer timer;
    timer.start();
    QtConcurrent::blockingMap(&pool, files, [&parser](const QString &path) {
        try {
            benchmark::DoNotOptimize(parser.parseNow(QUrl::fromLocalFile(path)));
        } catch (const std::exception &) {
        }
    });
    return double(timer.nsecsElapsed()) / 1e9;
}

// `pdftotext` over the files, `atOnce` processes at a time.
double pdftotextOver(const QStringList &files, int atOnce)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        return -1;
    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<QProcess>> running;
    int next = 0;
    while (next < files.size() || !running.empty()) {
        while (int(running.size()) < atOnce && next < files.size()) {
            auto process = std::make_unique<QProcess>();
            process->setStandardOutputFile(QProcess::nullDevice());
            process->start(pdftotext, {QStringLiteral("-q"), files[next++], QStringLiteral("-")});
            running.push_back(std::move(process));
        }
        running.front()->waitForFinished(-1);
        running.erase(running.begin());
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

// Python's documentation, then the handbook's languages in turn, up to `limit` pages.
RealCorpus &realHtmlCorpus(int limit = 1591)
{
    QStringList roots{QStringLiteral("/usr/share/doc/python3-doc/html")};
    const QDir handbook(QStringLiteral("/usr/share/doc/debian-handbook/html"));
    for (const QString &language : handbook.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        roots << handbook.filePath(language);
    static std::map<int, std::unique_ptr<RealCorpus>> corpora;
    std::unique_ptr<RealCorpus> &corpus = corpora[limit];
    if (!corpus)
        corpus = std::make_unique<RealCorpus>(roots, QStringList{QStringLiteral("html")}, limit);
    return *corpus;
}

void BM_IngestRealHtml(benchmark::State &state)
{
    ensureApplication();
    RealCorpus &corpus = realHtmlCorpus();
    if (corpus.files.isEmpty()) {
        state.SkipWithError("python3-doc and debian-handbook are not installed");
        return;
    }
    std::vector<double> ingest, ratio, busy, parserTimes, storeShare, cpu;
    for (auto _ : state) {
        for (int run = 0; run < realRuns(); ++run) {
            double seconds = 0;
            const Pass pass = ingestOnce(corpus.folder, &seconds);
            const double parser = parserAlone(corpus.files);
            ingest.push_back(pass.seconds);
            cpu.push_back(seconds);
            parserTimes.push_back(parser);
            ratio.push_back(pass.seconds / parser);
            busy.push_back(seconds / pass.seconds);
            storeShare.push_back(pass.storeSeconds / pass.seconds);
        }
    }
    state.counters["files"] = double(corpus.files.size());
    report(state, "ingest_s", ingest);
    report(state, "parser_s", parserTimes);
    report(state, "ingest/parser", ratio);
    report(state, "cores_busy", busy);
    report(state, "store_share", storeShare);
    report(state, "cpu_s", cpu);
}
BENCHMARK(BM_IngestRealHtml)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The first `INGEST_PAGES` (317 unless set) of Python's HTML pages into fresh ponds at the three
// masking settings, in turn, `INGEST_RUNS` times: none, contact details and ID numbers, and those
// and people's names. "details/none" and "names/none": each setting's pass against the unmasked
// pass of the same round; "names/details" against the details pass.
void BM_IngestMasking(benchmark::State &state)
{
    ensureApplication();
    bool ok = false;
    const int pages = qEnvironmentVariableIntValue("INGEST_PAGES", &ok);
    RealCorpus &corpus = realHtmlCorpus(ok && pages > 0 ? pages : 317);
    if (corpus.files.isEmpty()) {
        state.SkipWithError("python3-doc is not installed");
        return;
    }
    PersonalDataMasker(true, LanguageTagger::shared()).mask(QStringLiteral("Ann Lee")); // reads the lexicon first
    std::vector<double> none, details, names, detailsRatio, namesRatio, namesOverDetails;
    for (auto _ : state) {
        for (int run = 0; run < realRuns(); ++run) {
            const double plain = ingestOnce(corpus.folder).seconds;
            const double numbers = ingestOnce(corpus.folder, nullptr, PersonalDataMasker(false)).seconds;
            const double people = ingestOnce(corpus.folder, nullptr, PersonalDataMasker(true, LanguageTagger::shared())).seconds;
            none.push_back(plain);
            details.push_back(numbers);
            names.push_back(people);
            detailsRatio.push_back(numbers / plain);
            namesRatio.push_back(people / plain);
            namesOverDetails.push_back(people / numbers);
        }
    }
    state.counters["files"] = double(corpus.files.size());
    state.counters["cores"] = double(QThread::idealThreadCount());
    report(state, "none_s", none);
    report(state, "details_s", details);
    report(state, "names_s", names);
    report(state, "details/none", detailsRatio);
    report(state, "names/none", namesRatio);
    report(state, "names/details", namesOverDetails);
}
BENCHMARK(BM_IngestMasking)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A model folder of the real model's shape with random weights, and the encoder read from it.
struct RealShapeModel {
    QTemporaryDir dir;
    std::shared_ptr<const SentenceEncoder> encoder;

    RealShapeModel()
    {
        if (EncoderModelFiles::writeRealShape(dir.path()))
            encoder = SentenceEncoder::load(dir.path());
    }
};

// The stages of the masker over the parsed pages of the masking corpus, one after another.
void BM_MaskingStages(benchmark::State &state)
{
    ensureApplication();
    bool ok = false;
    const int pageCount = qEnvironmentVariableIntValue("INGEST_PAGES", &ok);
    RealCorpus &corpus = realHtmlCorpus(ok && pageCount > 0 ? pageCount : 317);
    if (corpus.files.isEmpty()) {
        state.SkipWithError("python3-doc is not installed");
        return;
    }
    QStringList pages;
    const LocalParser parser;
    for (const QString &file : corpus.files) {
        try {
            pages += parser.parseNow(QUrl::fromLocalFile(file)).pages;
        } catch (const std::exception &) {
        }
    }
    double megabytes = 0;
    for (const QString &page : pages)
        megabytes += double(page.toUtf8().size()) / 1e6;
    const std::shared_ptr<const NameTagger> tagger = LanguageTagger::shared();
    const PersonalDataMasker details(false), names(true, tagger);
    names.mask(QStringLiteral("Ann Lee")); // reads the lexicon first
    auto timed = [&pages](auto &&work) {
        QElapsedTimer timer;
        timer.start();
        for (const QString &page : pages)
            work(page);
        return double(timer.nsecsElapsed()) / 1e9;
    };
    std::map<std::string, double> seconds;
    for (auto _ : state) {
        seconds["patterns"] += timed([](const QString &page) { benchmark::DoNotOptimize(PersonalDataMasker::patternSpans(page)); });
        seconds["detector"] += timed([](const QString &page) {
            benchmark::DoNotOptimize(DataDetector(DataDetector::PhoneNumber | DataDetector::Address, {}, 9).matches(page));
        });
        seconds["otherCountries"] += timed([](const QString &page) {
            benchmark::DoNotOptimize(DataDetector::nationalPhoneNumbers(page, {QStringLiteral("US"), QStringLiteral("DE")}));
        });
        seconds["names"] += timed([&tagger](const QString &page) { benchmark::DoNotOptimize(tagger->maskedNameTokens(page)); });
        seconds["maskDetails"] += timed([&details](const QString &page) { benchmark::DoNotOptimize(details.mask(page)); });
        seconds["maskNames"] += timed([&names](const QString &page) { benchmark::DoNotOptimize(names.mask(page)); });
    }
    const double runs = double(state.iterations());
    state.counters["pages"] = double(pages.size());
    state.counters["MB"] = megabytes;
    for (const auto &[stage, total] : seconds) {
        state.counters[stage + "_s"] = total / runs;
        state.counters[stage + "_ms_per_MB"] = total / runs * 1000 / megabytes;
    }
}
BENCHMARK(BM_MaskingStages)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_IngestRealShape(benchmark::State &state)
{
    ensureApplication();
    const int pages = qEnvironmentVariableIntValue("INGEST_PAGES");
    RealCorpus &corpus = realHtmlCorpus(pages > 0 ? std::min(pages, 1591) : 1591);
    if (corpus.files.isEmpty()) {
        state.SkipWithError("python3-doc and debian-handbook are not installed");
        return;
    }
    static RealShapeModel model;
    if (!model.encoder) {
        state.SkipWithError("the model folder could not be written");
        return;
    }
    std::vector<double> ingest, encoderTimes, ratio, rate, busy;
    double passages = 0;
    for (auto _ : state) {
        for (int run = 0; run < realRuns(); ++run) {
            QTemporaryDir pondDir;
            auto store = PondStore::open(pondDir.filePath(QStringLiteral("pond.vesk")));
            const std::shared_ptr<DeviceEmbedder> embedder = DeviceEmbedder::create();
            embedder->useContextual(model.encoder, QStringLiteral("device-contextual-bench-random"));
            PondIngestor ingestor(store, std::make_shared<LocalParser>(), nullptr, embedder, nullptr, nullptr, Chunker{});
            QElapsedTimer timer;
            const ProcessorTime before = ProcessorTime::now();
            timer.start();
            Async::syncWait(ingestor.ingest({QUrl::fromLocalFile(corpus.folder)}));
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            const ProcessorTime after = ProcessorTime::now();
            const double cpu = after.own - before.own + after.readersSince(before);

            // The encoder alone on the same passages, on every core.
            const std::vector<QString> texts = store->db->read([](Db::Connection &db) {
                Db::Statement rows = db.prepare("SELECT text FROM chunks ORDER BY id");
                std::vector<QString> out;
                while (rows.step())
                    out.push_back(rows.value<QString>(0));
                return out;
            });
            const bool embeddedAll = store->db->read([](Db::Connection &db) {
                Db::Statement row = db.prepare("SELECT COUNT(*) FROM chunks WHERE embedding IS NULL");
                return row.step() && row.value<qint64>(0) == 0;
            });
            if (!embeddedAll)
                state.SkipWithError("the pass left passages without a vector");
            timer.restart();
            benchmark::DoNotOptimize(
                DeviceEmbedder::embedContextual(*model.encoder, texts, std::max(1, QThread::idealThreadCount())));
            const double alone = double(timer.nsecsElapsed()) / 1e9;

            passages = double(texts.size());
            ingest.push_back(seconds);
            encoderTimes.push_back(alone);
            ratio.push_back(seconds / alone);
            rate.push_back(passages / seconds);
            busy.push_back(cpu / seconds);
        }
    }
    state.counters["files"] = double(corpus.files.size());
    state.counters["passages"] = passages;
    report(state, "ingest_s", ingest);
    report(state, "encoder_s", encoderTimes);
    report(state, "ingest/encoder", ratio);
    report(state, "passages_per_s", rate);
    report(state, "cores_busy", busy);
}
BENCHMARK(BM_IngestRealShape)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_GraphPass(benchmark::State &state)
{
    ensureApplication();
    const int pages = qEnvironmentVariableIntValue("GRAPH_PAGES");
    RealCorpus &corpus = realHtmlCorpus(pages > 0 ? std::min(pages, 1591) : 400);
    if (corpus.files.isEmpty()) {
        state.SkipWithError("python3-doc and debian-handbook are not installed");
        return;
    }
    const int asked = qEnvironmentVariableIntValue("GRAPH_THREADS");
    const int threads = asked > 0 ? asked : std::max(1, QThread::idealThreadCount());
    // One pond read once; each run maps it afresh.
    static QTemporaryDir pondDir;
    static std::shared_ptr<PondStore> store = [&] {
        auto opened = PondStore::open(pondDir.filePath(QStringLiteral("pond.vesk")));
        PondIngestor reader(opened, std::make_shared<LocalParser>(), nullptr, nullptr, nullptr, nullptr, Chunker{});
        Async::syncWait(reader.ingest({QUrl::fromLocalFile(corpus.folder)}));
        opened->saveOntology(Ontology::templateNamed(QStringLiteral("general")));
        return opened;
    }();
    // The texts as the pass sends them: a document's first passage after its title.
    const QStringList texts = [&] {
        QStringList out;
        for (const PondDocument &document : store->documents()) {
            const auto passages = store->chunkTexts(*document.id);
            for (std::size_t i = 0; i < passages.size(); ++i)
                out << (i == 0 ? document.title + QStringLiteral(".\n\n") + passages[i].second : passages[i].second);
        }
        return out;
    }();
    const auto extractor = std::make_shared<DeviceExtractor>(LanguageTagger::shared());
    const Ontology ontology = Ontology::templateNamed(QStringLiteral("general"));
    std::vector<double> pass, alone, ratio;
    for (auto _ : state) {
        for (int run = 0; run < realRuns(); ++run) {
            store->resetGraph();
            PondIngestor mapper(store, std::make_shared<LocalParser>(), nullptr, nullptr, nullptr, extractor, Chunker{});
            mapper.setReaders(threads);
            QElapsedTimer timer;
            timer.start();
            Async::syncWait(mapper.mapGraph());
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            if (mapper.pendingGraphCount() != 0)
                state.SkipWithError("the pass left documents unmapped");

            QThreadPool pool;
            pool.setMaxThreadCount(threads);
            timer.restart();
            QtConcurrent::blockingMap(&pool, texts, [&](const QString &text) {
                benchmark::DoNotOptimize(extractor->findings(text, ontology));
            });
            const double extraction = double(timer.nsecsElapsed()) / 1e9;
            pass.push_back(seconds);
            alone.push_back(extraction);
            ratio.push_back(seconds / extraction);
        }
    }
    state.counters["documents"] = double(store->documentCount());
    state.counters["passages"] = double(texts.size());
    state.counters["threads"] = threads;
    report(state, "pass_s", pass);
    report(state, "extractor_s", alone);
    report(state, "pass/extractor", ratio);
}
BENCHMARK(BM_GraphPass)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_IngestRealPdf(benchmark::State &state)
{
    ensureApplication();
    static RealCorpus corpus({QStringLiteral("/usr/share/doc/texlive-doc")}, {QStringLiteral("pdf")}, 100000);
    if (corpus.files.isEmpty()) {
        state.SkipWithError("texlive-latex-base-doc is not installed");
        return;
    }
    std::vector<double> ingest, sequential, parallel, busy, cpuRatio, readers;
    for (auto _ : state) {
        for (int run = 0; run < realRuns(); ++run) {
            double cpu = 0;
            const Pass pass = ingestOnce(corpus.folder, &cpu);
            const double one = pdftotextOver(corpus.files, 1);
            const double eight = pdftotextOver(corpus.files, 8);
            ingest.push_back(pass.seconds);
            busy.push_back(cpu / pass.seconds);
            readers.push_back(pass.readersCpu);
            if (one > 0) {
                sequential.push_back(pass.seconds / one);
                parallel.push_back(pass.seconds / eight);
                cpuRatio.push_back(cpu / one);
            }
        }
    }
    state.counters["files"] = double(corpus.files.size());
    state.counters["cores"] = double(QThread::idealThreadCount());
    report(state, "ingest_s", ingest);
    report(state, "ingest/pdftotext", sequential);
    report(state, "ingest/pdftotext_p8", parallel);
    report(state, "cores_busy", busy);
    report(state, "readers_cpu_s", readers);
    report(state, "cpu/pdftotext", cpuRatio);
}
BENCHMARK(BM_IngestRealPdf)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
