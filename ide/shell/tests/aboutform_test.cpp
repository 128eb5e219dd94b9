// The about box: version texts, the Alt word that starts the credits, and how OK, Esc and closing
// stop them. The splash sizes itself to its picture.

#include "ide/shell/aboutform.h"
#include "ide/shell/logoform.h"

#include "ide/shell/tests/shelltestsupport.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

using namespace shelltest;

class AboutFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(haveWidgetApplication());
        QApplication::setQuitOnLastWindowClosed(false);
        about = std::make_unique<TAboutForm>();
        about->show();
        ASSERT_TRUE(about->Idle());
    }
    void typeWithAlt(const char *word)
    {
        for (const char *c = word; *c; ++c)
            about->Button1KeyUp(Qt::Key(*c), true);
    }
    std::unique_ptr<TAboutForm> about;
};

TEST_F(AboutFormTest, ShowsTheVersionOfTheProgram)
{
    EXPECT_EQ(about->windowTitle(), S("Korvel Studio"));
    EXPECT_TRUE(about->lblVersion->text().startsWith(S("Version ")));
    EXPECT_TRUE(about->lblVersion->text().contains(S("(Build ")));
    EXPECT_EQ(about->size(), QSize(359, 222));
    EXPECT_FALSE(about->Image2->pixmap().isNull());
}

TEST_F(AboutFormTest, OnlyTheWordTypedWithAltStartsTheCredits)
{
    for (const char *c = "CREW"; *c; ++c)
        about->Button1KeyUp(Qt::Key(*c), false);
    EXPECT_TRUE(about->Idle());
    // Releasing Alt in the middle starts the word anew.
    typeWithAlt("CR");
    about->Button1KeyUp(Qt::Key_Alt, false);
    typeWithAlt("EW");
    EXPECT_TRUE(about->Idle());
    // Anything typed before the word in the same Alt press spoils it.
    about->Button1KeyUp(Qt::Key_Alt, false);
    typeWithAlt("XCREW");
    EXPECT_TRUE(about->Idle());
    about->Button1KeyUp(Qt::Key_Alt, false);
    typeWithAlt("QUILLSPARK");
    EXPECT_TRUE(about->CreditsRunning());
}

TEST_F(AboutFormTest, EscStopsTheCreditsAndASecondEscCloses)
{
    typeWithAlt("CREW");
    ASSERT_TRUE(about->CreditsRunning());
    // A word typed while they run changes nothing.
    typeWithAlt("CREW");
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(about.get(), &esc);
    EXPECT_TRUE(about->Idle());
    EXPECT_TRUE(about->isVisible());
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(about.get(), &again);
    EXPECT_FALSE(about->isVisible());
}

TEST_F(AboutFormTest, ClosingDuringTheCreditsStopsThemFirst)
{
    typeWithAlt("CREW");
    ASSERT_TRUE(about->CreditsRunning());
    about->close();
    EXPECT_TRUE(about->Idle());
    EXPECT_FALSE(about->isVisible());
}

TEST_F(AboutFormTest, OkDuringTheCreditsStopsThemAndLeavesTheBoxOpen)
{
    typeWithAlt("CREW");
    about->Button1->click();
    EXPECT_TRUE(about->Idle());
    EXPECT_TRUE(about->isVisible());
    about->Button1->click();
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(about->result(), QDialog::Accepted);
}

TEST(LogoForm, SizesItselfToItsPicture)
{
    ASSERT_TRUE(haveWidgetApplication());
    TLogoForm *logo = new TLogoForm;
    ASSERT_FALSE(logo->Image1->pixmap().isNull());
    EXPECT_EQ(logo->size(), logo->Image1->pixmap().size());
    QPointer<TLogoForm> watch = logo;
    logo->show();
    logo->close();
    EXPECT_TRUE(waitUntil([&] { return watch.isNull(); }));
}

} // namespace
