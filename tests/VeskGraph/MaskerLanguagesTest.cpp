// The names level in the languages a pond reads: a letter, a notice or minutes in each of them
// comes back with its people masked and every other word as it was (function words, capitalised
// nouns, months and days, greetings, field labels, contractions); a person named in prose of each
// language is masked.

#include "Platform/LanguageTagger.h"
#include "VeskGraph/Masker.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct Paragraph {
    const char *language;
    const char *text; // people between "{" and "}"
};

// The text with each "{…}" as the masker writes a person, and the text without the braces.
QString expectedOf(const QString &marked)
{
    static const QRegularExpression person(QStringLiteral("\\{[^}]*\\}"));
    return QString(marked).replace(person, QStringLiteral("[Person]"));
}
QString plainOf(const QString &marked) { return QString(marked).remove(u'{').remove(u'}'); }

// Each text masked is the text with its people, and nothing else, as "[Person]".
void expectOnlyPeopleMasked(std::initializer_list<const char *> texts)
{
    const PersonalDataMasker masker(true, LanguageTagger::shared());
    for (const char *t : texts) {
        const QString marked = QString::fromUtf8(t);
        EXPECT_EQ(masker.mask(plainOf(marked)).toStdString(), expectedOf(marked).toStdString());
    }
}

const Paragraph paragraphs[] = {
    {"English minutes",
     "Minutes of the allotment committee, which meets on Mondays in the pavilion.\n"
     "Present: {Odalys Penhallow}, {Corwin Saltmarsh}\n"
     "Good morning all, and thanks for coming. I've checked the water troughs, she'll report on the fences "
     "and we'd like everyone to read the notice before the show in August.\n"
     "Tel: 4471  Fax: 4472  Ref: AL/22"},
    {"German letter",
     "Betreff: Ihre Anfrage vom 3. März\n"
     "Empfänger: {Wendelin Krautschneider}\n"
     "\n"
     "Sehr geehrter Herr {Krautschneider},\n"
     "vielen Dank für Ihre Nachricht. Wir haben die Unterlagen geprüft und senden Ihnen die Rechnung im Mai zu. "
     "Bitte beachten Sie, dass unser Büro am Freitag geschlossen ist. Die Gemeinde hat den Antrag angenommen.\n"
     "\n"
     "Mit freundlichen Grüßen\n"
     "{Hiltrud Wachsmuth}\n"
     "Tel: 4471, Fax: 4472"},
    {"French letter",
     "Objet : votre demande du 12 janvier\n"
     "\n"
     "Madame,\n"
     "Je vous écris au sujet de la réunion du conseil. Nous avons bien reçu votre lettre et nous vous "
     "remercions de l'intérêt que vous portez à notre association. La prochaine séance aura lieu le mardi "
     "4 février à la mairie. Bonjour à toute l'équipe, et merci encore.\n"
     "Veuillez agréer, Madame, l'expression de nos sentiments distingués.\n"
     "{Quentin Brisebois}\n"
     "Tél : 4471"},
    {"Spanish notice",
     "Asunto: Reunión de vecinos\n"
     "\n"
     "Estimados vecinos:\n"
     "Les informamos de que la próxima reunión de la comunidad será el miércoles 5 de marzo en el portal. "
     "Se tratarán las obras del tejado y el presupuesto del año. Buenos días y gracias por su atención.\n"
     "La presidenta, {Lucía Urdangarín}"},
    {"Italian notice",
     "Oggetto: Assemblea condominiale\n"
     "\n"
     "Gentili residenti,\n"
     "vi informiamo che l'assemblea si terrà giovedì 14 novembre nella sala comune. Saranno discussi i "
     "lavori sul tetto e il bilancio dell'anno. Vi preghiamo di confermare la vostra presenza entro lunedì.\n"
     "Cordiali saluti,\n"
     "{Tancredi Bracciaferro}"},
    {"Dutch minutes",
     "Onderwerp: Verslag van de ledenvergadering\n"
     "\n"
     "Aanwezig: {Wouter Pannekoeke}, {Hidde Ruisdaelhof}\n"
     "De voorzitter opent de vergadering en heet iedereen welkom. Het verslag van de vorige keer wordt "
     "goedgekeurd. De penningmeester meldt dat de contributie in januari wordt geïnd. De volgende "
     "vergadering is op woensdag.\n"
     "Met vriendelijke groet,\n"
     "{Hidde Ruisdaelhof}"},
    {"Polish letter",
     "Temat: Zebranie mieszkańców\n"
     "\n"
     "Szanowni Państwo,\n"
     "uprzejmie informujemy, że zebranie wspólnoty odbędzie się we wtorek 8 października w świetlicy. "
     "Omówimy remont dachu oraz plan wydatków na przyszły rok. Prosimy o potwierdzenie obecności.\n"
     "Z poważaniem\n"
     "{Wiesław Grzędowicz}"},
    {"Portuguese notice",
     "Assunto: Reunião de condomínio\n"
     "\n"
     "Caros vizinhos,\n"
     "informamos que a próxima reunião do condomínio será na quinta-feira, 6 de março, na sala do rés-do-chão. "
     "Serão discutidas as obras no telhado e o orçamento do ano. Bom dia e obrigado pela vossa atenção.\n"
     "Atenciosamente,\n"
     "{Leocádia Pimentel}"},
};

TEST(MaskerLanguagesTest, OrdinaryWordsOfEachSupportedLanguageSurvive)
{
    const PersonalDataMasker masker(true, LanguageTagger::shared());
    for (const Paragraph &p : paragraphs) {
        const QString marked = QString::fromUtf8(p.text);
        EXPECT_EQ(masker.mask(plainOf(marked)).toStdString(), expectedOf(marked).toStdString()) << p.language;
    }
}

