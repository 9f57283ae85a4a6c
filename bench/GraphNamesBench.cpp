// The knowledge graph on real documents: how right the on-device extractor's names are, how many
// merge proposals a real pond gets, and how the cost of storing a passage's findings changes
// between a graph of 1,000 and one of 100,000 things.
//
// The documents come from three Debian packages (install them before running this benchmark; CI
// does not run it): the reStructuredText sources of Python's documentation (python3-doc,
// /usr/share/doc/python3.11/html/_sources), the HTML pages of the Debian Administrator's Handbook
// (debian-handbook) and the PDF manuals and newsletters of LaTeX (texlive-latex-base-doc), the
// last two read as a pond reads them; a fourth sample, personal notes and letters, is written out
// below and needs nothing installed. Each labelled sample is a fixed set of paragraphs with every
// person, organisation and place name a reader finds in them, written out below; a found name
// counts as right when its folded words equal those of one of the accepted forms of a labelled name
// of the same kind.
//
// Each sample's 30 most-mentioned proper names are judged too (top30_right, out of top30_found).
//
// Run: build/release/bench/GraphNamesBench (it lists a fixed sample of 30 proposals and 50 topics
// of each pond on standard error, for a reader to judge; set GRAPH_BENCH_SHOW=1 to list the names
// found and the top things as well, and GRAPH_BENCH_LIST=<kind> to list every thing of that kind
// in each pond).

#include "VeskGraph/Chunker.h"
#include "VeskGraph/EntityName.h"
#include "VeskGraph/Extraction.h"
#include "VeskGraph/Ontology.h"
#include "VeskGraph/PondStore.h"

#include "Platform/DocumentText.h"
#include "Platform/PdfReader.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <future>
#include <map>
#include <random>
#include <set>

namespace {

const QString sources = QStringLiteral("/usr/share/doc/python3.11/html/_sources/");
bool show() { return qEnvironmentVariableIsSet("GRAPH_BENCH_SHOW"); }

// The reST source as running text: roles, literals and emphasis markers removed.
QString plain(QString text)
{
    static const QRegularExpression role(QStringLiteral(R"(:[a-z]+(?::[a-z]+)*:`([^`<]*)(?:<[^>]*>)?`)"));
    text.replace(role, QStringLiteral("\\1"));
    text.remove(QStringLiteral("``"));
    text.remove(QLatin1Char('`'));
    text.remove(QStringLiteral("**"));
    return text;
}

QStringList paragraphsOf(const QString &relative)
{
    QFile file(sources + relative);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression blank(QStringLiteral(R"(\n\s*\n)"));
    QStringList out;
    for (const QString &p : plain(QString::fromUtf8(file.readAll())).split(blank))
        if (!p.trimmed().isEmpty())
            out.append(p);
    return out;
}

// The labelled sample: these paragraphs (first..last, counted from 0) of these files.
struct Part {
    const char *file;
    int first;
    int last;
};
const Part sampleParts[] = {
    {"about.rst.txt", 0, 99},          {"copyright.rst.txt", 0, 99},      {"license.rst.txt", 0, 39},
    {"whatsnew/2.0.rst.txt", 0, 39},   {"whatsnew/2.5.rst.txt", 0, 39},   {"whatsnew/3.8.rst.txt", 0, 39},
    {"library/marshal.rst.txt", 0, 99}, {"library/ipc.rst.txt", 0, 99},   {"library/stdtypes.rst.txt", 0, 24},
    {"howto/unicode.rst.txt", 0, 39},
};

QStringList pythonSample()
{
    QStringList out;
    for (const Part &part : sampleParts) {
        const QStringList paragraphs = paragraphsOf(QString::fromLatin1(part.file));
        for (int i = part.first; i <= part.last && i < paragraphs.size(); ++i)
            out.append(paragraphs[i]);
    }
    return out;
}

// Every person, organisation and place a reader names in the sample, each with its accepted forms.
using Labels = std::map<QString, std::vector<QStringList>>;

const Labels &pythonLabels()
{
    static const Labels all = {
        {"Person",
         {
             {"Fred L. Drake", "Fred L. Drake, Jr.", "Fred Drake", "Drake"},
             {"Fredrik Lundh", "Lundh"},
             {"Guido van Rossum", "Guido", "van Rossum"},
             {"A.M. Kuchling", "Kuchling", "A. M. Kuchling"},
             {"Moshe Zadka", "Zadka"},
             {"Peter Schneider-Kamp", "Schneider-Kamp"},
             {"Ka-Ping Yee"},
             {"Marc-André Lemburg", "Lemburg"},
             {"Raymond D. Hettinger", "Raymond Hettinger", "Hettinger"},
             {"Thomas Wouters", "Wouters"},
             {"P.Y. Developer", "Developer"},
             {"Emily Morehouse", "Morehouse"},
             {"Larry Hastings", "Hastings"},
             {"Tom Scott"},
             {"Jukka Korpela", "Korpela"},
             {"Joel Spolsky", "Spolsky"},
         }},
        {"Organization",
         {
             {"Python Software Foundation", "PSF"},
             {"BeOpen.com", "BeOpen", "BeOpen PythonLabs", "PythonLabs"},
             {"Corporation for National Research Initiatives", "National Research Initiatives", "CNRI"},
             {"Stichting Mathematisch Centrum", "Mathematisch Centrum", "CWI"},
             {"Digital Creations"},
             {"Zope Corporation", "Zope"},
             {"SourceForge"},
             {"Apache"},
             {"Unicode Consortium"},
             {"Wikipedia"},
             {"Youtube", "Computerphile Youtube", "Computerphile"},
             {"Sun"},
         }},
        {"Place",
         {
             {"Netherlands", "the Netherlands"},
             {"Reston"},
             {"Virginia", "VA", "Reston, Virginia"},
             {"Santa Clara"},
             {"California", "CA", "State of California"},
             {"Saratoga Avenue"},
             {"Preston White Drive"},
         }},
    };
    return all;
}

const QString handbook = QStringLiteral("/usr/share/doc/debian-handbook/html/en-US/");
const QString latexDocs = QStringLiteral("/usr/share/doc/texlive-doc/latex/base/");

// A handbook page as a pond reads it, in passages of the ingest's size.
QStringList handbookPassages(const QString &page)
{
    QFile file(handbook + page);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const PondChunk &chunk : Chunker().chunk({DocumentText::htmlText(file.readAll())}))
        out.append(chunk.text);
    return out;
}

