// The tagger's reading of names: runs of capitalised words joined into one token and tagged as a
// person's, an organisation's or a place's name by their words, their neighbours and the lexicon.

#include "Platform/LanguageTagger.h"

#include "Platform/FirstNames.h"
#include "Platform/LanguageTaggerLexicon.h"
#include "Platform/LanguageTaggerWords.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace {

const QSet<QString> &monthsAndWeekdays()
{
    static const QSet<QString> set = TaggerWords::wordSet({
        "january", "february", "march", "april", "may", "june", "july", "august", "september", "october", "november",
        "december", "jan", "feb", "mar", "apr", "jun", "jul", "aug", "sep", "sept", "oct", "nov", "dec", "monday",
        "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday",
    });
    return set;
}

// The last word of an organisation's name.
const QSet<QString> &organisationEnds()
{
    static const QSet<QString> set = TaggerWords::wordSet({
        "ltd", "limited", "inc", "incorporated", "llc", "llp", "plc", "corp", "corporation", "co", "company", "gmbh",
        "sa", "ag", "bv", "pty", "estates", "holdings", "group", "bank", "council", "university", "trust", "partners",
        "associates", "foundation", "agency", "ministry", "department", "hospital", "school", "college", "society",
        "authority", "institute", "association", "committee", "commission", "federation", "union", "league", "club",
        "museum", "press", "systems", "technologies", "solutions", "services", "consulting", "laboratories", "labs",
        "industries", "enterprises", "ventures", "capital", "airlines", "airways", "motors", "insurance",
        "academy", "bureau", "church", "water", "surgery", "infirmary", "pharmacy", "energy", "telecom",
        "railway", "railways", "media", "logistics", "pharmaceuticals", "healthcare", "elementary",
    });
    return set;
}

// Last words of organisations' names that are as often the head of a plain noun phrase: after
// adjectives alone they name a scheme, a kind of product or a department, not a firm ("National
// Insurance", "Selected Services", "Digital Media").
const QSet<QString> &weakOrganisationEnds()
{
    static const QSet<QString> set = TaggerWords::wordSet({
        "insurance", "services", "systems", "solutions", "technologies", "energy", "media", "consulting",
        "industries", "healthcare", "logistics", "labs", "laboratories", "capital", "telecom",
    });
    return set;
}

// Last words of organisations' names that are also surnames: after a known given name they end a
// person's name ("Jonathan Bank", "Sarah Church").
const QSet<QString> &surnameOrganisationEnds()
{
    static const QSet<QString> set = TaggerWords::wordSet({"bank", "church", "press", "trust", "union"});
    return set;
}

// Names of operating systems, programs and languages: a run they start names a release, a version
// or a part of them ("Debian Bullseye", "Debian Stable", "Python Software"), never a person or a
// place.
const QSet<QString> &systemNames()
{
    static const QSet<QString> set = TaggerWords::wordSet({
        "debian", "ubuntu", "linux", "gnu", "python", "perl", "ruby", "java", "javascript", "windows", "unix",
        "apache", "mozilla", "firefox", "thunderbird", "latex", "tex", "gnome", "kde", "xfce", "android",
        "freebsd", "openbsd", "netbsd", "fedora", "centos", "suse", "opensuse", "gentoo", "samba", "postfix",
        "exim", "openssh", "openssl", "openldap", "nginx", "mysql", "postgresql", "sqlite", "docker", "git",
        "emacs", "vim", "libreoffice", "openoffice", "xorg", "systemd", "grub", "kerberos", "nagios", "munin",
        "squid", "bind", "lvm", "raid", "apt", "dpkg", "aptitude", "synaptic", "tkinter", "idle", "cpython",
        "jython", "pypy", "numpy", "django", "flask", "qt", "gtk", "x11", "wayland", "xen", "kvm", "qemu",
        "virtualbox", "lxc", "openstack", "puppet", "ansible", "cups", "bacula", "amanda", "rsync", "ssh",
        "mac", "macos", "ios", "pdftex", "xetex", "luatex", "context", "bibtex", "metafont", "babel", "tikz",
    });
    return set;
}

// The first word of "<word> of <name>" organisations.
const QSet<QString> &organisationOfHeads()
{
    static const QSet<QString> set = TaggerWords::wordSet({
        "university", "bank", "ministry", "department", "institute", "college", "school", "museum", "church",
        "council", "office", "bureau", "academy", "board", "house", "society", "association", "federation", "league",
        "union", "court", "chamber", "commission", "committee", "agency", "hospital", "library", "faculty",
    });
    return set;
}

// The first word of places ("Lake Geneva", "Isle of Man").
const QSet<QString> &placeFirstWords()
{
    static const QSet<QString> set = TaggerWords::wordSet({
        "lake", "loch", "mount", "mt", "st", "cape", "isle", "isles", "river", "gulf", "bay", "port", "fort", "glen",
        "city", "county", "state", "republic", "kingdom", "province", "strait", "sea",
    });
    return set;
}

// Abbreviated first words of places, written with a full stop ("St. Louis", "Mt. Hood").
const QSet<QString> &abbreviatedPlaceHeads()
{
    static const QSet<QString> set = TaggerWords::wordSet({"st", "mt"});
    return set;
}

// The last word of places ("Baker Street", "Hyde Park", "Mississippi River").
const QSet<QString> &placeLastWords()
{
    static const QSet<QString> set = TaggerWords::wordSet({
        "road", "street", "st", "lane", "avenue", "ave", "way", "square", "quay", "close", "drive", "crescent",
        "terrace", "park", "row", "hill", "court", "gardens", "place", "wharf", "rd", "boulevard", "city", "town",
        "village", "county", "river", "lake", "valley", "island", "islands", "mountains", "hills", "sea", "ocean",
        "bay", "airport", "station", "bridge", "beach", "heath", "forest", "desert", "peninsula", "harbour",
        "harbor", "district", "province", "region", "coast",
    });
    return set;
}

