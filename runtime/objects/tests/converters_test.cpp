// The value converters: Booleans, enumeration and set names, numbers, rectangles, column widths.

#include "runtime/objects/converters.h"
#include "runtime/objects/eventcall.h"

#include "printers.h"

#include "core/cachelist.h"
#include "core/delphifloat.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

namespace {

QByteArray strings(std::initializer_list<const char *> names)
{
    QByteArray list;
    for (const char *name : names)
        list += TCacheList::EncodeString(QByteArrayView(name));
    return list;
}

TEST(Converters, TextToBoolOnlyFalseAndZeroAreFalse)
{
    const struct {
        const char *text;
        bool expected;
    } cases[] = {{"False", false}, {"0", false}, {"false", true}, {"FALSE", true}, {"True", true},
                 {"1", true},      {"", true},   {" 0", true},    {"00", true}};
    for (const auto &c : cases)
        EXPECT_EQ(TextToBool(c.text), c.expected) << c.text;
    EXPECT_EQ(BoolToText(true), "True");
    EXPECT_EQ(BoolToText(false), "False");
}

TEST(Converters, EnumerationNamesAreExactWithTheirDefaults)
{
    const struct {
        std::function<int(QByteArrayView)> convert;
        const char *text;
        int expected;
    } cases[] = {
        {[](QByteArrayView t) { return int(TextToCloseAction(t)); }, "caFree", caFree},
        {[](QByteArrayView t) { return int(TextToCloseAction(t)); }, "cafree", caNone},
        {[](QByteArrayView t) { return int(TextToCloseAction(t)); }, "", caNone},
        {[](QByteArrayView t) { return int(TextToCloseAction(t)); }, "caMinimize", caMinimize},
        {[](QByteArrayView t) { return int(TextToFillStyle(t)); }, "fsBorder", fsBorder},
        {[](QByteArrayView t) { return int(TextToFillStyle(t)); }, "fsborder", fsSurface},
        {[](QByteArrayView t) { return int(TextToAlignment(t)); }, "taCenter", taCenter},
        {[](QByteArrayView t) { return int(TextToAlignment(t)); }, "taRight", taLeftJustify},
        {[](QByteArrayView t) { return int(TextToEditStyle(t)); }, "iePickList", iePickList},
        {[](QByteArrayView t) { return int(TextToEditStyle(t)); }, "esPickList", ieSimple},
        {[](QByteArrayView t) { return int(TextToColumnState(t)); }, "csWrite", csWrite},
        {[](QByteArrayView t) { return int(TextToColumnState(t)); }, "cswrite", csRead},
        {[](QByteArrayView t) { return int(TextToColumnState(t)); }, "csRead", csRead},
        {[](QByteArrayView t) { return int(TextToColumnType(t)); }, "ctCurrency", ctCurrency},
        {[](QByteArrayView t) { return int(TextToColumnType(t)); }, "ctDate", ctDate},
        {[](QByteArrayView t) { return int(TextToColumnType(t)); }, "CTDATE", ctString},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.convert(c.text), c.expected) << c.text;

    EXPECT_EQ(MouseButtonToText(mbMiddle), "mbMiddle");
    EXPECT_EQ(CloseActionToText(caHide), "caHide");
    EXPECT_EQ(DragStateToText(dsDragLeave), "dsDragLeave");
    EXPECT_EQ(ProgressStageToText(psEnding), "psEnding");
    EXPECT_EQ(AlignmentToText(taRightJustify), "taRightJustify");
    EXPECT_EQ(EditStyleToText(ieEllipsis), "ieEllipsis");
}

TEST(Converters, SetsTravelAsListsOfMemberNamesInBitOrder)
{
    EXPECT_EQ(ShiftStateToText(TShiftState{ssRight, ssShift}), strings({"ssShift", "ssRight"}));
    EXPECT_EQ(ShiftStateToText(TShiftState{}), QByteArray());
    EXPECT_EQ(ComSignalsToText(TComSignals{csRLSD, csCTS}), strings({"csCTS", "csRLSD"}));
    EXPECT_EQ(GridDrawStateToText(TGridDrawState{gdFixed}), strings({"gdFixed"}));

    const struct {
        QByteArray list;
        TShiftState expected;
    } reads[] = {
        {strings({"ssShift", "xyz"}), TShiftState{ssShift}},
        {strings({"SSALT", "ssctrl"}), TShiftState{ssAlt, ssCtrl}},
        {strings({"ssDouble", "ssDouble"}), TShiftState{ssDouble}},
        {QByteArray(), TShiftState{}},
        {QByteArray("\x09\x01ss", 4), TShiftState{}}, // cut short: no element at all
        {TCacheList::EncodeInt(0), TShiftState{}},    // a number is no member name
    };
    for (const auto &r : reads)
        EXPECT_EQ(SetFromNameList<TShiftStateItem>(r.list).bits(), r.expected.bits()) << r.list.toHex().constData();
    EXPECT_EQ(TextToSearchTypes(strings({"stMatchCase"})), TSearchTypes{stMatchCase});
    EXPECT_EQ(TextToItemStates(strings({"isFocused", "isCut"})), (TItemStates{isCut, isFocused}));
}

// Every shared table must name each member once, or a set would not read back as written.
TEST(Converters, EverySharedTableRoundTripsAllItsMembers)
{
    const std::vector<const TMEnumInfo *> tables = {
        &enumInfo<TAlign>(),          &enumInfo<TAnchorKind>(),    &enumInfo<TAlignment>(),
        &enumInfo<TShiftStateItem>(), &enumInfo<TMouseButton>(),   &enumInfo<TCloseAction>(),
        &enumInfo<TDragState>(),      &enumInfo<TFillStyle>(),     &enumInfo<TProgressStage>(),
        &enumInfo<TEditStyle>(),      &enumInfo<TColumnState>(),   &enumInfo<TColumnType>(),
        &enumInfo<TGridDrawStateItem>(), &enumInfo<TOwnerDrawStateItem>(), &enumInfo<TCustomDrawStateItem>(),
        &enumInfo<TItemState>(),      &enumInfo<THitTest>(),       &enumInfo<TSearchType>(),
        &enumInfo<TComError>(),       &enumInfo<TComStateFlag>(),  &enumInfo<TComSignal>(),
        &booleanInfo()};
    for (const TMEnumInfo *table : tables) {
        ASSERT_GT(table->Count(), 0) << table->TypeName().constData();
        ASSERT_LE(table->Count(), 32) << table->TypeName().constData();
        const quint32 all = table->Count() == 32 ? ~quint32(0) : (quint32(1) << table->Count()) - 1;
        EXPECT_EQ(SetFromNameList(*table, SetToNameList(*table, all)), all) << table->TypeName().constData();
        for (int member = 0; member < table->Count(); ++member)
            EXPECT_EQ(table->IndexOf(table->NameOf(member)), member) << table->NameOf(member).constData();
    }
    EXPECT_EQ(enumInfo<TAlign>().NameOf(alClient), "alClient");
    EXPECT_EQ(enumInfo<TShiftStateItem>().NameOf(ssShift), "ssShift");
    EXPECT_EQ(enumInfo<TComStateFlag>().NameOf(fXOffSent), "fXOffSent");
}

TEST(Converters, ArgToIntReadsOnlyWhole32BitNumbers)
{
    const struct {
        const char *text;
        int expected;
    } cases[] = {{"12", 12},  {"  12", 12},  {"-5", -5}, {"+7", 7}, {"12 ", 0}, {"1.5", 0},
                 {"", 0},     {"-", 0},      {"abc", 0}, {"2147483647", INT_MAX},
                 {"2147483648", 0}, {"-2147483648", INT_MIN}, {"-2147483649", 0}, {"99999999999999999999", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(ArgToInt(c.text), c.expected) << c.text;
}

TEST(Converters, ArgToFloatUsesThePointWhateverTheUsersSeparator)
{
    setKorvelDecimalSeparator(',');
    const struct {
        const char *text;
        double expected;
    } cases[] = {{"1.5", 1.5}, {"-2.25E2", -225}, {"1,5", 0}, {"", 0}, {"x", 0}, {"1e999", 0}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(ArgToFloat(c.text), c.expected) << c.text;
    resetKorvelDecimalSeparator();
}

TEST(Converters, RectanglesCrossWithRightAndBottomOutside)
{
    const QRect rect(10, 20, 30, 40);
    EXPECT_EQ(RectToList(rect), TCacheList::Build({10, 20, 40, 60}));
    EXPECT_EQ(ListToRect(RectToList(rect)), rect);
    EXPECT_EQ(ListToRect(TCacheList::Build({1, "x"})), QRect(QPoint(1, 0), QPoint(-1, -1)));
    EXPECT_EQ(RectToList(ListToRect(TCacheList::Build({1, "x", 5}))), TCacheList::Build({1, 0, 5, 0}));
    EXPECT_EQ(PointToList(QPoint(-3, 4)), TCacheList::Build({-3, 4}));
    EXPECT_EQ(ListToPoint(TCacheList::Build({"7"})), QPoint(7, 0));
    // Extreme corners must not overflow (the sanitizers watch): the widest rectangle survives
    // whole, an inverted one keeps its corner.
    const QByteArray widest = TCacheList::Build({INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    EXPECT_EQ(RectToList(ListToRect(widest)), widest);
    const QRect inverted = ListToRect(TCacheList::Build({0, 0, INT_MIN, INT_MIN}));
    EXPECT_EQ(inverted.topLeft(), QPoint(0, 0));
    EXPECT_LT(TCacheList(RectToList(inverted)).GetPieceInt(3), -2000000000);
}

TEST(Converters, ColumnWidthsSetOnlyTheColumnsThatExist)
{
    std::vector<int> widths = {64, 64, 64};
    const auto set = [&widths](int column, int width) { widths.at(size_t(column)) = width; };

    ListToColWidths(TCacheList::Build({10, 20, 30, 40, 50}), 3, 64, set);
    EXPECT_EQ(widths, (std::vector<int>{10, 20, 30}));
    ListToColWidths(TCacheList::Build({"wide"}), 3, 99, set);
    EXPECT_EQ(widths, (std::vector<int>{99, 20, 30}));
    ListToColWidths(QByteArray(), 3, 99, set);
    EXPECT_EQ(widths, (std::vector<int>{99, 20, 30}));
    EXPECT_EQ(ColWidthsToList(3, [&widths](int column) { return widths.at(size_t(column)); }),
              TCacheList::Build({99, 20, 30}));
    EXPECT_EQ(ColWidthsToList(0, [](int) { return 1; }), QByteArray());
}

TEST(Converters, ReferencesAndCharLists)
{
    EXPECT_EQ(OrefBeforeAt("12@User.Form"), "12");
    EXPECT_EQ(OrefBeforeAt("12"), "12");
    EXPECT_EQ(OrefBeforeAt("@x"), "");
    EXPECT_TRUE(isNumericOref("12"));
    for (const char *bad : {"", "1 2", "-1", "12@X", "1\"", "+1"})
        EXPECT_FALSE(isNumericOref(bad)) << bad;

    EXPECT_EQ(EncodeCharList(QByteArray()), "\"\"");
    EXPECT_EQ(EncodeCharList(TCacheList::Build({"12"})), "$C(4,1,49,50)");
    EXPECT_EQ(EncodeCharList(QByteArray("\xff\x00", 2)), "$C(255,0)");
}

} // namespace
