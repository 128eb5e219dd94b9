#pragma once
// What the engine does once the start-up knows the project (or single form class) can run: the
// server-side application object, the main form built by the server's form class, the forms the
// project creates at start, and the message loop until the program ends. These are the steps
// TDMEngineHost takes (startuphost.h).
//
// The program ends when the application is asked to terminate: the server's "Terminate", the main
// form closing (with any action but caNone), or the connection to the server being lost while the
// program runs (HandleConnectionLoss).

#include "runtime/engine/forms.h"
#include "runtime/engine/startup.h"

#include "core/classnames.h"

#include <exception>

class TDM;
class TMApplication;

// Registers every wrapper class the server may create by name: the controls, graphics, strings,
// menus, forms and the application.
void registerEngineWrappers();

// The project's run. With runLoop the message loop runs until the program ends, then the forms
// and the application wrapper are freed; without it everything stays for the caller.
void RunProjectSteps(TDM &dm, const TProjectStart &project, const QString &commandText, bool runLoop);
// A single form class: the application object, the form, the message loop.
void RunClassSteps(TDM &dm, const QString &className, const QString &commandText);
// The same without the loop (the form is built and shown; the caller runs or ends the program).
void StartClassSteps(TDM &dm, const QString &className, const QString &commandText);

// The client-side close handler of the main form: once the server has let the main form close
// (hidden or freed), the project's automatic forms are closed on the server.
void FormCloseHandler(TDM &dm, TMForm *form, TCloseAction action);

// The application wrapper of the data module, created and bound on the server when there is
// none yet (as MApplication).
TMApplication &EnsureApplication(TDM &dm, QObject *owner);

// An exception that reached the program's event handling: when the connection to the server is
// gone, shows why the program ends, asks it to end and answers true (the exception is handled).
// Anything else answers false.
bool HandleConnectionLoss(TDM &dm, const std::exception_ptr &error);
// True once the program ended because the connection was lost (by the exception above or because
// the message loop noticed the server gone).
bool ConnectionWasLost();
// The message shown for a lost connection.
QString ConnectionLostText(const QString &reason);

// IsServerClassName and IsServerVariableName (core/classnames.h) check the names from the
// project global before they go into server commands.
