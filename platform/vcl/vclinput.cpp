/*
 * Translates cursor numbers, key codes and modifier and button states between the server's
 * numbering and Qt's. Cursors and keys go through small tables scanned from the top, with ranges
 * of consecutive key codes worked out by arithmetic before the table is tried. A widget's cursor
 * number is kept in a dynamic property beside the Qt cursor, because the shape alone can't be
 * turned back into one number.
 */
#include "platform/vcl/vclinput.h"

#include <QCursor>
#include <QVariant>
#include <QWidget>

namespace vcl {
namespace {

struct CursorRow {
    int cursor;
    Qt::CursorShape shape;
};

// Several numbers share a shape, such as crNoDrop and crNo. crDefault has no row on purpose of the
// lookup: it fails there, and the widget's cursor is then unset.
const CursorRow cursorRows[] = {
    {crNone, Qt::BlankCursor},       {crArrow, Qt::ArrowCursor},        {crCross, Qt::CrossCursor},
    {crIBeam, Qt::IBeamCursor},      {-5, Qt::SizeAllCursor},           {crSizeNESW, Qt::SizeBDiagCursor},
    {crSizeNS, Qt::SizeVerCursor},   {crSizeNWSE, Qt::SizeFDiagCursor}, {crSizeWE, Qt::SizeHorCursor},
    {crUpArrow, Qt::UpArrowCursor},  {crHourGlass, Qt::WaitCursor},     {crDrag, Qt::DragCopyCursor},
    {crNoDrop, Qt::ForbiddenCursor}, {crHSplit, Qt::SplitHCursor},      {crVSplit, Qt::SplitVCursor},
    {crMultiDrag, Qt::DragMoveCursor}, {crSQLWait, Qt::BusyCursor},    {crNo, Qt::ForbiddenCursor},
    {crAppStart, Qt::BusyCursor},    {crHelp, Qt::WhatsThisCursor},     {crHandPoint, Qt::PointingHandCursor},
    {crSizeAll, Qt::SizeAllCursor},
};

constexpr char CursorProperty[] = "korvelCursor";

// One row serves both directions. Each virtual code occurs once, but some Qt keys occur twice, and
// then the earlier row decides the code: Key_Minus gives 109, while 109 and 189 both give
// Key_Minus.
struct KeyRow {
    int vk;
    int qt;
};

// Keys whose codes are not a letter, a digit or a function key.
const KeyRow keyRows[] = {
    {8, Qt::Key_Backspace}, {9, Qt::Key_Tab},       {12, Qt::Key_Clear},     {13, Qt::Key_Return},
    {16, Qt::Key_Shift},    {17, Qt::Key_Control},  {18, Qt::Key_Alt},       {19, Qt::Key_Pause},
    {20, Qt::Key_CapsLock}, {27, Qt::Key_Escape},   {32, Qt::Key_Space},     {33, Qt::Key_PageUp},
    {34, Qt::Key_PageDown}, {35, Qt::Key_End},      {36, Qt::Key_Home},      {37, Qt::Key_Left},
    {38, Qt::Key_Up},       {39, Qt::Key_Right},    {40, Qt::Key_Down},      {41, Qt::Key_Select},
    {42, Qt::Key_Print},    {43, Qt::Key_Execute},  {44, Qt::Key_SysReq},    {45, Qt::Key_Insert},
    {46, Qt::Key_Delete},   {47, Qt::Key_Help},     {91, Qt::Key_Meta},      {93, Qt::Key_Menu},
    {106, Qt::Key_Asterisk}, {107, Qt::Key_Plus},   {109, Qt::Key_Minus},    {110, Qt::Key_Period},
    {111, Qt::Key_Slash},   {144, Qt::Key_NumLock}, {145, Qt::Key_ScrollLock}, {186, Qt::Key_Semicolon},
    {187, Qt::Key_Equal},   {188, Qt::Key_Comma},   {189, Qt::Key_Minus},    {190, Qt::Key_Period},
    {191, Qt::Key_Slash},   {192, Qt::Key_QuoteLeft}, {219, Qt::Key_BracketLeft}, {220, Qt::Key_Backslash},
    {221, Qt::Key_BracketRight}, {222, Qt::Key_Apostrophe},
};

} // namespace

bool cursorShape(int cursor, Qt::CursorShape *shape)
{
    for (const CursorRow &row : cursorRows) {
        if (row.cursor == cursor) {
            *shape = row.shape;
            return true;
        }
    }
    return false;
}

void setControlCursor(QWidget *widget, int cursor)
{
    if (!widget)
        return;
    // The number is stored whether or not it has a shape, so an unknown 5 reads back as 5 although
    // the cursor is unset. An unset widget shows its parent's cursor.
    widget->setProperty(CursorProperty, cursor);
    Qt::CursorShape shape;
    if (cursorShape(cursor, &shape))
        widget->setCursor(shape);
    else
        widget->unsetCursor();
}

int controlCursor(const QWidget *widget)
{
    // A widget that was never given a number has no such property; the invalid value converts to
    // 0, which equals crDefault.
    return widget ? widget->property(CursorProperty).toInt() : crDefault;
}

int qtKeyToVirtualKey(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey; // the codes coincide with the upper-case letters and the digits
    // Function keys are consecutive on both sides, so the offset carries over: F5 is 112 + 4 =
    // 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    // Qt tells the number pad's Enter from Return, but both share code 13. The reverse lookup
    // gives Key_Return.
    if (qtKey == Qt::Key_Enter)
        return 13;
    // Qt reports Shift+Tab as a key of its own; here it is Tab again, and the Shift shows only in
    // the shift state.
    if (qtKey == Qt::Key_Backtab)
        return 9;
    for (const KeyRow &row : keyRows) {
        if (row.qt == qtKey)
            return row.vk;
    }
    return 0;
}

int virtualKeyToQtKey(int virtualKey)
{
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return virtualKey;
    // These codes overlap the lower-case ASCII letters, so 97 means the pad's 1 and not "a". The
    // way back isn't symmetric: 97 gives Key_1, which gives 49.
    if (virtualKey >= 96 && virtualKey <= 105)
        return Qt::Key_0 + (virtualKey - 96); // the number pad's digits
    if (virtualKey >= 112 && virtualKey <= 135)
        return Qt::Key_F1 + (virtualKey - 112);
    for (const KeyRow &row : keyRows) {
        if (row.vk == virtualKey)
            return row.qt;
    }
    return Qt::Key_unknown;
}

unsigned shiftStateBits(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, bool doubleClick)
{
    // Each condition adds its own bit independently: Shift with the left button in a double click
    // is 1 + 8 + 64 = 73. Other modifiers and buttons leave no trace.
    unsigned bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= ShiftBitShift;
    if (modifiers & Qt::AltModifier)
        bits |= ShiftBitAlt;
    if (modifiers & Qt::ControlModifier)
        bits |= ShiftBitCtrl;
    if (buttons & Qt::LeftButton)
        bits |= ShiftBitLeft;
    if (buttons & Qt::RightButton)
        bits |= ShiftBitRight;
    if (buttons & Qt::MiddleButton)
        bits |= ShiftBitMiddle;
    if (doubleClick)
        bits |= ShiftBitDouble;
    return bits;
}

} // namespace vcl
