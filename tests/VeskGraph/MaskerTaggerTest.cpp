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

} // namespace