// Words in front of a run that place it somewhere.
const QSet<QString> &placePrepositions()
{
    static const QSet<QString> set = TaggerWords::wordSet({"in", "near", "across", "around", "outside", "throughout", "towards",
                                              "toward", "via", "within", "inside", "into"});
    return set;
}

// Lower-case joining words inside names ("Ludwig van Beethoven", "University of Leeds").
const QSet<QString> &nameParticles()
{
    static const QSet<QString> set =
        TaggerWords::wordSet({"of", "van", "von", "de", "der", "den", "da", "di", "du", "del", "della", "la", "le", "bin", "al"});
    return set;
}

// What, written just before "with", "from", "to", "at" or "by", makes the name after it an
// organisation's: one keeps an account with a bank, gets a letter from a tax office, writes to a
// council, works at an employer. Each entry is the word and the preposition after it.
const QSet<QString> &organisationCuePairs()
{
    static const QSet<QString> set = [] {
        QSet<QString> pairs;
        auto add = [&pairs](const char *preposition, std::initializer_list<const char *> words) {
            for (const char *w : words)
                pairs.insert(QString::fromLatin1(w) + QLatin1Char(' ') + QLatin1String(preposition));
        };
        add("with", {"account", "accounts", "bank", "banks", "banked", "banking", "insured", "insurance", "policy",
                     "mortgage", "loan", "savings", "registered", "contract", "pension", "membership", "complaint",
                     "customer", "internet", "broadband", "electricity", "gas", "energy"});
        add("from", {"letter", "letters", "bill", "bills", "statement", "statements", "email", "call", "invoice",
                     "invoices", "refund", "refunds", "renewal", "quote", "quotes", "notice", "reminder", "reminders",
                     "reply", "offer", "loan", "payslip", "payslips", "cheque", "leaflet"});
        add("to", {"wrote", "write", "writes", "written", "writing", "complained", "complain", "complaint", "paid",
                   "pay", "pays", "owe", "owed", "owes", "donation", "donations", "donated", "donate", "escalate",
                   "escalated", "letter", "letters"});
        add("at", {"works", "worked", "work", "working", "job", "employed", "started", "account", "accounts",
                   "customer", "staff", "internship", "position"});
        add("by", {"employed", "insured", "regulated", "issued", "authorised", "authorized"});
        return pairs;
    }();
    return set;
}

// Verbs whose object in capitals, written right after them, is an organisation one deals with
// ("rang HMRC").
const QSet<QString> &organisationCueVerbs()
{
    static const QSet<QString> set = TaggerWords::wordSet(
        {"rang", "rung", "ring", "phoned", "phone", "emailed", "contacted", "contact", "joined"});
    return set;
}

// Words after a name that make it an organisation's ("Barclays bank", "the DVLA letter").
const QSet<QString> &organisationCueFollowers()
{
    static const QSet<QString> set = TaggerWords::wordSet(
        {"bank", "account", "accounts", "helpline", "hotline", "statement", "bill", "customer", "customers",
         "mortgage", "pension", "refund", "letter", "letters"});
    return set;
}

// Verbs after a name in capitals that make it an organisation's ("HMRC say", "DVLA wrote"): people
// are not written in capitals.
const QSet<QString> &organisationCueSpeech()
{
    static const QSet<QString> set = TaggerWords::wordSet(
        {"say", "says", "said", "wrote", "writes", "sent", "sends", "charged", "charges", "replied", "confirmed",
         "confirms", "refused", "agreed", "quoted", "paid", "pays", "asked", "asks", "told", "tells", "offered",
         "approved", "rejected", "cancelled", "canceled", "want", "wants", "wanted"});
    return set;
}

// Words in capitals (three letters or more) that name a thing, a unit, a format or a time rather
// than an organisation: "from PDF", "to JSON", "with SSL", "at GMT", "by ASAP".
const QSet<QString> &commonCapitals()
{
    static const QSet<QString> set = TaggerWords::wordSet({
        // computing
        "cpu", "gpu", "pdf", "usb", "html", "xml", "json", "yaml", "toml", "csv", "tsv", "sql", "api", "apis", "url",
        "urls", "uri", "urn", "http", "https", "ftp", "sftp", "ssh", "ssl", "tls", "dns", "tcp", "udp", "lan", "wan",
        "vpn", "ram", "rom", "ssd", "hdd", "dvd", "bios", "uefi", "gui", "cli", "ide", "sdk", "jvm", "eof", "eol",
        "null", "nan", "inf", "true", "false", "none", "todo", "fixme", "xxx", "ascii", "utf", "ansi", "ebcdic",
        "posix", "unix", "linux", "mime", "smtp", "imap", "pop", "rss", "png", "jpeg", "jpg", "gif", "svg", "tiff",
        "wav", "zip", "tar", "gzip", "rpm", "deb", "gpl", "lgpl", "agpl", "bsd", "gnu", "cgi", "css", "dom", "ast",
        "abi", "gil", "repl", "stdin", "stdout", "stderr", "errno", "uid", "gid", "pid", "tty", "ipc", "rpc", "crc",
        "sha", "aes", "rsa", "dsa", "pem", "der", "iso", "ieee", "rfc", "pep", "faq", "readme", "wiki", "ids", "pin",
        "sim", "wifi", "lcd", "led", "ups", "pci", "sata", "scsi", "raid", "lvm", "nfs", "smb", "ldap", "acl", "sudo",
        "root", "init", "kde", "gnome", "xfce", "tex", "latex", "pdftex",
        // units, times and currencies
        "kib", "mib", "gib", "mhz", "ghz", "mph", "kph", "utc", "gmt", "bst", "est", "edt", "pst", "pdt", "cet",
        "cest", "gbp", "usd", "eur", "jpy", "chf", "cad", "aud",
        // everyday abbreviations, plans and products
        "asap", "rsvp", "eta", "diy", "aka", "fyi", "tbd", "tbc", "pps", "vat", "atm", "iban", "bic", "dob", "paye",
        "isa", "isas", "apr", "aer", "mot", "ceo", "cfo", "coo", "cto", "vip", "hsa", "fsa", "hmo", "ppo", "epo",
        "ira", "iras", "ssn", "ein", "icu", "gps", "sms", "mms", "usa", "isp", "isps",
    });
    return set;
}