// A message of one or two sentences holds too few stop words to tell its language: its
// dictionary words tell. Greetings and closings stay, the people beside them go.
TEST(MaskerLanguagesTest, ShortMessagesKeepTheirWordsAndGreetings)
{
    expectOnlyPeopleMasked({
        "Hallo {Irmtrude}, wie geht es dir? Liebe Grüße, {Ottwin}",
        "Bonjour {Ysaline}, merci pour ta lettre. Bisous, {Anselmine}",
        "{Gaspardin Dubrovan} a appelé hier soir pour la réunion.",
        "Olá {Firmínia}, obrigado pela tua mensagem. Abraços, {Deolindo}",
        "Beste {Willemijntje}, dank je wel voor de uitnodiging. Groeten, {Sjoerdina}",
        "{Chrząstowicz} przyszedł wczoraj do biura z dokumentami.",
        "Im März und im Mai sind wir im Urlaub. Am Montag kommt der Handwerker.",
    });
}

// English words that the dictionary of names once took for people: contractions, greetings,
// plural weekdays, thanks, field labels, holidays, at the head of a sentence or a line.
TEST(MaskerLanguagesTest, ClosedClassWordsOfEnglishSurvive)
{
    expectOnlyPeopleMasked({
        "I've sent the forms. She'll sign them and We'd rather post them.",
        "We'd like the hall on Mondays. Thursdays are free.",
        "Good morning, {Thessaly Brackenridge}.",
        "Good afternoon everyone.\nThanks for the update.",
        "thanks, see you Saturday",
        "Ref: 2231\nTel: 4471\nFax: 4472\nCc: the board",
        "Boxing Day opening: noon until four.",
        "WEDDING GUEST LIST\nTable 1: {Ysolde Pellow}\n\nTo: All Staff\nSubject: Christmas Eve rota, Easter Monday too",
        "Reviewed-by: {Ignatius Fernwhistle}",
    });
}

// What no dictionary holds whole: German and Dutch compounds are words, a name headed by a
// common noun is a place's or an institution's, and a role or a kinship noun before a name is
// not part of it.
TEST(MaskerLanguagesTest, CompoundsNamedPlacesAndRolesStayInClear)
{
    expectOnlyPeopleMasked({
        "Die Mitgliederversammlung des Kleingartenvereins findet im Vereinsheim statt. Die "
        "Kaffeemaschine ist repariert, und der Rasenmäher steht im Geräteschuppen.",
        "De fietsenstalling bij het Zwembadcomplex gaat dicht voor onderhoud. Graag de sleutels bij de "
        "receptie inleveren.",
        "Mein Schwiegersohn {Eckbert} und Kassiererin {Waltraud Quellmalz} bringen die Belege mit.",
        "Coach {Tamsin Ollerenshaw} booked the Ketteridge Library for the awards, and Head Groundsman "
        "{Tobias Crake} will mow on Friday.",
        "Nos vemos en la Biblioteca de San Julián. Escuela Infantil Los Almendros cierra en agosto.",
        "Ieri {Ottavina Scarpellini} porta le chiavi alla Farmacia Centrale.",
        // Polish declines its towns' names.
        "Zebranie odbędzie się w Bydgoszczy, a potem pojedziemy do Radomia i z Katowic do domu.",
    });
}

struct PersonCase {
    const char *text;
    std::initializer_list<const char *> people; // each must be gone from the masked text
};

TEST(MaskerLanguagesTest, APersonNamedInProseOfEachLanguageIsMasked)
{
    const PersonCase cases[] = {
        {"Gestern hat Wendelin Krautschneider den Vertrag unterschrieben, und Frau Wachsmuth sagte, sie sei "
         "zufrieden.",
         {"Wendelin", "Krautschneider", "Wachsmuth"}},
        {"Hier, Quentin Brisebois a signé le contrat. Madame Duvergier dit qu'elle viendra.", {"Quentin", "Brisebois", "Duvergier"}},
        {"Ayer Lucía Urdangarín firmó el contrato y la señora Olabarrieta dijo que vendrá.", {"Lucía", "Urdangarín", "Olabarrieta"}},
        {"Ieri Tancredi Bracciaferro ha firmato il contratto e la signora Scannapieco ha detto di sì.",
         {"Tancredi", "Bracciaferro", "Scannapieco"}},
        {"Gisteren heeft Wouter Pannekoeke het contract getekend en mevrouw Ruisdaelhof zei dat het goed is.",
         {"Wouter", "Pannekoeke", "Ruisdaelhof"}},
        {"Wczoraj Wiesław Grzędowicz podpisał umowę, a pani Chrząszczewska powiedziała, że przyjdzie.",
         {"Wiesław", "Grzędowicz", "Chrząszczewska"}},
        {"Ontem Leocádia Pimentel assinou o contrato e o senhor Vasconcelos disse que vem.",
         {"Leocádia", "Pimentel", "Vasconcelos"}},
        // A name that is a word of the language stays a person where a person stands.
        {"Die Sitzung leitete Rosa Kleinschmidt. Herr Vogel sagte nichts.", {"Rosa", "Kleinschmidt", "Vogel"}},
    };
    const PersonalDataMasker masker(true, LanguageTagger::shared());
    for (const PersonCase &c : cases) {
        const QString masked = masker.mask(QString::fromUtf8(c.text));
        for (const char *person : c.people) {
            const QRegularExpression word(QStringLiteral("(?<![\\p{L}\\p{M}])%1(?![\\p{L}\\p{M}])")
                                              .arg(QRegularExpression::escape(QString::fromUtf8(person))));
            EXPECT_FALSE(word.match(masked).hasMatch()) << person << " in: " << masked.toStdString();
        }
    }
}

} // namespace
