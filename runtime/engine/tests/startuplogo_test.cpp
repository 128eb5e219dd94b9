// The project splash: its time, its picture from the server and its life.

#include "runtime/engine/startuplogo.h"

#include "core/mconnect.h"
#include "core/tests/testapplication.h"
#include "testserver/system/testserver.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(ProjectLogo, IntervalFollowsTheLogoTimeText)
{
    // The text counts as seconds and the result is in milliseconds: "7" gives 7 * 1000 = 7000.
    // Text that is no positive number falls back to 2000, except for the exact "0". The largest
    // answer is 86400000, which is 24 hours, so "999999999" is cut to that.
    const struct {
        const char *text;
        int ms;
    } cases[] = {
        {"0", 0},          // exactly "0": no splash
        {"1", 1000},       // what an undefined node reads as
        {"7", 7000},
        {"-3", 2000},      // negative
        {"abc", 2000},     // not a number
        {"", 2000},
        {"00", 2000},      // not exactly "0", and not above 0
        {"999999999", 86400000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LogoIntervalMs(QString::fromLatin1(c.text)), c.ms) << c.text;
}

class ProjectLogoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
        ASSERT_TRUE(haveWidgetApplication());
        server = std::make_unique<ts::TestServer>(ts::TestServerOptions{});
        // The server has to be running before the connection is set up, because start() returns
        // the port that the client must use.
        const std::uint16_t port = server->start();
        connection.SetServerAddress(QStringLiteral("127.0.0.1"));
        connection.SetServerPort(port);
        connection.SetNameSpace(QStringLiteral("USER"));
        connection.SetActive(true);
        ASSERT_TRUE(connection.Active());
    }
    void TearDown() override
    {
        // The client disconnects while the server is still there to answer, and only then is the
        // server stopped.
        connection.SetActive(false);
        server->stop();
    }

    void setNode(const ts::Subscripts &subs, const QByteArray &value)
    {
        // A failing ASSERT returns from this helper only, not from the test that called it. That
        // is also why the helper returns void.
        ASSERT_TRUE(server->store().set("KRVProject", subs, ts::StoredValue{value, false}));
    }

    ts::Subscripts project(std::initializer_list<QByteArray> below)
    {
        // Each path starts at the project name, so project({"AppLogoTime"}) addresses the node
        // ("Shop", "AppLogoTime").
        ts::Subscripts subs{"Shop"};
        for (const QByteArray &b : below)
            subs << b;
        return subs;
    }

    // Members are destroyed in reverse order of declaration, so the connection goes before the
    // server object it talks to.
    std::unique_ptr<ts::TestServer> server;
    TMConnect connection;
};

TEST_F(ProjectLogoTest, NoSplashWhenTheTimeIsZero)
{
    setNode(project({"AppLogoTime"}), "0");
    EXPECT_EQ(ShowProjectLogo(connection, QStringLiteral("Shop")), nullptr);
}

TEST_F(ProjectLogoTest, BuiltInPictureForAMissingProjectThenClosesItself)
{
    // The form deletes itself, so it is held by a QPointer, which turns null at that moment. A
    // plain pointer would dangle and the wait below could not see the end.
    QPointer<TPlayerLogoForm> form = ShowProjectLogo(connection, QStringLiteral("Nope"));
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->timer()->interval(), 1000);  // undefined node
    EXPECT_TRUE(form->timer()->isActive());
    const QImage builtIn = TPlayerLogoForm::builtInPicture();
    EXPECT_EQ(builtIn.size(), QSize(324, 176));
    EXPECT_EQ(form->pictureControl()->pos(), QPoint(3, 2));
    EXPECT_EQ(form->pictureControl()->size(), builtIn.size());
    EXPECT_EQ(form->size(), QSize(324 + TPlayerLogoForm::ExtraWidth, 176 + TPlayerLogoForm::ExtraHeight));
    // The frame is painted black along the edge, the inside stays white.
    const QImage shot = form->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(1, 1)), QColor(Qt::black));
    EXPECT_EQ(QColor(shot.pixel(form->width() - 2, form->height() - 2)), QColor(Qt::black));
    // The picture starts at y = 2 and is 176 high, so it ends well above this point near the
    // bottom. The white seen here is the form's own background.
    EXPECT_EQ(QColor(shot.pixel(5, form->height() - 10)), QColor(Qt::white));

    // When its time is up it closes and frees itself.
    form->timer()->start(1);
    // A form that never closes ends the loop after five seconds and fails the check below instead
    // of hanging the run.
    QDeadlineTimer deadline(5000);
    while (form && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Outside a running event loop, deferred deletes are only done when asked for.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(form.isNull());
}

TEST_F(ProjectLogoTest, ProjectPictureComesFromItsNamedBlob)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bmp;
    QBuffer out(&bmp);
    out.open(QIODevice::WriteOnly);
    // BMP stores the pixels without loss, so the exact red can be expected again after the trip
    // through the server.
    ASSERT_TRUE(picture.save(&out, "BMP"));

    setNode(project({"AppLogo"}), "logo.v2.bmp");
    setNode(project({"AppLogoTime"}), "abc");
    // The blob name is the project, a dot and the text of the AppLogo node: "Shop" + "." +
    // "logo.v2.bmp". The extra dot in the picture's name must not cut it short.
    const int id = connection.CreateBlob(QByteArrayLiteral("Shop.logo.v2.bmp"));
    ASSERT_GT(id, 0);
    // A second buffer starts reading at the first byte, whereas `out` is left standing at the end
    // of what it wrote.
    QBuffer data(&bmp);
    data.open(QIODevice::ReadOnly);
    ASSERT_EQ(connection.WriteBlob(id, &data), id);

    // This test does not wait for the timer to end the form, so it owns the form and deletes it
    // itself.
    std::unique_ptr<TPlayerLogoForm> form(ShowProjectLogo(connection, QStringLiteral("Shop")));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->timer()->interval(), 2000);
    EXPECT_EQ(form->pictureControl()->size(), QSize(40, 30));
    // 40 + 6 by 30 + 25: the form takes its size from the loaded picture plus fixed margins.
    EXPECT_EQ(form->size(), QSize(46, 55));
    EXPECT_EQ(form->pictureControl()->pixmap().toImage().pixelColor(10, 10), QColor(Qt::red));

    // Bytes that are no picture leave the built-in one.
    setNode(project({"AppLogo"}), "broken.bmp");
    // Only AppLogo was changed, so the blob name now becomes "Shop.broken.bmp". The blob does
    // exist, which makes this the case of unreadable content and not of a missing picture.
    const int broken = connection.CreateBlob(QByteArrayLiteral("Shop.broken.bmp"));
    QByteArray junk("not a bitmap");
    QBuffer junkData(&junk);
    junkData.open(QIODevice::ReadOnly);
    ASSERT_EQ(connection.WriteBlob(broken, &junkData), broken);
    std::unique_ptr<TPlayerLogoForm> fallback(ShowProjectLogo(connection, QStringLiteral("Shop")));
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->pictureControl()->size(), QSize(324, 176));
}

} // namespace
