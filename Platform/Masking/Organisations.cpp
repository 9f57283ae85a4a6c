/*
 * Decides whether a run of words names a firm, an institution or an eponymous thing rather than a
 * person, and how strongly the text says so. Fixed word lists and one pattern for legal forms
 * supply the evidence, and the cue function tries them against the run's own words and the units
 * around it. Tests that settle the matter come before the weaker list lookups, which stand back
 * when the run reads as given names plus a surname. Nothing is kept between calls but the constant
 * tables, each built on first use.
 */
#include "Platform/Masking/Organisations.h"

#include "Platform/Masking/NameWords.h"

#include <QRegularExpression>

#include <algorithm>

namespace NameMasking {

namespace {


// Words of firms' names of several languages: a run that holds one is a firm's.
const QSet<QString> &firmWords()
{
    // Lookups compare with lower-cased words, so entries must be lower case, and each accepted
    // spelling needs its own entry, as with "café" and "cafe". A word added here also counts as an
    // institution's head, which makes a capitalised use after a possessive decisive: "Selwyn's
    // Bakery".
    static const QSet<QString> set = utf8Set({
        "bau", "banque", "banca", "banco", "caixa", "caja", "cassa", "bankhaus", "bahn", "crédit", "credito", "crédito", "versicherung", "versicherungen", "werke",
        "gruppe", "verlag", "kanzlei", "apotheke", "sparkasse", "volksbank", "handel", "technik", "société",
        "compagnie", "groupe", "assurances", "mutuelle", "transports", "construcciones", "seguros", "farmacia",
        "ferrovie", "assicurazioni", "costruzioni", "gruppo", "verzekeringen", "bouw", "groep", "spółka",
        "przedsiębiorstwo", "hotel", "hotels", "restaurant", "roofing", "plumbing", "builders", "electrical",
        "lettings", "estates", "motors", "garage", "dental", "optician", "opticians", "pharmacy", "chemist",
        "solicitors", "accountants", "consulting", "consultants", "logistics", "removals", "cleaning", "catering",
        "insurance", "energy", "telecom", "broadband", "airways", "airlines", "rail", "railway", "buses", "taxis",
        "travel", "holidays", "foods", "bakery", "butchers", "florist", "florists", "nursery", "kitchens",
        "joinery", "glazing", "landscaping", "decorating", "heating", "vets", "veterinary", "surveyors",
        "architects", "properties", "homes", "housing", "developments", "engineering", "supplies", "services",
        "solutions", "systems", "technologies", "software", "media", "studio", "studios", "design", "print",
        "printing", "salon", "barbers", "café", "cafe", "coffee", "pizza", "kebab", "takeaway", "inn", "pub",
        "tavern", "arms", "stores", "store", "shop", "market", "supermarket", "wholesale", "trading", "imports",
        "ventures", "holdings", "partners", "associates", "brothers", "bros", "sons",
    });
    return set;
}

const QRegularExpression &legalFormAfter()
{
    // Anchored to the text right after a word, and it crosses only spaces, tabs and one comma, so
    // a form on the next line does not count. Case matters: "Limited" matches, "limited" does not.
    // The closing lookahead stops a form from matching the start of a longer word: "Co" in
    // "Cottage", "Inc" in "Income".
    static const QRegularExpression re(QStringLiteral(
        "^[ \\t]*,?[ \\t]*(?:&[ \\t]*(?:Co|Sons|Partners|Associates)\\b|GmbH|AG|KG|OHG|UG|e\\.V\\.|SE|S\\.?A\\.?S?|SARL|"
        "S[Aa]RL|S\\.?p\\.?A\\.?|S\\.?r\\.?l\\.?|S\\.?L\\.?U?|S\\.?C\\.?|B\\.?V\\.?|N\\.?V\\.?|Oyj?|AB|A/S|ASA|ApS|"
        "Sp\\. ?z ?o\\.o\\.|Kft|Zrt|s\\.r\\.o\\.|a\\.s\\.|d\\.o\\.o\\.|Ltd|Limited|PLC|plc|LLP|LLC|Inc|Corp|Co|Pty|Pte|Bhd|"
        "K\\.?K\\.?|Lda|Ltda|S\\.?R\\.?O\\.?|CIC|CIO)(?![\\p{L}\\p{N}])"));
    return re;
}

// The nouns a possessive names a thing by, not a person's belonging: "Crohn's disease".
const QSet<QString> &eponymNouns()
{
    static const QSet<QString> set = utf8Set({
        "disease", "syndrome", "palsy", "disorder", "sign", "test", "law", "theorem", "principle", "effect",
        "sarcoma", "lymphoma", "ataxia", "dystrophy", "phenomenon", "reflex", "manoeuvre", "maneuver", "procedure",
        "operation", "fracture", "cyst", "ulcer", "scale", "index", "constant", "equation", "rule", "razor", "paradox",
    });
    return set;
}

// Words after an organisation's name that are also surnames: after given names alone the run is a
// person ("Lucy College", "Mary Anne Bank", "Jonathan Bank").
const QSet<QString> &surnameLikeHeads()
{
    static const QSet<QString> set =
        utf8Set({"bank", "church", "college", "press", "trust", "union", "hall", "house", "chambers", "inn", "arms"});
    return set;
}

} // namespace

// Expects a word already lower-cased and matches it whole. The firms' words count too, so callers
// get both lists from one question.
bool institutionHead(const QString &lower)
{
    static const QSet<QString> set = utf8Set({
        "college", "society", "hospital", "council", "school", "trust", "club", "bank", "surgery", "church", "chapel",
        "cathedral", "abbey", "mosque", "synagogue", "temple", "university", "academy", "institute", "institution",
        "association", "federation", "foundation", "fund", "group", "partnership", "centre", "center", "clinic",
        "practice", "hospice", "infirmary", "charity", "board", "committee", "commission", "authority", "office",
        "department", "ministry", "agency", "bureau", "museum", "library", "gallery", "theatre", "theater", "cinema",
        "stadium", "station", "airport", "union", "league", "guild", "lodge", "brigade", "service", "scouts",
        "guides", "cubs", "brownies", "playgroup", "preschool", "kindergarten", "nursery", "primary", "secondary",
        "grammar", "comprehensive", "orchestra", "choir", "band", "ensemble", "company", "corporation",
        "cooperative", "co-operative", "partners", "court", "tribunal", "parish", "diocese", "estate", "park",
        "gardens", "zoo", "aquarium", "hall", "house", "press", "news", "times", "gazette", "herald", "post",
        "chronicle", "journal", "magazine", "radio", "television", "tv", "network", "channel", "studios",
    });
    return set.contains(lower) || firmWords().contains(lower);
}

bool givenNamesBeforeSurnameHead(const MaskingText &text, const NameWords &words, const NameRun &run)
{
    const QList<Unit> &u = text.units();
    const qsizetype n = run.to - run.from;
    // One to three given names may precede the head: "Mary Anne Bank" has n = 3. The lower bound
    // matters, because a lone "Bank" would leave an empty range, for which all_of is true. A given
    // name that is also an ordinary word fails the test, so such a run keeps its organisation cue.
    return n >= 2 && n <= 4 && surnameLikeHeads().contains(u[run.to - 1].lower)
           && std::all_of(u.begin() + run.from, u.begin() + run.to - 1,
                          [&](const Unit &x) { return words.given(x.lower) && !words.ordinary(x.lower); });
}

// The first cue found wins, and every decisive test runs before a listed result can be returned,
// so a run with both kinds comes out decisive. The run must hold at least one unit, since its last
// one is read at once.
OrganisationCue organisationCue(const MaskingText &text, const NameWords &words, const NameRun &run)
{
    const QList<Unit> &u = text.units();
    const Unit &last = u[run.to - 1];
    const QString &source = text.text();
    // The legal form itself after "&": "Co", "Sons".
    static const QSet<QString> partners = utf8Set({"co", "sons", "partners", "associates", "company", "daughters"});
    if (run.to - run.from == 1 && run.from > 0 && text.between(run.from).trimmed() == u"&" && partners.contains(last.lower))
        return OrganisationCue::decisive;
    // A legal form or "& Co" after it, or as its last words ("Siemens AG").
    for (qsizetype k = run.from; k < run.to; ++k) {
        // Looking after each word, not just the last, finds a form inside the run as well: in
        // "Siemens AG" the match comes after "Siemens". The slice is capped at 24 characters and
        // at the end of the text.
        const qsizetype end = u[k].end;
        if (legalFormAfter().match(QStringView(source).sliced(end, std::min<qsizetype>(24, source.size() - end))).hasMatch())
            return OrganisationCue::decisive;
    }
    // A possessive: "Crohn's disease", "Selwyn's College", "at Sainsbury's".
    if (run.to < u.size() && u[run.to].start == last.end && (u[run.to].lower == u"'s" || u[run.to].lower == u"\u2019s")) {
        // The possessive ending is a unit of its own that touches the name, so the noun is one
        // unit further on. An eponym's noun counts in any case, but an institution's must not be
        // small: "Selwyn's College" is decisive here, "Selwyn's college" is not.
        const qsizetype next = run.to + 1;
        if (next < u.size() && text.gapBefore(next) == Gap::space) {
            const QString &noun = u[next].lower;
            if (eponymNouns().contains(noun) || (u[next].shape != Shape::small && institutionHead(noun)))
                return OrganisationCue::decisive;
        }
        // A possessive with no noun after it, after "at", "from" or "in", is a shop's or a
        // firm's, unless the word is a given name ("at Tamsin's").
        const bool bare = next >= u.size() || text.gapBefore(next) != Gap::space || words.function(u[next].lower);
        static const QSet<QString> places{QStringLiteral("at"), QStringLiteral("from"), QStringLiteral("in"),
                                          QStringLiteral("to"), QStringLiteral("via")};
        // Only a one-word run qualifies, and run.from is checked first because the word before it
        // is read.
        if (bare && run.from > 0 && places.contains(u[run.from - 1].lower) && run.to - run.from == 1
            && !words.given(u[run.from].lower))
            return OrganisationCue::listed;
    }
    // Both list tests sit behind this guard because "inn" and "arms" are firms' words as well as
    // surnames. The legal form was tested earlier, so "Lucy College Ltd" is still decisive.
    if (!givenNamesBeforeSurnameHead(text, words, run)) {
        if (std::any_of(u.begin() + run.from, u.begin() + run.to, [](const Unit &x) { return firmWords().contains(x.lower); }))
            return OrganisationCue::listed;
        // Two words are needed, so "Park" or "Bank" alone gives no cue here, while a firm's word
        // such as "Garage" counts alone through the test above.
        if (run.to - run.from >= 2 && institutionHead(last.lower))
            return OrganisationCue::listed;
    }
    // A head noun before "of": "Bank of Scotland", "University of Leeds".
    if (run.to - run.from == 1 && institutionHead(last.lower) && run.to < u.size() && u[run.to].lower == u"of")
        return OrganisationCue::listed;
    return OrganisationCue::none;
}

// Drops the strength of the cue: "Kernow Trust" (listed) and "Siemens AG" (decisive) both give
// true. A caller that weighs hints needs organisationCue itself.
bool organisation(const MaskingText &text, const NameWords &words, const NameRun &run)
{
    return organisationCue(text, words, run) != OrganisationCue::none;
}

} // namespace NameMasking
