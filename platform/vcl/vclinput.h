#pragma once
// Cursor numbers, virtual key codes and shift states as the server reads and writes them.
//
// Cursor numbers: 0 the default cursor, negative numbers the stock cursors (crArrow -2 ...
// crSizeAll -22). Key codes: the virtual key numbers of the server's form code (VK_RETURN 13,
// "A" 65, F1 112 ...). Shift state bits in the order of the server's member names: ssShift,
// ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble.

#include <Qt>

class QWidget;

namespace vcl {

inline constexpr int crDefault = 0;
inline constexpr int crNone = -1;
inline constexpr int crArrow = -2;
inline constexpr int crCross = -3;
inline constexpr int crIBeam = -4;
inline constexpr int crSizeNESW = -6;
inline constexpr int crSizeNS = -7;
inline constexpr int crSizeNWSE = -8;
inline constexpr int crSizeWE = -9;
inline constexpr int crUpArrow = -10;
inline constexpr int crHourGlass = -11;
inline constexpr int crDrag = -12;
inline constexpr int crNoDrop = -13;
inline constexpr int crHSplit = -14;
inline constexpr int crVSplit = -15;
inline constexpr int crMultiDrag = -16;
inline constexpr int crSQLWait = -17;
inline constexpr int crNo = -18;
inline constexpr int crAppStart = -19;
inline constexpr int crHelp = -20;
inline constexpr int crHandPoint = -21;
inline constexpr int crSizeAll = -22;

// The Qt shape of a cursor number; false for numbers with no stock cursor (0 included).
bool cursorShape(int cursor, Qt::CursorShape *shape);
// Sets the widget's cursor by number (0 and unknown numbers: the default, unset cursor) and keeps
// the number, which controlCursor gives back.
void setControlCursor(QWidget *widget, int cursor);
int controlCursor(const QWidget *widget);

// The virtual key code of a Qt key (0 when it has none) and the reverse (Qt::Key_unknown).
int qtKeyToVirtualKey(int qtKey);
int virtualKeyToQtKey(int virtualKey);

enum ShiftBit : unsigned {
    ShiftBitShift = 1u << 0,
    ShiftBitAlt = 1u << 1,
    ShiftBitCtrl = 1u << 2,
    ShiftBitLeft = 1u << 3,
    ShiftBitRight = 1u << 4,
    ShiftBitMiddle = 1u << 5,
    ShiftBitDouble = 1u << 6
};
unsigned shiftStateBits(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, bool doubleClick = false);

} // namespace vcl