// Pages `first` to `last` (counted from 0; -1: to the end) of a LaTeX PDF as a pond reads them, in
// passages of the ingest's size.
QStringList latexPassages(const QString &pdf, int first = 0, int last = -1)
{
    const std::unique_ptr<PdfReader> reader = PdfReader::open(latexDocs + pdf);
    if (!reader)
        return {};
    QStringList pages;
    for (int i = first; i < reader->pageCount() && (last < 0 || i <= last); ++i)
        pages.append(reader->pageText(i).value_or(QString()));
    QStringList out;
    for (const PondChunk &chunk : Chunker().chunk(pages))
        out.append(chunk.text);
    return out;
}

// The handbook's sample: the acknowledgments (names), the case study (an organisation and its
// places) and the page on apt-get (commands, options and package names: names that are not).
QStringList handbookSample()
{
    QStringList out;
    for (const char *page : {"sect.acknowledgments.html", "case-study.html", "sect.master-plan.html", "sect.apt-get.html"})
        out.append(handbookPassages(QString::fromLatin1(page)));
    return out;
}

// LaTeX's sample: the first two newsletters (people, publishers, user groups), the first pages of
// the class writers' guide and of the hooks' code, and three pages of that code (control words,
// macro names).
QStringList latexSample()
{
    QStringList out = latexPassages(QStringLiteral("ltnews01.pdf"));
    out.append(latexPassages(QStringLiteral("ltnews02.pdf")));
    out.append(latexPassages(QStringLiteral("clsguide.pdf"), 0, 3));
    out.append(latexPassages(QStringLiteral("lthooks-code.pdf"), 0, 1));
    out.append(latexPassages(QStringLiteral("lthooks-code.pdf"), 30, 32));
    return out;
}

const Labels &handbookLabels()
{
    static const Labels all = {
        {"Person",
         {
             {"Nat Makarévitch", "Makarévitch"},
             {"Raphaël Hertzog", "Raphaël", "Hertzog"},
             {"Roland Mas", "Roland"},
             {"Marilyne Brun"},
             {"Anthony Baldwin"},
             {"Jorge Maldonado Ventura"},
             {"Daniel Leidert"},
             {"Daniel Phillips"},
             {"Gerold Rupprecht"},
             {"Gordon Dey"},
             {"Jacob Owens"},
             {"Tom Syroid"},
             {"Christian Perrier"},
             {"David Bercot"},
             {"Étienne Liétart"},
             {"Gilles Roussi"},
             {"Stefano Zacchiroli"},
             {"Benoît Guillon", "Benoît"},
             {"Jean-Côme Charpentier", "Jean-Côme"},
             {"Sébastien Mengin", "Sébastien"},
             {"Thierry Stempfel"},
             {"Doru Patrascu"},
             {"Muriel Shan Sei Fan"},
             {"Joey-Elijah Sneddon"},
             {"Benjamin Humphrey"},
             {"Florent Zara"},
             {"Manu"},
             {"Frédéric Couchet"},
             {"Jake Edge"},
             {"Clement Lefebvre"},
             {"Ladislav Bodnar"},
             {"Steve Kemp"},
             {"Christian Pfeiffer Jensen"},
             {"Artem Nosulchik"},
             {"Stephan Ramoin"},
             {"Matthew Bloch"},
             {"Rikki Kite"},
             {"Jono Bacon"},
             {"Sophie"},
             {"Terry Pratchett"},
             {"Jasper Fforde"},
             {"Tom Holt"},
             {"William Gibson"},
             {"Neal Stephenson"},
             {"Douglas Adams"},
         }},
        {"Organization",
         {
             {"Eyrolles"},
             {"Baldwin Linguas"},
             {"Ulule"},
             {"OMG! Ubuntu", "OMG", "OMG Ubuntu"},
             {"LinuxFr.org", "LinuxFr"},
             {"Korben.info", "Korben"},
             {"April.org", "April"},
             {"Linux Weekly News"},
             {"Linux Mint"},
             {"Distrowatch"},
             {"Debian-Administration.org", "Debian-Administration"},
             {"Debian-News.net", "Debian-News"},
             {"LinuxScrew.com", "LinuxScrew"},
             {"Gandi.net", "Gandi"},
             {"Bytemark.co.uk", "Bytemark"},
             {"Divergence FM"},
             {"Linux New Media"},
             {"Debian Project", "Debian", "the Debian project"},
             {"Falcot Corp", "Falcot"},
             {"Microsoft"},
         }},
        {"Place",
         {
             {"Saint-Étienne"},
             {"Montpellier"},
         }},
    };
    return all;
}

const Labels &latexLabels()
{
    static const Labels all = {
        {"Person",
         {
             {"Leslie Lamport", "Lamport"},
             {"Michel Goossens", "Goossens"},
             {"Frank Mittelbach", "Mittelbach"},
             {"Samarin"},
             {"Johannes Braams", "Braams"},
             {"Donald E. Knuth", "Donald Knuth", "Knuth"},
             {"Phelype Oleinik", "Oleinik"},
         }},
        {"Organization",
         {
             {"LaTeX Project Team", "LaTeX Project", "LATEX Project Team", "LATEX Project", "LATEX Project team"},
             {"Addison Wesley", "Addison-Wesley"},
             {"TeX Users Group", "TEX Users Group", "TUG"},
             {"American Mathematical Society", "AMS"},
             {"Comprehensive TeX Archive Network", "Comprehensive TEX Archive Network", "CTAN"},
         }},
        {"Place",
         {
             {"Santa Barbara"},
             {"CA", "California"},
             {"USA"},
         }},
    };
    return all;
}

