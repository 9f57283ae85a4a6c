#pragma once

// Graph extraction: what a pond's passages name (people, organisations, places, dates, amounts,
// topics) and, where the extractor can tell, how those things relate. The graph pass sends an
// extractor the passages of one document in batches and stores what comes back.

#include "VeskGraph/GraphRecords.h" // Findings: what an extractor found in one passage
#include "VeskGraph/Ontology.h"

#include <QCoroTask>
#include <QHashFunctions>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class LanguageTagger;
class VeskService;

class GraphExtractor {
public:
    virtual ~GraphExtractor() = default;
    // Names the extractor and its rules; the pond's graph is rebuilt when it changes.
    virtual QString version() const = 0;
    // How many passages the graph pass puts into one call.
    virtual int chunksPerCall() const = 0;
    // How many calls the graph pass may have under way at once (the findings are stored in the
    // order of the passages all the same).
    virtual int parallelCalls() const { return 1; }
    // One Findings per text, in the order of the texts.
    virtual QCoro::Task<std::vector<Findings>> extract(std::vector<QString> texts, Ontology ontology) = 0;
};

// The extractor that works on this computer: the language tagger's names, the date detector, a
// money pattern and the text's leading noun phrases. It never finds relations and never throws.
class DeviceExtractor final : public GraphExtractor {
public:
    // Without a tagger, the process's shared tagger is used (loaded on first use, off the caller's thread).
    explicit DeviceExtractor(std::shared_ptr<const LanguageTagger> tagger = {});

    QString version() const override { return QStringLiteral("tagger-v8"); }
    int chunksPerCall() const override { return 16; }
    // One call per core: each call's work runs on the worker pool.
    int parallelCalls() const override;
    QCoro::Task<std::vector<Findings>> extract(std::vector<QString> texts, Ontology ontology) override;

    // The findings of one text, on the calling thread.
    Findings findings(const QString &text, const Ontology &ontology) const;

private:
    const LanguageTagger &tagger() const;
    std::shared_ptr<const LanguageTagger> m_tagger;
};

// The extractor of cloud ponds: one request to the service per batch.
class CloudExtractor final : public GraphExtractor {
public:
    explicit CloudExtractor(std::shared_ptr<VeskService> service) : m_service(std::move(service)) {}

    QString version() const override { return QStringLiteral("cloud-v2-gliner"); }
    int chunksPerCall() const override { return 12; }
    // Throws what the service call throws.
    QCoro::Task<std::vector<Findings>> extract(std::vector<QString> texts, Ontology ontology) override;

private:
    std::shared_ptr<VeskService> m_service;
};

// The rules of the on-device extractor, open for tests and for the graph tools.
namespace Extraction {

// Words that a date's text may start with ("from", "on", "the", ...).
const QSet<QString> &leadingDateWords();

// A found name made ready for the graph, with the kind candidates to file it under (a name ending
// in a place or organisation head moves to those kinds); nothing when the name is rejected.
struct CleanName {
    QString name;
    QStringList candidates;
    bool operator==(const CleanName &) const = default;
};
std::optional<CleanName> cleanName(const QString &name, const QStringList &candidates);

// The text split at spaces with leading words of the set dropped while two or more pieces remain,
// joined with single spaces.
QString stripLeadingWords(const QString &text, const QSet<QString> &words);

// The display spellings of the text's best `limit` topic phrases: its headings and noun phrases.
QStringList topPhrases(const QString &text, int limit, const LanguageTagger &tagger);

// The runs of capitalised words of a line (words of letters and apostrophes, at least three long).
QStringList capitalisedRuns(const QString &line);

} // namespace Extraction
