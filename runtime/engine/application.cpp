#include "runtime/engine/application.h"

#include "runtime/engine/dm.h"
#include "runtime/engine/forms.h"
#include "runtime/engine/startupoptions.h"
#include "runtime/engine/watchform.h"

#include "runtime/controls/mcontrol.h"
#include "runtime/objects/classbuilder.h"
#include "runtime/objects/graphics.h"
#include "runtime/objects/graphicsobjects.h"
#include "runtime/objects/strings.h"

#include "core/delphifloat.h"
#include "core/prompts.h"
#include "platform/crash/crashreporter.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QProxyStyle>
#include <QScreen>
#include <QToolTip>
#include <QUrl>
#include <QWidget>

#include <cerrno>
#include <cstring>

// ---- Run state ----------------------------------------------------------------------------------

namespace {

struct RunState {
    QPointer<QWidget> mainForm;
    bool terminated = false;
    QPointer<QEventLoop> loop;
};

RunState &runState()
{
    static RunState state;
    return state;
}

TMApplication *&theInstance()
{
    static TMApplication *instance = nullptr;
    return instance;
}

} // namespace

QWidget *ApplicationMainForm()
{
    return runState().mainForm.data();
}

void SetApplicationMainForm(QWidget *form)
{
    runState().mainForm = form;
}

void ApplicationTerminate()
{
    RunState &state = runState();
    state.terminated = true;
    if (state.loop)
        state.loop->quit();
}

bool ApplicationTerminated()
{
    return runState().terminated;
}

void ResetApplicationRun()
{
    RunState &state = runState();
    state.terminated = false;
    state.mainForm = nullptr;
}

void RunApplicationLoop()
{
    RunState &state = runState();
    if (state.terminated)
        return;
    QEventLoop loop;
    state.loop = &loop;
    loop.exec();
    state.loop = nullptr;
}

// ---- Formats ------------------------------------------------------------------------------------

namespace {

QChar firstOr(const QString &text, QChar fallback)
{
    return text.isEmpty() ? fallback : text.at(0);
}

TFormatSettings systemFormats()
{
    const QLocale locale = QLocale::system();
    TFormatSettings f;
    f.CurrencyString = locale.currencySymbol();
    f.ThousandSeparator = firstOr(locale.groupSeparator(), QLatin1Char(','));
    f.DateSeparator = QLatin1Char('/');
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    for (QChar c : shortDate) {
        if (!c.isLetter()) {
            f.DateSeparator = c;
            break;
        }
    }
    f.ShortDateFormat = shortDate;
    f.LongDateFormat = locale.dateFormat(QLocale::LongFormat);
    f.TimeSeparator = QLatin1Char(':');
    f.TimeAMString = locale.amText();
    f.TimePMString = locale.pmText();
    f.ShortTimeFormat = locale.timeFormat(QLocale::ShortFormat);
    f.LongTimeFormat = locale.timeFormat(QLocale::LongFormat);
    f.ListSeparator = locale.decimalPoint() == QLatin1String(",") ? QLatin1Char(';') : QLatin1Char(',');
    for (int m = 1; m <= 12; ++m) {
        f.ShortMonthNames << locale.monthName(m, QLocale::ShortFormat);
        f.LongMonthNames << locale.monthName(m, QLocale::LongFormat);
    }
    // The tables run Sunday first; Qt counts Monday as 1 and Sunday as 7.
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d;
        f.ShortDayNames << locale.dayName(qtDay, QLocale::ShortFormat);
        f.LongDayNames << locale.dayName(qtDay, QLocale::LongFormat);
    }
    return f;
}

// A one-character separator from a text: its first character, a blank for the empty text.
QChar separatorOf(const QString &text)
{
    return text.isEmpty() ? QLatin1Char(' ') : text.at(0);
}

// The name table a "Get.../Set...Names" method works on, and its size.
QStringList *nameTable(const QString &method)
{
    TFormatSettings &f = FormatSettings();
    if (method.endsWith(QLatin1String("ShortMonthNames")))
        return &f.ShortMonthNames;
    if (method.endsWith(QLatin1String("LongMonthNames")))
        return &f.LongMonthNames;
    if (method.endsWith(QLatin1String("ShortDayNames")))
        return &f.ShortDayNames;
    return &f.LongDayNames;
}

} // namespace

TFormatSettings &FormatSettings()
{
    static TFormatSettings settings = systemFormats();
    return settings;
}

