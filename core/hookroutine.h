#pragma once
// The source of a new hook routine: the routine a project names so that the development
// environment can call it around reading, saving, modifying and closing objects.

#include <QString>

// The template text, every line ended by CR LF.
QString HookRoutineTemplate();
