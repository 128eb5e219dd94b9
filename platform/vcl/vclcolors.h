#pragma once
// Colours as the server's form code writes them: a 32-bit number that is either an RGB value
// (0x00BBGGRR), one of the system colours (0x80000000 plus the system colour index, clBtnFace ...)
// or one of the two markers clNone and clDefault. System colours follow the widget palette, so a
// control painted in clBtnFace looks like the platform's buttons.

#include <QByteArray>
#include <QColor>
#include <QPalette>

class QWidget;

namespace vcl {

using TColor = qint32;

inline constexpr TColor clSystemColor = TColor(0x80000000);
inline constexpr TColor clScrollBar = clSystemColor | 0;
inline constexpr TColor clBackground = clSystemColor | 1;
inline constexpr TColor clActiveCaption = clSystemColor | 2;
inline constexpr TColor clInactiveCaption = clSystemColor | 3;
inline constexpr TColor clMenu = clSystemColor | 4;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowFrame = clSystemColor | 6;
inline constexpr TColor clMenuText = clSystemColor | 7;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clCaptionText = clSystemColor | 9;
inline constexpr TColor clActiveBorder = clSystemColor | 10;
inline constexpr TColor clInactiveBorder = clSystemColor | 11;
inline constexpr TColor clAppWorkSpace = clSystemColor | 12;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clInactiveCaptionText = clSystemColor | 19;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor cl3DDkShadow = clSystemColor | 21;
inline constexpr TColor cl3DLight = clSystemColor | 22;
inline constexpr TColor clInfoText = clSystemColor | 23;
inline constexpr TColor clInfoBk = clSystemColor | 24;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

inline bool isSystemColor(TColor color) { return (quint32(color) & 0xFF000000u) == 0x80000000u; }

// The palette colour a system colour stands for (group and role); false for other numbers and for
// indexes past clInfoBk.
bool systemColorRole(TColor color, QPalette::ColorGroup *group, QPalette::ColorRole *role);
// The colour to paint with. System colours come from `palette`; clNone is transparent; clDefault
// gives an invalid QColor (the widget's own default).
QColor ColorToQColor(TColor color, const QPalette &palette);
// The RGB number of a colour (alpha ignored).
TColor QColorToColor(const QColor &color);
// The identifier of a named colour ("clBtnFace"); the empty text when it has none.
QByteArray ColorToIdent(TColor color);
// The colour of that identifier (letter case ignored); false when there is none.
bool IdentToColor(QByteArrayView ident, TColor *color);

// A widget's colour as its wrapper publishes it. Setting it paints the widget's background role
// with the colour and clears the widget's parent-colour flag; reading gives the number last set,
// or, while the widget takes its colour from its parent, the parent's (defaultColor at the top).
void setControlColor(QWidget *widget, TColor color);
TColor controlColor(const QWidget *widget, TColor defaultColor = clBtnFace);
bool parentColor(const QWidget *widget);
// True: the widget drops its own colour and follows its parent's again.
void setParentColor(QWidget *widget, bool value);

} // namespace vcl
