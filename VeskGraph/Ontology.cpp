/*
 * Builds the built-in templates and looks up kinds by name. The templates are made once, on first
 * use, and shared read-only from then on, so callers get references that stay valid while the
 * program runs. The lookups differ in strictness: a template name must match exactly or "general"
 * is used, while kind names are compared without regard to case. The order of a kinds list
 * matters, because matchKind returns the first entry that fits.
 */
#include "VeskGraph/Ontology.h"

using Kinds = std::vector<Ontology::Kind>;

// Puts the four common kinds ahead of the template's own. Nothing removes duplicates: a name
// repeated in `own` would be listed twice, and matchKind would find the common one.
static Kinds withBase(Kinds own)
{
    Kinds kinds = {
        {"Person", "A named person"},
        {"Organization", "A company, public body, charity or other organisation"},
        {"Place", "A named place: country, city, address, site"},
        {"Date", "A specific date or period"},
    };
    kinds.insert(kinds.end(), own.begin(), own.end());
    return kinds;
}

static std::map<QString, Ontology> makeTemplates()
{
    // Shared by general, legal and finance, so that the kind has the same name and description in
    // all three.
    const Ontology::Kind amount{"Amount", "A sum of money"};
    std::map<QString, Ontology> t;
    // The first list holds the entity types, the second the relation types, in the order of the
    // struct's fields. Here withBase gives 4 + 2 = 6 entity types.
    t["general"] = {withBase({amount, {"Topic", "A subject the documents discuss"}}),
                    {
                        {"works_for", "A person works for or represents an organisation"},
                        {"located_in", "Something is in or based at a place"},
                        {"related_to", "A clear connection the documents state"},
                        {"occurred_on", "Something happened on a date"},
                    }};
    t["legal"] = {withBase({
                      {"Contract", "An agreement, deed, lease or other legal instrument"},
                      {"Clause", "A named or numbered clause or provision"},
                      {"Obligation", "Something a party must do"},
                      amount,
                  }),
                  {
                      {"party_to", "A person or organisation is a party to a contract"},
                      {"contains", "A contract contains a clause"},
                      {"obliges", "A clause or contract obliges a party"},
                      {"signed_on", "A contract was signed or takes effect on a date"},
                      {"terminates_on", "A contract ends on a date"},
                      {"pays", "A party pays an amount"},
                      {"governed_by", "A contract is governed by the law of a place"},
                  }};
    t["finance"] = {withBase({
                        {"Invoice", "An invoice, bill or receipt, by its number"},
                        amount,
                        {"Account", "A bank or ledger account"},
                    }),
                    {
                        {"issued_by", "An invoice was issued by an organisation or person"},
                        {"billed_to", "An invoice is billed to an organisation or person"},
                        {"totals", "An invoice totals an amount"},
                        {"due_on", "An invoice is due on a date"},
                        {"paid_on", "An invoice was paid on a date"},
                    }};
    // Listed in full instead of through withBase, because Person, Organization and Date are
    // described differently here and Place is left out. A kind added to withBase therefore doesn't
    // reach this template.
    t["research"] = {{
                         {"Paper", "A paper, report or article"},
                         {"Person", "An author or researcher"},
                         {"Organization", "A university, lab or company"},
                         {"Method", "A technique, model or approach"},
                         {"Dataset", "A dataset or benchmark"},
                         {"Claim", "A finding or claim the paper makes"},
                         {"Date", "A publication date or year"},
                     },
                     {
                         {"authored", "A person wrote a paper"},
                         {"affiliated_with", "A person belongs to an organisation"},
                         {"uses", "A paper uses a method or dataset"},
                         {"claims", "A paper makes a claim"},
                         {"cites", "A paper cites another"},
                     }};
    t["hr"] = {withBase({
                   {"Role", "A job title or position"},
                   {"Team", "A team or department"},
                   {"Review", "A review, appraisal or case"},
               }),
               {
                   {"holds_role", "A person holds a role"},
                   {"member_of", "A person is in a team"},
                   {"reports_to", "A person reports to another"},
                   {"reviewed_in", "A person is the subject of a review"},
                   {"started_on", "A person started on a date"},
               }};
    return t;
}

const std::map<QString, Ontology> &Ontology::templates()
{
    // A local static is initialised once, even if several threads make the first call together.
    static const std::map<QString, Ontology> all = makeTemplates();
    return all;
}

const Ontology &Ontology::templateNamed(const QString &name)
{
    const auto &all = templates();
    auto it = all.find(name);
    // An unknown name, or one in another case such as "Legal", falls back to "general". That key
    // must stay in makeTemplates: at() throws if it is missing.
    return it != all.end() ? it->second : all.at(QStringLiteral("general"));
}

// Spaces around the name and its case are ignored, so " amount " counts, while "Contract" from the
// legal template does not. The whole name has to match, not a part of it.
bool Ontology::mappedOnDevice(const QString &kind)
{
    // The names the on-device extractor looks for in a pond's kinds (see Extraction).
    static const QStringList names = {"Person", "Organization", "Company", "Place",   "Location", "Date",
                                      "Amount", "Money",        "Topic",   "Concept", "Subject",  "Theme"};
    return names.contains(kind.trimmed(), Qt::CaseInsensitive);
}

std::optional<QString> Ontology::matchKind(const QStringList &candidates, const std::vector<Kind> &kinds)
{
    // Candidates form the outer loop, so their order outranks the order of the kinds. With
    // candidates "company", "organization" and kinds Organization, Company the result is
    // "Company", although Organization is listed first.
    for (const QString &candidate : candidates) {
        for (const Kind &kind : kinds) {
            if (kind.name.compare(candidate, Qt::CaseInsensitive) == 0)
                return kind.name;
        }
    }
    // Reached when no candidate fits, and also when either list is empty.
    return std::nullopt;
}
