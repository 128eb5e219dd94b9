#pragma once
// The prompts of a program with a user: message boxes and input boxes as Qt dialogs, centred on
// the screen. Programs install it at start-up with installQtUserPrompts().

#include "core/prompts.h"

class QtUserPrompts : public IUserPrompts {
public:
    TModalResult message(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                         const QString &caption) override;
    bool inputQuery(const QString &caption, const QString &prompt, QString &value) override;
};

// Makes the Qt prompts the process-wide ones.
void installQtUserPrompts();

// True on a platform where no window can be seen (offscreen, minimal).
bool noVisibleScreen();
// A program's prompts: the Qt ones, or, where no window can be seen or when console is set (an
// unattended run), ConsoleUserPrompts named after the program.
void installProgramPrompts(const QString &program, bool console = false);

// The caption a dialog shows: the given one, or the application's title when it is empty.
QString dialogCaption(const QString &caption);