// A word of the name walk: hyphenated words ("Rolls-Royce") are one unit.
struct Unit {
    qsizetype start;
    qsizetype end;
    QString text;
    QString lower;
    bool sentenceInitial;
    bool isWord;
    bool allCaps = false; // two or more letters, none lower case: "MAX", "LATIN", "IBM"
    bool code = false;    // written like a program's identifier: "getItem", "os.path", "x2", "__init__"
};

enum class Gap { space, stop, ampersand, other };

// Function words of German, French, Spanish and Italian: a run that holds one is a phrase of that
// language ("Ein Beispiel"), not a person's name.
const QSet<QString> &foreignFunctionWords()
{
    static const QSet<QString> set = TaggerWords::wordSet({"ein", "eine", "einer", "einen", "einem", "eines", "das",
                                                           "und", "mit", "für", "ist", "nicht", "une", "les", "est",
                                                           "avec", "pour", "una", "uno", "los", "las", "con", "per"});
    return set;
}

// The endings of English, Scottish and American place names: "Smallbridge", "Ashford", "Leighton".
bool placeLikeWord(const QString &lower)
{
    static const char *const endings[] = {"bridge", "ford", "ton", "ham", "by", "wick", "chester", "cester",
                                          "field", "burgh", "borough", "bury", "mouth", "pool", "port", "stead",
                                          "worth", "ville", "dale", "minster", "combe", "thorpe", "shire", "ing"};
    for (const char *start : {"saint-", "sainte-", "st-", "san-", "santa-"})
        if (lower.startsWith(QLatin1String(start)) && lower.size() > qsizetype(std::strlen(start)) + 2)
            return true; // "Saint-Étienne"
    for (const char *ending : endings) {
        const qsizetype length = qsizetype(std::strlen(ending));
        if (lower.size() >= length + 3 && lower.endsWith(QLatin1String(ending)))
            return true;
    }
    return false;
}

bool allCapitals(QStringView word)
{
    int letters = 0;
    for (QChar c : word) {
        if (c.isLower())
            return false;
        if (c.isLetter())
            ++letters;
    }
    return letters >= 2;
}

} // namespace

bool TaggerWords::programName(const QString &lower) { return systemNames().contains(lower); }
bool TaggerWords::monthOrWeekday(const QString &lower) { return monthsAndWeekdays().contains(lower); }

QList<NameTagger::Token> LanguageTagger::nameTokens(const QString &text) const
{
    return nameTokens(text, TaggerWords::words(text));
}

