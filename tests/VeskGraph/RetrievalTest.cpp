#include "Base/Async.h"
#include "DocumentFixtures.h"
#include "VeskGraph/DeviceEmbedder.h"
#include "VeskGraph/LocalParser.h"
#include "VeskGraph/Masker.h"
#include "VeskGraph/PondIngestor.h"
#include "VeskGraph/PondStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <map>

// Search as a user meets it: real files of the kinds a pond holds (letters and notes, pages of two
// documentation sites with their navigation, a PDF with running heads and a hyphenated line end,
// a note that repeats a paragraph) read, chunked, embedded and stored by the ingest, then searched.
namespace {

class RetrievalTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<PondStore> store = PondStore::open(dir.filePath(QStringLiteral("pond.vesk")));
    std::shared_ptr<DeviceEmbedder> embedder = DeviceEmbedder::create();

    QString root() const { return dir.filePath(QStringLiteral("Pond")); }

    void write(const QString &relative, const QByteArray &bytes)
    {
        const QString path = root() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A page of a documentation site made by Sphinx, with its sidebar, its bars of links and its
    // footer around the content, as every page of the site has them.
    void writeSphinxPage(const QString &name, const QByteArray &title, const QByteArray &body)
    {
        write(QStringLiteral("python/") + name,
              "<!DOCTYPE html><html><head><title>" + title + "</title></head><body>"
              "<div class=\"related\" role=\"navigation\" aria-label=\"related navigation\"><h3>Navigation</h3><ul>"
              "<li><a href=\"genindex.html\">index</a></li><li><a href=\"py-modindex.html\">modules</a> |</li>"
              "<li><a href=\"next.html\">next</a> |</li><li><a href=\"prev.html\">previous</a> |</li></ul></div>"
              "<div class=\"document\"><div class=\"body\" role=\"main\"><h1>" + title + "</h1><p>" + body +
              "</p></div></div>"
              "<div class=\"sphinxsidebar\" role=\"navigation\" aria-label=\"main navigation\">"
              "<h3><a href=\"../contents.html\">Table of Contents</a></h3><h4>Previous topic</h4>"
              "<p><a href=\"prev.html\">Miscellaneous operating system interfaces</a></p><h4>Next topic</h4>"
              "<p><a href=\"next.html\">Data persistence</a></p><h3>This Page</h3><ul><li><a href=\"bugs.html\">"
              "Report a Bug</a></li><li><a href=\"_sources/x.rst.txt\" rel=\"nofollow\">Show Source</a></li></ul>"
              "</div><div class=\"footer\">&copy; Copyright 2001-2023, Python Software Foundation. Found a bug?"
              "</div></body></html>");
    }

    // A page of a handbook made by Publican: a banner, and Prev / Next bars above and below.
    void writeHandbookPage(const QString &name, const QByteArray &title, const QByteArray &body)
    {
        write(QStringLiteral("handbook/") + name,
              "<html><body><div id=\"banner\"><a href=\"http://example.org/get/\"><span class=\"text\">"
              "Download the ebook</span></a></div><ul class=\"docnav top\"><li class=\"previous\"><a href=\"p.html\">"
              "<strong>Prev</strong></a></li><li class=\"next\"><a href=\"n.html\"><strong>Next</strong></a></li></ul>"
              "<div class=\"section\"><h2>" + title + "</h2><div class=\"para\">" + body + "</div></div>"
              "<ul class=\"docnav\"><li class=\"previous\"><a href=\"p.html\"><strong>Prev</strong>Chapter 5</a></li>"
              "<li class=\"up\"><a href=\"#\"><strong>Top of page</strong></a></li><li class=\"next\"><a href=\"n.html\">"
              "<strong>Next</strong>Chapter 7</a></li></ul></body></html>");
    }

    void writeFixturePond()
    {
        write("letters/hmrc.txt", "Dear Ms Olsen, HMRC has received your Self Assessment return for the tax year to "
                                  "April. You owe nothing this time. Keep this letter with your records.");
        write("letters/passport.txt", "Your passport renewal application has been received. Please allow three "
                                      "weeks for the new passport to arrive.");
        write("letters/bank.txt", "Berliner Sparkasse: your new debit card will arrive by post. Activate it at any "
                                  "cash machine.");
        write("notes/words.txt", "Words I collected this winter: Flibbertigibbet, a silly and talkative person. Also "
                                 "gallimaufry and snollygoster.");
        write("notes/contacts.txt", "Lily Chen, piano teacher: lily.chen@example.org, lessons on Tuesdays. Dentist: "
                                    "020 7946 0000.");
        write("notes/recipes.txt", "Pancakes: 100 g flour, 2 eggs, 300 ml milk and a pinch of salt. Rest the batter "
                                   "for half an hour.");
        write("notes/garden.txt", "Plant the tulip bulbs in October, about three times their own depth.");
        write("notes/travel.txt", "Train to Edinburgh on Friday at 08:30, platform 4. Hotel booked for two nights.");
        write("notes/faq.txt", "How do I know it is done? How do I get out? It is like a loop: you go into it, and "
                               "it is over when it is over. Is it a good idea? It is, if you like it.");

        // A note that holds one paragraph twice, between others: its passages overlap and repeat.
        const QByteArray notice =
            "The aifc module is deprecated since version 3.11 and will be removed in version 3.13. It read and "
            "wrote audio interchange files, sampled sound in the AIFF and AIFF-C formats used on older machines. "
            "Programs that still need it should move to a maintained library before the removal. ";
        const QByteArray repeatedNotice = notice + notice + notice + notice + notice;
        QByteArray filler, otherFiller;
        for (int i = 0; i < 9; ++i) {
            filler += "Sound files hold frames of samples; each frame has one sample per channel. ";
            otherFiller += "Wave files are read frame by frame, and the header tells the sample width. ";
        }
        write("notes/audio.txt", repeatedNotice + "\n\n" + filler + filler + "\n\n" + repeatedNotice + "\n\n" +
                                     otherFiller + otherFiller);

        writeSphinxPage("datetime.html", "datetime — Basic date and time types",
                        "The datetime.strptime class method parses a date string according to a format and returns "
                        "a datetime object.");
        writeSphinxPage("re.html", "re — Regular expression operations",
                        "A pattern describes a set of strings; search scans a string for the first place the "
                        "pattern matches.");
        writeSphinxPage("shelve.html", "shelve — Python object persistence",
                        "A persistent store of Python values in a file, kept between runs of a program and opened "
                        "like a dictionary.");
        writeSphinxPage("json.html", "json — JSON encoder and decoder",
                        "Encode Python values as JSON text and decode JSON documents back into Python values.");
        writeSphinxPage("exceptions.html", "Built-in Exceptions",
                        "In Python, all exceptions must be instances of a class that derives from BaseException.");
        writeSphinxPage("csv.html", "csv — CSV File Reading and Writing",
                        "Read and write tabular data as comma separated values, the format spreadsheets export.");
        writeHandbookPage("upgrade.html", "Upgrading the system",
                          "Run apt-get dist-upgrade to move to the next release of Debian after updating the "
                          "sources list.");
        writeHandbookPage("apt.html", "The apt tools",
                          "apt-cache search finds packages by their descriptions; apt show describes one.");
        writeHandbookPage("network.html", "Configuring the network",
                          "The interfaces file lists each network interface with its addresses.");

        // A manual whose pages carry a running head and a page number, with a word broken at a
        // line's end.
        const QString head = QStringLiteral("LaTeX News · Issue 17 · December 2023");
        QList<QStringList> pages;
        pages.append({head, "Welcome to this issue. The kernel of the system was", "rewritten for speed.",
                      "Fonts now load faster than before.", "1"});
        pages.append({head, "Tables gained a new column type for numbers, and the cur-",
                      "rent release also fixes spacing after footnotes.", "2"});
        pages.append({head, "Hooks let packages run code at the start of a document.", "3"});
        pages.append({head, "Thanks to everyone who sent bug reports this year.", "4"});
        Fixtures::TextPdfLayout layout;
        layout.points = QSizeF(420, 300);
        layout.pixelSize = 11;
        layout.lineStep = 16;
        const QString pdf = root() + QStringLiteral("/manuals/ltnews17.pdf");
        QDir().mkpath(QFileInfo(pdf).path());
        ASSERT_TRUE(Fixtures::writeTextPdf(pdf, pages, layout));
    }

    void ingest(std::optional<PersonalDataMasker> masker = std::nullopt)
    {
        PondIngestor ingestor(store, std::make_shared<LocalParser>(), nullptr, embedder, nullptr, nullptr, Chunker{});
        ingestor.setMasker(std::move(masker));
        Async::syncWait(ingestor.ingest({QUrl::fromLocalFile(root())}));
        ASSERT_TRUE(ingestor.progress().failed.empty()) << ingestor.progress().failed.begin()->second.toStdString();
    }

    std::vector<SearchHit> search(const QString &query, int limit = 10)
    {
        return store->hybridSearch(query, embedder->embedOne(query), limit);
    }

    // The passages' texts, all of them.
    QStringList passages()
    {
        return store->db->read([](Db::Connection &c) {
            Db::Statement rows = c.prepare("SELECT text FROM chunks ORDER BY id");
            QStringList texts;
            while (rows.step())
                texts << rows.value<QString>(0);
            return texts;
        });
    }

    QString relative(const QString &path) const { return QDir(root()).relativeFilePath(path); }
};

TEST_F(RetrievalTest, TheRightDocumentComesFirst)
{
    writeFixturePond();
    ingest();

    struct Case {
        QString query;
        QString first; // the document that must hold the first hit
    };
    const std::vector<Case> cases = {
        // The one document holding a rare word.
        {"HMRC", "letters/hmrc.txt"},
        {"passport", "letters/passport.txt"},
        {"Flibbertigibbet", "notes/words.txt"},
        {"Lily piano teacher email", "notes/contacts.txt"},
        // A question whose stop-words would otherwise decide the full-text side.
        {"How do I turn a string like 2024-01-05 into a date object?", "python/datetime.html"},
        // Exact technical terms.
        {"strptime", "python/datetime.html"},
        {"apt-get dist-upgrade", "handbook/upgrade.html"},
        // A word hyphenated at a PDF line's end is found whole.
        {"current release", "manuals/ltnews17.pdf"},
        {"aifc", "notes/audio.txt"},
        // Typed half-way: the last word is a prefix.
        {"tabular spreadsh", "python/csv.html"},
    };
    for (const auto &[query, first] : cases) {
        const auto hits = search(query);
        ASSERT_FALSE(hits.empty()) << query.toStdString();
        EXPECT_EQ(relative(hits[0].path), first) << query.toStdString();
    }
}

TEST_F(RetrievalTest, NavigationRunningHeadsAndRepeatsAreNoHits)
{
    writeFixturePond();
    ingest();

    // Site navigation, banners, footers and running heads are not passages at all.
    const QStringList texts = passages();
    for (const char *furniture : {"Show Source", "Previous topic", "Table of Contents", "Report a Bug",
                                  "Download the ebook", "Top of page", "Python Software Foundation", "LaTeX News"}) {
        for (const QString &text : texts)
            EXPECT_FALSE(text.contains(QLatin1String(furniture))) << furniture << " in: " << text.toStdString();
        for (const SearchHit &hit : search(QString::fromLatin1(furniture)))
            EXPECT_FALSE(hit.text.contains(QLatin1String(furniture))) << furniture;
    }
    // The pages' own content is still there.
    EXPECT_EQ(relative(search("Welcome to this issue")[0].path), "manuals/ltnews17.pdf");
    EXPECT_EQ(relative(search("Data persistence shelve")[0].path), "python/shelve.html");

    // The broken word is one word again: its halves are not found as words of their own.
    for (const SearchHit &hit : search("rent"))
        EXPECT_NE(relative(hit.path), "manuals/ltnews17.pdf") << hit.text.toStdString();

    // The paragraph the note repeats is one hit, not one per passage holding it.
    std::map<QString, int> perDocument;
    for (const SearchHit &hit : search("aifc deprecated"))
        ++perDocument[relative(hit.path)];
    EXPECT_EQ(perDocument["notes/audio.txt"], 1);
}

// With masking on, ID numbers and contact details are gone before anything is stored: from the
// passages, from the full-text index and from what a search can find.
TEST_F(RetrievalTest, MaskedDetailsNeverReachTheStore)
{
    const QStringList details = {"OLSEN806226H99XY", "YA19 KXD", "533401372", "QQ123456C", "ana.olsen@example.org",
                                 "B-MW 1234"};
    write("private/car.txt", "Ana Olsen, driving licence OLSEN806226H99XY, drives a Skoda Octavia, registration "
                             "YA19 KXD. Passport number 533401372. National Insurance QQ123456C. Write to "
                             "ana.olsen@example.org. Her sister's car in Berlin: Kennzeichen B-MW 1234.");
    ingest(PersonalDataMasker(false));

    const QStringList texts = passages();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QLatin1String("[DrivingLicence]"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QLatin1String("Skoda Octavia"))) << texts[0].toStdString();
    for (const QString &detail : details) {
        EXPECT_FALSE(texts[0].contains(detail)) << detail.toStdString();
        EXPECT_TRUE(search(detail).empty() || !search(detail)[0].text.contains(detail)) << detail.toStdString();
        // The full-text index holds none of the detail's words.
        const int indexed = store->db->read([&detail](Db::Connection &c) {
            Db::Statement rows = c.prepare("SELECT COUNT(*) FROM chunks_fts WHERE chunks_fts MATCH ?");
            rows.bindAll(QLatin1Char('"') + QString(detail).remove(QLatin1Char('"')) + QLatin1Char('"'));
            return rows.step() ? rows.value<int>(0) : -1;
        });
        EXPECT_EQ(indexed, 0) << detail.toStdString();
    }
}

} // namespace