void ResetFormatSettings()
{
    FormatSettings() = systemFormats();
    resetKorvelDecimalSeparator();
}

// ---- Execute ------------------------------------------------------------------------------------

QString TMApplication::ExecuteIn(const QString &directory)
{
    return directory.isEmpty() ? QDir::currentPath() : directory;
}

QString TMApplication::Execute(const QString &commandLine, const QString &directory, int waitMs)
{
    const QStringList words = QProcess::splitCommand(commandLine);
    const QString program = words.value(0);
    const QStringList arguments = words.mid(1);
    const QString workingDirectory = ExecuteIn(directory);
    // The system's own text for a program that cannot be started, without Qt's prefixes.
    auto startError = [&](const QString &qtText) {
        if (program.isEmpty())
            return qtText;
        if (!QDir(workingDirectory).exists())
            return QString::fromLocal8Bit(std::strerror(ENOENT));
        const int colon = int(qtText.lastIndexOf(QLatin1String(": ")));
        return colon >= 0 ? qtText.mid(colon + 2) : qtText;
    };
    if (waitMs == 0) {
        QProcess probe;
        probe.setProgram(program);
        probe.setArguments(arguments);
        probe.setWorkingDirectory(workingDirectory);
        qint64 pid = 0;
        if (!probe.startDetached(&pid)) {
            // startDetached gives no reason; a plain start on a program that cannot run does.
            QProcess check;
            check.setWorkingDirectory(workingDirectory);
            check.start(program, arguments);
            check.waitForStarted(2000);
            return startError(check.errorString());
        }
        return QStringLiteral("True");
    }
    auto *process = new QProcess();
    process->setWorkingDirectory(workingDirectory);
    process->start(program, arguments);
    if (!process->waitForStarted(-1)) {
        const QString text = startError(process->errorString());
        delete process;
        return text;
    }
    if (process->waitForFinished(waitMs < 0 ? -1 : waitMs)) {
        const QString code = QString::number(quint32(process->exitCode()));
        delete process;
        return code;
    }
    if (process->state() == QProcess::NotRunning) {
        const QString text = process->errorString();
        delete process;
        return text;
    }
    // The program goes on running after the time-out, as a started program does; its handle is
    // dropped once it ends.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return QStringLiteral("Time-out interval elapsed");
}

// ---- TMApplication ------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMApplication)

namespace {

int messageBoxResult(const TMArgs &a)
{
    const int flags = a.Int(3);
    static const TMsgDlgButtons buttonSets[] = {mbOK,          mbOKCancel,
                                                mbAbortRetryIgnore, mbYesNoCancel,
                                                mbYesNo,       TMsgDlgButtons(mbRetry) | mbCancel};
    const int kind = flags & 0x0F;
    const TMsgDlgButtons buttons = kind < 6 ? buttonSets[kind] : TMsgDlgButtons(mbOK);
    TMsgDlgType type = mtCustom;
    switch (flags & 0xF0) {
    case 0x10: type = mtError; break;
    case 0x20: type = mtConfirmation; break;
    case 0x30: type = mtWarning; break;
    case 0x40: type = mtInformation; break;
    default: break;
    }
    return userPrompts()->message(a.Text(1), type, buttons, a.Text(2));
}

QString nameAt(const QString &method, const TMArgs &a, int limit)
{
    int index = 1;
    if (!parseArgInt(a.Bytes(1), &index))
        index = 1;
    if (index < 1 || index > limit)
        return QString();
    return nameTable(method)->value(index - 1);
}

void setNameAt(const QString &method, const TMArgs &a, int limit)
{
    int index = 1;
    if (!parseArgInt(a.Bytes(1), &index))
        index = 1;
    if (index < 1 || index > limit)
        return;
    (*nameTable(method))[index - 1] = a.Text(2);
}

QWidget *mainWindow()
{
    return ApplicationMainForm();
}

// The application's hint timing: the wait before a hint shows is HintPause.
class HintTimingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay) {
            if (const TMApplication *app = TMApplication::instance())
                return qMax(0, app->HintPause);
        }
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// New window flags recreate the window, which hides it: a shown window is shown again.
void setStayOnTop(QWidget &window, bool onTop)
{
    const Qt::WindowFlags flags = window.windowFlags();
    if (bool(flags & Qt::WindowStaysOnTopHint) == onTop)
        return;
    const bool visible = window.isVisible();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        window.show();
}

