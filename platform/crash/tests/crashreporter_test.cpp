#include "platform/crash/crashdialog.h"
#include "platform/crash/crashreporter.h"
#include "platform/crash/korvelapplication.h"

#include "core/errors.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

// Outside the anonymous namespace: only names with external linkage reach the symbol table.
__attribute__((noinline)) QStringList traceFromNamedFrame()
{
    QStringList trace = CrashReporter::captureStackTrace();
    asm volatile("" ::: "memory"); // keeps this frame from becoming a tail call
    return trace;
}

namespace {

// Restores the reporter's process-wide state after each test.
class CrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CrashReporter::instance().setPresenter([this](const CrashReport &r) { reports.push_back(r); });
    }
    void TearDown() override
    {
        for (int id : hookIds)
            CrashReporter::instance().removeExceptionHook(id);
        CrashReporter::instance().setPresenter(nullptr);
        CrashReporter::instance().setCaption(QString());
        CrashReporter::instance().setMailAddress(QString());
    }
    int addHook(CrashReporter::ExceptionHook hook)
    {
        const int id = CrashReporter::instance().addExceptionHook(std::move(hook));
        hookIds.push_back(id);
        return id;
    }

    std::vector<CrashReport> reports;
    std::vector<int> hookIds;
};

template <typename E>
std::exception_ptr errorOf(E e)
{
    return std::make_exception_ptr(std::move(e));
}

struct NotAnException {
    int code = 7;
};

TEST_F(CrashTest, ReportNamesTheDynamicClassAndMessage)
{
    const struct {
        std::exception_ptr error;
        QString cls;
        QString message;
    } cases[] = {
        {errorOf(EDravexUserError(QStringLiteral("bad input"))), QStringLiteral("EDravexUserError"),
         QStringLiteral("bad input")},
        // Thrown as the base but reported as what it is.
        {[] {
             try {
                 throw ECacheObjectError(QStringLiteral("no class"));
             } catch (const KorvelError &) {
                 return std::current_exception();
             }
         }(),
         QStringLiteral("ECacheObjectError"), QStringLiteral("no class")},
        {errorOf(std::out_of_range("index 9")), QStringLiteral("std::out_of_range"), QStringLiteral("index 9")},
        {errorOf(NotAnException{}), QStringLiteral("(anonymous namespace)::NotAnException"),
         QStringLiteral("An exception that is not derived from std::exception.")},
    };
    for (const auto &c : cases) {
        const CrashReport report = CrashReporter::makeReport(c.error, QStringLiteral("main"));
        EXPECT_EQ(report.exceptionClass, c.cls);
        EXPECT_EQ(report.message, c.message);
        EXPECT_FALSE(report.stackTrace.isEmpty());
        const QString text = report.text();
        EXPECT_TRUE(text.contains(QStringLiteral("Unhandled exception (main)")));
        EXPECT_TRUE(text.contains(QStringLiteral("Exception class: ") + c.cls));
        EXPECT_TRUE(text.contains(QStringLiteral("Message: ") + c.message));
    }
}

TEST_F(CrashTest, StackTraceNamesTheCallingFunction)
{
    const QStringList trace = traceFromNamedFrame();
    ASSERT_FALSE(trace.isEmpty());
    // Innermost first: the caller of captureStackTrace is the first frame, readable.
    EXPECT_TRUE(trace.first().contains(QStringLiteral("traceFromNamedFrame"))) << trace.first().toStdString();
    EXPECT_FALSE(trace.join(QLatin1Char('\n')).contains(QStringLiteral("captureStackTrace")));
}

