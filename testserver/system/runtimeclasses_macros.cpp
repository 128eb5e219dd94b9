// The identifier macros of generated form code: an integer property whose design value is an
// identifier (clBtnFace, crHourGlass, DEFAULT_CHARSET) is written as $$$clBtnFace, and the server's include gives
// the number the client's property takes. Colours are the platform's colour numbers (system
// colours are 0xFF000000 plus the system colour index, as signed 32-bit numbers); cursors are
// the platform's cursor numbers.

#include "testserver/script/macros.h"

namespace ts {

void registerIdentifierMacros()
{
    static const struct {
        const char *name;
        qint64 value;
    } fixed[] = {
        {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
        {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
        {"clLtGray", 0xC0C0C0}, {"clDkGray", 0x808080}, {"clMoneyGreen", 0xC0DCC0},
        {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
        {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000},
        {"crDefault", 0}, {"crNone", -1}, {"crArrow", -2}, {"crCross", -3}, {"crIBeam", -4},
        {"crSize", -22}, {"crSizeNESW", -6}, {"crSizeNS", -7}, {"crSizeNWSE", -8}, {"crSizeWE", -9},
        {"crUpArrow", -10}, {"crHourGlass", -11}, {"crDrag", -12}, {"crNoDrop", -13},
        {"crHSplit", -14}, {"crVSplit", -15}, {"crMultiDrag", -16}, {"crSQLWait", -17}, {"crNo", -18},
        {"crAppStart", -19}, {"crHelp", -20}, {"crHandPoint", -21}, {"crSizeAll", -22},
    };
    for (const auto &m : fixed)
        MacroTable::registerSystemMacro(QByteArray(m.name) + ' ' + QByteArray::number(m.value));

    // System colours in the order of their indices; "" marks an index without a name.
    static const char *const systemColours[] = {
        "clScrollBar", "clBackground", "clActiveCaption", "clInactiveCaption", "clMenu", "clWindow",
        "clWindowFrame", "clMenuText", "clWindowText", "clCaptionText", "clActiveBorder",
        "clInactiveBorder", "clAppWorkSpace", "clHighlight", "clHighlightText", "clBtnFace",
        "clBtnShadow", "clGrayText", "clBtnText", "clInactiveCaptionText", "clBtnHighlight",
        "cl3DDkShadow", "cl3DLight", "clInfoText", "clInfoBk", "", "clHotLight",
        "clGradientActiveCaption", "clGradientInactiveCaption", "clMenuHighlight", "clMenuBar",
    };
    // Character sets: the design writes DEFAULT_CHARSET, the generated code $$$DEFAULTCHARSET.
    static const struct {
        const char *name;
        qint64 value;
    } charsets[] = {
        {"ANSICHARSET", 0},      {"DEFAULTCHARSET", 1},  {"SYMBOLCHARSET", 2},    {"MACCHARSET", 77},
        {"SHIFTJISCHARSET", 128}, {"HANGEULCHARSET", 129}, {"JOHABCHARSET", 130}, {"GB2312CHARSET", 134},
        {"CHINESEBIG5CHARSET", 136}, {"GREEKCHARSET", 161}, {"TURKISHCHARSET", 162},
        {"VIETNAMESECHARSET", 163}, {"HEBREWCHARSET", 177}, {"ARABICCHARSET", 178}, {"BALTICCHARSET", 186},
        {"RUSSIANCHARSET", 204}, {"THAICHARSET", 222}, {"EASTEUROPECHARSET", 238}, {"OEMCHARSET", 255},
    };
    for (const auto &m : charsets)
        MacroTable::registerSystemMacro(QByteArray(m.name) + ' ' + QByteArray::number(m.value));

    qint64 index = 0;
    for (const char *name : systemColours) {
        if (*name)
            MacroTable::registerSystemMacro(QByteArray(name) + ' ' + QByteArray::number(qint64(-16777216) + index));
        ++index;
    }
}

} // namespace ts
