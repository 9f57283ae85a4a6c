// The closed classes of the eight languages the masker reads: written out here, as they are few,
// change seldom and are not in the dictionaries' word lists in the form a text uses them.

#include "Platform/WordLists.h"

#include "Platform/Masking/NameWords.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <array>
#include <bit>
#include <cstdint>

namespace WordLists {

namespace {

using NameMasking::utf8Set;

// The most frequent function words of each language, without the particles of names ("van",
// "de", "von", "da", "di"), which a name may start with.
const std::array<QSet<QString>, languageCount> &stopWords()
{
    static const std::array<QSet<QString>, languageCount> sets{
        utf8Set({"the", "and", "of", "to", "is", "are", "was", "were", "with", "that", "this", "for", "have", "has",
                   "you", "we", "will", "would", "not", "be", "it", "on", "at", "from", "our", "your", "which", "they",
                   "been", "there", "an", "as", "by", "or"}),
        utf8Set({"der", "die", "das", "und", "ist", "nicht", "mit", "den", "dem", "des", "ein", "eine", "einen",
                   "einem", "einer", "im", "auf", "für", "wir", "ich", "sie", "bei", "nach", "oder", "auch", "wird",
                   "sind", "hat", "sehr", "werden", "haben", "wurde", "bis", "unsere", "ihre", "ihr", "ihnen", "uns",
                   "sich", "es", "zum", "zur", "am", "aus", "wie", "dass", "noch", "nur", "bitte", "wenn", "kann",
                   "über", "vom", "unser", "ihren", "diese", "dieser", "sowie", "aber"}),
        utf8Set({"le", "la", "les", "des", "du", "et", "est", "une", "un", "pour", "dans", "que", "qui", "nous",
                   "vous", "pas", "sur", "avec", "au", "aux", "ce", "cette", "ces", "sont", "ont", "je", "il", "elle",
                   "mais", "par", "plus", "votre", "vos", "notre", "nos", "être", "été", "à", "ou", "leur", "sa", "de",
                   "son", "ses", "avons", "avez", "êtes", "ne", "très", "aussi"}),
        utf8Set({"el", "la", "los", "las", "del", "y", "es", "una", "por", "para", "con", "que", "en", "se", "su", "sus",
                   "lo", "al", "como", "más", "pero", "está", "este", "esta", "estos", "muy", "nos", "les",
                   "usted", "ustedes", "hemos", "ha", "han", "fue", "ser", "son", "también", "le", "sobre", "desde",
                   "nuestro", "nuestra", "hasta", "porque", "cuando", "entre", "de", "no", "si", "ya", "sin", "hay",
                   "puede", "antes", "después", "todo", "todos", "mi", "un"}),
        utf8Set({"il", "lo", "gli", "la", "le", "che", "è", "e", "per", "con", "non", "una", "uno", "del",
                   "della", "dei", "delle", "nel", "nella", "sono", "si", "alla", "al", "ci", "ha", "anche", "questo",
                   "questa", "come", "più", "ma", "siamo", "vi", "suo", "sua", "nostro", "nostra", "ai", "dal",
                   "dalla", "sul", "sulla", "stato", "essere", "perché", "abbiamo", "molto", "di", "da", "un", "ho",
                   "dopo", "prima", "tutto", "tutti"}),
        utf8Set({"het", "een", "en", "is", "dat", "niet", "met", "voor", "op", "zijn", "ook", "wij", "we", "ik",
                   "je", "u", "uw", "aan", "bij", "naar", "om", "er", "hebben", "worden", "wordt", "maar", "dit",
                   "deze", "graag", "onze", "ons", "wat", "nog", "als", "heeft", "hebt", "werd", "zal", "kunnen",
                   "kunt", "zich", "hun", "geen", "over", "tot", "uit", "dan", "moet"}),
        utf8Set({"i", "w", "z", "na", "się", "nie", "do", "jest", "to", "że", "o", "od", "po", "przez", "dla", "jak",
                   "ale", "oraz", "są", "jako", "czy", "tak", "już", "tylko", "może", "ze", "we", "ten", "ta", "te",
                   "który", "która", "które", "jego", "jej", "bardzo", "proszę", "by", "być", "był", "była", "było",
                   "przy", "pod", "nad", "lub", "także", "nasz", "nasza", "państwa"}),
        utf8Set({"o", "os", "as", "um", "uma", "do", "dos", "das", "em", "no", "na", "nos", "nas", "é", "não",
                   "com", "para", "por", "que", "se", "mais", "ao", "à", "seu", "sua", "são", "foi", "também",
                   "muito", "está", "você", "nós", "pelo", "pela", "como", "mas", "ou", "ser", "tem", "têm", "nosso",
                   "nossa", "já", "até", "isso", "este", "esta", "lhe", "aos", "de", "da"}),
    };
    return sets;
}

const QSet<QString> &calendarWords()
{
    static const QSet<QString> set = utf8Set({
        // English: the plural weekdays and the short forms the other lists miss
        "mondays", "tuesdays", "wednesdays", "thursdays", "fridays", "saturdays", "sundays", "weds",
        // German
        "januar", "jänner", "februar", "feber", "märz", "maerz", "april", "mai", "juni", "juli", "august",
        "september", "oktober", "november", "dezember", "montag", "dienstag", "mittwoch", "donnerstag", "freitag",
        "samstag", "sonnabend", "sonntag", "montags", "dienstags", "mittwochs", "donnerstags", "freitags",
        "samstags", "sonntags", "okt", "dez",
        // French
        "janvier", "février", "fevrier", "mars", "avril", "juin", "juillet", "août", "aout", "septembre",
        "octobre", "novembre", "décembre", "decembre", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi",
        "dimanche", "lundis", "mardis", "mercredis", "jeudis", "vendredis", "samedis", "dimanches", "janv", "févr",
        "avr", "juil", "sept", "déc",
        // Spanish
        "enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "setiembre",
        "octubre", "noviembre", "diciembre", "lunes", "martes", "miércoles", "miercoles", "jueves", "viernes",
        "sábado", "sabado", "domingo", "sábados", "sabados", "domingos", "ene", "dic",
        // Italian
        "gennaio", "febbraio", "aprile", "maggio", "giugno", "luglio", "settembre", "ottobre", "dicembre",
        "lunedì", "lunedi", "martedì", "martedi", "mercoledì", "mercoledi", "giovedì", "giovedi", "venerdì",
        "venerdi", "sabato", "domenica", "gen", "mag", "giu", "lug", "ott",
        // Dutch
        "januari", "februari", "maart", "mei", "augustus", "oktober", "maandag", "dinsdag", "woensdag",
        "donderdag", "vrijdag", "zaterdag", "zondag", "maandags", "zaterdags", "zondags", "mrt", "okt",
        // Polish, with the forms dates use ("3 marca")
        "styczeń", "stycznia", "luty", "lutego", "marzec", "marca", "kwiecień", "kwietnia", "maj", "maja",
        "czerwiec", "czerwca", "lipiec", "lipca", "sierpień", "sierpnia", "wrzesień", "września", "październik",
        "października", "listopad", "listopada", "grudzień", "grudnia", "poniedziałek", "wtorek", "środa",
        "czwartek", "piątek", "sobota", "niedziela", "sty", "lut", "kwi", "cze", "lip", "sie", "wrz", "paź", "lis",
        "gru",
        // Portuguese
        "janeiro", "fevereiro", "março", "marco", "maio", "junho", "julho", "setembro", "outubro", "novembro",
        "dezembro", "segunda-feira", "terça-feira", "quarta-feira", "quinta-feira", "sexta-feira", "segunda",
        "terça", "quarta", "quinta", "sexta", "fev", "out", "dez",
    });
    return set;
}

} // namespace

bool stopWord(Language language, const QString &lowerWord)
{
    return stopWords()[int(language)].contains(lowerWord);
}

std::optional<Language> vote(const QStringList &lowerWords)
{
    // Each stop word with the languages that have it, one bit a language: one look-up a word.
    static const QHash<QString, std::uint16_t> languagesOf = [] {
        static_assert(languageCount <= 16);
        QHash<QString, std::uint16_t> table;
        for (int l = 0; l < languageCount; ++l)
            for (const QString &w : stopWords()[l])
                table[w] |= std::uint16_t(1u << l);
        return table;
    }();
    // A word that several languages share counts for each a share.
    std::array<double, languageCount> score{};
    for (const QString &w : lowerWords) {
        const std::uint16_t languages = languagesOf.value(w);
        if (languages == 0)
            continue;
        const int sharing = std::popcount(languages);
        for (int l = 0; l < languageCount; ++l)
            if (languages & (1u << l))
                score[l] += 1.0 / sharing;
    }
    int best = 0;
    for (int l = 1; l < languageCount; ++l)
        if (score[l] > score[best])
            best = l;
    double second = 0;
    for (int l = 0; l < languageCount; ++l)
        if (l != best)
            second = std::max(second, score[l]);
    // Two stop words at least, and half as many again as the next language.
    if (score[best] < 2 || score[best] < 1.5 * second)
        return std::nullopt;
    return Language(best);
}

bool calendarWord(const QString &lowerWord) { return calendarWords().contains(lowerWord); }

bool greeting(const QString &lowerWord)
{
    static const QSet<QString> set = utf8Set({
        "morning", "afternoon", "evening", "greetings", "thanks", "thank", "cheers", "welcome",
        "hallo", "liebe", "lieber", "liebes", "geehrte", "geehrter", "geehrtes", "moin", "servus", "grüß", "guten",
        "morgen", "tag", "abend", "danke", "bonjour", "bonsoir", "salut", "cher", "chère", "chers", "chères",
        "merci", "hola", "buenos", "buenas", "días", "dias", "tardes", "noches", "estimado", "estimada", "estimados",
        "querido", "querida", "gracias", "ciao", "salve", "buongiorno", "buonasera",
        "gentile", "gentili", "egregio", "grazie", "goedemorgen", "goedemiddag", "goedenavond", "beste", "geachte",
        "hoi", "bedankt", "dank", "dzień", "dobry", "witam", "cześć", "szanowny", "szanowna", "szanowni",
        "droga", "drogi", "dziękuję", "olá", "ola", "dia", "tarde", "noite", "prezado", "prezada",
        "obrigado", "obrigada",
    });
    return set.contains(lowerWord);
}

bool closingLine(const QString &lowerLine)
{
    static const QSet<QString> set = utf8Set({
        "liebe grüße", "liebe grüsse", "viele grüße", "viele grüsse", "herzliche grüße", "herzliche grüsse",
        "beste grüße", "freundliche grüße", "mit freundlichen grüßen", "mit freundlichem gruß", "gruß", "grüße",
        "lg", "mfg", "tschüss", "bis bald", "bisous", "bises", "grosses bises", "amitiés", "à bientôt",
        "salutations", "sincères salutations", "cordialement", "bien à toi", "saludos", "saludos cordiales",
        "un abrazo", "abrazos", "besos", "un saludo", "hasta pronto", "saluti", "un saluto", "baci", "a presto",
        "cordiali saluti", "distinti saluti", "groeten", "groetjes", "hartelijke groeten", "vriendelijke groet",
        "met vriendelijke groet", "met vriendelijke groeten", "tot ziens", "pozdrawiam", "pozdrawiam serdecznie",
        "serdecznie pozdrawiam", "pozdrowienia", "z poważaniem", "do zobaczenia", "abraços", "um abraço",
        "beijos", "beijinhos", "cumprimentos", "melhores cumprimentos", "atenciosamente", "até breve",
    });
    return set.contains(lowerLine);
}

bool fieldLabel(const QString &lowerWord)
{
    static const QSet<QString> set = utf8Set({
        // English
        "tel", "telephone", "phone", "fax", "mob", "mobile", "ref", "reference", "subject", "date", "re", "cc",
        "bcc", "encl", "enc", "attn", "email", "e-mail", "web", "address", "postcode", "invoice", "account",
        // German
        "betreff", "betr", "empfänger", "empfaenger", "absender", "datum", "telefon", "tel", "mobil", "handy",
        "anschrift", "adresse", "zeichen", "aktenzeichen", "az", "kundennummer", "rechnung", "rechnungsnummer",
        "anlage", "anlagen", "bearbeiter", "durchwahl", "ort", "plz", "straße", "str", "nr", "ust-idnr", "steuernummer",
        // French
        "objet", "destinataire", "expéditeur", "expediteur", "tél", "télécopie", "portable", "courriel", "adresse",
        "réf", "référence", "reference", "date", "pj", "facture", "n°",
        // Spanish
        "asunto", "destinatario", "remitente", "fecha", "teléfono", "telefono", "tfno", "tlf", "móvil", "movil",
        "correo", "dirección", "direccion", "referencia", "factura", "adjunto", "núm", "nº",
        // Italian
        "oggetto", "mittente", "data", "telefono", "cellulare", "indirizzo", "riferimento", "rif", "allegato",
        "allegati", "fattura", "spett", "spettabile", "gent",
        // Dutch
        "onderwerp", "ontvanger", "afzender", "datum", "telefoon", "mobiel", "adres", "kenmerk", "referentie",
        "bijlage", "bijlagen", "factuur", "betreft",
        // Polish
        "temat", "odbiorca", "nadawca", "data", "telefon", "tel", "komórka", "adres", "dotyczy", "dot", "faktura",
        "załącznik", "załączniki", "nr", "ul",
        // Portuguese
        "assunto", "destinatário", "destinatario", "remetente", "data", "telefone", "telemóvel", "telemovel",
        "celular", "endereço", "endereco", "morada", "referência", "anexo", "anexos", "fatura",
    });
    return set.contains(lowerWord);
}

bool sayingVerb(const QString &lowerWord)
{
    static const QSet<QString> set = utf8Set({
        "sagte", "sagt", "schrieb", "schreibt", "meinte", "fragte", "antwortete", "rief", "erklärte", "berichtete",
        "dit", "écrit", "ecrit", "demandé", "répond", "répondu", "explique", "appelé",
        "dijo", "dice", "escribió", "escribe", "preguntó", "respondió", "explicó", "llamó",
        "disse", "scrisse", "scrive", "chiese", "rispose", "spiegò",
        "zei", "zegt", "schreef", "schrijft", "vroeg", "antwoordde", "belde", "legde",
        "powiedział", "powiedziała", "napisał", "napisała", "zapytał", "zapytała", "odpowiedział",
        "odpowiedziała", "dzwonił", "dzwoniła",
        "diz", "escreveu", "escreve", "perguntou", "respondeu", "explicou", "ligou",
    });
    return set.contains(lowerWord);
}

} // namespace WordLists
