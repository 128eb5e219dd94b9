#pragma once
// Message boxes, questions and input boxes, behind one interface so that core code can ask the
// user without knowing about widgets. Programs install the Qt implementation (core/gui), tests a
// scripted one, unattended runs a silent one. Until a program installs one, the silent one
// answers, so nothing ever blocks a process that has no user.

#include <QList>
#include <QString>
#include <exception>
#include <memory>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };

// A set of buttons: mbYes | mbNo.
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(TMsgDlgBtn button) : FBits(1u << button) {}
    constexpr TMsgDlgButtons operator|(TMsgDlgButtons other) const { return fromBits(FBits | other.FBits); }
    constexpr bool contains(TMsgDlgBtn button) const { return (FBits & (1u << button)) != 0; }
    constexpr bool isEmpty() const { return FBits == 0; }
    constexpr bool operator==(const TMsgDlgButtons &) const = default;

private:
    static constexpr TMsgDlgButtons fromBits(unsigned bits)
    {
        TMsgDlgButtons set;
        set.FBits = bits;
        return set;
    }
    unsigned FBits = 0;
};

constexpr TMsgDlgButtons operator|(TMsgDlgBtn a, TMsgDlgBtn b) { return TMsgDlgButtons(a) | TMsgDlgButtons(b); }

inline constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
inline constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
inline constexpr TMsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

// The result of a modal dialog: the pressed button, with the numbers the system uses (Yes 6,
// No 7, OK 1, Cancel 2) wherever a result is stored or sent.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;

// The result a button gives when pressed (mbHelp gives mrNone: it closes nothing).
TModalResult modalResultOf(TMsgDlgBtn button);
// The button Enter presses: OK, else Yes, else Retry, else the first button of the set; mrNone
// for an empty set.
TModalResult defaultResultOf(TMsgDlgButtons buttons);

class IUserPrompts {
public:
    virtual ~IUserPrompts() = default;

    // A modal message box centred on the screen; an empty caption means the application's
    // title. Returns the pressed button's result.
    virtual TModalResult message(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                 const QString &caption) = 0;
    // A modal input box with value as the proposed text. True on OK, with value the answer; on
    // cancel false and value unchanged.
    virtual bool inputQuery(const QString &caption, const QString &prompt, QString &value) = 0;

    // The information box: OK button, the application's title.
    void information(const QString &text);
    // The confirmation box with Yes and No; true on Yes.
    bool confirmYesNo(const QString &text, const QString &caption = QString());
    // The input box that answers defaultValue when cancelled.
    QString inputBox(const QString &caption, const QString &prompt, const QString &defaultValue);
};

// The process-wide prompts. Never null: the silent implementation answers until a program
// installs its own. setUserPrompts takes ownership; passing null goes back to the silent one.
// exchangeUserPrompts does the same and hands back the previous prompts.
IUserPrompts *userPrompts();
void setUserPrompts(std::unique_ptr<IUserPrompts> prompts);
std::unique_ptr<IUserPrompts> exchangeUserPrompts(std::unique_ptr<IUserPrompts> prompts);

// Installs prompts for the length of a scope and puts the previous ones back afterwards; tests
// use it so that each sees only its own prompts.
class ScopedUserPrompts {
public:
    explicit ScopedUserPrompts(std::unique_ptr<IUserPrompts> prompts);
    ~ScopedUserPrompts();
    ScopedUserPrompts(const ScopedUserPrompts &) = delete;
    ScopedUserPrompts &operator=(const ScopedUserPrompts &) = delete;

private:
    std::unique_ptr<IUserPrompts> FPrevious;
};

// The system's documented dialog helpers, through the current prompts.
TModalResult MessageDlgCentered(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                const QString &caption = QString());
void InfoMessage(const QString &text);
bool ConfirmYesNo(const QString &text, const QString &caption = QString());
bool InputQuery(const QString &caption, const QString &prompt, QString &value);
QString InputBox(const QString &caption, const QString &prompt, const QString &defaultValue);

// One prompt as shown, for the recording implementations.
struct PromptRecord {
    enum Kind { Message, Input };
    Kind kind = Message;
    QString text;              // the message, or the input box's prompt
    QString caption;
    TMsgDlgType type = mtCustom;
    TMsgDlgButtons buttons;
    QString proposed;          // the input box's proposed text
    TModalResult result = mrNone;
    bool accepted = false;     // input box: OK pressed
    QString answer;            // input box: the text answered
    bool scripted = true;      // false when no scripted answer was left and the default was used
};

// Never blocks: records every prompt and answers the default button (OK, else Yes, ...); input
// boxes are answered with Cancel, since an unattended "ask again until valid" loop could otherwise
// never end.
class SilentUserPrompts : public IUserPrompts {
public:
    TModalResult message(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                         const QString &caption) override;
    bool inputQuery(const QString &caption, const QString &prompt, QString &value) override;

    const QList<PromptRecord> &records() const { return FRecords; }
    void clearRecords() { FRecords.clear(); }

protected:
    QList<PromptRecord> FRecords;
};

// Where no one can see a dialog (an offscreen or unattended run): every message goes to standard
// error as "<program>: <text>" and every question takes its default answer, so the program never
// waits for a click that cannot come.
class ConsoleUserPrompts : public SilentUserPrompts {
public:
    explicit ConsoleUserPrompts(const QString &program) : FProgram(program) {}
    TModalResult message(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                         const QString &caption) override;

private:
    QString FProgram;
};

// The errors meant for the user (EDravexUserError, EMConnectError, ECacheObjectError) are shown
// as a plain message box and count as handled (true); anything else is left to the crash report.
// Programs register it with the crash layer.
bool ShowKnownError(const std::exception_ptr &error);

// For tests: answers from a queue, in order, and records every prompt shown. A message takes the
// next queued result. An input box is accepted when that result is mrOk, with the queued text
// from answerInput or else the proposed text; cancelInput (or any other result) cancels it. When
// the queue is empty the silent answer is given and the record is marked unscripted, so a test
// sees prompts it did not expect.
class ScriptedUserPrompts : public SilentUserPrompts {
public:
    void answer(TModalResult result);
    void answerInput(const QString &text);
    void cancelInput();

    int pendingAnswers() const { return static_cast<int>(FAnswers.size()); }
    int unscriptedPrompts() const;

    TModalResult message(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                         const QString &caption) override;
    bool inputQuery(const QString &caption, const QString &prompt, QString &value) override;

private:
    struct Answer {
        TModalResult result = mrNone;
        bool hasText = false;
        QString text;
    };
    QList<Answer> FAnswers;
};
