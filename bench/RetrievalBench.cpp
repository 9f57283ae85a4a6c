#include "Base/Async.h"
#include "VeskGraph/DeviceEmbedder.h"
#include "VeskGraph/LocalParser.h"
#include "VeskGraph/PondIngestor.h"
#include "VeskGraph/PondStore.h"
#include "VeskGraph/SearchModel.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

// How often the search finds the right page: the Python library reference (Debian's python3-doc)
// is read into a pond, and each labelled question below, worded without the page's own terms
// where possible, is searched three ways: the hybrid search, its vector part alone and its
// full-text part alone. A question counts as found at 1 (at 5) when the page it is about holds
// the first passage (one of the first five passages). Reports hit@1 and hit@5 of each way, as
// fractions of the questions.
//
// `--model <folder>` runs it with a contextual sentence encoder's folder (config.json, vocab.txt,
// model.safetensors) instead of the WordNet model, so that anyone with the real model can
// reproduce the figures; the model's identifier is printed first.
namespace {

QString retrievalModelFolder;

const QString library = QStringLiteral("/usr/share/doc/python3-doc/html/library");

struct Question {
    const char *text;
    const char *page; // the file name of the page that answers it
};

const Question questions[] = {
    {"make a duplicate of a whole folder with everything below it", "shutil.html"},
    {"turn objects into a byte stream to save them and bring them back later", "pickle.html"},
    {"start another program and capture what it prints", "subprocess.html"},
    {"find text that follows a pattern of wildcards and repetitions", "re.html"},
    {"what day and hour is it now, and how far apart are two moments", "datetime.html"},
    {"read settings from an ini style file with bracketed headings", "configparser.html"},
    {"make a file that is deleted by itself when it is closed", "tempfile.html"},
    {"keep a list in order while putting new items into it", "bisect.html"},
    {"always take out the smallest item first from a collection", "heapq.html"},
    {"find out how many seconds a tiny snippet needs to run", "timeit.html"},
    {"handle flags and switches given to a script when it is launched", "argparse.html"},
    {"deliver an e-mail through an outgoing mail server", "smtplib.html"},
    {"pick an element by chance or shuffle a sequence", "random.html"},
    {"keep a dictionary on disk between runs of the program", "shelve.html"},
    {"exact arithmetic with numerators and denominators", "fractions.html"},
    {"money calculations without binary floating rounding surprises", "decimal.html"},
    {"get every file name that matches a wildcard like *.txt", "glob.html"},
    {"record diagnostic messages of different severity to a file", "logging.html"},
    {"make an independent clone of a nested object", "copy.html"},
    {"rows of values separated by commas, as exported from spreadsheets", "csv.html"},
    {"compute a fingerprint of data such as sha256", "hashlib.html"},
    {"show what changed between two versions of a text", "difflib.html"},
    {"break long paragraphs into lines of a fixed width", "textwrap.html"},
    {"tally how many times each element occurs", "collections.html"},
    {"write automated checks for my functions and run them", "unittest.html"},
    {"represent binary data with printable characters for transport", "base64.html"},
    {"squeeze data so it takes less room, like gzip archives", "zlib.html"},
    {"walk through paths and folders in an object oriented way", "pathlib.html"},
    {"exchange structured data with web services as text objects", "json.html"},
    {"run many jobs at once on a pool of worker processes", "multiprocessing.html"},
};

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "RetrievalBench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

struct Pond {
    QTemporaryDir dir;
    std::shared_ptr<PondStore> store;
    std::shared_ptr<DeviceEmbedder> embedder = DeviceEmbedder::create();
    std::unique_ptr<PondIngestor> ingestor;

    Pond()
    {
        // VESK_RETRIEVAL_POND names a pond file to keep (and to reuse when it is already there)
        // instead of one in a temporary folder.
        const QString kept = qEnvironmentVariable("VESK_RETRIEVAL_POND");
        store = PondStore::open(kept.isEmpty() ? dir.filePath(QStringLiteral("pond.vesk")) : kept);
        if (!retrievalModelFolder.isEmpty()) {
            SearchModel::Loaded loaded = SearchModel::load(retrievalModelFolder);
            embedder->useContextual(std::move(loaded.encoder), loaded.identifier);
        }
        std::fprintf(stderr, "RetrievalBench: vectors by %s\n", qPrintable(embedder->identifier()));
        ingestor = std::make_unique<PondIngestor>(store, std::make_shared<LocalParser>(), nullptr, embedder, nullptr,
                                                  nullptr, Chunker{});
        Async::syncWait(ingestor->ingest({QUrl::fromLocalFile(library)}));
    }

    QString pageOfPassage(qint64 chunkId)
    {
        return store->db->read([chunkId](Db::Connection &db) {
            Db::Statement row = db.prepare("SELECT d.path FROM chunks c JOIN documents d ON d.id = c.document_id WHERE c.id = ?");
            row.bindAll(chunkId);
            return row.step() ? QFileInfo(row.value<QString>(0)).fileName() : QString();
        });
    }
};

Pond &pond()
{
    ensureApplication();
    static Pond made;
    return made;
}

enum Way { hybrid, vectorOnly, textOnly };

// The pages of the first five passages, best first.
QStringList pages(Pond &pond, const QString &question, Way way)
{
    QStringList found;
    const std::vector<float> vector = Async::syncWait(pond.embedder->embed({question})).front();
    if (way == vectorOnly) {
        const auto nearest = pond.store->vectors.withLock([&](VectorIndex &index) { return index.search(vector, 5); });
        for (const auto &[id, score] : nearest)
            found << pond.pageOfPassage(id);
        return found;
    }
    const std::optional<std::vector<float>> query = way == hybrid ? std::optional(vector) : std::nullopt;
    for (const SearchHit &hit : pond.store->hybridSearch(question, query, 5))
        found << QFileInfo(hit.path).fileName();
    return found;
}

void BM_Retrieval(benchmark::State &state)
{
    if (!QFileInfo::exists(library)) {
        state.SkipWithError("python3-doc is not installed");
        return;
    }
    Pond &corpus = pond();
    const Way way = Way(state.range(0));
    int atOne = 0, atFive = 0;
    for (auto _ : state) {
        atOne = atFive = 0;
        for (const Question &question : questions) {
            const QStringList found = pages(corpus, QString::fromUtf8(question.text), way);
            const QString page = QString::fromUtf8(question.page);
            atOne += !found.isEmpty() && found.front() == page;
            atFive += found.contains(page);
        }
    }
    const double count = double(std::size(questions));
    state.counters["hit@1"] = atOne / count;
    state.counters["hit@5"] = atFive / count;
    state.counters["questions"] = count;
    state.counters["documents"] = corpus.store->documentCount();
}
BENCHMARK(BM_Retrieval)->ArgName("hybrid0_vector1_text2")->Arg(hybrid)->Arg(vectorOnly)->Arg(textOnly)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    std::vector<char *> kept;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--model" && i + 1 < argc) {
            retrievalModelFolder = QString::fromLocal8Bit(argv[++i]);
        } else if (argument.rfind("--model=", 0) == 0) {
            retrievalModelFolder = QString::fromLocal8Bit(argv[i] + 8);
        } else {
            kept.push_back(argv[i]);
        }
    }
    int count = int(kept.size());
    benchmark::Initialize(&count, kept.data());
    if (benchmark::ReportUnrecognizedArguments(count, kept.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
