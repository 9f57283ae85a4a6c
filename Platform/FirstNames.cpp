#include "Platform/FirstNames.h"

#include <QSet>
#include <QString>

namespace {

const char *const givenNames[] = {
    // women
    "abigail", "ada", "agnes", "aisha", "alexandra", "alice", "alicia", "alison", "amanda", "amelia", "amy", "ana",
    "andrea", "angela", "anita", "ann", "anna", "anne", "annette", "antonia", "astrid", "audrey", "ava", "barbara",
    "beatrice", "belinda", "bella", "beth", "bethany", "betty", "beverley", "brenda", "bridget", "brigitte", "caitlin",
    "camilla", "carla", "carmen", "carol", "caroline", "carolyn", "catherine", "cecilia", "charlotte", "chloe",
    "christina", "christine", "claire", "clara", "claudia", "colette", "cynthia", "daisy", "danielle", "deborah",
    "denise", "diana", "diane", "dorothy", "edith", "eleanor", "elena", "elisabeth", "eliza", "elizabeth", "ella",
    "ellen", "eloise", "emily", "emma", "erica", "erin", "esther", "eva", "eve", "evelyn", "fatima", "felicity",
    "fiona", "florence", "frances", "francesca", "freya", "gabriela", "gabrielle", "gemma", "georgia", "georgina",
    "gillian", "gloria", "greta", "hannah", "harriet", "heather", "heidi", "helen", "helena", "holly", "imogen",
    "ingrid", "irene", "isabel", "isabella", "isla", "jacqueline", "jane", "janet", "janice", "jasmine", "jean",
    "jennifer", "jenny", "jessica", "jill", "joan", "joanna", "joanne", "jocelyn", "josephine", "joyce", "judith",
    "julia", "julie", "juliet", "karen", "kate", "katharine", "katherine", "kathleen", "kathryn", "katie", "kelly",
    "kim", "laura", "lauren", "leah", "linda", "lisa", "lois", "lorna", "louise", "lucy", "lydia", "lynn", "maeve",
    "margaret", "maria", "marie", "marion", "marjorie", "martha", "mary", "maureen", "megan", "melanie", "melissa",
    "mia", "michelle", "mildred", "miriam", "molly", "monica", "nadia", "nancy", "naomi", "natalie", "natasha",
    "nicola", "nicole", "nina", "nora", "olivia", "pamela", "patricia", "paula", "pauline", "penelope", "phoebe",
    "phyllis", "polly", "priya", "rachel", "rebecca", "rita", "roberta", "rosa", "rosalind", "rose", "rosemary",
    "ruth", "sally", "samantha", "sandra", "sara", "sarah", "sharon", "sheila", "shirley", "siobhan", "sofia",
    "sonia", "sophia", "sophie", "stella", "stephanie", "susan", "suzanne", "sylvia", "tamsin", "teresa", "theresa",
    "tracy", "ursula", "valerie", "vanessa", "vera", "veronica", "victoria", "violet", "virginia", "wendy",
    "yvonne", "zoe", "muriel", "olga", "marilyne", "sylvie", "isabelle", "nathalie", "anke", "ute", "petra",
    // men
    "aaron", "abdul", "adam", "adrian", "ahmed", "alan", "albert", "alejandro", "alex", "alexander", "alfred", "ali",
    "alistair", "andre", "andrew", "andy", "angus", "anthony", "antonio", "archie", "arthur", "barry", "ben",
    "benjamin", "bernard", "bill", "billy", "bob", "bobby", "brandon", "brendan", "brian", "bruce", "bruno",
    "callum", "calvin", "carl", "carlos", "charles", "charlie", "chris", "christian", "christopher", "clive",
    "colin", "conor", "craig", "dan", "daniel", "darren", "dave", "david", "dean", "declan", "dennis", "derek",
    "diego", "dominic", "donald", "douglas", "duncan", "dylan", "edward", "edwin", "elliot", "eric", "ethan",
    "eugene", "fabian", "felix", "fernando", "finn", "francis", "francisco", "frank", "franz", "fred", "frederick",
    "gareth", "gary", "gavin", "geoffrey", "george", "gerald", "gerard", "giovanni", "glen", "gordon", "graham",
    "greg", "gregory", "hamish", "hans", "harold", "harry", "harvey", "hassan", "henry", "howard", "hugh", "hugo",
    "iain", "ian", "isaac", "ivan", "jack", "jacob", "jake", "james", "jamie", "jason", "javier", "jeffrey",
    "jeremy", "jim", "jimmy", "joe", "joel", "johan", "john", "johnny", "jonathan", "jordan", "jorge", "jose",
    "joseph", "joshua", "juan", "julian", "justin", "karl", "keith", "kenneth", "kevin", "klaus", "kyle", "lars",
    "lawrence", "lee", "leo", "leon", "leonard", "lewis", "liam", "lorenzo", "louis", "luca", "lucas", "luis",
    "luke", "malcolm", "marco", "marcus", "mario", "martin", "matthew", "max", "michael", "miguel", "mike", "mohamed",
    "mohammed", "muhammad", "nathan", "neil", "nicholas", "nick", "nigel", "noah", "norman", "oliver", "omar",
    "oscar", "owen", "patrick", "paul", "pedro", "peter", "philip", "phillip", "pierre", "rafael", "rahul", "ralph",
    "raymond", "richard", "robert", "roger", "ronald", "rory", "ross", "roy", "rupert", "russell", "ryan", "sam",
    "samuel", "scott", "sean", "sebastian", "sergio", "simon", "stefan", "stephen", "steve", "steven", "stuart",
    "thomas", "tim", "timothy", "toby", "tom", "tommy", "tony", "trevor", "tristan", "victor", "vincent", "walter",
    "wayne", "william", "wolfgang", "xavier", "yusuf", "zachary", "roland", "rainer", "wesley", "raphael",
    "thierry", "florent", "frederic", "etienne", "sebastien", "benoit", "gilles", "stefano", "jukka", "moshe", "marc",
    "guido", "rene", "jurgen", "dieter", "jens", "sven", "nils", "pablo", "manuel", "ladislav", "artem", "dmitri",
    "sergei", "jean", "didier", "olivier", "ulrich", "heiko", "uwe",
};

} // namespace

bool FirstNames::contains(QStringView lowerWord)
{
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const char *name : givenNames)
            set.insert(QString::fromLatin1(name));
        return set;
    }();
    if (names.contains(lowerWord.toString()))
        return true;
    // "Raphaël", "Frédéric", "Jürgen": the list is written without accents.
    QString plain;
    for (const QChar c : lowerWord.toString().normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            plain += c;
    return plain != lowerWord && names.contains(plain);
}
