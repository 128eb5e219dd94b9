// The login dialog, driven offscreen the way a user drives it.

#include "runtime/engine/login.h"

#include "core/tests/testapplication.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs `act` on the login dialog once it is up and modal, then LoginDialog returns.
bool driveLoginDialog(TLoginValues &values, const std::function<void(TLoginDialog &)> &act)
{
    // Stays false until the callback has found a TLoginDialog, so a false answer from a dialog
    // that never appeared can be told from a real Cancel.
    bool acted = false;
    // Queued before LoginDialog blocks, so the callback fires from inside the modal loop. Code
    // placed after the call would run only once the dialog was gone.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TLoginDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            // Never leave the modal loop hanging when the dialog is not what was expected.
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        acted = true;
        act(*dialog);
    });
    // Blocks until the dialog is closed, so `act` has to end by clicking OK or Cancel.
    const bool accepted = LoginDialog(values);
    EXPECT_TRUE(acted) << "the login dialog never came up";
    return accepted;
}

class LoginDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt reads the platform name when the application object is constructed, so the variable
        // must be set before the call below. A platform chosen by the caller is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
        ASSERT_TRUE(haveWidgetApplication());
    }
};

TEST_F(LoginDialogTest, ShowsTheDatabaseAndProposedUserAndHidesThePassword)
{
    // The dialog is never shown here. focusWidget() still names the child that would get the
    // keyboard once the window becomes active.
    TLoginDialog dialog({QStringLiteral("SAMPLES"), QStringLiteral("previous"), QString()});
    EXPECT_EQ(dialog.databaseLabel()->text(), QStringLiteral("SAMPLES"));
    EXPECT_EQ(dialog.userEdit()->text(), QStringLiteral("previous"));
    EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
    // The user is proposed, so the password is where typing starts.
    EXPECT_EQ(dialog.focusWidget(), dialog.passwordEdit());

    TLoginDialog fresh({QStringLiteral("USER"), QString(), QString()});
    EXPECT_EQ(fresh.focusWidget(), fresh.userEdit());
}

TEST_F(LoginDialogTest, OkAnswersWhatWasTypedAndCancelChangesNothing)
{
    TLoginValues values{QStringLiteral("USER"), QStringLiteral("previous"), QString()};
    const bool accepted = driveLoginDialog(values, [](TLoginDialog &d) {
        d.userEdit()->setText(QStringLiteral("admin"));
        // The blank and the quote check that the password comes back unaltered.
        d.passwordEdit()->setText(QStringLiteral("pa ss\"word"));
        d.okButton()->click();
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(values.DatabaseName, QStringLiteral("USER"));
    EXPECT_EQ(values.UserName, QStringLiteral("admin"));
    EXPECT_EQ(values.Password, QStringLiteral("pa ss\"word"));

    TLoginValues before{QStringLiteral("USER"), QStringLiteral("previous"), QString()};
    // LoginDialog gets `kept` by reference and could change it, so `before` holds the values to
    // compare with.
    TLoginValues kept = before;
    const bool cancelled = !driveLoginDialog(kept, [](TLoginDialog &d) {
        d.userEdit()->setText(QStringLiteral("someone else"));
        d.passwordEdit()->setText(QStringLiteral("typed"));
        d.cancelButton()->click();
    });
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(kept.UserName, before.UserName);
    EXPECT_EQ(kept.Password, before.Password);
}

} // namespace
