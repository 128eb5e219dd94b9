#pragma once
// The crash layer: what happens to an exception nobody caught and to a fatal signal.
//
// Programs route every exception that escapes an event handler (KorvelApplication::notify) or
// main() to CrashReporter::handleException. Registered hooks see it first and may claim it (a
// program shows its user errors as plain message boxes that way); anything left is turned into a
// report (exception class, message, stack trace) and presented: as a dialog on the GUI thread of
// a program with a screen, and always as text on standard error, so that unattended runs and
// logs keep it too.
//
// Fatal signals and std::terminate cannot show a dialog safely; their handlers write the report
// to standard error and let the process die with the original signal.

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <mutex>
#include <vector>

struct CrashReport {
    QString where;            // where it was caught: "event handler", "main", "terminate" ...
    QString exceptionClass;   // the dynamic type's readable name
    QString message;          // the exception's own text
    QStringList stackTrace;   // one frame a line, innermost first

    // The whole report as text, as it is written to standard error and copied from the dialog.
    QString text() const;
};

class CrashReporter {
public:
    // True when the hook handled the exception and nothing more is to be shown.
    using ExceptionHook = std::function<bool(const std::exception_ptr &error)>;
    using Presenter = std::function<void(const CrashReport &report)>;

    static CrashReporter &instance();

    // Hooks run in the order they were added; one added first runs before every other (a
    // program's own handler that takes the place of the display). The id removes the hook again.
    int addExceptionHook(ExceptionHook hook, bool first = false);
    void removeExceptionHook(int id);

    // Hooks first; when none claims the exception, it is reported and presented. Answers true
    // when a hook handled it. Never throws: an exception escaping a hook or the presenter is
    // written to standard error. A second exception while one is being handled on the same
    // thread is only written to standard error, so a failing dialog cannot recurse.
    bool handleException(const std::exception_ptr &error, const QString &where);

    // The report of an exception, with the stack of the caller (the catch site).
    static CrashReport makeReport(const std::exception_ptr &error, const QString &where);
    // The readable class name and the message of an exception.
    static void describe(const std::exception_ptr &error, QString *exceptionClass, QString *message);
    // The current stack, innermost first, without this function's own frame and skip more.
    static QStringList captureStackTrace(int skip = 0, int maxFrames = 64);

    // Who shows a report. Null restores the default: standard error always, plus the crash
    // dialog on the GUI thread of a program that has a screen (not "offscreen" or "minimal").
    void setPresenter(Presenter presenter);

    // Shown in the crash dialog: where to mail a report (at most 75 characters) and the dialog's
    // caption (at most 50). Longer texts are cut.
    static constexpr int MaxMailAddressLength = 75;
    static constexpr int MaxCaptionLength = 50;
    QString mailAddress() const;
    void setMailAddress(const QString &address);
    QString caption() const;
    void setCaption(const QString &caption);

    // std::terminate and the fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) write
    // their report to standard error; the process then ends with the original signal. Safe to
    // call more than once.
    static void installHandlers();

    // The default presentation, for programs that wrap it.
    static void presentDefault(const CrashReport &report);

private:
    CrashReporter() = default;
    void present(const CrashReport &report);

    mutable std::mutex FMutex;
    struct Hook {
        int id;
        ExceptionHook hook;
    };
    std::vector<Hook> FHooks;
    int FNextHookId = 1;
    Presenter FPresenter;
    QString FMailAddress;
    QString FCaption;
};