// The help commands the requests send: context help, and a macro (a jump) for the viewer.
constexpr int kHelpContext = 0x0001;
constexpr int kHelpCommand = 0x0102;

} // namespace

void TMApplication::declare(TMClassBuilder<TMApplication> &c)
{
    using A = TMApplication;
    auto &f = FormatSettings;
    c.property("DecimalSeparator", [](A &) { return QString(QLatin1Char(korvelDecimalSeparator())); },
               [](A &, const QString &v) { setKorvelDecimalSeparator(char(separatorOf(v).toLatin1())); })
        .property("CurrencyString", [f](A &) { return f().CurrencyString; },
                  [f](A &, const QString &v) { f().CurrencyString = v; })
        .property("CurrencyFormat", [f](A &) { return f().CurrencyFormat; }, [f](A &, int v) { f().CurrencyFormat = v; })
        .property("NegCurrFormat", [f](A &) { return f().NegCurrFormat; }, [f](A &, int v) { f().NegCurrFormat = v; })
        .property("ThousandSeparator", [f](A &) { return QString(f().ThousandSeparator); },
                  [f](A &, const QString &v) { f().ThousandSeparator = separatorOf(v); })
        .property("CurrencyDecimals", [f](A &) { return f().CurrencyDecimals; },
                  [f](A &, int v) { f().CurrencyDecimals = v; })
        .property("DateSeparator", [f](A &) { return QString(f().DateSeparator); },
                  [f](A &, const QString &v) { f().DateSeparator = separatorOf(v); })
        .property("ShortDateFormat", [f](A &) { return f().ShortDateFormat; },
                  [f](A &, const QString &v) { f().ShortDateFormat = v; })
        .property("LongDateFormat", [f](A &) { return f().LongDateFormat; },
                  [f](A &, const QString &v) { f().LongDateFormat = v; })
        .property("TimeSeparator", [f](A &) { return QString(f().TimeSeparator); },
                  [f](A &, const QString &v) { f().TimeSeparator = separatorOf(v); })
        .property("TimeAMString", [f](A &) { return f().TimeAMString; }, [f](A &, const QString &v) { f().TimeAMString = v; })
        .property("TimePMString", [f](A &) { return f().TimePMString; }, [f](A &, const QString &v) { f().TimePMString = v; })
        .property("ShortTimeFormat", [f](A &) { return f().ShortTimeFormat; },
                  [f](A &, const QString &v) { f().ShortTimeFormat = v; })
        .property("LongTimeFormat", [f](A &) { return f().LongTimeFormat; },
                  [f](A &, const QString &v) { f().LongTimeFormat = v; })
        .property("TwoDigitYearCenturyWindow", [f](A &) { return f().TwoDigitYearCenturyWindow; },
                  [f](A &, quint16 v) { f().TwoDigitYearCenturyWindow = v; })
        .property("ListSeparator", [f](A &) { return QString(f().ListSeparator); },
                  [f](A &, const QString &v) { f().ListSeparator = separatorOf(v); })
        .property("KeyboardLayout", &A::KeyboardLayout, &A::SetKeyboardLayout)
        .property("ClientState", &A::ClientState, &A::SetClientState)
        .property("Active", [](A &) { return QGuiApplication::applicationState() == Qt::ApplicationActive; })
        .property("AllowTesting", [](A &w) { return w.AllowTesting; }, [](A &w, bool v) { w.AllowTesting = v; })
        .property("HelpFile", [](A &w) { return w.HelpFile; }, [](A &w, const QString &v) { w.HelpFile = v; })
        .property("Hint", [](A &w) { return w.Hint; },
                  [](A &w, const QString &v) {
                      const bool changed = w.Hint != v;
                      w.Hint = v;
                      if (changed)
                          w.DoHint();
                  })
        .property("HintColor", [](A &w) { return w.HintColor; }, [](A &w, int v) { w.HintColor = v; })
        .property("HintHidePause", [](A &w) { return w.HintHidePause; }, [](A &w, int v) { w.HintHidePause = v; })
        .property("HintPause", [](A &w) { return w.HintPause; }, [](A &w, int v) { w.HintPause = v; })
        .property("HintShortCuts", [](A &w) { return w.HintShortCuts; }, [](A &w, bool v) { w.HintShortCuts = v; })
        .property("HintShortPause", [](A &w) { return w.HintShortPause; }, [](A &w, int v) { w.HintShortPause = v; })
        .property("Icon", &A::Icon, &A::SetIconFrom)
        .property("MainForm", &A::MainForm)
        .property("BiDiMode", [](A &w) { return w.BiDiMode; },
                  [](A &w, TBiDiMode v) {
                      w.BiDiMode = v;
                      QGuiApplication::setLayoutDirection(v == bdLeftToRight ? Qt::LeftToRight : Qt::RightToLeft);
                  })
        .property("ShowHint", [](A &w) { return w.ShowHint; }, [](A &w, bool v) { w.ShowHint = v; })
        .property("ShowMainForm", [](A &w) { return w.ShowMainForm; }, [](A &w, bool v) { w.ShowMainForm = v; })
        .property("Terminated", [](A &) { return ApplicationTerminated(); })
        .property("Title", &A::Title, &A::SetTitle)
        .property("ScreenHeight", [](A &) {
            QScreen *screen = QGuiApplication::primaryScreen();
            return screen ? screen->geometry().height() : 0;
        })
        .property("ScreenWidth", [](A &) {
            QScreen *screen = QGuiApplication::primaryScreen();
            return screen ? screen->geometry().width() : 0;
        })
        .property("ScreenCursor",
                  [](A &) {
                      const QCursor *cursor = QGuiApplication::overrideCursor();
                      return cursor && cursor->shape() == Qt::WaitCursor ? -11 : 0;
                  },
                  [](A &, int v) {
                      while (QGuiApplication::overrideCursor())
                          QGuiApplication::restoreOverrideCursor();
                      if (v == -11)
                          QGuiApplication::setOverrideCursor(Qt::WaitCursor);
                  })
        .property("ScreenPixelsPerInch", [](A &) {
            QScreen *screen = QGuiApplication::primaryScreen();
            return screen ? qRound(screen->logicalDotsPerInch()) : 96;
        })
        .property("Fonts", &A::Fonts, &A::SetFonts)
        .property("ClipboardText", &A::ClipboardText, &A::SetClipboardText)
        .property("UpdateFormatSettings", [](A &w) { return w.UpdateFormatSettings; },
                  [](A &w, bool v) { w.UpdateFormatSettings = v; })
        .property("UpdateMetricSettings", [](A &w) { return w.UpdateMetricSettings; },
                  [](A &w, bool v) { w.UpdateMetricSettings = v; })
        .property("CrashReportEMailAddress", [](A &) { return CrashReporter::instance().mailAddress(); },
                  [](A &, const QString &v) { CrashReporter::instance().setMailAddress(v.left(75)); })
        .property("CrashReportCaption", [](A &) { return CrashReporter::instance().caption(); },
                  [](A &, const QString &v) { CrashReporter::instance().setCaption(v.left(50)); })
        .event("OnActivate")
        .event("OnDeactivate")
        .event("OnException")
        .event("OnIdle")
        .event("OnHelp")
        .event("OnHint")
        .event("OnMinimize")
        .event("OnRestore")
        .method("Execute", [](A &, const TMArgs &a) { return Execute(a.Text(1), a.Text(2), a.Int(3)); })
        .method("ExeName", [](A &) { return QCoreApplication::applicationFilePath(); });
    for (const char *name : {"GetShortMonthNames", "GetLongMonthNames", "GetShortDayNames", "GetLongDayNames"}) {
        const QString method = QString::fromLatin1(name);
        const int limit = method.contains(QLatin1String("Month")) ? 12 : 7;
        c.method(name, [method, limit](A &, const TMArgs &a) { return nameAt(method, a, limit); });
    }
    for (const char *name : {"SetShortMonthNames", "SetLongMonthNames", "SetShortDayNames", "SetLongDayNames"}) {
        const QString method = QString::fromLatin1(name);
        const int limit = method.contains(QLatin1String("Month")) ? 12 : 7;
        c.method(name, [method, limit](A &, const TMArgs &a) { setNameAt(method, a, limit); });
    }
    c.method("GetClientIP",
             [](A &w) { return w.Connection() ? w.Connection()->GetLocalIPAddress() : QString(); })
        .method("ShowWatch", [](A &w) { ShowWatchModal(w); })
        .method("BringToFront", [](A &) {
            if (QWidget *main = mainWindow()) {
                main->raise();
                main->activateWindow();
            }
        })
        .method("CancelHint", [](A &) { QToolTip::hideText(); })
        .method("HideHint", [](A &) { QToolTip::hideText(); })
        // OnMinimize and OnRestore follow from the main form's state change.
        .method("Minimize", [](A &) {
            if (QWidget *main = mainWindow())
                main->showMinimized();
        })
        .method("NormalizeAllTopMosts", [](A &w) { w.NormalizeTopMosts(true); })
        .method("NormalizeTopMosts", [](A &w) { w.NormalizeTopMosts(false); })
        .method("RestoreTopMosts", [](A &w) { w.RestoreTopMosts(); })
        .method("ProcessMessages", [](A &) { QCoreApplication::processEvents(); })
        .method("Restore", [](A &) {
            if (QWidget *main = mainWindow())
                main->showNormal();
        })
        .method("Terminate", [](A &) { ApplicationTerminate(); })
        .method("HelpCommand", [](A &w, const TMArgs &a) { return w.HelpRequest(a.Int(1), a.Int(2)); })
        .method("HelpContext", [](A &w, const TMArgs &a) { return w.HelpRequest(kHelpContext, a.Int(1)); })
        // A jump carries a text the event's integer data cannot hold; the viewer gets it.
        .method("HelpJump", [](A &w, const TMArgs &a) { return w.HelpRequest(kHelpCommand, 0, a.Text(1)); })
        .method("MessageBox", [](A &, const TMArgs &a) { return messageBoxResult(a); })
        .method("MessageBeep", [](A &, const TMArgs &a) { return MessageBeep(a.Int(1)); });
}

