/*
 * Gives every word, number and punctuation mark of a text a word class, and nouns a base form,
 * from dictionary lookups weighed by the word before. A text is split into words first; each one
 * is then judged in order, and the class given to one token feeds the decision on the next. The
 * lexicon is loaded in the constructor and only read afterwards. One tagger can be shared by the
 * whole process, either directly or through a wrapper that puts off the loading until the first
 * text arrives.
 */
#include "Platform/LanguageTagger.h"

#include "Platform/LanguageTaggerLexicon.h"
#include "Platform/LanguageTaggerWords.h"
#include "Platform/Masking/NameMaskingPipeline.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>

namespace {

// Words that announce a noun phrase, so a verb reading right after them is unlikely. Lookups use
// the lower-cased word, so entries must be lower case; the possessive is listed with both the
// straight and the curly apostrophe.
const QSet<QString> &determinerWords()
{
    static const QSet<QString> set = TaggerWords::wordSet({"a", "an", "the", "this", "that", "these", "those", "my", "your", "his",
                                              "her", "its", "our", "their", "some", "any", "no", "every", "each",
                                              "either", "neither", "all", "both", "another", "'s", "\u2019s"});
    return set;
}

const QSet<QString> &verbContextWords()
{
    static const QSet<QString> set = TaggerWords::wordSet({"to", "i", "you", "we", "they", "he", "she", "will", "would", "shall",
                                              "should", "can", "could", "may", "might", "must", "do", "does", "did"});
    return set;
}

// Forms of "be" and "have". They are kept apart from the verb contexts because what follows them
// is usually a participle or an adjective, not a plain verb.
const QSet<QString> &auxiliaryWords()
{
    static const QSet<QString> set =
        TaggerWords::wordSet({"am", "is", "are", "was", "were", "be", "been", "being", "has", "have", "had", "having"});
    return set;
}

} // namespace

LanguageTagger::LanguageTagger(const QString &wordNetFolder)
    : m_lexicon(std::make_unique<const Lexicon>(Lexicon::read(wordNetFolder)))
{
}

// Defined here and not in the header because the unique_ptr needs the complete Lexicon type to
// delete it, and the header only declares that type.
LanguageTagger::~LanguageTagger() = default;

QString LanguageTagger::defaultWordNetFolder() { return QStringLiteral("/usr/share/wordnet"); }

std::shared_ptr<const LanguageTagger> LanguageTagger::shared()
{
    // A function-local static is initialised once even when threads race for it; the others wait
    // while the first one reads the dictionary files.
    static const std::shared_ptr<const LanguageTagger> tagger = std::make_shared<const LanguageTagger>();
    return tagger;
}

namespace {
// Holds no state: each call goes through shared(), so only the first text pays for the loading, on
// the thread that brings it.
class DeferredSharedTagger final : public NameTagger {
public:
    QList<Token> nameTokens(const QString &text) const override { return LanguageTagger::shared()->nameTokens(text); }
    QList<Token> maskedNameTokens(const QString &text) const override
    {
        return LanguageTagger::shared()->maskedNameTokens(text);
    }
};
} // namespace

std::shared_ptr<const NameTagger> LanguageTagger::deferredShared()
{
    static const std::shared_ptr<const NameTagger> tagger = std::make_shared<const DeferredSharedTagger>();
    return tagger;
}

bool LanguageTagger::hasLexicon() const { return m_lexicon->loaded; }

std::optional<QString> LanguageTagger::nounLemma(QStringView word) const
{
    using namespace TaggerLexicon;
    using namespace TaggerWords;
    return m_lexicon->base(word.toString().toLower(), nounPos);
}

bool LanguageTagger::isDictionaryWord(QStringView word) const
{
    using namespace TaggerLexicon;
    using namespace TaggerWords;
    const QString lower = word.toString().toLower();
    // An empty optional or an unknown word counts as not common, so failed reductions can be
    // passed straight in.
    auto common = [&](const std::optional<QString> &w) {
        const Entry *e = w ? m_lexicon->find(*w) : nullptr;
        return e && e->common;
    };
    if (common(lower))
        return true;
    // Inflected forms count through their base, as "boxes" does through "box". Adverbs are left
    // out because their base form is the word itself, which has just been looked up.
    for (Pos pos : {nounPos, verbPos, adjPos})
        if (common(m_lexicon->base(lower, pos)))
            return true;
    return closedWords().contains(lower);
}

bool LanguageTagger::isFunctionWord(QStringView word) const
{
    return TaggerWords::closedWords().contains(word.toString().toLower());
}

