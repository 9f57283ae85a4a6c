/*
 * Tests of the dialog that asks for a password before a protected step. Simulated keys and clicks
 * drive it, and the tests then read its fields, its message and the replies it gave. The fake
 * checker either answers at once from a queue or parks the check, so that the form can be looked
 * at in between. The callbacks point back at the fakes, which must therefore stay alive as long as
 * those callbacks may run.
 */
#include "File_Veskaroon/Ponds/Screen/UnlockDialog.h"

#include "Base/Async.h"
#include "File_Veskaroon/Brand/Brand.h"

#include "Contrast.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>

namespace {

using UserAuthentication::Result;
using Kind = UserAuthentication::Result::Kind;

// A password checker the test answers: from a queue of answers, or held until the test resolves it.
struct FakeChecker {
    // Filled before the check answers or parks, so a held check is already counted here.
    QStringList seen;
    std::deque<Result> answers;
    bool hold = false;
    // Empty until a held check parks. Calling resolve() on it lets the suspended check finish with
    // the result the test picks.
    std::optional<Async::Completion<Result>> pending;

    UnlockDialog::Verifier verifier()
    {
        return [this](const QString &password) { return answer(this, password); };
    }

    // Takes the password by value because the coroutine may suspend: the copy lives in its frame,
    // while a reference could outlive the caller's string.
    static QCoro::Task<Result> answer(FakeChecker *fake, QString password)
    {
        fake->seen << password;
        if (fake->hold) {
            auto park = [fake](Async::Completion<Result> done) { fake->pending = done; };
            co_return co_await Async::awaitCallback<Result>(std::move(park));
        }
        // An answer must be queued before a password is submitted, as front() on an empty deque is
        // undefined.
        Result next = fake->answers.front();
        fake->answers.pop_front();
        co_return next;
    }
};

// Keeps every reply instead of just the last, so a test can tell a single answer from a repeated
// one.
struct Replies {
    std::vector<std::pair<bool, std::optional<QString>>> got;

    PondScreenActions::AuthReply reply()
    {
        return [this](bool success, std::optional<QString> error) { got.emplace_back(success, std::move(error)); };
    }
};

void typePassword(UnlockDialog &dialog, const QString &password)
{
    QTest::keyClicks(dialog.passwordField(), password);
    QTest::keyClick(dialog.passwordField(), Qt::Key_Return);
}

TEST(UnlockDialogTest, AnswersOnceWithTheOutcomeOfTheCheckOrTheCancel)
{
    // One way for the dialog to end: a success carries no error text, an unavailable check passes
    // its own sentence on.
    struct Case {
        const char *name;
        std::optional<Result> answer; // none: the user cancels instead of typing
        bool success;
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"success", Result{Kind::success, {}}, true, std::nullopt},
        {"unavailable", Result{Kind::unavailable, "Your password can't be checked on this computer (x)."}, false,
         QString("Your password can't be checked on this computer (x).")},
        {"cancel", std::nullopt, false, QString("Authentication was cancelled.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget owner;
        FakeChecker checker;
        Replies replies;
        UnlockDialog *dialog = UnlockDialog::ask("open the Taxes pond", &owner, replies.reply(), checker.verifier());
        // The dialog deletes itself after answering, so the raw pointer may go stale; this one
        // turns null when the dialog is destroyed.
        QPointer<UnlockDialog> alive(dialog);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->prompt(), "File Veskaroon wants to open the Taxes pond.");
        EXPECT_EQ(dialog->passwordField()->echoMode(), QLineEdit::Password);
        if (c.answer) {
            checker.answers.push_back(*c.answer);
            typePassword(*dialog, "made-up secret");
            EXPECT_EQ(checker.seen, QStringList{"made-up secret"});
        } else {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            EXPECT_TRUE(checker.seen.isEmpty());
        }
        ASSERT_EQ(replies.got.size(), 1u);
        EXPECT_EQ(replies.got[0].first, c.success);
        EXPECT_EQ(replies.got[0].second, c.error);
        // It goes away by itself and never answers again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000));
        EXPECT_EQ(replies.got.size(), 1u);
    }
}

// The dialog lives on the stack here, so it can still be read after it has accepted.
TEST(UnlockDialogTest, AWrongPasswordClearsTheFieldAndLetsTheUserTryAgain)
{
    FakeChecker checker;
    checker.answers = {Result{Kind::wrongPassword, "Incorrect password. Try again."}, Result{Kind::success, {}}};
    Replies replies;
    UnlockDialog dialog("open the Taxes pond", replies.reply(), checker.verifier());
    dialog.show();
    EXPECT_TRUE(dialog.message().isEmpty());

    typePassword(dialog, "first guess");
    // A wrong password is not a reply: the caller hears nothing yet and the dialog stays open for
    // another try.
    EXPECT_TRUE(replies.got.empty());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.message(), "Incorrect password. Try again.");
    EXPECT_TRUE(dialog.passwordField()->text().isEmpty());
    EXPECT_TRUE(dialog.passwordField()->isEnabled());
    EXPECT_TRUE(dialog.unlockButton()->isEnabled());

