#pragma once
// Starting the run-time engine krvrt (Build > Run) and the event log viewer krvelog (Tools >
// Event Log) on the development environment's connection values, through LaunchProgram
// (core/launching.h): an argument list, the user's password on standard input.

#include "core/launching.h"

#include <QString>
#include <QStringList>

// krvrt's arguments as krvdev starts it: EngineRunArguments and the debug flag "-od".
QStringList EngineArguments(bool project, const QString &name, const TLaunchValues &values);
// krvelog's arguments: the same connection values and user, without the password.
QStringList EventLogArguments(const TLaunchValues &values);
