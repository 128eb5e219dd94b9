#pragma once
// The report designer: a modal window over one report of our engine. The settings object carries
// the restrictions (each one disables the actions it names), CloseQuery, HideDisabledButtons and
// the host's load, save and show hooks; without a save hook the designer's Save writes the
// template into the report's own file name.

class QWidget;
class TfrReport;
class TfrDesigner;

// Runs the designer on the report until the user closes it. True when the user ended it with the
// report kept (saved, or closed with OK); false when the designing was cancelled, in which case the
// caller puts back what it had (the designer itself changes the report in place).
bool DesignReport(TfrReport *report, TfrDesigner *settings, QWidget *parent = nullptr);