TMApplication::TMApplication(QObject *owner) : TMComponent(owner)
{
    if (theInstance())
        throw EApplicationCreate(QStringLiteral("Cannot create more then 1 object of TMApplication"));
    if (QCoreApplication *app = QCoreApplication::instance())
        SetWrappedObject(app, Ownership::Adopted);
    theInstance() = this;
    FIconObject = new GraphicObject(GraphicKind::Icon, this);
    FIcon = createWrapper<TMIcon>(this);
    FIcon->AttachGraphic(FIconObject);
    FFontNames = new StringListObject(this);
    for (const QString &family : QFontDatabase::families())
        FFontNames->add(family);
    FFonts = createWrapper<TMStrings>(this);
    FFonts->AttachStrings(FFontNames);
}

TMApplication::~TMApplication()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    QObject::disconnect(FStateConnection);
    QObject::disconnect(FIdleConnection);
    if (FExceptionHook)
        CrashReporter::instance().removeExceptionHook(FExceptionHook);
    // Forms normalized for a message that never ended keep the program's promise all the same.
    FTopMostLevel = qMin(FTopMostLevel, 1);
    RestoreTopMosts();
    if (theInstance() == this)
        theInstance() = nullptr;
}

TMApplication *TMApplication::instance()
{
    return theInstance();
}

