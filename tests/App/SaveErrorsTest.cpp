#include "File_Veskaroon/Shell/AppModel.h"

#include "AppModelFixture.h"

#include <QDir>
#include <QSignalSpy>

namespace {

using appmodel_test::AppModelFixture;

class SaveErrorsTest : public AppModelFixture {};

// A save that fails is told once, by a notification naming the file and why, and stays in the
// model's list until a later save of that file lands.
TEST_F(SaveErrorsTest, ASettingsSaveThatFailsIsToldAndGoesOnceASaveLands)
{
    makeModel(std::nullopt);
    ASSERT_TRUE(model->saveErrors().isEmpty());
    Settings &settings = *model->settings();
    settings.setString(QStringLiteral("appearance"), QStringLiteral("dark"));
    // A folder where the file should be: nothing can replace it.
    const QString file = settings.filePath();
    ASSERT_TRUE(QFile::rename(file, file + ".kept"));
    ASSERT_TRUE(QDir().mkpath(file + "/inside"));
    QSignalSpy changed(model.get(), &AppModel::saveErrorsChanged);
    const std::size_t postsBefore = notifier->posts.size();

    settings.setString(QStringLiteral("appearance"), QStringLiteral("light"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->saveErrors().isEmpty(); }, appmodel_test::patience));
    ASSERT_EQ(model->saveErrors().size(), 1);
    const QString sentence = model->saveErrors().front();
    EXPECT_TRUE(sentence.startsWith(QStringLiteral("The vesk couldn\u2019t save your settings. Could not write "))) << sentence.toStdString();
    EXPECT_TRUE(sentence.contains(QStringLiteral("settings.json"))) << sentence.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier->posts.size() > postsBefore; }, appmodel_test::patience));
    EXPECT_EQ(notifier->posts.back(), std::make_pair(AppModel::saveErrorTitle, sentence));

    // The same failure again is not told twice.
    settings.setString(QStringLiteral("appearance"), QStringLiteral("dark"));
    QCoreApplication::processEvents();
    EXPECT_EQ(notifier->posts.size(), postsBefore + 1);

    ASSERT_TRUE(QDir(file).removeRecursively());
    settings.setString(QStringLiteral("appearance"), QStringLiteral("light"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->saveErrors().isEmpty(); }, appmodel_test::patience));
    EXPECT_EQ(Settings(QFileInfo(file).absolutePath()).string(QStringLiteral("appearance")), QStringLiteral("light"));
}

} // namespace
