#include "Platform/PlaceNames.h"

#include <QString>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct PlaceCase {
    const char *name;
    bool place;    // contains: a place that is no common name of people
    bool anyPlace; // containsAny
};

// Towns and countries of several countries and languages, written with their accents, without
// them, in capitals, with dashes or spaces; places that are also people's names; ordinary words
// and given names that name no town.
const PlaceCase placeCases[] = {
    {"London", true, true},
    {"Zürich", true, true},
    {"zurich", true, true},
    {"Kraków", true, true},
    {"KRAKOW", true, true},
    {"Łódź", true, true},
    {"Lodz", true, true},
    {"Málaga", true, true},
    {"São Paulo", true, true},
    {"Sao  Paulo", true, true},
    {"Saint-Étienne", true, true},
    {"saint etienne", true, true},
    {"Stratford-upon-Avon", true, true},
    {"Reykjavík", true, true},
    {"Tromsø", true, true},
    {"Gdańsk", true, true},
    {"Cluj-Napoca", true, true},
    {"Deutschland", true, true}, // a country in its own language
    {"Allemagne", true, true},   // and in another
    {"España", true, true},
    {"Bavaria", true, true}, // a first-level region
    {"Surrey", true, true},  // a second-level one
    {"France", true, true},  // a country whose name few people bear
    // Places whose names are common given names or surnames too.
    {"Chester", false, true},
    {"Florence", false, true},
    {"Paris", false, true},
    {"Victoria", false, true},
    {"Jordan", false, true},
    // Ordinary words and given names that name no town.
    {"kitchen", false, false},
    {"apologies", false, false},
    {"onions", false, false},
    {"Siobhan", false, false},
    {"Priya", false, false},
    {"Oluwaseun", false, false},
    {"Bartholomew", false, false},
    {"Svetlana", false, false},
    {"", false, false},
    {" - ", false, false},
};

TEST(PlaceNames, KnowsPlacesWithAndWithoutAccentsAndTellsThoseThatAreAlsoPeoplesNames)
{
    for (const PlaceCase &c : placeCases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(PlaceNames::contains(name), c.place) << c.name;
        EXPECT_EQ(PlaceNames::containsAny(name), c.anyPlace) << c.name;
    }
}

// The first lookups come from several threads at once: the table is read once, and each sees it whole.
TEST(PlaceNames, FirstLookupsFromSeveralThreadsAgree)
{
    std::vector<std::thread> threads;
    std::vector<int> found(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&found, t] {
            for (const PlaceCase &c : placeCases)
                found[t] += PlaceNames::containsAny(QString::fromUtf8(c.name)) ? 1 : 0;
        });
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 1; t < 8; ++t)
        EXPECT_EQ(found[t], found[0]);
}

} // namespace
