#include "core/prompts.h"

#include "core/errors.h"
#include "core/mconnect.h"

#include <cstdio>

TModalResult modalResultOf(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrNone;
    }
    return mrNone;
}

TModalResult defaultResultOf(TMsgDlgButtons buttons)
{
    for (TMsgDlgBtn preferred : {mbOK, mbYes, mbRetry}) {
        if (buttons.contains(preferred))
            return modalResultOf(preferred);
    }
    for (int b = mbYes; b <= mbHelp; ++b) {
        if (buttons.contains(static_cast<TMsgDlgBtn>(b)))
            return modalResultOf(static_cast<TMsgDlgBtn>(b));
    }
    return mrNone;
}

void IUserPrompts::information(const QString &text)
{
    message(text, mtInformation, mbOK, QString());
}

bool IUserPrompts::confirmYesNo(const QString &text, const QString &caption)
{
    return message(text, mtConfirmation, mbYesNo, caption) == mrYes;
}

QString IUserPrompts::inputBox(const QString &caption, const QString &prompt, const QString &defaultValue)
{
    QString value = defaultValue;
    return inputQuery(caption, prompt, value) ? value : defaultValue;
}

namespace {

std::unique_ptr<IUserPrompts> &currentPrompts()
{
    static std::unique_ptr<IUserPrompts> prompts;
    return prompts;
}

} // namespace

IUserPrompts *userPrompts()
{
    std::unique_ptr<IUserPrompts> &current = currentPrompts();
    if (!current)
        current = std::make_unique<SilentUserPrompts>();
    return current.get();
}

void setUserPrompts(std::unique_ptr<IUserPrompts> prompts)
{
    exchangeUserPrompts(std::move(prompts));
}

std::unique_ptr<IUserPrompts> exchangeUserPrompts(std::unique_ptr<IUserPrompts> prompts)
{
    std::unique_ptr<IUserPrompts> previous = std::move(currentPrompts());
    currentPrompts() = std::move(prompts);
    return previous;
}

ScopedUserPrompts::ScopedUserPrompts(std::unique_ptr<IUserPrompts> prompts)
    : FPrevious(exchangeUserPrompts(std::move(prompts)))
{
}

ScopedUserPrompts::~ScopedUserPrompts()
{
    exchangeUserPrompts(std::move(FPrevious));
}

TModalResult MessageDlgCentered(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, const QString &caption)
{
    return userPrompts()->message(text, type, buttons, caption);
}

void InfoMessage(const QString &text)
{
    userPrompts()->information(text);
}

bool ConfirmYesNo(const QString &text, const QString &caption)
{
    return userPrompts()->confirmYesNo(text, caption);
}

bool InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    return userPrompts()->inputQuery(caption, prompt, value);
}

QString InputBox(const QString &caption, const QString &prompt, const QString &defaultValue)
{
    return userPrompts()->inputBox(caption, prompt, defaultValue);
}

// ---- Silent -----------------------------------------------------------------------------------

namespace {

// What every recording implementation notes about a message box, whoever answers it.
PromptRecord messageRecord(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                           const QString &caption, TModalResult result)
{
    PromptRecord record;
    record.kind = PromptRecord::Message;
    record.text = text;
    record.caption = caption;
    record.type = type;
    record.buttons = buttons;
    record.result = result;
    return record;
}

// The same for an input box; whether it was accepted and with what text is the caller's part.
PromptRecord inputRecord(const QString &caption, const QString &prompt, const QString &proposed,
                         TModalResult result)
{
    PromptRecord record;
    record.kind = PromptRecord::Input;
    record.text = prompt;
    record.caption = caption;
    record.buttons = mbOKCancel;
    record.proposed = proposed;
    record.result = result;
    return record;
}

} // namespace

TModalResult SilentUserPrompts::message(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                        const QString &caption)
{
    PromptRecord record = messageRecord(text, type, buttons, caption, defaultResultOf(buttons));
    record.scripted = false;
    FRecords.append(record);
    return record.result;
}

bool SilentUserPrompts::inputQuery(const QString &caption, const QString &prompt, QString &value)
{
    PromptRecord record = inputRecord(caption, prompt, value, mrCancel);
    record.scripted = false;
    FRecords.append(record);
    return false;
}

// ---- Scripted ---------------------------------------------------------------------------------

void ScriptedUserPrompts::answer(TModalResult result)
{
    FAnswers.append(Answer{result, false, QString()});
}

void ScriptedUserPrompts::answerInput(const QString &text)
{
    FAnswers.append(Answer{mrOk, true, text});
}

void ScriptedUserPrompts::cancelInput()
{
    FAnswers.append(Answer{mrCancel, false, QString()});
}

int ScriptedUserPrompts::unscriptedPrompts() const
{
    int count = 0;
    for (const PromptRecord &record : FRecords)
        count += record.scripted ? 0 : 1;
    return count;
}

TModalResult ScriptedUserPrompts::message(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                          const QString &caption)
{
    if (FAnswers.isEmpty())
        return SilentUserPrompts::message(text, type, buttons, caption);
    const Answer next = FAnswers.takeFirst();
    FRecords.append(messageRecord(text, type, buttons, caption, next.result));
    return next.result;
}

bool ScriptedUserPrompts::inputQuery(const QString &caption, const QString &prompt, QString &value)
{
    if (FAnswers.isEmpty())
        return SilentUserPrompts::inputQuery(caption, prompt, value);
    const Answer next = FAnswers.takeFirst();
    PromptRecord record = inputRecord(caption, prompt, value, next.result);
    record.accepted = next.result == mrOk;
    record.answer = record.accepted ? (next.hasText ? next.text : value) : QString();
    FRecords.append(record);
    if (record.accepted)
        value = record.answer;
    return record.accepted;
}

TModalResult ConsoleUserPrompts::message(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                         const QString &caption)
{
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QByteArray line = QStringLiteral("%1: %2\n").arg(FProgram, plain).toLocal8Bit();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    return SilentUserPrompts::message(text, type, buttons, caption);
}

bool ShowKnownError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EDravexUserError &e) {
        userPrompts()->message(e.message(), mtCustom, mbOK, QString());
    } catch (const EMConnectError &e) {
        userPrompts()->message(e.message(), mtCustom, mbOK, QString());
    } catch (const ECacheObjectError &e) {
        userPrompts()->message(e.message(), mtCustom, mbOK, QString());
    } catch (...) {
        return false;
    }
    return true;
}