// Personal notes: the letters and notes a person keeps about a bank, a tax office, a utility, a
// school, an employer, a doctor, an insurer and a council, in British and American English, and a
// few that try the kinds of names: a venue and a person whose surname is an organisation's head
// word, short capitalised code words, a name that could be read as two kinds, a first name beside
// its full name. They are written here rather than installed, each note one passage as a pond
// reads a short file.
QStringList notesSample()
{
    static const char *const notes[] = {
        "Letter from HMRC dated 3 March 2024 about my Self Assessment for 2022-23. They say I owe "
        "£412.60 and must pay by 31 July. Rang the helpline and spoke to a man called Gareth, who said the "
        "figure includes a late filing penalty. Need to check with Priya Shah, my accountant at Shah & Co "
        "in Bradford, whether the Gift Aid donations to Oxfam were claimed.",

        "Opened a savings account with Barclays at the Headingley branch on Otley Road. The adviser, Tom "
        "Briggs, said the rate is fixed for a year. Moved £2,000 across from my Nationwide current account. "
        "Remember to cancel the old standing order to Leeds Building Society.",

        "Yorkshire Water bill came today: £38.20 a month from April. Meter reading 04512. If the direct "
        "debit fails again, call them before the 15th. Mum says Severn Trent were cheaper when she lived "
        "in Worcester.",

        "Dear Dr Okafor,\n\nThank you for seeing me at Riverside Surgery last Tuesday. As agreed, I have "
        "booked the blood test at Leeds General Infirmary for 12 June. Could the practice send the results "
        "to my new address, 14 Alder Close, Horsforth, LS18 5PQ?\n\nYours sincerely,\nHelen Marsh",

        "Council tax: Leeds City Council have put us in band C from 1 April, £1,732 for the year. The "
        "deadline to appeal is six weeks. The Valuation Office Agency handles the banding, not the council. "
        "Sandra at number 12 says hers went down after she appealed.",

        "Car insurance renewal from Aviva: £486, up from £392 last year. Direct Line quoted £410 on the "
        "phone. The claim for the bump in Harrogate in October is still open, reference AV-2291-K. Ask "
        "Mark whether the no-claims discount is protected.",

        "Parents' evening at St Mary's Primary School on Thursday at 6pm. Mrs Hughes (Year 4) wants to "
        "talk about Ellie's reading. Also need to pay £8 for the class trip to York through ParentPay by "
        "Friday. Dad can collect Jack from the after-school club.",

        "Started at Harlow & Finch Ltd on Monday. HR is run by Deborah Quinn; payroll goes through ADP, so "
        "payslips come from them on the 28th. My manager, Oliver Grant, works from the Manchester office on "
        "Wednesdays. The pension is with Aviva again, so check it isn't a duplicate of the NEST pot from my "
        "last job.",

        "Called Chase about the duplicate charge on my Visa card. The rep, Marcus, opened a dispute and "
        "said the $89.99 should be credited in 7-10 business days. If not, escalate to the CFPB. Also moved "
        "the emergency fund to Ally, which pays 4.2%.",

        "IRS letter CP14 arrived: balance due $1,264 for tax year 2022. Jennifer Alvarez at H&R Block in "
        "Columbus thinks the 1099 from Fidelity was entered twice. She will file an amended return; I need "
        "to send her the corrected form from Vanguard by April 15.",

        "Moving to 418 Maple Avenue, Ann Arbor on June 1. To do: transfer the electricity to DTE Energy, "
        "set up internet with Comcast, and stop the water at the old place with the Ypsilanti Community "
        "Utilities Authority. The landlord is Karen Whitfield; security deposit $1,850.",

        "Lincoln Elementary sent home the vaccination form; Dr. Patel's office at Kaiser Permanente needs "
        "it signed before August. Sophie starts second grade with Ms. Romero. Carpool with the Nguyens "
        "from Oak Street on Tuesdays.",

        "Open enrollment at Brightwater Logistics closes Nov 15. Options: Aetna PPO or the Kaiser HMO. Ask "
        "Dave in benefits whether the HSA stays with Optum if I switch. My 401(k) is still at Fidelity "
        "from when I worked in Denver.",

        "To: Octopus Energy, Customer Services\nRe: account A-5F3C2D91\n\nI am writing to dispute the "
        "estimated bill of £264.18 for the period to 30 September. The meter was read by your engineer, "
        "Mr Khan, on 2 September and the reading (18734) was sent to you the same day. Please correct the "
        "bill and refund the difference to my account with Santander.\n\nRegards,\nPeter Lowe\n22 Church "
        "Lane, Otley",

        "Notes from the call with the Citizens Advice adviser (Rachel): she thinks the DVLA letter is a "
        "mistake because the car was sold to a dealer in Wakefield in May. Keep the V5C slip. The BBC "
        "licence fee refund and the TV Licensing letter are separate things. Next step: write to DVLA in "
        "Swansea with copies.",

        "Got a bill from Mercy Hospital for the ER visit in March: $2,340 before insurance. Blue Cross says "
        "they paid $1,900 and the rest is my deductible. Called the billing office in St. Louis and asked "
        "Linda for an itemized statement.",

        "Concert at Suntory Hall on Friday with Tom Bank and his sister. We took the train back from Nara "
        "on Sunday; Tom Bank paid for the tickets.",

        "The old laptop: ps shows vsftpd as Ss  0:00 /usr/sbin/vsftpd, the disk still has the DOS "
        "partition table, and the thesis needs the EC fonts. Let's Encrypt renews the certificate.",

        "Bought Leslie Lamport's book on LaTeX in Oxford. Leslie Lamport also wrote the paper on clocks "
        "that Sarah Okonkwo lent me; Sarah wants it back by Friday.",

        "HM Revenue and Customs wrote about gaps in my National Insurance record for 2016-17 and 2019-20. "
        "Paying voluntary Class 3 National Insurance contributions would fill them. Ask Priya Shah "
        "whether it is worth it before writing back to HM Revenue and Customs.",
    };
    QStringList out;
    for (const char *note : notes)
        out.append(QString::fromUtf8(note));
    return out;
}

const Labels &notesLabels()
{
    static const Labels all = {
        {"Person",
         {
             {"Gareth"},
             {"Priya Shah", "Shah"},
             {"Tom Briggs", "Briggs"},
             {"Okafor", "Dr Okafor"},
             {"Helen Marsh", "Marsh"},
             {"Sandra"},
             {"Mark"},
             {"Hughes", "Mrs Hughes"},
             {"Ellie"},
             {"Jack"},
             {"Deborah Quinn", "Quinn"},
             {"Oliver Grant", "Grant"},
             {"Marcus"},
             {"Jennifer Alvarez", "Alvarez"},
             {"Karen Whitfield", "Whitfield"},
             {"Patel", "Dr. Patel"},
             {"Sophie"},
             {"Romero", "Ms. Romero"},
             {"Nguyens", "Nguyen"},
             {"Dave"},
             {"Khan", "Mr Khan"},
             {"Peter Lowe", "Lowe"},
             {"Rachel"},
             {"Linda"},
             {"Tom Bank"},
             {"Leslie Lamport", "Lamport"},
             {"Sarah Okonkwo", "Sarah"},
         }},
        {"Organization",
         {
             {"HMRC", "HM Revenue and Customs", "HM Revenue & Customs"},
             {"Shah & Co", "Shah and Co"},
             {"Oxfam"},
             {"Barclays"},
             {"Nationwide"},
             {"Leeds Building Society"},
             {"Yorkshire Water"},
             {"Severn Trent"},
             {"Riverside Surgery"},
             {"Leeds General Infirmary"},
             {"Leeds City Council"},
             {"Valuation Office Agency"},
             {"Aviva"},
             {"Direct Line"},
             {"St Mary's Primary School", "St Mary's Primary", "St Mary's"},
             {"ParentPay"},
             {"Harlow & Finch Ltd", "Harlow & Finch"},
             {"ADP"},
             {"NEST"},
             {"Chase"},
             {"Visa"},
             {"CFPB"},
             {"Ally"},
             {"IRS"},
             {"H&R Block"},
             {"Fidelity"},
             {"Vanguard"},
             {"DTE Energy", "DTE"},
             {"Comcast"},
             {"Ypsilanti Community Utilities Authority"},
             {"Lincoln Elementary"},
             {"Kaiser Permanente", "Kaiser"},
             {"Brightwater Logistics"},
             {"Aetna"},
             {"Optum"},
             {"Octopus Energy"},
             {"Santander"},
             {"Citizens Advice"},
             {"DVLA"},
             {"BBC"},
             {"TV Licensing"},
             {"Mercy Hospital"},
             {"Blue Cross"},
         }},
        {"Place",
         {
             {"Bradford"},
             {"Headingley"},
             {"Otley Road"},
             {"Worcester"},
             {"Alder Close", "14 Alder Close"},
             {"Horsforth"},
             {"Harrogate"},
             {"York"},
             {"Manchester"},
             {"Columbus"},
             {"Maple Avenue", "418 Maple Avenue"},
             {"Ann Arbor"},
             {"Oak Street"},
             {"Denver"},
             {"Church Lane", "22 Church Lane"},
             {"Otley"},
             {"Wakefield"},
             {"Swansea"},
             {"St. Louis", "St Louis"},
             {"Suntory Hall"},
             {"Nara"},
             {"Oxford"},
         }},
    };
    return all;
}