void TMApplication::SetConnection(TMConnect *connection)
{
    TMComponent::SetConnection(connection);
    if (FIcon)
        FIcon->SetConnection(connection);
}

void TMApplication::BindEvents()
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        app->installEventFilter(this);
        QObject::disconnect(FStateConnection);
        QPointer<TMApplication> self(this);
        FStateConnection = QObject::connect(app, &QGuiApplication::applicationStateChanged, this,
                                            [self](Qt::ApplicationState state) {
                                                if (!self)
                                                    return;
                                                if (state == Qt::ApplicationActive)
                                                    self->DoActivate();
                                                else if (state == Qt::ApplicationInactive)
                                                    self->DoDeactivate();
                                            });
        // The event loop is about to wait: the program is idle.
        QObject::disconnect(FIdleConnection);
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(app->thread())) {
            FIdleConnection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                                               [self] {
                                                   if (self)
                                                       self->idle();
                                               });
        }
        if (!dynamic_cast<HintTimingStyle *>(QApplication::style()))
            QApplication::setStyle(new HintTimingStyle(QApplication::style()->name()));
    }
    // Ahead of the program's own display of exceptions, which it replaces once bound.
    if (!FExceptionHook) {
        QPointer<TMApplication> self(this);
        FExceptionHook = CrashReporter::instance().addExceptionHook(
            [self](const std::exception_ptr &error) { return self && self->HandleException(error); }, true);
    }
    TMComponent::BindEvents();
}

void TMApplication::SetIconFrom(TMIcon *icon)
{
    if (FIcon && icon && icon != FIcon)
        FIcon->Assign(icon);
}

