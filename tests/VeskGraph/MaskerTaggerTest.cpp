#include "Platform/LanguageTagger.h"
#include "VeskGraph/Masker.h"

#include <gtest/gtest.h>

namespace {

// The masker with the real language tagger: people's names go, organisations and places stay.
TEST(MaskerTaggerTest, MasksPeopleButNotOrganisationsOrPlaces)
{
    const QString text = QStringLiteral("Dr. Jane Smith of Acme Holdings Ltd met Bob Jones in Paris.");
    const PersonalDataMasker withNames(true, LanguageTagger::shared());
    EXPECT_EQ(withNames.mask(text), QStringLiteral("Dr. [Person] of Acme Holdings Ltd met [Person] in Paris."));
    const PersonalDataMasker withoutNames(false, LanguageTagger::shared());
    EXPECT_EQ(withoutNames.mask(text), text);
}

// A person whose name holds a make of car, a firm's word or a bank's is masked like any other; a
// name that reads as a whole as a company's stays.
TEST(MaskerTaggerTest, PeopleNamedLikeCompaniesAreMaskedAndCompaniesStay)
{
    const PersonalDataMasker masker(true, LanguageTagger::shared());
    struct Case {
        QString text;
        QString masked;
    };
    const Case cases[] = {
        {"Yesterday I met Yuki Suzuki at the station.", "Yesterday I met [Person] at the station."},
        {"Yesterday I met Yuki Tanaka at the station.", "Yesterday I met [Person] at the station."},
        {"The form was signed by Mercedes Ruiz and Maria Ruiz.", "The form was signed by [Person] and [Person]."},
        {"Please forward this to Kia Johnson today.", "Please forward this to [Person] today."},
        {"The founder, Soichiro Honda, was an engineer.", "The founder, [Person], was an engineer."},
        {"My landlord is Jonathan Bank and he lives upstairs.", "My landlord is [Person] and he lives upstairs."},
        // Companies and banks: left alone.
        {"I bought the car from Honda Motor Co. last year.", "I bought the car from Honda Motor Co. last year."},
        {"My mortgage is with Bank of Scotland now.", "My mortgage is with Bank of Scotland now."},
        {"The statement from Berliner Sparkasse came.", "The statement from Berliner Sparkasse came."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(masker.mask(c.text), c.masked) << c.text.toStdString();
}

} // namespace