QString folded(const QString &name) { return EntityName::normalize(name, QString()); }

const Ontology &general() { return Ontology::templateNamed(QStringLiteral("general")); }

// The findings of each text, worked out on three threads.
std::vector<Findings> findingsOf(const QStringList &texts)
{
    static const DeviceExtractor extractor;
    std::vector<Findings> out(std::size_t(texts.size()));
    std::vector<std::future<void>> workers;
    for (int w = 0; w < 3; ++w)
        workers.push_back(std::async(std::launch::async, [&, w] {
            for (qsizetype i = w; i < texts.size(); i += 3)
                out[std::size_t(i)] = extractor.findings(texts[i], general());
        }));
    for (auto &worker : workers)
        worker.get();
    return out;
}

void BM_NamePrecisionAndRecall(benchmark::State &state, QStringList (*sample)(), const Labels &(*labels)(),
                               const char *package)
{
    const QStringList passages = sample();
    if (passages.isEmpty()) {
        state.SkipWithError((std::string(package) + " is not installed").c_str());
        return;
    }
    if (qEnvironmentVariableIsSet("GRAPH_BENCH_SAMPLE"))
        for (const QString &passage : passages)
            std::fprintf(stderr, "--- passage\n%s\n", qPrintable(passage));
    std::vector<Findings> found;
    for (auto _ : state)
        found = findingsOf(passages);

    int labelled = 0;
    for (const auto &[kind, names] : labels()) {
        // Each distinct name found under the kind, once.
        std::set<QString> distinct;
        for (const Findings &f : found)
            for (const Findings::Entity &e : f.entities)
                if (e.type == kind)
                    distinct.insert(folded(e.name));
        std::map<QString, std::size_t> formOf; // folded accepted form → label
        for (std::size_t k = 0; k < names.size(); ++k)
            for (const QString &form : names[k])
                formOf[folded(form)] = k;
        std::set<std::size_t> recalled;
        int right = 0;
        for (const QString &name : distinct) {
            const auto hit = formOf.find(name);
            if (hit != formOf.end()) {
                ++right;
                recalled.insert(hit->second);
            } else if (show()) {
                std::fprintf(stderr, "wrong %s: %s\n", qPrintable(kind), qPrintable(name));
            }
        }
        if (show())
            for (std::size_t k = 0; k < names.size(); ++k)
                if (!recalled.contains(k))
                    std::fprintf(stderr, "missed %s: %s\n", qPrintable(kind), qPrintable(names[k].front()));
        labelled += int(names.size());
        const std::string key = kind == QLatin1String("Organization") ? "organisation" : kind.toLower().toStdString();
        state.counters[key + "_precision"] = distinct.empty() ? 0.0 : double(right) / double(distinct.size());
        state.counters[key + "_recall"] = double(recalled.size()) / double(names.size());
        state.counters[key + "_found"] = double(distinct.size());
    }
    state.counters["sample_passages"] = double(passages.size());
    state.counters["labelled_names"] = labelled;

    // The 30 proper names mentioned in the most passages (ties by kind and name), judged against
    // the labels of their kind: what a reader sees first in the pond's list of things.
    std::map<std::pair<QString, QString>, int> passagesNaming; // (kind, folded name) → passages
    for (const Findings &f : found) {
        std::set<std::pair<QString, QString>> here;
        for (const Findings::Entity &e : f.entities)
            if (labels().contains(e.type))
                here.insert({e.type, folded(e.name)});
        for (const auto &key : here)
            ++passagesNaming[key];
    }
    std::vector<std::pair<std::pair<QString, QString>, int>> ranked(passagesNaming.begin(), passagesNaming.end());
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    int topRight = 0;
    const std::size_t top = std::min<std::size_t>(ranked.size(), 30);
    for (std::size_t k = 0; k < top; ++k) {
        const auto &[kind, name] = ranked[k].first;
        bool right = false;
        for (const QStringList &forms : labels().at(kind))
            for (const QString &form : forms)
                right = right || folded(form) == name;
        topRight += right;
        if (show() && !right)
            std::fprintf(stderr, "wrong in the top 30 %s: %s (%d passages)\n", qPrintable(kind), qPrintable(name),
                         ranked[k].second);
    }
    state.counters["top30_found"] = double(top);
    state.counters["top30_right"] = topRight;
}
BENCHMARK_CAPTURE(BM_NamePrecisionAndRecall, python, pythonSample, pythonLabels, "python3-doc")
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NamePrecisionAndRecall, handbook, handbookSample, handbookLabels, "debian-handbook")
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NamePrecisionAndRecall, latex, latexSample, latexLabels, "texlive-latex-base-doc")
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NamePrecisionAndRecall, notes, notesSample, notesLabels, "the notes")
    ->Iterations(1)->Unit(benchmark::kMillisecond);

// A pond's files: each file's title and passages.
using PondFiles = std::vector<std::pair<QString, QStringList>>;

QStringList allPassages(const PondFiles &files)
{
    QStringList passages;
    for (const auto &[title, texts] : files)
        passages.append(texts);
    return passages;
}

