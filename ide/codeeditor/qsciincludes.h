#pragma once
// The editor component's headers use the plain Qt keywords, which this tree switches off; they
// are lent to those headers alone.

#ifdef QT_NO_KEYWORDS
#define signals Q_SIGNALS
#define slots Q_SLOTS
#define KORVEL_QSCI_KEYWORDS_LENT
#endif

#include <Qsci/qscilexer.h>
#include <Qsci/qscilexercustom.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscimacro.h>
#include <Qsci/qsciscintilla.h>

#ifdef KORVEL_QSCI_KEYWORDS_LENT
#undef signals
#undef slots
#undef KORVEL_QSCI_KEYWORDS_LENT
#endif
