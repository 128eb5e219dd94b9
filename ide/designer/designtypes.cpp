// The value types of the design-time classes: the enumeration and set tables the run-time wrappers
// already declare (so a design and the engine agree on every identifier), the ones only designs
// use, the integer identifiers (colours, cursors, character sets) and the event types.

#include "ide/designer/designregistrybuilder.h"

#include "runtime/controls/controltypes.h"
#include "runtime/engine/forms.h"
#include "runtime/objects/dialogobjects.h"
#include "runtime/objects/graphicsobjects.h"
#include "runtime/objects/imagelist.h"
#include "runtime/objects/menus.h"
#include "runtime/objects/typenames.h"

namespace designdata {

namespace {

const TDesignIdentMap &colourMap()
{
    // System colours are 0xFF000000 plus the system colour index, as signed 32-bit numbers.
    static const TDesignIdentMap map(QStringLiteral("TColor"), [] {
        QList<QPair<QString, qint64>> e = {
            {QStringLiteral("clBlack"), 0x000000}, {QStringLiteral("clMaroon"), 0x000080},
            {QStringLiteral("clGreen"), 0x008000}, {QStringLiteral("clOlive"), 0x008080},
            {QStringLiteral("clNavy"), 0x800000}, {QStringLiteral("clPurple"), 0x800080},
            {QStringLiteral("clTeal"), 0x808000}, {QStringLiteral("clGray"), 0x808080},
            {QStringLiteral("clSilver"), 0xC0C0C0}, {QStringLiteral("clRed"), 0x0000FF},
            {QStringLiteral("clLime"), 0x00FF00}, {QStringLiteral("clYellow"), 0x00FFFF},
            {QStringLiteral("clBlue"), 0xFF0000}, {QStringLiteral("clFuchsia"), 0xFF00FF},
            {QStringLiteral("clAqua"), 0xFFFF00}, {QStringLiteral("clWhite"), 0xFFFFFF},
            {QStringLiteral("clMoneyGreen"), 0xC0DCC0}, {QStringLiteral("clSkyBlue"), 0xF0CAA6},
            {QStringLiteral("clCream"), 0xF0FBFF}, {QStringLiteral("clMedGray"), 0xA4A0A0},
            {QStringLiteral("clNone"), 0x1FFFFFFF}, {QStringLiteral("clDefault"), 0x20000000},
        };
        static const char *const system[] = {
            "clScrollBar", "clBackground", "clActiveCaption", "clInactiveCaption", "clMenu", "clWindow",
            "clWindowFrame", "clMenuText", "clWindowText", "clCaptionText", "clActiveBorder",
            "clInactiveBorder", "clAppWorkSpace", "clHighlight", "clHighlightText", "clBtnFace",
            "clBtnShadow", "clGrayText", "clBtnText", "clInactiveCaptionText", "clBtnHighlight",
            "cl3DDkShadow", "cl3DLight", "clInfoText", "clInfoBk", "", "clHotLight",
            "clGradientActiveCaption", "clGradientInactiveCaption", "clMenuHighlight", "clMenuBar",
        };
        qint64 index = 0;
        for (const char *name : system) {
            if (*name)
                e.append({QString::fromLatin1(name), qint64(-16777216) + index});
            ++index;
        }
        return e;
    }());
    return map;
}

const TDesignIdentMap &cursorMap()
{
    static const TDesignIdentMap map(
        QStringLiteral("TCursor"),
        {{QStringLiteral("crDefault"), 0},     {QStringLiteral("crNone"), -1},      {QStringLiteral("crArrow"), -2},
         {QStringLiteral("crCross"), -3},      {QStringLiteral("crIBeam"), -4},     {QStringLiteral("crSizeNESW"), -6},
         {QStringLiteral("crSizeNS"), -7},     {QStringLiteral("crSizeNWSE"), -8},  {QStringLiteral("crSizeWE"), -9},
         {QStringLiteral("crUpArrow"), -10},   {QStringLiteral("crHourGlass"), -11}, {QStringLiteral("crDrag"), -12},
         {QStringLiteral("crNoDrop"), -13},    {QStringLiteral("crHSplit"), -14},   {QStringLiteral("crVSplit"), -15},
         {QStringLiteral("crMultiDrag"), -16}, {QStringLiteral("crSQLWait"), -17},  {QStringLiteral("crNo"), -18},
         {QStringLiteral("crAppStart"), -19},  {QStringLiteral("crHelp"), -20},     {QStringLiteral("crHandPoint"), -21},
         {QStringLiteral("crSizeAll"), -22}});
    return map;
}

const TDesignIdentMap &charsetMap()
{
    static const TDesignIdentMap map(
        QStringLiteral("TFontCharset"),
        {{QStringLiteral("ANSI_CHARSET"), 0},         {QStringLiteral("DEFAULT_CHARSET"), 1},
         {QStringLiteral("SYMBOL_CHARSET"), 2},       {QStringLiteral("MAC_CHARSET"), 77},
         {QStringLiteral("SHIFTJIS_CHARSET"), 128},   {QStringLiteral("HANGEUL_CHARSET"), 129},
         {QStringLiteral("JOHAB_CHARSET"), 130},      {QStringLiteral("GB2312_CHARSET"), 134},
         {QStringLiteral("CHINESEBIG5_CHARSET"), 136}, {QStringLiteral("GREEK_CHARSET"), 161},
         {QStringLiteral("TURKISH_CHARSET"), 162},    {QStringLiteral("VIETNAMESE_CHARSET"), 163},
         {QStringLiteral("HEBREW_CHARSET"), 177},     {QStringLiteral("ARABIC_CHARSET"), 178},
         {QStringLiteral("BALTIC_CHARSET"), 186},     {QStringLiteral("RUSSIAN_CHARSET"), 204},
         {QStringLiteral("THAI_CHARSET"), 222},       {QStringLiteral("EASTEUROPE_CHARSET"), 238},
         {QStringLiteral("OEM_CHARSET"), 255}});
    return map;
}

} // namespace

void registerRuntimeTables(TDesignRegistryBuilder &b)
{
    b.addEnum(QStringLiteral("Boolean"), booleanInfo());
    b.addEnum(enumInfo<TAlign>());
    b.addEnum(enumInfo<TAlignment>());
    b.addSet(QStringLiteral("TAnchors"), enumInfo<TAnchorKind>());
    b.addSet(QStringLiteral("TShiftState"), enumInfo<TShiftStateItem>());
    b.addEnum(enumInfo<TMouseButton>());
    b.addEnum(enumInfo<TCloseAction>());
    b.addEnum(enumInfo<TDragState>());
    b.addEnum(enumInfo<TProgressStage>());
    b.addEnum(enumInfo<TEditStyle>());
    b.addEnum(enumInfo<TColumnState>());
    b.addEnum(enumInfo<TColumnType>());
    b.addSet(QStringLiteral("TGridDrawState"), enumInfo<TGridDrawStateItem>());
    b.addSet(QStringLiteral("TOwnerDrawState"), enumInfo<TOwnerDrawStateItem>());
    b.addSet(QStringLiteral("TCustomDrawState"), enumInfo<TCustomDrawStateItem>());
    b.addSet(QStringLiteral("TItemStates"), enumInfo<TItemState>());
    b.addSet(QStringLiteral("TComErrors"), enumInfo<TComError>());
    b.addEnum(enumInfo<TBiDiMode>());
    b.addEnum(enumInfo<TDockOrientation>());
    b.addEnum(enumInfo<TDragKind>());
    b.addEnum(enumInfo<TDragMode>());
    b.addSet(QStringLiteral("TScalingFlags"), enumInfo<TScalingFlag>());
    b.addSet(QStringLiteral("TBevelEdges"), enumInfo<TBevelEdge>());
    b.addEnum(enumInfo<TBevelCut>());
    b.addEnum(QStringLiteral("TPanelBevel"), enumInfo<TBevelCut>());
    b.addEnum(enumInfo<TBevelKind>());
    b.addEnum(enumInfo<TImeMode>());
    b.addEnum(enumInfo<TBorderStyle>());
    b.addEnum(enumInfo<TEditCharCase>());
    b.addSet(QStringLiteral("TFontStyles"), enumInfo<TFontStyle>());
    b.addEnum(enumInfo<TFontPitch>());
    b.addEnum(enumInfo<TBrushStyle>());
    b.addEnum(enumInfo<TPenStyle>());
    b.addEnum(enumInfo<TPenMode>());
    b.addEnum(enumInfo<TFormBorderStyle>());
    b.addEnum(enumInfo<TFormStyle>());
    b.addEnum(enumInfo<TPosition>());
    b.addEnum(enumInfo<TWindowState>());
    b.addEnum(enumInfo<TPrintScale>());
    b.addEnum(enumInfo<TTileMode>());
    b.addSet(QStringLiteral("TBorderIcons"), enumInfo<TBorderIcon>());
    b.addEnum(enumInfo<TScrollBarStyle>());
    b.addEnum(enumInfo<TMenuBreak>());
    b.addEnum(enumInfo<TPopupAlignment>());
    b.addEnum(enumInfo<TDrawingStyle>());
    b.addEnum(enumInfo<TImageType>());
    b.addEnum(enumInfo<TFontDialogDevice>());
    b.addSet(QStringLiteral("TFontDialogOptions"), enumInfo<TFontDialogOption>());
    b.addSet(QStringLiteral("TColorDialogOptions"), enumInfo<TColorDialogOption>());
    b.addSet(QStringLiteral("TPrintDialogOptions"), enumInfo<TPrintDialogOption>());
    b.addEnum(enumInfo<TPrintRange>());
    b.addEnum(enumInfo<TFileEditStyle>());
    b.addSet(QStringLiteral("TOpenOptions"), enumInfo<TOpenOption>());
    b.addIdentMap(&colourMap());
    b.addIdentMap(&cursorMap());
    b.addIdentMap(&charsetMap());
}

const char *typeTables()
{
    return R"dsl(
# Enumerations and sets only designs use (the wrappers' own come from their tables).
enum TCheckBoxState(cbUnchecked, cbChecked, cbGrayed)
enum TLeftRight(taLeftJustify, taRightJustify)
enum TComboBoxStyle(csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)
enum TListBoxStyle(lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw)
enum TScrollStyle(ssNone, ssHorizontal, ssVertical, ssBoth)
enum TScrollBarKind(sbHorizontal, sbVertical)
enum TTextLayout(tlTop, tlCenter, tlBottom)
enum TBevelShape(bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer)
enum TBevelStyle(bsLowered, bsRaised)
enum TResizeStyle(rsNone, rsLine, rsUpdate, rsPattern)
enum TShapeType(stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle)
set TGridOptions of TGridOption(goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected, goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect, goAlwaysShowEditor, goThumbTracking)
enum TTabPosition(tpTop, tpBottom, tpLeft, tpRight)
enum TTabStyle(tsTabs, tsButtons, tsFlatButtons)
enum TTabSetStyle(tsStandard, tsOwnerDraw)
enum TViewStyle(vsIcon, vsSmallIcon, vsList, vsReport)
enum TSortType(stNone, stData, stText, stBoth)
set TListHotTrackStyles of TListHotTrackStyle(htHandPoint, htUnderlineCold, htUnderlineHot)
enum TIconArrangement(iaTop, iaLeft)
enum TTrackBarOrientation(trHorizontal, trVertical)
enum TTickMark(tmBottomRight, tmTopLeft, tmBoth)
enum TTickStyle(tsNone, tsAuto, tsManual)
enum TAutoActivate(aaManual, aaGetFocus, aaDoubleClick)
enum TSizeMode(smClip, smCenter, smScale, smStretch, smAutoSize)
enum TGlyphKind(gkCustom, gkDefault, gkDropDown, gkEllipsis)
enum TPopupAlign(epaRight, epaLeft)
enum TCalendarStyle(csPopup, csDialog)
set TDaysOfWeek of TDayOfWeekName(Sun, Mon, Tue, Wed, Thu, Fri, Sat)
enum TYearDigits(dyDefault, dyFour, dyTwo)
enum TStatusPanelBevel(pbNone, pbLowered, pbRaised)
enum TdfsStatusPanelType(sptNormal, sptCapsLock, sptNumLock, sptScrollLock, sptDate, sptTime, sptDateTime, sptTimeDate, sptEllipsisText, sptEllipsisPath, sptGlyph, sptGauge, sptOwnerDraw)
enum TdfsGaugeStyle(gsPercent, gsIndeterminate, gsIndeterminate2)
set TDockableTo of TDockPosition(dpTop, dpBottom, dpLeft, dpRight)
set TDockBoundLines of TDockBoundLine(blTop, blBottom, blLeft, blRight)
enum TToolWindowDockMode(dmCanFloat, dmCannotFloat, dmCannotFloatOrChangeDocks)
enum TDragHandleStyle(dhDouble, dhNone, dhSingle)
enum TToolWindowFloatingMode(fmOnTopOfParentForm, fmOnTopOfAllForms)
enum TButtonDisplayMode(dmBoth, dmGlyphOnly, dmTextOnly)
enum TButtonLayout(blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom)
enum TfrPreviewZoom(pzDefault, pzPageWidth, pzOnePage, pzTwoPages)
set TfrPreviewButtons of TfrPreviewButton(pbZoom, pbLoad, pbSave, pbPrint, pbFind, pbHelp, pbExit, pbPageSetup)
enum TfrReportType(rtSimple, rtMultiple)
set TfrDesignerRestrictions of TfrDesignerRestriction(frdrDontEditObj, frdrDontModifyObj, frdrDontSizeObj, frdrDontMoveObj, frdrDontDeleteObj, frdrDontCreateObj, frdrDontDeletePage, frdrDontCreatePage, frdrDontEditPage, frdrDontChangeReportOptions, frdrDontEditVariables, frdrDontPreviewReport, frdrDontSaveReport, frdrDontLoadReport, frdrDontCreateReport)
enum TFieldType(ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd)
enum TPanningMode(pmNone, pmHorizontal, pmVertical, pmBoth)
enum TTeeBackImageMode(pbmStretch, pbmTile, pbmCenter)
enum TAxisLabelStyle(talAuto, talNone, talValue, talMark, talText)
enum TLegendAlignment(laLeft, laRight, laTop, laBottom)
enum TLegendStyle(lsAuto, lsSeries, lsValues, lsLastValues)
enum TLegendTextStyle(ltsPlain, ltsLeftValue, ltsRightValue, ltsLeftPercent, ltsRightPercent, ltsXValue)
enum TGradientDirection(gdTopBottom, gdBottomTop, gdLeftRight, gdRightLeft, gdFromCenter, gdFromTopLeft, gdFromBottomLeft)
set TChartSeriesStyle of TChartSeriesStyleItem(tssIsTemplate, tssDenyChangeType, tssDenyDelete, tssDenyClone, tssIsPersistent, tssHideDataSource)
enum TVertAxis(aLeftAxis, aRightAxis, aBothVertAxis, aCustomVertAxis)
enum THorizAxis(aTopAxis, aBottomAxis, aBothHorizAxis, aCustomHorizAxis)
enum TSeriesMarksStyle(smsValue, smsPercent, smsLabel, smsLabelPercent, smsLabelValue, smsLegend, smsPercentTotal, smsLabelPercentTotal, smsXValue)
enum TChartListOrder(loNone, loAscending, loDescending)
enum TSeriesPointerStyle(psRectangle, psCircle, psTriangle, psDownTriangle, psCross, psDiagCross, psStar, psDiamond, psSmallDot)
enum TMultiArea(maNone, maStacked, maStacked100)
enum TBarStyle(bsRectangle, bsPyramid, bsInvPyramid, bsCilinder, bsEllipse, bsArrow, bsRectGradient)
enum TMultiBar(mbNone, mbSide, mbStacked, mbStacked100)
enum TPieOtherStyle(poNone, poBelowPercent, poBelowValue)
enum TChartShapeStyle(chasRectangle, chasCircle, chasVertLine, chasHorizLine, chasTriangle, chasInvertTriangle, chasLine, chasDiamond, chasCube, chasCross, chasDiagCross, chasStar, chasPyramid, chasInvertPyramid)
enum TBaudRate(brCustom, br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200, br38400, br56000, br57600, br115200, br128000, br256000)
enum TStopBits(sbOneStopBit, sbOne5StopBits, sbTwoStopBits)
enum TDataBits(dbFive, dbSix, dbSeven, dbEight)
set TComEvents of TComEvent(evRxChar, evTxEmpty, evRxFlag, evRing, evBreak, evCTS, evDSR, evError, evRLSD, evRx80Full)
enum TSyncMethod(smThreadSync, smWindowSync, smNone)
enum TFlowControl(fcHardware, fcSoftware, fcNone, fcCustom)
enum TDTRFlowControl(dtrDisable, dtrEnable, dtrHandshake)
enum TRTSFlowControl(rtsDisable, rtsEnable, rtsHandshake, rtsToggle)
enum TParityBits(prNone, prOdd, prEven, prMark, prSpace)
enum TScrollCode(scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll)
enum TItemChange(ctText, ctImage, ctState)
enum TItemFind(ifData, ifPartialString, ifExactString, ifNearest)
enum TSearchDirection(sdLeft, sdRight, sdAbove, sdBelow, sdAll)

# Event types: the parameters of each, which the generated event methods unpack.
event TNotifyEvent(Sender: TObject)
event TMouseEvent(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer)
event TMouseMoveEvent(Sender: TObject; Shift: TShiftState; X, Y: Integer)
event TKeyEvent(Sender: TObject; var Key: Word; Shift: TShiftState)
event TKeyPressEvent(Sender: TObject; var Key: Char)
event TDragDropEvent(Sender, Source: TObject; X, Y: Integer)
event TDragOverEvent(Sender, Source: TObject; X, Y: Integer; State: TDragState; var Accept: Boolean)
event TEndDragEvent(Sender, Target: TObject; X, Y: Integer)
event TStartDragEvent(Sender: TObject; var DragObject: TDragObject)
event TStartDockEvent(Sender: TObject; var DragObject: TDragDockObject)
event TCanResizeEvent(Sender: TObject; var NewWidth, NewHeight: Integer; var Resize: Boolean)
event TConstrainedResizeEvent(Sender: TObject; var MinWidth, MinHeight, MaxWidth, MaxHeight: Integer)
event TDockDropEvent(Sender: TObject; Source: TDragDockObject; X, Y: Integer)
event TDockOverEvent(Sender: TObject; Source: TDragDockObject; X, Y: Integer; State: TDragState; var Accept: Boolean)
event TMouseWheelEvent(Sender: TObject; Shift: TShiftState; WheelDelta: Integer; MousePos: TPoint; var Handled: Boolean)
event TMouseWheelUpDownEvent(Sender: TObject; Shift: TShiftState; MousePos: TPoint; var Handled: Boolean)
event TCloseEvent(Sender: TObject; var Action: TCloseAction)
event TCloseQueryEvent(Sender: TObject; var CanClose: Boolean)
event THelpEvent(Command: Word; Data: Integer; var CallHelp: Boolean)
event TShortCutEvent(var Msg: TWMKey; var Handled: Boolean)
event TDrawItemEvent(Control: TWinControl; Index: Integer; Rect: TRect; State: TOwnerDrawState)
event TMeasureItemEvent(Control: TWinControl; Index: Integer; var Height: Integer)
event TScrollEvent(Sender: TObject; ScrollCode: TScrollCode; var ScrollPos: Integer)
event TDrawCellEvent(Sender: TObject; ACol, ARow: Longint; Rect: TRect; State: TGridDrawState)
event TGetEditEvent(Sender: TObject; ACol, ARow: Longint; var Value: String)
event TSetEditEvent(Sender: TObject; ACol, ARow: Longint; const Value: String)
event TMovedEvent(Sender: TObject; FromIndex, ToIndex: Longint)
event TSelectCellEvent(Sender: TObject; ACol, ARow: Longint; var CanSelect: Boolean)
event TAcceptKeyEvent(Sender: TObject; var Key: Char)
event TCheckButtonEvent(Sender: TObject; ACol, ARow: Longint; var Enabled: Boolean)
event TFixedCellClickEvent(Sender: TObject; ACol, ARow: Longint)
event TGetEditAlignEvent(Sender: TObject; ACol, ARow: Longint; var Alignment: TAlignment)
event TGetEditLimitEvent(Sender: TObject; var MaxLength: Integer)
event TGetEditStyleEvent(Sender: TObject; ACol, ARow: Longint; var Style: TEditStyle)
event TShowEditorEvent(Sender: TObject; ACol, ARow: Longint; var AllowEdit: Boolean)
event TPicklistEvent(Sender: TObject; ACol: Integer; ARow: Integer; PickList: String)
event TTabChangingEvent(Sender: TObject; var AllowChange: Boolean)
event TDrawTabEvent(Control: TCustomTabControl; TabIndex: Integer; const Rect: TRect; Active: Boolean)
event TTabGetImageEvent(Sender: TObject; TabIndex: Integer; var ImageIndex: Integer)
event TTabChangeEvent(Sender: TObject; NewTab: Integer; var AllowChange: Boolean)
event TTabSetDrawTabEvent(Sender: TObject; TabCanvas: TCanvas; R: TRect; Index: Integer; Selected: Boolean)
event TMeasureTabEvent(Sender: TObject; Index: Integer; var TabWidth: Integer)
event TSplitterCanResizeEvent(Sender: TObject; var NewSize: Integer; var Accept: Boolean)
event TLVChangeEvent(Sender: TObject; Item: TListItem; Change: TItemChange)
event TLVChangingEvent(Sender: TObject; Item: TListItem; Change: TItemChange; var AllowChange: Boolean)
event TLVColumnClickEvent(Sender: TObject; Column: TListColumn)
event TLVCompareEvent(Sender: TObject; Item1, Item2: TListItem; Data: Integer; var Compare: Integer)
event TLVCustomDrawEvent(Sender: TCustomListView; const ARect: TRect; var DefaultDraw: Boolean)
event TLVCustomDrawItemEvent(Sender: TCustomListView; Item: TListItem; State: TCustomDrawState; var DefaultDraw: Boolean)
event TLVOwnerDataEvent(Sender: TObject; Item: TListItem)
event TLVOwnerDataFindEvent(Sender: TObject; Find: TItemFind; const FindString: String; const FindPosition: TPoint; FindData: Pointer; StartIndex: Integer; Direction: TSearchDirection; Wrap: Boolean; var Index: Integer)
event TLVOwnerDataHintEvent(Sender: TObject; StartIndex, EndIndex: Integer)
event TLVOwnerDataStateChangeEvent(Sender: TObject; StartIndex, EndIndex: Integer; OldState, NewState: TItemStates)
event TLVDeletedEvent(Sender: TObject; Item: TListItem)
event TLVDrawItemEvent(Sender: TCustomListView; Item: TListItem; Rect: TRect; State: TOwnerDrawState)
event TLVEditedEvent(Sender: TObject; Item: TListItem; var S: String)
event TLVEditingEvent(Sender: TObject; Item: TListItem; var AllowEdit: Boolean)
event TLVNotifyEvent(Sender: TObject; Item: TListItem)
event TLVSelectItemEvent(Sender: TObject; Item: TListItem; Selected: Boolean)
event TTVChangedEvent(Sender: TObject; Node: TTreeNode)
event TTVChangingEvent(Sender: TObject; Node: TTreeNode; var AllowChange: Boolean)
event TTVExpandedEvent(Sender: TObject; Node: TTreeNode)
event TTVCollapsingEvent(Sender: TObject; Node: TTreeNode; var AllowCollapse: Boolean)
event TTVCompareEvent(Sender: TObject; Node1, Node2: TTreeNode; Data: Integer; var Compare: Integer)
event TTVCustomDrawEvent(Sender: TCustomTreeView; const ARect: TRect; var DefaultDraw: Boolean)
event TTVCustomDrawItemEvent(Sender: TCustomTreeView; Node: TTreeNode; State: TCustomDrawState; var DefaultDraw: Boolean)
event TTVEditedEvent(Sender: TObject; Node: TTreeNode; var S: String)
event TTVEditingEvent(Sender: TObject; Node: TTreeNode; var AllowEdit: Boolean)
event TTVExpandingEvent(Sender: TObject; Node: TTreeNode; var AllowExpansion: Boolean)
event TRichEditProtectChange(Sender: TObject; StartPos, EndPos: Integer; var AllowChange: Boolean)
event TRichEditResizeEvent(Sender: TObject; Rect: TRect)
event TRichEditSaveClipboard(Sender: TObject; NumObjects, NumChars: Integer; var SaveClipboard: Boolean)
event TProgressEvent(Sender: TObject; Stage: TProgressStage; PercentDone: Byte; RedrawNow: Boolean; const R: TRect; const Msg: String)
event TAcceptDateEvent(Sender: TObject; var ADate: TDateTime; var Action: Boolean)
event TdfsDrawPanelEvent(StatusBar: TdfsStatusBar; Panel: TdfsStatusPanel; const Rect: TRect)
event TInsertRemoveEvent(Sender: TObject; Inserting: Boolean; Bar: TCustomToolWindow97)
event TRequestDockEvent(Sender: TObject; Bar: TCustomToolWindow97; var Accept: Boolean)
event TDockChangingExEvent(Sender: TObject; DockingTo: TDock97)
event TButtonDropdownEvent(Sender: TObject; var ShowMenu, RemoveClicks: Boolean)
event TObjectMoveEvent(OleContainer: TOleContainer; const Bounds: TRect)
event TCheckEOFEvent(Sender: TObject; var Eof: Boolean)
event TFCompleteEvent(Sender: TObject; var Complete: Boolean)
event TGetBookmarkEvent(Sender: TObject; var Bookmark: Integer)
event TGotoBookmarkEvent(Sender: TObject; Bookmark: Integer)
event TCompareBookmarkEvent(Sender: TObject; Bookmark1, Bookmark2: Integer; var Result: Integer)
event TFreeBookmarkEvent(Sender: TObject; Bookmark: Integer)
event TBeginDocEvent()
event TEndDocEvent()
event TBeginPageEvent(pgNo: Integer)
event TEndPageEvent(pgNo: Integer)
event TBeginBandEvent(Band: Integer)
event TEndBandEvent(Band: Integer)
event TfrBandEvent(Band: TfrBand)
event TBeginColumnEvent(Band: TfrBand)
event TPrintColumnEvent(ColNo: Integer; var Width: Integer)
event TDetailEvent(const ParName: String; var ParValue: Variant; var Empty: Boolean)
event TfrGetValueEvent(const ParName: String; var ParValue: Variant)
event TEnterRectEvent(Memo: String; View: Integer)
event TfrEnterRectEvent(Memo: TStringList; View: TfrView)
event TFunctionEvent(const Name: String; p1, p2, p3: Variant; var Val: Variant)
event TfrProgressEvent(n: Integer)
event TObjectClickEvent(View: Integer)
event TfrObjectClickEvent(View: TfrView)
event TLoadReportEvent(Report: TfrReport; var ReportName: String; var Opened: Boolean)
event TSaveReportEvent(Report: TfrReport; var ReportName: String; SaveAs: Boolean; var Saved: Boolean)
event TFDApplyEvent(Sender: TObject; Wnd: HWND)
event TAxisOnGetLabel(Sender: TChartAxis; Series: TChartSeries; ValueIndex: Integer; var LabelText: String)
event TAxisOnGetNextLabel(Sender: TChartAxis; LabelIndex: Integer; var LabelValue: Double; var Stop: Boolean)
event TOnGetLegendText(Sender: TCustomChart; LegendStyle: TLegendStyle; Index: Integer; var LegendText: String)
event TChartAllowScrollEvent(Sender: TChartAxis; var AMin, AMax: Double; var AllowScroll: Boolean)
event TChartClickAxis(Sender: TCustomChart; Axis: TChartAxis; Button: TMouseButton; Shift: TShiftState; X, Y: Integer)
event TChartClick(Sender: TCustomChart; Button: TMouseButton; Shift: TShiftState; X, Y: Integer)
event TChartClickSeries(Sender: TCustomChart; Series: TChartSeries; ValueIndex: Integer; Button: TMouseButton; Shift: TShiftState; X, Y: Integer)
event TOnGetLegendPos(Sender: TCustomChart; Index: Integer; var X, Y, XColor: Integer)
event TOnGetLegendRect(Sender: TCustomChart; var Rect: TRect)
event TSeriesOnAfterAdd(Sender: TChartSeries; ValueIndex: Integer)
event TSeriesOnBeforeAdd(Sender: TChartSeries)
event TSeriesClick(Sender: TChartSeries; ValueIndex: Integer; Button: TMouseButton; Shift: TShiftState; X, Y: Integer)
event TSeriesOnGetMarkText(Sender: TChartSeries; ValueIndex: Integer; var MarkText: String)
event TRxCharEvent(Sender: TObject; Count: Integer)
event TRxBufEvent(Sender: TObject; const Buffer: String; Count: Integer)
event TComSignalEvent(Sender: TObject; OnOff: Boolean)
event TComErrorEvent(Sender: TObject; Errors: TComErrors)
)dsl";
}

} // namespace designdata