QString TMApplication::ClientState() const
{
    TDM *dm = FDM.data();
    if (!dm && Connection())
        dm = qobject_cast<TDM *>(Connection()->parent());
    return ClientStateToText(dm ? dm->ClientState() : TClientState::Wait);
}

void TMApplication::SetClientState(const QString &value)
{
    TDM *dm = FDM.data();
    if (!dm && Connection())
        dm = qobject_cast<TDM *>(Connection()->parent());
    if (!dm)
        return;
    // Only the exact names switch; anything else (another letter case included) is ignored.
    for (TClientState state : {TClientState::Loading, TClientState::NoWait, TClientState::Wait}) {
        if (value == ClientStateToText(state)) {
            dm->SetLoadState(state);
            return;
        }
    }
}

QString TMApplication::KeyboardLayout() const
{
    // The toolkit names no layout identifier of the system's kind.
    return QString();
}

void TMApplication::SetKeyboardLayout(const QString &)
{
    // Layouts cannot be switched from inside a toolkit program; the request is accepted and
    // ignored.
}

QString TMApplication::ClipboardText() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

void TMApplication::SetClipboardText(const QString &value)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(value);
    }
}

TMComponent *TMApplication::MainForm() const
{
    QWidget *form = ApplicationMainForm();
    return form ? wrapperOfObject(form) : nullptr;
}

QString TMApplication::Title() const
{
    return QGuiApplication::applicationDisplayName();
}

void TMApplication::SetTitle(const QString &value)
{
    QGuiApplication::setApplicationDisplayName(value);
}

void TMApplication::DoActivate()
{
    FireEvent(QStringLiteral("OnActivate"));
}

void TMApplication::DoDeactivate()
{
    FireEvent(QStringLiteral("OnDeactivate"));
}

void TMApplication::DoHint()
{
    FireEvent(QStringLiteral("OnHint"));
}

void TMApplication::DoMinimize()
{
    FireEvent(QStringLiteral("OnMinimize"));
}

void TMApplication::DoRestore()
{
    FireEvent(QStringLiteral("OnRestore"));
}

void TMApplication::DoException(const QString &className, const QString &message)
{
    FireEvent(QStringLiteral("OnException"), {className, message});
}

void TMApplication::idle()
{
    // An idle handler that runs the loop itself (a message box from the server) is not idle
    // again meanwhile.
    if (FInIdle)
        return;
    FInIdle = true;
    QPointer<TMApplication> self(this);
    bool done = true;
    try {
        done = DoIdle(true);
    } catch (...) {
        if (self)
            FInIdle = false;
        throw;
    }
    if (!self)
        return;
    FInIdle = false;
    // Not done: the loop must not wait, so the server is asked again at once.
    if (!done) {
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread()))
            dispatcher->wakeUp();
    }
}

bool TMApplication::HandleException(const std::exception_ptr &error)
{
    const QString eventName = QStringLiteral("OnException");
    if (!OnEvent || !OnIsEventBound || !OnIsEventBound(this, eventName))
        return false;
    TMConnect *connection = Connection();
    if (!connection || !connection->Active())
        return false;
    QString className, message;
    CrashReporter::describe(error, &className, &message);
    try {
        DoException(className, message);
    } catch (const std::exception &) {
        // The server could not be told: the program shows the exception itself.
        return false;
    }
    return true;
}

void TMApplication::NormalizeTopMosts(bool includeMainForm)
{
    if (FTopMostLevel++ > 0)
        return;
    QWidget *main = ApplicationMainForm();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!(window->windowFlags() & Qt::WindowStaysOnTopHint) || (window == main && !includeMainForm))
            continue;
        FNormalizedTopMosts.append(window);
        setStayOnTop(*window, false);
    }
}

void TMApplication::RestoreTopMosts()
{
    if (FTopMostLevel == 0 || --FTopMostLevel > 0)
        return;
    const QList<QPointer<QWidget>> windows = std::exchange(FNormalizedTopMosts, {});
    for (const QPointer<QWidget> &window : windows) {
        if (window)
            setStayOnTop(*window, true);
    }
}

bool TMApplication::MessageBeep(int)
{
    // The bell has one sound: the kinds of the system's message beeps all ring it.
    const QString platform = QGuiApplication::platformName();
    const bool audible = platform == QLatin1String("xcb") || platform == QLatin1String("windows")
        || platform == QLatin1String("cocoa");
    if (audible)
        QApplication::beep();
    return audible;
}

