#include "platform/crash/crashreporter.h"

#include "platform/crash/crashdialog.h"

#include "core/errors.h"

#include <QApplication>
#include <QGuiApplication>
#include <QThread>

#include <cxxabi.h>
#include <execinfo.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>

namespace {

QString demangle(const char *name)
{
    if (!name)
        return QString();
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                     std::free);
    return QString::fromLocal8Bit(status == 0 && readable ? readable.get() : name);
}

// "binary(mangled+0x1f) [0x...]" becomes "binary(readable+0x1f) [0x...]".
QString readableFrame(const char *symbol)
{
    const QByteArray line(symbol);
    const qsizetype open = line.indexOf('(');
    const qsizetype plus = open < 0 ? -1 : line.indexOf('+', open);
    if (open < 0 || plus < 0 || plus == open + 1)
        return QString::fromLocal8Bit(line);
    const QByteArray mangled = line.mid(open + 1, plus - open - 1);
    return QString::fromLocal8Bit(line.left(open + 1)) + demangle(mangled.constData())
        + QString::fromLocal8Bit(line.mid(plus));
}

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

void writeText(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    writeAll(STDERR_FILENO, bytes.constData(), size_t(bytes.size()));
}

thread_local bool tHandling = false;

// ---- Fatal signals: only async-signal-safe calls from here on --------------------------------

const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    }
    return "signal";
}

void writeLiteral(const char *text) { writeAll(STDERR_FILENO, text, std::strlen(text)); }

void writeNumber(int value)
{
    char digits[16];
    int n = 0;
    unsigned v = value < 0 ? 0u : unsigned(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0 && n < 16);
    char out[16];
    for (int i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    writeAll(STDERR_FILENO, out, size_t(n));
}

void onFatalSignal(int sig)
{
    writeLiteral("\nFatal signal ");
    writeNumber(sig);
    writeLiteral(" (");
    writeLiteral(signalName(sig));
    writeLiteral(")\nStack trace:\n");
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
    // SA_RESETHAND put the default action back; the original signal ends the process with the
    // status a parent expects from it.
    ::raise(sig);
}

[[noreturn]] void onTerminate()
{
    const std::exception_ptr error = std::current_exception();
    CrashReport report;
    if (error) {
        report = CrashReporter::makeReport(error, QStringLiteral("terminate"));
    } else {
        report.where = QStringLiteral("terminate");
        report.message = QStringLiteral("The program was ended without an exception (std::terminate).");
        report.stackTrace = CrashReporter::captureStackTrace();
    }
    writeText(report.text());
    // The report is out already; the abort must not print a second one.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

alignas(16) char gAlternateStack[64 * 1024];

} // namespace

QString CrashReport::text() const
{
    QString out = QStringLiteral("Unhandled exception (%1)\n").arg(where.isEmpty() ? QStringLiteral("unknown place") : where);
    if (!exceptionClass.isEmpty())
        out += QStringLiteral("Exception class: %1\n").arg(exceptionClass);
    out += QStringLiteral("Message: %1\n").arg(message);
    out += QStringLiteral("Stack trace:\n");
    for (qsizetype i = 0; i < stackTrace.size(); ++i)
        out += QStringLiteral("  #%1 %2\n").arg(i).arg(stackTrace.at(i));
    return out;
}

CrashReporter &CrashReporter::instance()
{
    static CrashReporter reporter;
    return reporter;
}

int CrashReporter::addExceptionHook(ExceptionHook hook, bool first)
{
    std::lock_guard<std::mutex> lock(FMutex);
    const int id = FNextHookId++;
    if (first)
        FHooks.insert(FHooks.begin(), {id, std::move(hook)});
    else
        FHooks.push_back({id, std::move(hook)});
    return id;
}

void CrashReporter::removeExceptionHook(int id)
{
    std::lock_guard<std::mutex> lock(FMutex);
    std::erase_if(FHooks, [id](const Hook &h) { return h.id == id; });
}

bool CrashReporter::handleException(const std::exception_ptr &error, const QString &where)
{
    if (!error)
        return false;
    if (tHandling) {
        // The hook or the dialog failed in turn: report that one plainly and stop here.
        writeText(QStringLiteral("Exception while handling an exception:\n") + makeReport(error, where).text());
        return false;
    }
    tHandling = true;
    struct Reset {
        ~Reset() { tHandling = false; }
    } reset;

    std::vector<Hook> hooks;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        hooks = FHooks;
    }
    try {
        for (const Hook &h : hooks) {
            if (h.hook && h.hook(error))
                return true;
        }
        present(makeReport(error, where));
    } catch (...) {
        writeText(QStringLiteral("Exception in the crash layer:\n")
                  + makeReport(std::current_exception(), QStringLiteral("crash layer")).text()
                  + QStringLiteral("while handling:\n") + makeReport(error, where).text());
    }
    return false;
}

