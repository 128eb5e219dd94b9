#pragma once
// The development environment's program block: the connection dialog until a connection is made
// (at most 81 attempts; Cancel ends the program quietly), the data module on that connection,
// the splash, the main window with its long-lived dialogs, the message loop, and the disconnect
// at the end. The program takes no command-line options.

#include "ide/shell/datamodule.h"

#include "core/prompts.h" // ShowKnownError, the exception filter the program registers

#include <exception>
#include <functional>
#include <memory>

// The most connection attempts the start-up makes.
constexpr int MaxConnectAttempts = 81;

// The connect loop. ask shows the connection dialog (false: the user gave up); create makes a
// data module; each attempt connects it with the answer. A failed attempt shows its error through
// the exception filter and asks again. Answers the connected data module, or none when the user
// cancelled or every attempt failed.
std::unique_ptr<TDM> ConnectLoop(const std::function<bool(TConnectValues &values)> &ask,
                                 const std::function<std::unique_ptr<TDM>()> &create);

// The whole program: returns the process's exit code once the main window has closed or the
// user gave up connecting.
int RunMainBlock();