bool TMApplication::showHint(QWidget *widget, const QPoint &globalPos)
{
    // "short|long": the short part shows, the long one becomes the application's hint.
    const auto *control = dynamic_cast<TMControl *>(wrapperOfObject(widget));
    const QString hint = control ? control->Hint() : widget->toolTip();
    if (hint.isEmpty() || widget->toolTip().isEmpty())
        return false;
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    const QString shortHint = bar < 0 ? hint : hint.left(bar);
    const QString longHint = bar < 0 ? hint : hint.mid(bar + 1);
    QPointer<TMApplication> self(this);
    QPointer<QWidget> guard(widget);
    if (Hint != longHint) {
        Hint = longHint;
        DoHint();
    }
    if (!self || !guard)
        return true;
    if (!ShowHint || shortHint.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QPalette palette = QToolTip::palette();
    const QColor color = colorFromTColor(HintColor);
    if (color.isValid())
        palette.setColor(QPalette::ToolTipBase, color);
    QToolTip::setPalette(palette);
    QToolTip::showText(globalPos, shortHint, widget, QRect(), HintHidePause);
    return true;
}

bool TMApplication::DoIdle(bool done)
{
    const TMEventReply reply = FireEvent(QStringLiteral("OnIdle"), {done});
    return reply.Sent() ? reply.Bool(2) : done;
}

bool TMApplication::DoHelp(int command, int data, bool &callHelp)
{
    const TMEventReply reply = FireEvent(QStringLiteral("OnHelp"), {command, data, callHelp, true});
    if (!reply.Sent())
        return true;
    callHelp = reply.Bool(4);
    return reply.Bool(5);
}

TMApplication::HelpViewer &TMApplication::helpViewer()
{
    static HelpViewer viewer = [](const QString &file, int, int, const QString &) {
        return !file.isEmpty() && QFileInfo::exists(file) && QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    };
    return viewer;
}

bool TMApplication::HelpRequest(int command, int data, const QString &jump)
{
    QPointer<TMApplication> self(this);
    bool callHelp = true;
    bool result = false;
    TMForm *form = dynamic_cast<TMForm *>(wrapperOfObject(QApplication::activeWindow()));
    QPointer<TMForm> formGuard(form);
    if (form)
        result = form->DoHelp(data, callHelp);
    else
        result = DoHelp(command, data, callHelp);
    if (!callHelp)
        return result;
    QString file = formGuard ? formGuard->HelpFile : QString();
    if (file.isEmpty() && self)
        file = HelpFile;
    const HelpViewer &viewer = helpViewer();
    return viewer ? viewer(file, command, data, jump) : false;
}

bool TMApplication::DebugKeyEnabled(const QStringList &arguments)
{
    return ::DebugKeyEnabled(arguments);
}

QStringList TMApplication::DebugKeyArguments() const
{
    return FDebugKeyArguments ? *FDebugKeyArguments : QCoreApplication::arguments();
}

void TMApplication::SetDebugKeyArguments(const QStringList &arguments)
{
    FDebugKeyArguments = arguments;
}

bool TMApplication::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange && watched->isWidgetType() && watched == ApplicationMainForm()) {
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        const bool was = change->oldState() & Qt::WindowMinimized;
        const bool now = static_cast<QWidget *>(watched)->windowState() & Qt::WindowMinimized;
        if (!was && now)
            DoMinimize();
        else if (was && !now)
            DoRestore();
        return false;
    }
    if (event->type() == QEvent::ToolTip && watched->isWidgetType())
        return showHint(static_cast<QWidget *>(watched), static_cast<QHelpEvent *>(event)->globalPos());
    // A key the focused control does not take travels up to its parents, passing this filter
    // once for each; one press of the debug key opens one window.
    if (event->type() == QEvent::KeyRelease)
        FDebugKeyPress = nullptr;
    if (event->type() == QEvent::KeyPress && watched && watched->isWidgetType() && event != FDebugKeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers both = Qt::ShiftModifier | Qt::ControlModifier;
        if (key->key() == Qt::Key_F8 && (key->modifiers() & both) == both && !key->isAutoRepeat()
            && DebugKeyEnabled(DebugKeyArguments()) && OnDebugKey) {
            FDebugKeyPress = event;
            OnDebugKey(this);
        }
    }
    // The key is never claimed: the focused control sees it too.
    return false;
}
