#pragma once
// TMApplication: the wrapper of the running program itself (the platform application object, the
// screen, the process-wide formats, the clipboard, the crash reporter's texts). The server knows
// it as MApplication; there is exactly one.
//
// Also here: the run state every window shares. The application's main form, the request to end
// the program (Terminate, or the main form closing), and the loop that runs until then.
//
// GUI thread only.

#include "runtime/engine/dm.h"

#include "runtime/controls/controltypes.h"
#include "runtime/objects/graphics.h"
#include "runtime/objects/mcomponent.h"
#include "runtime/objects/strings.h"
#include "runtime/objects/typenames.h"

#include "core/errors.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

class QWidget;

// ---- Run state --------------------------------------------------------------------------------

// The application's main form (the form whose close ends the program); null for none.
QWidget *ApplicationMainForm();
void SetApplicationMainForm(QWidget *form);
// Asks the program to end: the application loop returns as soon as control reaches it.
void ApplicationTerminate();
bool ApplicationTerminated();
// A fresh run: not terminated, no main form (each test's start; a program runs once).
void ResetApplicationRun();
// Processes events until ApplicationTerminate; returns at once when that has happened already.
void RunApplicationLoop();

// ---- Process-wide formats ---------------------------------------------------------------------

struct TFormatSettings {
    QString CurrencyString;
    int CurrencyFormat = 0;
    int NegCurrFormat = 1;
    QChar ThousandSeparator;
    int CurrencyDecimals = 2;
    QChar DateSeparator;
    QString ShortDateFormat;
    QString LongDateFormat;
    QChar TimeSeparator;
    QString TimeAMString;
    QString TimePMString;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    quint16 TwoDigitYearCenturyWindow = 50;
    QChar ListSeparator;
    QStringList ShortMonthNames; // 12 entries
    QStringList LongMonthNames;
    QStringList ShortDayNames;   // 7 entries, Sunday first
    QStringList LongDayNames;
};
// The formats every conversion of the program uses; initialised from the system's locale. The
// decimal separator lives with the number conversions (korvelDecimalSeparator).
TFormatSettings &FormatSettings();
// Back to the system's values.
void ResetFormatSettings();

// ---- The wrapper ------------------------------------------------------------------------------

class EApplicationCreate : public KorvelError {
public:
    using KorvelError::KorvelError;
};

class TMApplication : public TMComponent {
    KORVEL_WRAPPER(TMApplication, TMComponent)
public:
    // Raises EApplicationCreate when an instance exists already.
    explicit TMApplication(QObject *owner);
    ~TMApplication() override;

    // The one instance; null when there is none.
    static TMApplication *instance();

    void SetConnection(TMConnect *connection) override;
    void BindEvents() override;

    // The data module whose client state "ClientState" reads and writes; none: reads "Wait".
    void SetDataModule(TDM *dm) { FDM = dm; }

    TMIcon *Icon() const { return FIcon.data(); }
    void SetIconFrom(TMIcon *icon);
    TMStrings *Fonts() const { return FFonts.data(); }
    void SetFonts(TMStrings *value) { FFonts = value; }

    QString ClientState() const;
    void SetClientState(const QString &value);
    QString KeyboardLayout() const;
    void SetKeyboardLayout(const QString &value);
    QString ClipboardText() const;
    void SetClipboardText(const QString &value);
    TMComponent *MainForm() const;

    QString Title() const;
    void SetTitle(const QString &value);
    QString HelpFile;
    QString Hint;
    int HintColor = -16777192; // clInfoBk
    int HintHidePause = 2500;
    int HintPause = 500;
    bool HintShortCuts = true;
    int HintShortPause = 50;
    bool ShowHint = true;
    bool ShowMainForm = true;
    bool AllowTesting = true;
    bool UpdateFormatSettings = true;
    bool UpdateMetricSettings = true;
    TBiDiMode BiDiMode = bdLeftToRight;

    // Where Execute starts programs without a working directory; tests may point it elsewhere.
    static QString ExecuteIn(const QString &directory);
    // "Execute": a command line, a working directory and a wait in ms (see the .cpp).
    static QString Execute(const QString &commandLine, const QString &directory, int waitMs);

    // The forwarders of the application's events. Each fires from what happens on screen once
    // the events are bound: OnActivate and OnDeactivate as the program gains and loses the
    // active window, OnIdle each time the event loop runs out of events (again at once while the
    // server answers Done false), OnMinimize and OnRestore as the main form is minimized and
    // restored, OnHint when a hint is about to show (with the control's long hint as the
    // application's Hint), OnException for an exception that escapes an event handler (the
    // server's binding then takes the place of the program's own display).
    void DoActivate();
    void DoDeactivate();
    void DoHint();
    void DoMinimize();
    void DoRestore();
    void DoException(const QString &className, const QString &message);
    bool DoIdle(bool done);
    bool DoHelp(int command, int data, bool &callHelp);

    // A help request ("HelpCommand", "HelpContext", "HelpJump"): the active form's OnHelp answers
    // it when a form wrapper is active, the application's OnHelp otherwise; when the answer leaves
    // CallHelp set, the help file (the active form's, else the application's) is shown and the
    // result says whether it was. Otherwise the result is the handler's.
    bool HelpRequest(int command, int data, const QString &jump = QString());
    // Shows a help file for a request; answers whether it was shown. The default opens the file
    // in the desktop's viewer for its type; tests replace it.
    using HelpViewer = std::function<bool(const QString &file, int command, int data, const QString &jump)>;
    static HelpViewer &helpViewer();

    // An exception that reached the program's exception handling: true when the server has bound
    // OnException and was told (nothing is shown then).
    bool HandleException(const std::exception_ptr &error);

    // The stay-on-top forms lose that while a message or dialog of the program shows over them
    // (NormalizeTopMosts; NormalizeAllTopMosts takes the main form too) and get it back with
    // the matching RestoreTopMosts; the calls nest. Whether a window stays on top is the window
    // manager's to honour.
    void NormalizeTopMosts(bool includeMainForm);
    void RestoreTopMosts();
    // The platform's bell; false where the platform has no sound to give (no display of its
    // own, as offscreen).
    static bool MessageBeep(int soundType);

    // The debug key: Ctrl+Shift+F8 opens a watch window when an argument "-o..." holds "d".
    // Answers whether it would (the watch window itself belongs to the debug windows).
    static bool DebugKeyEnabled(const QStringList &arguments);
    // The command line the debug key looks at: the program's own unless set.
    QStringList DebugKeyArguments() const;
    void SetDebugKeyArguments(const QStringList &arguments);
    // What the debug key does; the start-up opens a watch window with it (watchform.h).
    std::function<void(TMApplication *)> OnDebugKey;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void idle();
    // Shows a control's hint the way the application's hint settings say; true when handled.
    bool showHint(QWidget *widget, const QPoint &globalPos);

    QPointer<TMIcon> FIcon;
    QPointer<TMStrings> FFonts;
    GraphicObject *FIconObject = nullptr;
    StringListObject *FFontNames = nullptr;
    QPointer<TDM> FDM;
    QMetaObject::Connection FStateConnection;
    QMetaObject::Connection FIdleConnection;
    int FExceptionHook = 0;
    bool FInIdle = false;
    int FTopMostLevel = 0;
    QList<QPointer<QWidget>> FNormalizedTopMosts;
    std::optional<QStringList> FDebugKeyArguments;
    // The press of the debug key being delivered; its way up through the parents opens nothing.
    const QEvent *FDebugKeyPress = nullptr;
};