// The pages of these folders of Python's documentation ("" for the pages at its top).
PondFiles pythonFilesIn(std::initializer_list<const char *> folders)
{
    PondFiles out;
    const Chunker chunker;
    for (const char *folder : folders) {
        QDirIterator files(sources + QLatin1String(folder), {QStringLiteral("*.rst.txt")}, QDir::Files);
        QStringList names;
        while (files.hasNext())
            names.append(files.next());
        names.sort();
        for (const QString &path : names) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QStringList passages;
            for (const PondChunk &chunk : chunker.chunk({plain(QString::fromUtf8(file.readAll()))}))
                passages.append(chunk.text);
            out.emplace_back(QFileInfo(path).completeBaseName(), passages);
        }
    }
    return out;
}

// The whatsnew, howto, tutorial and library pages of Python's documentation.
PondFiles pythonFiles() { return pythonFilesIn({"whatsnew", "howto", "tutorial", "library"}); }

// The pages the first pond leaves out: the language reference, the FAQ, the C API, extending and
// embedding, using, installing and distributing, and the pages at the top (about, bugs, copyright,
// glossary, licence).
PondFiles otherPythonFiles()
{
    return pythonFilesIn({"reference", "faq", "c-api", "extending", "using", "installing", "install", "distributing",
                          "distutils", ""});
}

// Every English page of the handbook.
PondFiles handbookFiles()
{
    PondFiles out;
    for (const QString &name : QDir(handbook).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name))
        out.emplace_back(name, handbookPassages(name));
    return out;
}

// LaTeX's PDF manuals and newsletters; the 1,000 pages of the commented source of the kernel
// (source2e) are left out to keep the run short, its parts' code documents are in.
PondFiles latexFiles()
{
    QStringList names = QDir(latexDocs).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    names.removeAll(QStringLiteral("source2e.pdf"));
    PondFiles out;
    for (const QString &name : names)
        out.emplace_back(name, latexPassages(name));
    return out;
}