void CrashReporter::describe(const std::exception_ptr &error, QString *exceptionClass, QString *message)
{
    QString cls;
    QString msg;
    try {
        std::rethrow_exception(error);
    } catch (const KorvelError &e) {
        cls = demangle(typeid(e).name());
        msg = e.message();
    } catch (const std::exception &e) {
        cls = demangle(typeid(e).name());
        msg = QString::fromLocal8Bit(e.what());
    } catch (...) {
        const std::type_info *type = abi::__cxa_current_exception_type();
        cls = type ? demangle(type->name()) : QStringLiteral("unknown");
        msg = QStringLiteral("An exception that is not derived from std::exception.");
    }
    if (exceptionClass)
        *exceptionClass = cls;
    if (message)
        *message = msg;
}

CrashReport CrashReporter::makeReport(const std::exception_ptr &error, const QString &where)
{
    CrashReport report;
    report.where = where;
    describe(error, &report.exceptionClass, &report.message);
    report.stackTrace = captureStackTrace(1);
    return report;
}

QStringList CrashReporter::captureStackTrace(int skip, int maxFrames)
{
    if (maxFrames <= 0)
        return {};
    std::vector<void *> frames(size_t(maxFrames) + size_t(qMax(skip, 0)) + 1);
    const int count = ::backtrace(frames.data(), int(frames.size()));
    std::unique_ptr<char *, void (*)(void *)> symbols(::backtrace_symbols(frames.data(), count), std::free);
    QStringList out;
    if (!symbols)
        return out;
    QStringList all;
    for (int i = 0; i < count; ++i)
        all << readableFrame(symbols.get()[i]);
    // Frame 0 is normally this function, but a sanitizer's interceptor of backtrace() may come
    // first; start after this function's own frame wherever it is.
    int first = 1;
    for (int i = 0; i < qMin(count, 4); ++i) {
        if (all.at(i).contains(QLatin1String("CrashReporter::captureStackTrace")))
            first = i + 1;
    }
    for (int i = first + qMax(skip, 0); i < count && out.size() < maxFrames; ++i)
        out << all.at(i);
    return out;
}

void CrashReporter::setPresenter(Presenter presenter)
{
    std::lock_guard<std::mutex> lock(FMutex);
    FPresenter = std::move(presenter);
}

QString CrashReporter::mailAddress() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FMailAddress;
}

void CrashReporter::setMailAddress(const QString &address)
{
    std::lock_guard<std::mutex> lock(FMutex);
    FMailAddress = address.left(MaxMailAddressLength);
}

QString CrashReporter::caption() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FCaption;
}

void CrashReporter::setCaption(const QString &caption)
{
    std::lock_guard<std::mutex> lock(FMutex);
    FCaption = caption.left(MaxCaptionLength);
}

void CrashReporter::present(const CrashReport &report)
{
    Presenter presenter;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        presenter = FPresenter;
    }
    if (presenter)
        presenter(report);
    else
        presentDefault(report);
}

void CrashReporter::presentDefault(const CrashReport &report)
{
    writeText(report.text());
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return;
    // Nobody could see or close a dialog on these platforms; it would only hang the process.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    CrashDialog dialog(report);
    dialog.exec();
}

void CrashReporter::installHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // backtrace() loads its unwinder on first use, which allocates; do it now, not inside a
        // signal handler.
        void *warm[2];
        ::backtrace(warm, 2);

        stack_t stack{};
        stack.ss_sp = gAlternateStack;
        stack.ss_size = sizeof gAlternateStack;
        ::sigaltstack(&stack, nullptr); // a stack overflow still gets its report

        struct sigaction action{};
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_ONSTACK;
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            ::sigaction(sig, &action, nullptr);
        std::set_terminate(onTerminate);
    });
}