QList<NameTagger::Token> LanguageTagger::nameTokens(const QString &text, const QList<TaggerWords::Word> &all) const
{
    using namespace TaggerLexicon;
    using namespace TaggerWords;

    // Words and numbers, hyphenated words joined; every other symbol dropped.
    QList<Unit> units;
    for (qsizetype k = 0; k < all.size(); ++k) {
        const Word &w = all[k];
        if (w.kind == PieceKind::symbol)
            continue;
        Unit u{w.start, w.end, w.text, w.lower, w.sentenceInitial, w.kind == PieceKind::word};
        // Between two capitalised words, an en dash joins too ("Addison–Wesley"), and so does a
        // hyphen that ends a line ("Addison-" and "Wesley" on the next, as PDFs break names).
        auto joined = [&](qsizetype at) {
            const Word &mark = all[at + 1], &next = all[at + 2];
            if (mark.kind != PieceKind::symbol || mark.start != u.end || next.kind != PieceKind::word)
                return false;
            const bool capitals = startsUpper(u.text) && startsUpper(next.text);
            if (next.start == mark.end)
                return isHyphen(mark.text) || (mark.text == u"\u2013" && capitals);
            const QStringView gap = QStringView(text).sliced(mark.end, next.start - mark.end);
            return isHyphen(mark.text) && capitals && containsLineBreak(gap) && gap.trimmed().isEmpty();
        };
        while (k + 2 < all.size() && u.isWord && joined(k)) {
            u.end = all[k + 2].end;
            k += 2;
        }
        if (u.end != w.end) { // joined: the word's own text and lower case are those of its first part
            u.text = text.sliced(u.start, u.end - u.start);
            u.lower = u.text.toLower();
        }
        u.allCaps = u.isWord && allCapitals(u.text);
        u.code = u.isWord && codeLike(text, u.start, u.end);
        units.append(std::move(u));
    }

    // Capitalised words written before a common noun somewhere in the text ("Debian packages",
    // "Python modules"): words that name a thing, which a first name never does.
    QSet<QString> attributive;
    for (qsizetype k = 0; k + 1 < units.size(); ++k) {
        const Unit &w = units[k], &next = units[k + 1];
        if (!w.isWord || !next.isWord || !startsUpper(w.text) || next.text != next.lower
            || closedWords().contains(next.lower) || nameParticles().contains(next.lower))
            continue;
        const QStringView between = QStringView(text).sliced(w.end, next.start - w.end);
        if (between != u" ")
            continue;
        const std::optional<std::string> key = asciiKey(next.lower);
        const std::optional<std::string> noun = key ? m_lexicon->base(*key, nounPos) : std::nullopt;
        const std::optional<std::string> verb = key ? m_lexicon->base(*key, verbPos) : std::nullopt;
        const std::uint32_t nounUses = noun ? m_lexicon->count(*noun, nounPos) : 0;
        if (nounUses > 0 && nounUses >= (verb ? m_lexicon->count(*verb, verbPos) : 0))
            attributive.insert(w.lower);
    }

    auto gapBefore = [&](qsizetype i) {
        const QStringView between = QStringView(text).sliced(units[i - 1].end, units[i].start - units[i - 1].end);
        if (containsLineBreak(between))
            return Gap::other;
        const QString trimmed = between.trimmed().toString();
        if (trimmed.isEmpty())
            return between.isEmpty() ? Gap::other : Gap::space;
        if (trimmed == u"&")
            return Gap::ampersand;
        if (trimmed == u"." && between.startsWith(u'.'))
            return Gap::stop;
        return Gap::other;
    };
    auto nameWord = [&](const Unit &u) {
        return u.isWord && !u.code && startsUpper(u.text)
               && ((!closedWords().contains(u.lower) && !monthsAndWeekdays().contains(u.lower))
                   || (u.text.size() == 1 && u.end < text.size() && text[u.end] == u'.')); // "A." is an initial
    };
    auto dictionary = [&](const QString &lower) { return isDictionaryWord(lower); };
    auto properKind = [&](const QString &lower) {
        const Entry *e = m_lexicon->find(lower);
        return e ? e->proper : Proper::none;
    };

    // A word whose first sense in the lexicon is a person's ("Smith"; "python" is first a snake).
    auto surname = [&](const QString &lower) {
        const Entry *e = m_lexicon->find(lower);
        return e && e->proper == Proper::person && e->properFirst;
    };

    // Whether the word is an adjective first ("national", "selected", "other") or a function word.
    auto modifier = [&](const QString &lower) {
        return closedWords().contains(lower)
               || (m_lexicon->inIndex(lower, adjPos) && m_lexicon->count(lower, adjPos) >= m_lexicon->count(lower, nounPos));
    };

    // An adjective the lexicon writes only with a capital, a people's or a language's ("Latin",
    // "French", "Brazilian"), and not a given name.
    auto nationalAdjective = [&](const QString &lower) {
        return !dictionary(lower) && !FirstNames::contains(lower) && m_lexicon->inIndex(lower, adjPos);
    };

    // `heading`: the run stands in a line written in title case (a heading, a title), where every
    // word is written with a capital: there the capitals say nothing, and only the words themselves
    // make a name.
    auto classify = [&](const QStringList &ws, const QString &previousLower, bool heading) -> std::optional<NameType> {
        const qsizetype n = ws.size();
        const QString &first = ws.front();
        const QString &last = ws.back();
        const auto head = ws.begin() + (n - 1);
        // Every word before the last is an ordinary word: "Other Packaging Systems".
        const bool ordinaryBeforeLast = n >= 2 && std::all_of(ws.begin(), head, [&](const QString &w) {
            return dictionary(w) || closedWords().contains(w);
        });
        // "HM Revenue and Customs", "HM Land Registry": the Crown's offices.
        if (n >= 2 && first == u"hm")
            return NameType::organizationName;
        if (n == 2 && surnameOrganisationEnds().contains(last) && FirstNames::contains(first)
            && !m_lexicon->inIndex(first, adjPos))
            return NameType::personalName;
        if (n >= 2 && organisationEnds().contains(last)) {
            if (heading && ordinaryBeforeLast)
                return std::nullopt;
            // "National Insurance", "Selected Services"; "Unix Services", but "Linux New Media".
            if (weakOrganisationEnds().contains(last)
                && (std::all_of(ws.begin(), head, modifier) || (n == 2 && systemNames().contains(first))))
                return std::nullopt;
            return NameType::organizationName;
        }
        // A system's name first: its release or part, not a person or a place.
        if (n >= 2 && systemNames().contains(first))
            return std::nullopt;
        if (n >= 3 && (ws[1] == u"of" || ws[1] == u"for")) {
            if (organisationOfHeads().contains(first))
                return NameType::organizationName;
            if (placeFirstWords().contains(first))
                return NameType::placeName;
        }
        if (n >= 2 && (placeLastWords().contains(last) || placeFirstWords().contains(first))) {
            // In a heading the head word must stand beside a word that is not an ordinary one:
            // "Lake Geneva", "Baker Street", not "Mount Points", "Port Forwarding", "Network Bridge".
            const bool ordinaryAfterFirst = std::all_of(ws.begin() + 1, ws.end(), [&](const QString &w) {
                return dictionary(w) || closedWords().contains(w);
            });
            if (heading && (placeLastWords().contains(last) ? ordinaryBeforeLast : ordinaryAfterFirst))
                return std::nullopt;
            return NameType::placeName;
        }
        switch (properKind(ws.join(QLatin1Char(' ')))) {
        case Proper::person:
            // A lone word the lexicon knows first as a person's, spelt like a place and after "in"
            // and the like, is the place: "in Bradford", "in Worcester".
            if (n == 1 && placePrepositions().contains(previousLower) && placeLikeWord(first))
                return NameType::placeName;
            return NameType::personalName;
        case Proper::place:
            return NameType::placeName;
        case Proper::organisation:
            return NameType::organizationName;
        case Proper::other:
            return std::nullopt;
        case Proper::none:
            break;
        }
        if (FirstNames::contains(first) && n <= 4)
            return NameType::personalName;
        // Initials before a surname ("A.M. Kuchling", "J. Smith"): single letters, each with its
        // full stop (a person's run is checked for those), then one or two words that are not
        // ordinary words, or a surname the lexicon knows ("Smith").
        qsizetype initials = 0;
        while (initials < n && ws[initials].size() == 1)
            ++initials;
        if (initials > 0 && n - initials >= 1 && n - initials <= 2 && (!dictionary(last) || surname(last)))
            return NameType::personalName;
        const bool placed = placePrepositions().contains(previousLower);
        // A lone word the lexicon does not know follows "in" as a place only when it is spelt like
        // one ("in Smallbridge", "in Ashford"): "in Unicode", "in OSError", "in Debian" name a
        // standard, a class, a system.
        if (n == 1)
            return placed && !dictionary(first) && placeLikeWord(first) ? std::optional<NameType>(NameType::placeName)
                                                                        : std::nullopt;
        // A known surname after a word that is not an ordinary one ("J. Smith", not "Internal Python").
        if (properKind(last) == Proper::person && !dictionary(first))
            return NameType::personalName;
        // A word the lexicon knows first as a person's name, then a surname ("Roland Mas", whose
        // "Mas" reads as the plural of "ma").
        if (n <= 3 && surname(first) && !dictionary(first))
            return NameType::personalName;
        if (std::all_of(ws.begin(), ws.end(), dictionary))
            return std::nullopt;
        // After "in" a run of words the lexicon does not place is a place, unless one of its words
        // is first an adjective of a people or a language: "in Latin Modern", "in ISO Latin" name a
        // typeface and a character set. (The places those words start, "New York", "North
        // Carolina", are the lexicon's own.)
        if (placed && std::none_of(ws.begin(), ws.end(), nationalAdjective))
            return NameType::placeName;
        // Capitalised words the lexicon does not know, none of them ordinary: a person's name, unless
        // a word is a function word of another language ("Ein Beispiel") or the first word names a
        // thing elsewhere in the text, written before a common noun ("Debian packages", so not
        // "Debian Bullseye").
        if (!heading && n <= 4 && std::none_of(ws.begin(), ws.end(), [&](const QString &w) {
                return (dictionary(w) && !nameParticles().contains(w)) || foreignFunctionWords().contains(w);
            })
            && !attributive.contains(first))
            return NameType::personalName;
        return std::nullopt;
    };

    // Whether the run at units [from, end) stands in a line written in title case: a heading, a
    // title, an entry of a table of contents ("5.5. Coexistence with Other Packaging Systems",
    // "9. Unix Services"). Every word of the line but function words starts with a capital, and no
    // comma, semicolon or colon makes it a field or a list ("To: Octopus Energy, Customer Services").
    // The line breaks and the curly quotes of the text, found once, so that a run's line and the
    // quotes around it are found without walking the line for each run (a text of one long line
    // would cost the square of its length).
    QList<qsizetype> lineBreaks, opening, closing;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar c = text[k];
        if (containsLineBreak(QStringView(text).sliced(k, 1)))
            lineBreaks.append(k);
        else if (c == u'\u201C')
            opening.append(k);
        else if (c == u'\u201D')
            closing.append(k);
    }
    QHash<qsizetype, bool> quotedTitles; // by the opening quote's position
    auto titleWords = [&](QStringView line) {
        int words = 0;
        for (qsizetype k = 0; k < line.size();) {
            if (!line[k].isLetter()) {
                ++k;
                continue;
            }
            qsizetype e = k;
            while (e < line.size() && (line[e].isLetter() || line[e] == u'-' || line[e] == u'\''))
                ++e;
            const QStringView word = line.sliced(k, e - k);
            if (!word[0].isUpper() && !closedWords().contains(word.toString().toLower()))
                return false;
            ++words;
            k = e;
        }
        return words >= 2;
    };
    auto titleLine = [&](qsizetype from, qsizetype end) {
        const qsizetype start = units[from].start, stop = units[end - 1].end;
        const auto breakBefore = std::lower_bound(lineBreaks.begin(), lineBreaks.end(), start);
        const qsizetype lineStart = breakBefore == lineBreaks.begin() ? 0 : *(breakBefore - 1) + 1;
        const auto breakAfter = std::lower_bound(lineBreaks.begin(), lineBreaks.end(), stop);
        const qsizetype lineEnd = breakAfter == lineBreaks.end() ? text.size() : *breakAfter;
        // A title cited in quotes is read the same way: "see “Creating Encrypted Tunnels with Port
        // Forwarding”": the last opening quote of the line before the run, with no closing quote
        // between it and the run, and a closing quote of the line after the run.
        const auto openIt = std::lower_bound(opening.begin(), opening.end(), start);
        const qsizetype open = openIt == opening.begin() || *(openIt - 1) < lineStart ? -1 : *(openIt - 1);
        const auto closeIt = std::lower_bound(closing.begin(), closing.end(), stop);
        const qsizetype close = closeIt == closing.end() || *closeIt >= lineEnd ? -1 : *closeIt;
        if (open >= 0 && close >= 0) {
            const auto between = std::lower_bound(closing.begin(), closing.end(), open);
            if (between == closing.end() || *between >= start) {
                const auto cached = quotedTitles.constFind(open);
                if (cached != quotedTitles.constEnd() && close == *closeIt)
                    return cached.value();
                const bool title = titleWords(QStringView(text).sliced(open + 1, close - open - 1));
                quotedTitles.insert(open, title);
                return title;
            }
        }
        const QStringView line = QStringView(text).sliced(lineStart, lineEnd - lineStart);
        if (line.size() > 120 || line.contains(u',') || line.contains(u';') || line.contains(u':'))
            return false;
        return titleWords(line);
    };

    // Whether the units of a run can be a person's name: no word in capitals only, every single
    // letter an initial with its full stop, and a lone word not an ordinary word of the lexicon
    // ("Python", "Set", "Key" are things, however they are capitalised).
    auto canBePerson = [&](qsizetype from, qsizetype end) {
        for (qsizetype k = from; k < end; ++k) {
            if (units[k].allCaps)
                return false;
            // Two capitals before the small letters ("VSize", "PFree") spell an abbreviation or a
            // field, not a person's name ("McDonald", "O'Brien" have a small letter or a mark second).
            if (units[k].text.size() >= 3 && units[k].text[1].isUpper())
                return false;
            if (units[k].text.size() == 1 && (k + 1 == end || gapBefore(k + 1) != Gap::stop))
                return false;
        }
        // Nor does a run that opens with an adjective of a people or a place ("Brazilian Portuguese",
        // "American Mathematical").
        const QString &opening = units[from].lower;
        if (end - from > 1 && m_lexicon->inIndex(opening, adjPos) && !FirstNames::contains(opening)
            && m_lexicon->count(opening, adjPos) >= m_lexicon->count(opening, nounPos))
            return false;
        // A lone word that is ordinary, or an adjective ("Japanese", "Russian"), names no person.
        return end - from > 1 || (!dictionary(units[from].lower) && !m_lexicon->inIndex(units[from].lower, adjPos));
    };

    // A lone name that no rule above placed, read as an organisation's from the words around it: a
    // word the lexicon does not know ("Barclays") after "account with", "letter from", "wrote to",
    // "works at" and the like or before "bank", "account", "helpline"; a word in capitals of three
    // to six letters ("HMRC") with those cues, after "rang" and the like or before "says", "wrote".
    // The capitals must not be a format, unit or common abbreviation ("PDF", "GBP", "ISP"), nor a
    // standard's number ("PEP 8"). A bare "from", "with" or a possessive is no cue: in manuals they
    // stand before protocols and programs ("from NTP", "GCC's"). A name already read as a person's
    // never comes here, so nothing a masker would hide is given away.
    auto spaceBefore = [&](qsizetype k) { return k > 0 && gapBefore(k) == Gap::space; };
    auto organisationByCue = [&](qsizetype at) {
        const Unit &u = units[at];
        if (!u.isWord || u.code || u.text.size() < 3)
            return false;
        const Proper known = properKind(u.lower);
        if (known == Proper::other || known == Proper::person || known == Proper::place)
            return false;
        bool letters = true;
        for (QChar c : u.text)
            letters = letters && c.isLetter();
        const bool capitals = u.allCaps && letters && u.text.size() <= 6;
        if (u.allCaps && !capitals)
            return false;
        if (capitals) {
            if (commonCapitals().contains(u.lower) || dictionary(u.lower) || FirstNames::contains(u.lower))
                return false; // "ANN replied" is a person written in capitals
            if (std::all_of(u.text.begin(), u.text.end(), [](QChar c) { return c >= u'A' && c <= u'F'; }))
                return false; // a hexadecimal number: "0000 to FFFF"
            if (at + 1 < units.size() && !units[at + 1].isWord && spaceBefore(at + 1))
                return false; // "PEP 8", "ISO 8601"
            if (at > 0 && !units[at - 1].isWord && spaceBefore(at))
                return false; // "40 GBP"
        } else {
            if (u.sentenceInitial || dictionary(u.lower) || FirstNames::contains(u.lower)
                || m_lexicon->inIndex(u.lower, adjPos) || placeLikeWord(u.lower))
                return false;
            for (QChar c : u.text.sliced(1))
                if (!c.isLower() && c != u'-' && c != u'\'' && c != u'\u2019')
                    return false;
        }
        // The words before it, on its line: a "the" between a cue and the name is passed over.
        qsizetype k = at;
        if (spaceBefore(k) && units[k - 1].lower == u"the")
            --k;
        const QString before = spaceBefore(k) ? units[k - 1].lower : QString();
        const QString beforeThat = spaceBefore(k) && spaceBefore(k - 1) ? units[k - 2].lower : QString();
        if (!before.isEmpty() && !beforeThat.isEmpty()
            && organisationCuePairs().contains(beforeThat + QLatin1Char(' ') + before))
            return true;
        if (capitals && k == at && organisationCueVerbs().contains(before))
            return true; // "rang HMRC"; a word in small letters after "rang" is as often a surname
        const QString after = at + 1 < units.size() && spaceBefore(at + 1) ? units[at + 1].lower : QString();
        // A system's accounts and statements are written in capitals as well ("SASL account", "SQL
        // statement").
        if (organisationCueFollowers().contains(after)
            && !(capitals && (after.startsWith(u"account") || after == u"statement")))
            return true;
        return capitals && organisationCueSpeech().contains(after);
    };

    // Whether the text writes the words of units [from, end) in small letters elsewhere, as a
    // phrase of their own ("volume group", "volume groups").
    // The words of the text that start after no letter or digit, each with where it starts, found
    // once: a phrase is looked up by its first word instead of searched for in the whole text for
    // each run (which costs the square of the text's length).
    QHash<QString, QList<qsizetype>> wordStarts;
    QList<QString> startWords; // sorted, to find a word that starts with a given one
    for (qsizetype at = 0; at < text.size();) {
        if (!text[at].isLetterOrNumber() || (at > 0 && text[at - 1].isLetterOrNumber())) {
            ++at;
            continue;
        }
        qsizetype e = at;
        while (e < text.size() && text[e].isLetterOrNumber())
            ++e;
        wordStarts[text.sliced(at, e - at)].append(at);
        at = e;
    }
    startWords = wordStarts.keys();
    std::sort(startWords.begin(), startWords.end());
    auto writtenInSmallLetters = [&](qsizetype from, qsizetype end) {
        QStringList parts;
        for (qsizetype k = from; k < end; ++k)
            parts.append(units[k].lower);
        const QString phrase = parts.join(QLatin1Char(' '));
        qsizetype wordEnd = 0;
        while (wordEnd < phrase.size() && phrase[wordEnd].isLetterOrNumber())
            ++wordEnd;
        if (wordEnd == 0) {
            for (qsizetype at = text.indexOf(phrase); at >= 0; at = text.indexOf(phrase, at + 1))
                if (at == 0 || !text[at - 1].isLetterOrNumber())
                    return true;
            return false;
        }
        // The phrase is its first word alone: any word of the text that starts with it.
        if (wordEnd == phrase.size()) {
            const auto it = std::lower_bound(startWords.begin(), startWords.end(), phrase);
            return it != startWords.end() && it->startsWith(phrase);
        }
        // Otherwise the text's word there is the phrase's first word, and the rest follows it.
        const auto found = wordStarts.constFind(phrase.first(wordEnd));
        if (found == wordStarts.constEnd())
            return false;
        for (const qsizetype at : found.value())
            if (QStringView(text).sliced(at).startsWith(phrase))
                return true;
        return false;
    };

    // Whether the run at units [from, end) is a reference's imprint: after "published by"; or
    // followed by a comma, the town of publication (and its state or country) and the year, as
    // in "Addison-Wesley, Reading, MA, 1994" ("Lamport, Leslie, 1986" stays a person: a town is
    // capitalised words that are neither a given name nor an initial); or a name of two words or
    // more between commas right before the year ("…, Samarin, Addison Wesley, 1994").
    auto imprint = [&](qsizetype from, qsizetype end) {
        if (from >= 2 && spaceBefore(from) && spaceBefore(from - 1) && units[from - 1].lower == u"by"
            && (units[from - 2].lower == u"published" || units[from - 2].lower == u"printed"))
            return true;
        auto comma = [&](qsizetype k) {
            return k > 0 && k < units.size()
                   && QStringView(text).sliced(units[k - 1].end, units[k].start - units[k - 1].end).trimmed() == u",";
        };
        auto year = [&](const Unit &u) {
            bool digits = false;
            const int number = u.text.toInt(&digits);
            return !u.isWord && digits && u.text.size() == 4 && number >= 1450 && number <= 2100;
        };
        // "…, Goossens, Mittelbach and Samarin, Addison Wesley, 1994": a name of two words or more
        // between the reference's commas, right before its year.
        if (end - from >= 2 && comma(from) && comma(end) && year(units[end]))
            return true;
        qsizetype k = end;
        int towns = 0;
        while (towns < 3 && comma(k)) {
            const Unit &u = units[k];
            if (!u.isWord)
                return towns >= 1 && year(u);
            if (!startsUpper(u.text) || u.text.size() < 2 || FirstNames::contains(u.lower))
                return false;
            ++k;
            while (k < units.size() && spaceBefore(k) && units[k].isWord && startsUpper(units[k].text))
                ++k;
            ++towns;
        }
        return false;
    };

    QList<NameTagger::Token> tokens;
    auto emitPlain = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            tokens.append({units[k].start, units[k].end - units[k].start, std::nullopt});
    };

    qsizetype i = 0;
    while (i < units.size()) {
        if (!nameWord(units[i])) {
            emitPlain(i, i + 1);
            ++i;
            continue;
        }
        // A title in front of a capitalised word makes what follows a person's name.
        bool personCue = false;
        if (personTitles().contains(units[i].lower) && i + 1 < units.size()) {
            const Gap gap = gapBefore(i + 1);
            if ((gap == Gap::space || gap == Gap::stop) && nameWord(units[i + 1])) {
                emitPlain(i, i + 1);
                ++i;
                personCue = true;
            }
        }
        // The run: capitalised words with spaces, initials' full stops, "&" or particles between.
        qsizetype end = i + 1;
        bool ampersand = false;
        while (end < units.size()) {
            const Gap gap = gapBefore(end);
            // An initial's full stop, or that of a place's abbreviated head word ("St. Louis", "Mt.
            // Hood"; a street's "St." at the end of a name ends it).
            const bool stopAllowed = gap == Gap::stop
                                     && (units[end - 1].text.size() == 1
                                         || (end - 1 == i && abbreviatedPlaceHeads().contains(units[i].lower)));
            // A line break ends a name: the next line is another entry, a heading or a cell.
            if ((gap == Gap::space || stopAllowed || gap == Gap::ampersand) && nameWord(units[end])) {
                ampersand = ampersand || gap == Gap::ampersand;
                ++end;
                continue;
            }
            const bool headed = end == i + 1 && (organisationOfHeads().contains(units[i].lower)
                                                 || placeFirstWords().contains(units[i].lower));
            const bool particle = nameParticles().contains(units[end].lower) || (headed && units[end].lower == u"for");
            if (gap == Gap::space && particle && units[end].text == units[end].lower
                && end + 1 < units.size() && gapBefore(end + 1) == Gap::space && nameWord(units[end + 1])) {
                const bool of = units[end].lower == u"of" || units[end].lower == u"for";
                if (!of || headed) {
                    end += 2;
                    continue;
                }
            }
            break;
        }
        // The Crown's offices keep their "and": "HM Revenue and Customs", "HM Courts and Tribunals Service".
        if (units[i].text == u"HM")
            while (end + 1 < units.size() && gapBefore(end) == Gap::space && units[end].text == u"and"
                   && gapBefore(end + 1) == Gap::space && nameWord(units[end + 1])) {
                end += 2;
                while (end < units.size() && gapBefore(end) == Gap::space && nameWord(units[end]))
                    ++end;
            }
        // A possessive inside an organisation's name: "St Mary's Primary School", "King's College".
        if (!personCue && end + 1 < units.size() && units[end].start == units[end - 1].end
            && (units[end].lower == u"'s" || units[end].lower == u"\u2019s") && gapBefore(end + 1) == Gap::space
            && nameWord(units[end + 1])) {
            qsizetype last = end + 1;
            while (last + 1 < units.size() && gapBefore(last + 1) == Gap::space && nameWord(units[last + 1]))
                ++last;
            // Words in capitals there are code ("SQL's GROUP BY").
            const bool capitals = std::any_of(units.begin() + end + 1, units.begin() + last + 1,
                                              [](const Unit &u) { return u.allCaps; });
            if (!capitals && organisationEnds().contains(units[last].lower))
                end = last + 1;
        }

        qsizetype from = i;
        QString previousLower = i > 0 && gapBefore(i) == Gap::space ? units[i - 1].lower : QString();
        std::optional<NameType> kind;
        if (personCue) {
            kind = NameType::personalName;
        } else if (ampersand) {
            // "Marks & Spencer", "AT&T"; letters on their own ("K&R C") name a book or a style.
            const auto letters = std::count_if(units.begin() + i, units.begin() + end,
                                               [](const Unit &u) { return u.text.size() == 1; });
            // Ordinary words on both sides name a book or a pair of things: "Computers & Typesetting",
            // "Keys & Values"; a surname among them ("Marks & Spencer") names a firm.
            const bool ordinary = std::all_of(units.begin() + i, units.begin() + end, [&](const Unit &u) {
                return dictionary(u.lower) && properKind(u.lower) == Proper::none;
            });
            if (letters <= 1 && !ordinary)
                kind = NameType::organizationName;
        } else {
            // At a sentence's start a capital says nothing: an ordinary word there is left out,
            // unless the run's last word marks it as an organisation or a place.
            while (from < end) {
                QStringList ws;
                for (qsizetype k = from; k < end; ++k)
                    ws.append(units[k].lower);
                const bool marked = ws.size() >= 2
                                    && (organisationEnds().contains(ws.back()) || placeLastWords().contains(ws.back())
                                        || ws.front() == u"hm");
                const bool initial = units[from].text.size() == 1 && from + 1 < end && gapBefore(from + 1) == Gap::stop;
                if (units[from].sentenceInitial && from == i && !marked && !initial && dictionary(ws.front())) {
                    if (ws.size() == 1)
                        break;
                    const QString &w = ws.front();
                    if (!FirstNames::contains(w) && !organisationOfHeads().contains(w) && !placeFirstWords().contains(w)) {
                        previousLower = w;
                        ++from;
                        continue;
                    }
                }
                // Particles and ampersands never start or end a name.
                kind = classify(ws, previousLower, titleLine(from, end));
                break;
            }
        }
        if (kind == NameType::personalName && from < end && !(personCue && from == i) && !canBePerson(from, end))
            kind.reset();
        if (kind && from < end && end - from >= 3
            && std::all_of(units.begin() + from, units.begin() + end, [](const Unit &u) { return u.allCaps; }))
            kind.reset(); // a line in capitals ("LATIN SMALL LETTER") names nothing
        if (kind && from < end && end - from == 1 && units[from].text.size() == 1)
            kind.reset(); // a single letter is never a name
        // A system's or a language's name alone is neither a person nor a place: "on Windows", "in Java".
        if ((kind == NameType::personalName || kind == NameType::placeName) && end - from == 1
            && systemNames().contains(units[from].lower))
            kind.reset();
        // A lone word in capitals after "in" or "into" is a format or an abbreviation ("in XML",
        // "into PEM"), a place only when the lexicon knows it as one ("in the USA").
        if (kind == NameType::placeName && end - from == 1 && units[from].allCaps
            && properKind(units[from].lower) != Proper::place)
            kind.reset();
        // A state's postal code that is also an ordinary word ("OK", "ID") is the word: "click OK".
        if (kind == NameType::placeName && end - from == 1 && units[from].allCaps && dictionary(units[from].lower))
            kind.reset();
        // An organisation or a place that only the lexicon names, as an abbreviation spelt otherwise
        // here: "Let" is not LET, "Nara" not NARA, "DOS" not the DoS, "Ss" not the SS.
        if ((kind == NameType::organizationName || kind == NameType::placeName) && end - from == 1) {
            const std::string *spelt = m_lexicon->abbreviation(units[from].lower);
            if (spelt && units[from].text != QLatin1String(spelt->c_str()))
                kind.reset();
        }
        // Two letters alone abbreviate too many things ("EC" fonts, "NT"): the lexicon makes them no
        // organisation, and a place only where a state's or a country's code is written: after a
        // place and a comma ("Providence, RI") or after "the" or "in" ("the UK"), and not before a
        // common noun. Not "Generic[KT, VT]", nor "the DC fonts".
        auto codePlaced = [&](qsizetype at) {
            if (at == 0)
                return false;
            const QStringView between = QStringView(text).sliced(units[at - 1].end, units[at].start - units[at - 1].end);
            if (between.trimmed() == u"," && startsUpper(units[at - 1].text) && !units[at - 1].allCaps)
                return true;
            return gapBefore(at) == Gap::space
                   && (units[at - 1].lower == u"the" || placePrepositions().contains(units[at - 1].lower));
        };
        auto nounAfter = [&](qsizetype at) {
            if (at + 1 >= units.size() || gapBefore(at + 1) != Gap::space)
                return false;
            const Unit &next = units[at + 1];
            return next.isWord && next.text == next.lower && !closedWords().contains(next.lower)
                   && nounLemma(next.text).has_value();
        };
        if (end - from == 1 && units[from].text.size() == 2
            && (kind == NameType::organizationName
                || (kind == NameType::placeName && (!codePlaced(from) || nounAfter(from)))))
            kind.reset();
        // Ordinary words capitalised as a term ("Volume Group", "Certification Authority") that
        // the same text also writes in small letters ("a volume group") name a thing.
        if (kind && !personCue && end - from >= 2
            && std::all_of(units.begin() + from, units.begin() + end, [&](const Unit &u) { return dictionary(u.lower); })
            && writtenInSmallLetters(from, end))
            kind.reset();
        // A publisher named after its founders reads as a person; its place in a reference says
        // otherwise.
        // So does one of two capitalised names joined by a hyphen that the lexicon leaves unread
        // ("Addison-Wesley", "Prentice-Hall").
        const bool doubleName = !kind && end - from == 1 && !units[from].code
                                && (units[from].text.contains(u'-') || units[from].text.contains(u'\u2013'));
        // A run that opens with a given name stays a person's wherever it stands ("Helen Marsh,
        // Leeds, 2024" signs a letter): a masker must still hide it.
        if ((kind == NameType::personalName || doubleName) && !personCue && from < end
            && !FirstNames::contains(units[from].lower) && imprint(from, end))
            kind = NameType::organizationName;
        if (!kind && !personCue && !ampersand && end - from == 1 && organisationByCue(from))
            kind = NameType::organizationName;
        emitPlain(i, from);
        if (kind && from < end) {
            // Two people side by side ("Frank Mittelbach Rainer Schöpf", "Alan Jeffrey Frank
            // Mittelbach" in lists of authors): a known first name after two or more words, with two
            // or more words from it, starts the second name.
            qsizetype split = end;
            if (kind == NameType::personalName)
                for (qsizetype k = from + 2; k + 2 <= end && split == end; ++k)
                    if (FirstNames::contains(units[k].lower) && gapBefore(k) == Gap::space)
                        split = k;
            tokens.append({units[from].start, units[split - 1].end - units[from].start, kind});
            if (split < end)
                tokens.append({units[split].start, units[end - 1].end - units[split].start, kind});
        } else {
            emitPlain(from, end);
        }
        i = end;
    }
    return tokens;
}