// The PDF documentation of the LaTeX packages beside the base (amsmath, babel, hyperref, graphics,
// psnfss, the l3 kernel's interface, latex-lab and the rest), as a pond reads them; the 1,500
// pages of the l3 kernel's commented source are left out to keep the run short.
PondFiles otherLatexFiles()
{
    const QString root = QFileInfo(latexDocs).dir().path() + QLatin1Char('/'); // .../latex/
    QStringList names;
    QDirIterator pdfs(root, {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
    while (pdfs.hasNext()) {
        const QString path = pdfs.next();
        if (!path.startsWith(root + QStringLiteral("base/")) && !path.endsWith(QStringLiteral("/source3.pdf")))
            names.append(path);
    }
    names.sort();
    PondFiles out;
    for (const QString &path : names) {
        const std::unique_ptr<PdfReader> reader = PdfReader::open(path);
        if (!reader)
            continue;
        QStringList pages;
        for (int i = 0; i < reader->pageCount(); ++i)
            pages.append(reader->pageText(i).value_or(QString()));
        QStringList passages;
        for (const PondChunk &chunk : Chunker().chunk(pages))
            passages.append(chunk.text);
        out.emplace_back(QFileInfo(path).fileName(), passages);
    }
    return out;
}

QStringList pythonPond() { return allPassages(pythonFiles()); }
QStringList handbookPond() { return allPassages(handbookFiles()); }
QStringList latexPond() { return allPassages(latexFiles()); }

// A ready document of these passages, stored; its id.
qint64 storeDocument(PondStore &store, const QString &title, const QStringList &passages)
{
    PondDocument document;
    document.path = QStringLiteral("/pond/") + title;
    document.folder = QStringLiteral("/pond");
    document.title = title;
    document.status = QStringLiteral("ready");
    document.modifiedAt = document.ingestedAt = QDateTime::currentDateTimeUtc();
    std::vector<PondChunk> chunks;
    for (qsizetype i = 0; i < passages.size(); ++i)
        chunks.push_back({int(i), std::nullopt, passages[i], 1, std::nullopt});
    return *store.saveDocument(document, chunks).id;
}

// A reader's verdicts on the names that have come up among the 30 most mentioned of the pond of
// the three packages: (kind, name as displayed) and whether a reader files that name so.
const std::map<std::pair<QString, QString>, bool> &readerVerdicts()
{
    static const std::map<std::pair<QString, QString>, bool> verdicts = {
        // People.
        {{"Person", "Victor Stinner"}, true}, {{"Person", "Serhiy Storchaka"}, true}, {{"Person", "Frank Mittelbach"}, true}, {{"Person", "Antoine Pitrou"}, true}, {{"Person", "Raymond Hettinger"}, true}, {{"Person", "Christian Heimes"}, true}, {{"Person", "Yury Selivanov"}, true}, {{"Person", "Guido van Rossum"}, true}, {{"Person", "Nick Coghlan"}, true}, {{"Person", "Tim Peters"}, true},
        {{"Person", "Raymond"}, false}, // Raymond Hettinger's first name, in the documents that name him in full
        // Organisations.
        {{"Organization", "Falcot Corp"}, true}, {{"Organization", "TEX Users Group"}, true}, {{"Organization", "American Mathematical Society"}, true}, {{"Organization", "Royal Military College"}, true}, {{"Organization", "Free Software Foundation"}, true}, {{"Organization", "Math Font Group"}, true}, {{"Organization", "Python Packaging Authority"}, true}, {{"Organization", "International Phonetic Association"}, true}, {{"Organization", "Addison-Wesley"}, true}, {{"Organization", "Linux Foundation"}, true},
        // A font family, an operating system, a process state, a word of "Let's", a name cut by a
        // line break, terms of LVM and of certificates, a book's title.
        {{"Organization", "EC"}, false}, {{"Organization", "DOS"}, false}, {{"Organization", "SS"}, false}, {{"Organization", "Let"}, false}, {{"Organization", "Mathematical Society"}, false}, {{"Organization", "Volume Group"}, false}, {{"Organization", "Certification Authority"}, false}, {{"Organization", "Computers & Typesetting"}, false},
        // Places; "DC" is mostly the DC fonts, "Nc" and "VT" are code.
        {{"Place", "USA"}, true}, {{"Place", "Eastern Europe"}, true}, {{"Place", "Western Europe"}, true}, {{"Place", "Santa Barbara"}, true}, {{"Place", "UK"}, true}, {{"Place", "Massachusetts"}, true}, {{"Place", "Oxford"}, true}, {{"Place", "Toulouse"}, true}, {{"Place", "AUSTRIA"}, true}, {{"Place", "Canada"}, true},
        {{"Place", "DC"}, false}, {{"Place", "Nc"}, false}, {{"Place", "VT"}, false},
    };
    return verdicts;
}

using Verdicts = std::map<std::pair<QString, QString>, bool>;

// A pond of `files`, one document per file, mapped as the graph pass maps it (each document's
// findings stored, then the document marked). Its ten most mentioned people, ten organisations
// and ten places are judged by `verdicts` (top30_right); a name without a verdict is listed for a
// reader to judge and counts as wrong. It counts the days of this year on the pond's timeline as
// well (this_year_days).
void judgeTopNames(benchmark::State &state, PondFiles files, const Verdicts &verdicts, const char *missing)
{
    std::erase_if(files, [](const auto &file) { return file.second.isEmpty(); });
    if (files.empty()) {
        state.SkipWithError(missing);
        return;
    }
    const std::vector<Findings> found = findingsOf(allPassages(files));
    for (auto _ : state) {
        const std::shared_ptr<PondStore> store = PondStore::open(std::nullopt);
        store->saveOntology(general());
        std::size_t next = 0;
        for (const auto &[title, passages] : files) {
            const qint64 id = storeDocument(*store, title, passages);
            for (const auto &[chunk, text] : store->chunkTexts(id))
                store->storeFindings(found[next++], chunk);
            store->markGraphed(id, QDateTime::currentDateTimeUtc());
        }
        std::vector<GraphEntity> named; // the ten most mentioned of each kind
        for (const char *kind : {"Person", "Organization", "Place"}) {
            const std::vector<GraphEntity> some = store->entities(QString::fromLatin1(kind), QString(), 10);
            named.insert(named.end(), some.begin(), some.end());
        }
        int right = 0, unjudged = 0;
        for (const GraphEntity &thing : named) {
            // PDFs may write "ö" as "o" and a combining mark.
            const auto verdict = verdicts.find({thing.type, thing.name.normalized(QString::NormalizationForm_C)});
            const char *mark = verdict == verdicts.end() ? "unjudged" : verdict->second ? "right" : "wrong";
            right += verdict != verdicts.end() && verdict->second;
            unjudged += verdict == verdicts.end();
            std::fprintf(stderr, "pond top 30: %-8s %s: %s (%d) [%s]\n", mark, qPrintable(thing.type),
                         qPrintable(thing.name), thing.mentionCount, qPrintable(thing.aliases.join(QStringLiteral(", "))));
        }
        // Days of this year on the timeline: the manuals name none, so each is a day written
        // without a year (or a version) that was put in this year.
        const QString year = QString::number(QDate::currentDate().year());
        state.counters["this_year_days"] =
            double(store->timeline(100000, year + QStringLiteral("-01-01"), year + QStringLiteral("-12-31")).size());
        state.counters["timeline_days"] = double(store->timeline(100000).size());
        state.counters["documents"] = double(files.size());
        state.counters["top30_found"] = double(named.size());
        state.counters["top30_right"] = right;
        state.counters["top30_unjudged"] = unjudged;
    }
}

// The pond a user makes of the three packages: Python's whatsnew, howto, tutorial and library
// pages, every English page of the handbook and LaTeX's base manuals.
void BM_TopNamesOfThePond(benchmark::State &state)
{
    PondFiles files = pythonFiles();
    for (PondFiles more : {handbookFiles(), latexFiles()})
        files.insert(files.end(), more.begin(), more.end());
    judgeTopNames(state, std::move(files), readerVerdicts(),
                  "none of python3-doc, debian-handbook, texlive-latex-base-doc is installed");
}
BENCHMARK(BM_TopNamesOfThePond)->Iterations(1)->Unit(benchmark::kSecond);

// A reader's verdicts on the names that have come up among the 30 most mentioned of the second
// pond, which none of the rules was tuned on.
const Verdicts &otherReaderVerdicts()
{
    static const Verdicts verdicts = {
        // People.
        {{"Person", "Frank Mittelbach"}, true}, {{"Person", "Chris Rowley"}, true}, {{"Person", "Heiko Oberdiek"}, true}, {{"Person", "Rainer Schöpf"}, true}, {{"Person", "Leslie Lamport"}, true}, {{"Person", "Johannes Braams"}, true}, {{"Person", "David Carlisle"}, true}, {{"Person", "Donald Arseneau"}, true}, {{"Person", "Marcin Woliński"}, true}, {{"Person", "Jörg Knappen"}, true},
        {{"Person", "Addison Wesley"}, false}, // the publisher
        // Organisations.
        {{"Organization", "TEX Users Group"}, true}, {{"Organization", "American Mathematical Society"}, true}, {{"Organization", "Royal Military College"}, true}, {{"Organization", "Math Font Group"}, true}, {{"Organization", "PSF"}, true}, {{"Organization", "International Phonetic Association"}, true}, {{"Organization", "Python Software Foundation"}, true}, {{"Organization", "University of Tokyo"}, true}, {{"Organization", "Addison-Wesley"}, true}, {{"Organization", "Linux Foundation"}, true},
        // A name cut by a line break, the first word of a person's name ("Han The Thanh"), the
        // last of a publisher's broken at its hyphen.
        {{"Organization", "Mathematical Society"}, false}, {{"Organization", "Han"}, false}, {{"Organization", "Wesley"}, false},
        // Places; "Latin Modern" is a typeface.
        {{"Place", "USA"}, true}, {{"Place", "Santa Barbara"}, true}, {{"Place", "Eastern Europe"}, true}, {{"Place", "Massachusetts"}, true}, {{"Place", "Oxford"}, true}, {{"Place", "Toulouse"}, true}, {{"Place", "Brno"}, true}, {{"Place", "London"}, true}, {{"Place", "Rochester"}, true}, {{"Place", "Russia"}, true},
        {{"Place", "Latin Modern"}, false},
    };
    return verdicts;
}

// A second pond over the same three packages, of the parts the first leaves out: Python's
// reference, FAQ, C API and the pages around them, the LaTeX packages' own manuals, and the
// handbook's pages in none (the first pond reads them all).
void BM_TopNamesOfAnotherPond(benchmark::State &state)
{
    PondFiles files = otherPythonFiles();
    PondFiles latex = otherLatexFiles();
    files.insert(files.end(), latex.begin(), latex.end());
    judgeTopNames(state, std::move(files), otherReaderVerdicts(), "neither python3-doc nor the LaTeX packages' manuals are installed");
}
BENCHMARK(BM_TopNamesOfAnotherPond)->Iterations(1)->Unit(benchmark::kSecond);

// A real-document pond mapped into one store; counts things and open proposals, and lists fixed
// samples of its proposals and of its topics for a reader to judge.
void BM_ProposalsOnRealDocuments(benchmark::State &state, QStringList (*pond)(), const char *package)
{
    const QStringList passages = pond();
    if (passages.isEmpty()) {
        state.SkipWithError((std::string(package) + " is not installed").c_str());
        return;
    }
    const std::vector<Findings> found = findingsOf(passages);

    for (auto _ : state) {
        state.PauseTiming();
        const std::shared_ptr<PondStore> store = PondStore::open(std::nullopt);
        store->saveOntology(general());
        const qint64 id = storeDocument(*store, QLatin1String(package), passages);
        const auto texts = store->chunkTexts(id);
        state.ResumeTiming();
        for (std::size_t i = 0; i < texts.size(); ++i)
            store->storeFindings(found[i], texts[i].first);
        store->markGraphed(id, QDateTime::currentDateTimeUtc());
        state.PauseTiming();

        const int things = store->entityCount();
        const std::vector<Proposal> open = store->openProposals();
        state.counters["passages"] = double(texts.size());
        state.counters["things"] = things;
        state.counters["open_proposals"] = double(open.size());
        state.counters["proposals_per_1000_things"] = things ? 1000.0 * double(open.size()) / things : 0.0;
        for (const QString kind : {"Person", "Organization", "Place", "Topic"}) {
            const auto list = store->entities(kind, QString(), 100000);
            state.counters[("things_" + kind.toLower()).toStdString()] = double(list.size());
            if (show()) {
                std::fprintf(stderr, "top %s:", qPrintable(kind));
                for (std::size_t k = 0; k < list.size() && k < 15; ++k)
                    std::fprintf(stderr, " %s (%d);", qPrintable(list[k].name), list[k].mentionCount);
                std::fprintf(stderr, "\n");
            }
        }
        if (show())
            for (const Proposal &proposal : open)
                if (proposal.a.type != QLatin1String("Topic"))
                    std::fprintf(stderr, "named proposal: %s = %s (%s)\n", qPrintable(proposal.a.name),
                                 qPrintable(proposal.b.name), qPrintable(proposal.a.type));
        // Every thing of one kind, to compare two versions of the rules.
        if (const QString kind = qEnvironmentVariable("GRAPH_BENCH_LIST"); !kind.isEmpty())
            for (const GraphEntity &thing : store->entities(kind, QString(), 1000000))
                std::fprintf(stderr, "%s %s: %s (%d)\n", package, qPrintable(kind), qPrintable(thing.name),
                             thing.mentionCount);
        // A fixed sample of the open proposals, for a reader to judge.
        std::mt19937 random(29);
        std::vector<Proposal> sample = open;
        std::shuffle(sample.begin(), sample.end(), random);
        for (std::size_t k = 0; k < sample.size() && k < 30; ++k)
            std::fprintf(stderr, "%s proposal %2zu. %s: %s = %s\n", package, k + 1, qPrintable(sample[k].reason),
                         qPrintable(sample[k].a.name), qPrintable(sample[k].b.name));
        // And a fixed sample of 50 topics, to judge how many are code or markup rather than things.
        std::vector<GraphEntity> topics = store->entities(QStringLiteral("Topic"), QString(), 1000000);
        std::shuffle(topics.begin(), topics.end(), random);
        for (std::size_t k = 0; k < topics.size() && k < 50; ++k)
            std::fprintf(stderr, "%s topic %2zu. %s\n", package, k + 1, qPrintable(topics[k].name));
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_ProposalsOnRealDocuments, python, pythonPond, "python3-doc")
    ->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ProposalsOnRealDocuments, handbook, handbookPond, "debian-handbook")
    ->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ProposalsOnRealDocuments, latex, latexPond, "texlive-latex-base-doc")
    ->Iterations(1)->Unit(benchmark::kSecond);

// Generated names: people from common first names and surnames, organisations, places and topics
// from word pools. Surnames are random syllables: in the sparse set from a space of millions, so
// that look-alikes are about as rare as among real names (a few per hundred things); in the dense
// set from 8,000 surnames of three syllables out of twenty, so that at 100,000 things each new
// name has several look-alikes and storing it is mostly writing their proposals.
Findings::Entity generatedName(std::mt19937 &random, bool dense)
{
    static const QStringList first = {"James", "Mary", "John", "Patricia", "Robert", "Jennifer", "Michael", "Linda",
                                      "David", "Elizabeth", "William", "Barbara", "Richard", "Susan", "Joseph",
                                      "Jessica", "Thomas", "Sarah", "Charles", "Karen", "Raymond", "Guido", "Fred",
                                      "Anna", "Peter", "Emily", "Larry", "Tom", "Joel", "Moshe"};
    static const QStringList syllables = {"ka", "lo", "mer", "tin", "ha", "son", "ber", "gen", "ro", "vi", "dal",
                                          "stein", "wick", "ford", "ley", "ton", "ma", "ri", "sel", "bach"};
    static const QStringList words = {"buffer", "protocol", "stream", "socket", "thread", "module", "codec", "parser",
                                      "token", "frame", "queue", "index", "record", "schema", "archive", "cipher",
                                      "vector", "matrix", "signal", "event", "lock", "cache", "tree", "graph"};
    static const QString consonants = QStringLiteral("bcdfghjklmnprstvwz"), vowels = QStringLiteral("aeiou");
    auto pick = [&random](const QStringList &pool) { return pool[qsizetype(random() % pool.size())]; };
    auto surname = [&] {
        QString s;
        if (dense) {
            s = pick(syllables) + pick(syllables) + pick(syllables);
        } else {
            for (int k = 0, n = 4 + int(random() % 3); k < n; ++k)
                s += consonants[qsizetype(random() % consonants.size())] + QString(vowels[qsizetype(random() % vowels.size())]);
        }
        s[0] = s[0].toUpper();
        return s;
    };
    switch (random() % 10) {
    case 0: case 1: case 2: case 3:
        return {pick(first) + ' ' + surname(), QStringLiteral("Person")};
    case 4:
        return {surname() + ' ' + pick({"Holdings", "Foundation", "Labs", "Group"}), QStringLiteral("Organization")};
    case 5:
        return {surname() + ' ' + pick({"Street", "Road", "Park", "Lake"}), QStringLiteral("Place")};
    default:
        return {pick(words) + ' ' + pick(words) + ' ' + pick(words) + ' ' + surname().toLower(), QStringLiteral("Topic")};
    }
}

// A document of `passages` passages, stored.
std::pair<qint64, std::vector<qint64>> generatedDocument(PondStore &store, int number, int passages)
{
    PondDocument document;
    document.path = QStringLiteral("/pond/generated-%1").arg(number);
    document.folder = QStringLiteral("/pond");
    document.title = QStringLiteral("Generated %1").arg(number);
    document.status = QStringLiteral("ready");
    document.modifiedAt = document.ingestedAt = QDateTime::currentDateTimeUtc();
    std::vector<PondChunk> chunks;
    for (int i = 0; i < passages; ++i)
        chunks.push_back({i, std::nullopt, QStringLiteral("passage %1 of %2").arg(i).arg(number), 1, std::nullopt});
    const qint64 id = *store.saveDocument(document, chunks).id;
    std::vector<qint64> ids;
    for (const auto &[chunk, text] : store.chunkTexts(id))
        ids.push_back(chunk);
    return {id, ids};
}

// A graph of `things` generated things, mapped (stored and counted).
std::shared_ptr<PondStore> generatedGraph(int things, std::mt19937 &random, bool dense)
{
    const std::shared_ptr<PondStore> store = PondStore::open(std::nullopt);
    const auto [document, passages] = generatedDocument(*store, 0, 64);
    int stored = 0;
    for (std::size_t p = 0; stored < things; ++p) {
        Findings batch;
        for (int k = 0; k < 200 && stored < things; ++k, ++stored)
            batch.entities.push_back(generatedName(random, dense));
        store->storeFindings(batch, passages[p % passages.size()]);
    }
    store->markGraphed(document, QDateTime::currentDateTimeUtc());
    return store;
}

// The open merge proposals per 1,000 things of a store.
double proposalsPerThousand(PondStore &store)
{
    const qint64 open = store.db->read([](Db::Connection &db) {
        Db::Statement count = db.prepare("SELECT COUNT(*) FROM proposals WHERE status = 'open'");
        return count.step() ? count.value<qint64>(0) : 0;
    });
    const int things = store.entityCount();
    return things ? 1000.0 * double(open) / things : 0.0;
}

// Storing one passage's findings (twelve names, most of them new) into a graph that already holds
// `state.range(0)` things (`state.range(1)` 1: of the dense set). The time per iteration is the time
// per passage.
void BM_StorePassageFindings(benchmark::State &state)
{
    const int things = int(state.range(0));
    const bool dense = state.range(1) != 0;
    std::mt19937 random(things);
    const std::shared_ptr<PondStore> store = generatedGraph(things, random, dense);
    const auto [document, passages] = generatedDocument(*store, 1, 64);
    std::size_t passage = 0;
    for (auto _ : state) {
        Findings findings;
        for (int k = 0; k < 12; ++k)
            findings.entities.push_back(generatedName(random, dense));
        store->storeFindings(findings, passages[passage++ % passages.size()]);
    }
    state.counters["things"] = store->entityCount();
    state.counters["proposals_per_1000_things"] = proposalsPerThousand(*store);
}


// Mapping one document of eight passages as the mapping pass does: each passage's findings stored,
// then the document marked as mapped (with its recount), in a graph of `state.range(0)` things
// (`state.range(1)` 1: of the dense set). The time per iteration divided by eight is the time per
// passage.
void BM_MapDocument(benchmark::State &state)
{
    const int things = int(state.range(0));
    const bool dense = state.range(1) != 0;
    std::mt19937 random(things);
    const std::shared_ptr<PondStore> store = generatedGraph(things, random, dense);
    int number = 1;
    qint64 storing = 0, marking = 0; // nanoseconds
    QElapsedTimer clock;
    for (auto _ : state) {
        state.PauseTiming();
        const auto [document, passages] = generatedDocument(*store, number++, 8);
        std::vector<Findings> found(passages.size());
        for (Findings &findings : found)
            for (int k = 0; k < 12; ++k)
                findings.entities.push_back(generatedName(random, dense));
        state.ResumeTiming();
        clock.start();
        for (std::size_t p = 0; p < passages.size(); ++p)
            store->storeFindings(found[p], passages[p]);
        storing += clock.nsecsElapsed();
        clock.start();
        store->markGraphed(document, QDateTime::currentDateTimeUtc());
        marking += clock.nsecsElapsed();
    }
    state.counters["things"] = store->entityCount();
    const double documents = double(std::max<qint64>(1, state.iterations()));
    state.counters["store_us_per_passage"] = double(storing) / documents / 8.0 / 1000.0;
    state.counters["mark_us_per_document"] = double(marking) / documents / 1000.0;
    state.counters["proposals_per_1000_things"] = proposalsPerThousand(*store);
}
// Replacing a document of eight passages (as re-reading a changed file does) in a pond whose graph
// holds `state.range(0)` relations elsewhere: deleting its passages must find the relations that
// name them by index, not by a scan of every relation per passage. The relations belong to other
// documents, so each replacement deletes the same rows at every size.
void BM_ReplaceMappedDocument(benchmark::State &state)
{
    const int relations = int(state.range(0));
    std::mt19937 random(relations);
    const std::shared_ptr<PondStore> store = generatedGraph(2000, random, false);
    std::vector<qint64> passages;
    for (int number = 1; number <= 100; ++number) {
        const auto ids = generatedDocument(*store, number, 8).second;
        if (number > 50)
            passages.insert(passages.end(), ids.begin(), ids.end());
    }
    store->db->write([&](Db::Connection &db) {
        std::vector<qint64> things;
        Db::Statement ids = db.prepare("SELECT id FROM entities");
        while (ids.step())
            things.push_back(ids.value<qint64>(0));
        Db::Statement relation = db.prepare(
            "INSERT OR IGNORE INTO relations(source_id, target_id, type, chunk_id) VALUES (?, ?, 'related_to', ?)");
        for (int k = 0; k < relations; ++k) {
            relation.bindAll(things[random() % things.size()], things[random() % things.size()],
                             passages[random() % passages.size()]);
            relation.run();
        }
    });
    int number = 1;
    for (auto _ : state) {
        generatedDocument(*store, number, 8);
        number = number % 50 + 1;
    }
    state.counters["relations"] = double(relations);
}
BENCHMARK(BM_ReplaceMappedDocument)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The sparse sets first: a process that has held the dense sets' hundreds of thousands of
// proposals times what follows on a fragmented heap.
BENCHMARK(BM_StorePassageFindings)->Args({1000, 0})->Args({100000, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapDocument)->Args({1000, 0})->Args({100000, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StorePassageFindings)->Args({1000, 1})->Args({100000, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapDocument)->Args({1000, 1})->Args({100000, 1})->Unit(benchmark::kMicrosecond);

} // namespace
