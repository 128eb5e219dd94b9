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

// The caption a dialog shows: the given one, or the application's title when it is empty.
QString dialogCaption(const QString &caption);