    dialog.passwordField()->setText("second guess");
    QTest::mouseClick(dialog.unlockButton(), Qt::LeftButton);
    EXPECT_EQ(checker.seen, (QStringList{"first guess", "second guess"}));
    ASSERT_EQ(replies.got.size(), 1u);
    EXPECT_TRUE(replies.got[0].first);
    EXPECT_EQ(replies.got[0].second, std::nullopt);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(UnlockDialogTest, WhileACheckRunsTheFormWaitsAndACancelWinsOverALateSuccess)
{
    FakeChecker checker;
    // Holding the check keeps the dialog in its checking state, which a queued answer would pass
    // through too quickly to observe.
    checker.hold = true;
    Replies replies;
    UnlockDialog dialog("open the Taxes pond", replies.reply(), checker.verifier());
    dialog.show();

    typePassword(dialog, "made-up secret");
    ASSERT_TRUE(checker.pending);
    EXPECT_TRUE(dialog.isChecking());
    EXPECT_TRUE(dialog.passwordField()->text().isEmpty());
    EXPECT_FALSE(dialog.passwordField()->isEnabled());
    EXPECT_FALSE(dialog.unlockButton()->isEnabled());
    // A second Return while the check runs starts nothing.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(checker.seen.size(), 1);

    // Escape rejects a QDialog. The cancel must be answered at once, while the check is still
    // parked.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    ASSERT_EQ(replies.got.size(), 1u);
    EXPECT_FALSE(replies.got[0].first);
    EXPECT_EQ(replies.got[0].second, QString("Authentication was cancelled."));

    checker.pending->resolve(Result{Kind::success, {}});
    // The end of the checking state shows that the late success was taken in; without this wait
    // the replies could be counted too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isChecking(); }, 5000));
    EXPECT_EQ(replies.got.size(), 1u);
}

TEST(UnlockDialogTest, TheDefaultOwnerQuestionIsThePasswordDialog)
{
    QWidget owner;
    owner.show();
    Replies replies;
    // No checker is passed, so this runs the default askOwner(). The dialog must be a child of the
    // owner to be found below.
    PondScreenActions{}.askOwner("open the Taxes pond", &owner, replies.reply());
    auto *dialog = owner.findChild<UnlockDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->prompt(), "File Veskaroon wants to open the Taxes pond.");
    EXPECT_TRUE(replies.got.empty());
    dialog->reject();
    ASSERT_EQ(replies.got.size(), 1u);
    EXPECT_EQ(replies.got[0].second, QString("Authentication was cancelled."));
}

// The prompt, the line under it and a wrong password's sentence are shown whole, each as tall as
// its wrapped text, and read on the dialog in both appearances, also after a switch.
TEST(UnlockDialogTest, ThePromptAndTheErrorShowWholeAndReadable)
{
    // Four checks in all: each starting appearance is tested as built and then after a switch to
    // the other one.
    for (bool builtDark : {false, true}) {
        Brand::showAppearance(builtDark ? Brand::Appearance::dark : Brand::Appearance::light);
        FakeChecker checker;
        checker.answers.push_back({Kind::wrongPassword, UserAuthentication::wrongPasswordMessage});
        Replies replies;
        // The long name makes the prompt wrap, which is where a label that is too short would lose
        // lines.
        UnlockDialog dialog("open the Medical Records of the Family and Friends of the Family pond", replies.reply(),
                            checker.verifier());
        dialog.show();
        typePassword(dialog, "wrong");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.message().isEmpty(); }, 5000));
        QCoreApplication::processEvents();
        for (bool dark : {builtDark, !builtDark}) {
            Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
            QCoreApplication::processEvents();
            const char *when = dark ? "dark" : "light";
            for (QLabel *label : dialog.findChildren<QLabel *>()) {
                if (!label->isVisible() || label->text().isEmpty())
                    continue;
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << when << ": cut short: " << label->text().toStdString();
                EXPECT_TRUE(dialog.rect().contains(label->geometry())) << when << ": " << label->text().toStdString();
            }
            EXPECT_EQ(Contrast::unreadableLabels(dialog).join(u'\n').toStdString(), "") << when;
        }
    }
    // The appearance is set for the whole program, so it goes back to light for the tests that
    // follow.
    Brand::showAppearance(Brand::Appearance::light);
}

// The dialog opened over a screen is a window of its own: the screen's picture does not hold it,
// so its texts are judged in its own picture, not at their place over the screen.
TEST(UnlockDialogTest, TheDialogOverAScreenIsJudgedInItsOwnWindow)
{
    QWidget screen;
    screen.resize(600, 400);
    screen.show();
    Replies replies;
    UnlockDialog *dialog = UnlockDialog::ask("open the Taxes pond", &screen, replies.reply(), FakeChecker().verifier());
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialog->isVisible());
    // The screen has no labels of its own, so a label reported here would have to be one of the
    // dialog's.
    EXPECT_EQ(Contrast::unreadableLabels(screen).join(u'\n').toStdString(), "");
    EXPECT_EQ(Contrast::unreadableLabels(*dialog).join(u'\n').toStdString(), "");
    dialog->reject();
}

} // namespace