// Appends exactly one token per word on every path, so tokens[k] belongs to all[k]. The look back
// at the previous token relies on this; a path that skipped or added a token would shift the
// context.
QList<LanguageTagger::Token> LanguageTagger::lexicalTokens(const QString &text) const
{
    using namespace TaggerLexicon;
    using namespace TaggerWords;
    const QList<Word> all = words(text);
    QList<Token> tokens;
    tokens.reserve(all.size());
    const Lexicon &lex = *m_lexicon;

    for (qsizetype k = 0; k < all.size(); ++k) {
        const Word &w = all[k];
        Token token{w.start, w.end - w.start, WordClass::other, {}};
        token.code = w.kind == PieceKind::word && codeLike(text, w.start, w.end);
        // Numbers, symbols and function words stay "other" without a lemma, but numbers and
        // function words still act as context for the next word.
        if (w.kind != PieceKind::word || closedWords().contains(w.lower)) {
            tokens.append(token);
            continue;
        }
        // The word just before, when only spaces separate them.
        const Word *previous = k > 0 && all[k - 1].kind != PieceKind::symbol ? &all[k - 1] : nullptr;
        const Token *previousToken = previous ? &tokens[k - 1] : nullptr;
        const std::optional<QString> noun = lex.base(w.lower, nounPos);

        // A capital at the start of a sentence says nothing about the word, so such words go on to
        // the scoring below.
        if (startsUpper(w.text) && !w.sentenceInitial) {
            // A capitalised word inside a sentence is a name, or an adjective of one ("British").
            // After a word that is a name and no ordinary word, it is part of that name and has no
            // base form: "Roland Mas" is a person, "Mas" not the plural of "ma".
            const bool adjectiveOnly = lex.inIndex(w.lower, adjPos) && !noun;
            token.wordClass = adjectiveOnly ? WordClass::adjective : WordClass::noun;
            const bool namePart = previous && previous->kind == PieceKind::word && startsUpper(previous->text)
                                  && !isDictionaryWord(previous->lower);
            // When the lexicon has no noun for the name, the lemma stays empty.
            if (!adjectiveOnly && noun)
                token.lemma = namePart ? w.lower : *noun;
            tokens.append(token);
            continue;
        }

        const std::optional<QString> verb = lex.base(w.lower, verbPos);
        const std::optional<QString> adjective = lex.base(w.lower, adjPos);
        const std::optional<QString> adverb = lex.base(w.lower, advPos);
        if (!noun && !verb && !adjective && !adverb) {
            // Not in the lexicon: judged by its ending.
            static const QStringList adjectiveEndings = {QStringLiteral("ous"),  QStringLiteral("ful"),
                                                         QStringLiteral("ive"),  QStringLiteral("able"),
                                                         QStringLiteral("ible"), QStringLiteral("ical"),
                                                         QStringLiteral("less"), QStringLiteral("ish")};
            // These endings suggest adverbs and verb forms, and are tested before the adjective
            // endings. An adjective ending needs at least three letters before it: with "ous", a
            // six-letter word passes (6 > 3 + 2) and a five-letter one becomes a noun.
            if (w.lower.endsWith(QLatin1String("ly")) || w.lower.endsWith(QLatin1String("ing"))
                || w.lower.endsWith(QLatin1String("ed")))
                token.wordClass = WordClass::other;
            else if (std::any_of(adjectiveEndings.begin(), adjectiveEndings.end(),
                                 [&](const QString &e) { return w.lower.endsWith(e) && w.lower.size() > e.size() + 2; }))
                token.wordClass = WordClass::adjective;
            else
                token.wordClass = WordClass::noun;
            tokens.append(token);
            continue;
        }

        // Each possible class by how often the lexicon's tagged texts use it, weighed by context.
        std::array<double, 4> score{};
        // The added 1 keeps a possible but never counted class above zero, while an impossible
        // class stays at 0 whatever factor is applied later.
        score[nounPos] = noun ? 1.0 + lex.count(*noun, nounPos) : 0.0;
        score[verbPos] = verb ? 1.0 + lex.count(*verb, verbPos) : 0.0;
        score[adjPos] = adjective ? 1.0 + lex.count(*adjective, adjPos) : 0.0;
        score[advPos] = adverb ? 1.0 + lex.count(*adverb, advPos) : 0.0;
        if (adverb && w.lower.endsWith(QLatin1String("ly")))
            score[advPos] *= 10;
        // True for "running" from "run", but not for an irregular form such as "ran", which lacks
        // the ending.
        const bool inflectedVerb = verb && *verb != w.lower
                                   && (w.lower.endsWith(QLatin1String("ed")) || w.lower.endsWith(QLatin1String("ing")));
        if (previous) {
            const QString &p = previous->lower;
            // Only the first matching context applies. With counts of 10 as a noun and 100 as a
            // verb, "run" after "the" scores 11 against 101 * 0.05 = 5.05 and becomes a noun.
            if (determinerWords().contains(p) || previous->kind == PieceKind::number
                || (previousToken && previousToken->wordClass == WordClass::adjective)) {
                score[verbPos] *= 0.05;
                score[advPos] *= 0.2;
            } else if (verbContextWords().contains(p)) {
                // With the same counts, "run" after "to" scores 101 * 20 = 2020 as a verb against
                // 11 * 0.2 = 2.2 as a noun.
                score[verbPos] *= 20;
                score[nounPos] *= 0.2;
            } else if (auxiliaryWords().contains(p)) {
                score[nounPos] *= 0.2;
                if (inflectedVerb)
                    score[verbPos] *= 10;
                else
                    score[adjPos] *= 3;
            } else if (inflectedVerb) {
                score[verbPos] *= 3;
            }
        } else if (inflectedVerb) {
            score[verbPos] *= 3;
        }
        // Ties go to nouns, then adjectives.
        int best = nounPos;
        // The comparison is strict, so a later class must beat the best so far and not merely
        // equal it.
        for (int pos : {adjPos, verbPos, advPos})
            if (score[size_t(pos)] > score[size_t(best)])
                best = pos;
        // Verbs and adverbs both end as "other", since WordClass has no value for them.
        token.wordClass = best == nounPos ? WordClass::noun : best == adjPos ? WordClass::adjective : WordClass::other;
        // The noun optional holds a value here: without it the noun score is 0, and at least one
        // other class scores above that.
        if (best == nounPos)
            token.lemma = *noun;
        tokens.append(token);
    }
    return tokens;
}

QList<NameTagger::Token> LanguageTagger::maskedNameTokens(const QString &text) const
{
    return NameMasking::maskedPeople(*this, text);
}