TEST_F(CrashTest, HooksRunInOrderAndTheFirstClaimStops)
{
    QStringList seen;
    addHook([&](const std::exception_ptr &) {
        seen << QStringLiteral("first");
        return false;
    });
    addHook([&](const std::exception_ptr &e) {
        seen << QStringLiteral("user-errors");
        try {
            std::rethrow_exception(e);
        } catch (const EDravexUserError &) {
            return true;
        } catch (...) {
            return false;
        }
    });
    addHook([&](const std::exception_ptr &) {
        seen << QStringLiteral("last");
        return false;
    });

    EXPECT_TRUE(CrashReporter::instance().handleException(errorOf(EDravexUserError(QStringLiteral("x"))),
                                                          QStringLiteral("main")));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("first"), QStringLiteral("user-errors")}));
    EXPECT_TRUE(reports.empty());

    seen.clear();
    EXPECT_FALSE(CrashReporter::instance().handleException(errorOf(std::runtime_error("boom")), QStringLiteral("main")));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("first"), QStringLiteral("user-errors"), QStringLiteral("last")}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, QStringLiteral("boom"));

    // A removed hook no longer runs.
    CrashReporter::instance().removeExceptionHook(hookIds[1]);
    seen.clear();
    EXPECT_FALSE(CrashReporter::instance().handleException(errorOf(EDravexUserError(QStringLiteral("y"))),
                                                           QStringLiteral("main")));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("first"), QStringLiteral("last")}));
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(CrashTest, FailuresInsideTheLayerNeitherEscapeNorRecurse)
{
    int presented = 0;
    CrashReporter::instance().setPresenter([&](const CrashReport &) {
        ++presented;
        // The dialog itself failing: must not come back into the presenter.
        throw std::runtime_error("dialog failed");
    });
    EXPECT_NO_THROW(CrashReporter::instance().handleException(errorOf(std::runtime_error("first")), QStringLiteral("main")));
    EXPECT_EQ(presented, 1);

    addHook([](const std::exception_ptr &) -> bool { throw std::logic_error("hook failed"); });
    EXPECT_NO_THROW(CrashReporter::instance().handleException(errorOf(std::runtime_error("second")), QStringLiteral("main")));
    EXPECT_EQ(presented, 1); // the hook's failure ended the handling before the presenter

    // The layer is usable again afterwards.
    CrashReporter::instance().setPresenter([this](const CrashReport &r) { reports.push_back(r); });
    CrashReporter::instance().removeExceptionHook(hookIds.back());
    CrashReporter::instance().handleException(errorOf(std::runtime_error("third")), QStringLiteral("main"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, QStringLiteral("third"));
}

TEST_F(CrashTest, MailAddressAndCaptionAreCutToTheirLimits)
{
    const struct {
        int length;
        int mailKept;
        int captionKept;
    } cases[] = {{0, 0, 0}, {50, 50, 50}, {60, 60, 50}, {75, 75, 50}, {90, 75, 50}};
    for (const auto &c : cases) {
        QString text;
        for (int i = 0; i < c.length; ++i)
            text += QChar(u'a' + i % 26);
        CrashReporter::instance().setMailAddress(text);
        CrashReporter::instance().setCaption(text);
        EXPECT_EQ(CrashReporter::instance().mailAddress(), text.left(c.mailKept)) << c.length;
        EXPECT_EQ(CrashReporter::instance().caption(), text.left(c.captionKept)) << c.length;
    }
}

// An object whose event handler fails the way a user's handler may.
class ThrowingObject : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("handler failed");
        if (e->type() == QEvent::Type(QEvent::User + 1))
            throw EDravexUserError(QStringLiteral("Project \"x\" does not exists."));
        return QObject::event(e);
    }
};

TEST_F(CrashTest, TheApplicationFilterCatchesWhatEscapesAnEventHandler)
{
    ASSERT_NE(qobject_cast<KorvelApplication *>(QCoreApplication::instance()), nullptr);
    QList<QString> claimed;
    addHook([&](const std::exception_ptr &e) {
        try {
            std::rethrow_exception(e);
        } catch (const EDravexUserError &u) {
            claimed << u.message();
            return true;
        } catch (...) {
            return false;
        }
    });

    ThrowingObject target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::Type(QEvent::User + 1)));
    QCoreApplication::sendPostedEvents(&target);

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].where, QStringLiteral("event handler"));
    EXPECT_EQ(reports[0].message, QStringLiteral("handler failed"));
    EXPECT_EQ(claimed, QList<QString>{QStringLiteral("Project \"x\" does not exists.")});

    // Sending directly goes through the same filter and answers "not handled".
    QEvent direct(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &direct));
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(CrashTest, DialogShowsTheReportAndCopiesIt)
{
    CrashReporter::instance().setCaption(QStringLiteral("MyApp crashed"));
    CrashReport report = CrashReporter::makeReport(errorOf(std::runtime_error("disk full")), QStringLiteral("main"));
    {
        CrashDialog dialog(report);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("MyApp crashed"));
        EXPECT_EQ(dialog.messageLabel()->text(), QStringLiteral("std::runtime_error: disk full"));
        EXPECT_TRUE(dialog.mailLabel()->isHidden());
        EXPECT_EQ(dialog.traceView()->toPlainText(), report.text());
        dialog.copyButton()->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), report.text());
        dialog.closeButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    CrashReporter::instance().setCaption(QString());
    CrashReporter::instance().setMailAddress(QStringLiteral("bugs@example.org"));
    CrashDialog dialog(report);
    EXPECT_EQ(dialog.windowTitle(), CrashDialog::defaultCaption());
    EXPECT_FALSE(dialog.mailLabel()->isHidden());
    EXPECT_TRUE(dialog.mailLabel()->text().contains(QStringLiteral("bugs@example.org")));
}

using CrashDeathTest = CrashTest;

__attribute__((noinline)) void throwEscaping()
{
    throw std::runtime_error("escaped everything");
}

void throwThroughNoexcept() noexcept
{
    throwEscaping();
}

TEST_F(CrashDeathTest, FatalEndsWriteAReportBeforeDying)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CrashReporter::installHandlers();
            throwThroughNoexcept();
        },
        "Unhandled exception \\(terminate\\)(.|\n)*Exception class: std::runtime_error(.|\n)*Message: escaped "
        "everything(.|\n)*Stack trace:");
    EXPECT_EXIT(
        {
            CrashReporter::installHandlers();
            std::raise(SIGFPE);
        },
        ::testing::KilledBySignal(SIGFPE), "Fatal signal 8 \\(SIGFPE\\)\nStack trace:\n.+");
}

} // namespace
