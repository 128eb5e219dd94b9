// The Additional page: images and image lists, timers, shapes, paint boxes, rich edits, OLE
// containers, splitters, check list boxes, date and number edits, scroll boxes, bevels and the
// serial port (the chart is in designclasses_chart.cpp).

#include "ide/designer/designregistrybuilder.h"

namespace designdata {

const char *additionalClasses()
{
    return R"dsl(
class TImage : TGraphicControl
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
  AutoSize: Boolean = False
  Center: Boolean = False
  Constraints: TSizeConstraints
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  IncrementalDisplay: Boolean = False
  ParentShowHint: Boolean = True
  Picture: TPicture
  PopupMenu: TPopupMenu
  Proportional: Boolean = False
  ShowHint: Boolean @unless=ParentShowHint
  Stretch: Boolean = False
  Transparent: Boolean = False
  Visible: Boolean = True
  events OnClick OnDblClick OnDragDrop OnDragOver OnEndDock OnEndDrag OnMouseDown OnMouseMove OnMouseUp OnProgress OnStartDock OnStartDrag
class CImage : TImage designer
  ControlClass: String
  Static: Boolean = False

class TImageList : TComponent
  AllocBy: Integer = 4
  BlendColor: TColor = clNone
  BkColor: TColor = clNone
  DrawingStyle: TDrawingStyle = dsNormal
  Height: Integer = 16
  ImageType: TImageType = itImage
  Masked: Boolean = True
  OnChange: TNotifyEvent
  ShareImages: Boolean = False
  Width: Integer = 16
  Bitmap: TBinary @defined
class CImageList : TImageList designer
  ControlClass: String
  Static: Boolean = False

class TTimer : TComponent
  Enabled: Boolean = True
  Interval: Cardinal = 1000
  events OnTimer
class CTimer : TTimer designer
  ControlClass: String
  Static: Boolean = False

class TShape : TGraphicControl
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
  Brush: TBrush
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Constraints: TSizeConstraints
  ParentShowHint: Boolean = True
  Pen: TPen
  Shape: TShapeType = stRectangle
  ShowHint: Boolean @unless=ParentShowHint
  Visible: Boolean = True
  events OnDragDrop OnDragOver OnEndDock OnEndDrag OnMouseDown OnMouseMove OnMouseUp OnStartDock OnStartDrag
class CShape : TShape designer
  ControlClass: String
  Static: Boolean = False

class TPaintBox : TGraphicControl
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
  Color: TColor = clBtnFace @unless=ParentColor
  Constraints: TSizeConstraints
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Font: TFont @unless=ParentFont
  ParentColor: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ShowHint: Boolean @unless=ParentShowHint
  Visible: Boolean = True
  events OnClick OnDblClick OnDragDrop OnDragOver OnEndDock OnEndDrag OnMouseDown OnMouseMove OnMouseUp OnPaint OnStartDock OnStartDrag
class CPaintBox : TPaintBox designer
  ControlClass: String
  Static: Boolean = False

class TRichEdit : TWinControl
  Align: TAlign = alNone
  Alignment: TAlignment = taLeftJustify
  Anchors: TAnchors = [akLeft, akTop]
  BevelEdges: TBevelEdges = [beLeft, beTop, beRight, beBottom]
  BevelInner: TBevelCut = bvRaised
  BevelOuter: TBevelCut = bvLowered
  BevelKind: TBevelKind = bkNone
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  BorderStyle: TBorderStyle = bsSingle
  BorderWidth: TBorderWidth = 0
  Color: TColor = clWindow @unless=ParentColor
  Ctl3D: Boolean = True @unless=ParentCtl3D
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  Constraints: TSizeConstraints
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Font: TFont @unless=ParentFont
  HideSelection: Boolean = True
  HideScrollBars: Boolean = True
  ImeMode: TImeMode = imDontCare
  ImeName: String
  Lines: TStrings
  MaxLength: Integer = 0
  ParentBiDiMode: Boolean = True
  ParentColor: Boolean = False
  ParentCtl3D: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PlainText: Boolean = False
  PopupMenu: TPopupMenu
  ReadOnly: Boolean = False
  ScrollBars: TScrollStyle = ssNone
  ShowHint: Boolean @unless=ParentShowHint
  TabOrder: TTabOrder = -1
  TabStop: Boolean = True
  Visible: Boolean = True
  WantTabs: Boolean = False
  WantReturns: Boolean = True
  WordWrap: Boolean = True
  events OnChange OnClick OnDblClick OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseMove OnMouseUp OnMouseWheel OnMouseWheelDown OnMouseWheelUp
  OnProtectChange: TRichEditProtectChange
  OnResizeRequest: TRichEditResizeEvent
  OnSaveClipboard: TRichEditSaveClipboard
  events OnSelectionChange OnStartDock OnStartDrag
class CRichEdit : TRichEdit designer
  ControlClass: String
  Static: Boolean = False

class TOleContainer : TCustomControl
  AllowInPlace: Boolean = True
  AllowActiveDoc: Boolean = True
  AutoActivate: TAutoActivate = aaDoubleClick
  AutoVerbMenu: Boolean = True
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
  BorderStyle: TBorderStyle = bsSingle
  Color: TColor = clWindow @unless=ParentColor
  Constraints: TSizeConstraints
  CopyOnSave: Boolean = True
  Ctl3D: Boolean = True @unless=ParentCtl3D
  DragCursor: TCursor = crDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Iconic: Boolean = False
  OldStreamFormat: Boolean = False
  ParentColor: Boolean = False
  ParentCtl3D: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ShowHint: Boolean @unless=ParentShowHint
  SizeMode: TSizeMode = smClip
  TabOrder: TTabOrder = -1
  TabStop: Boolean = True
  Visible: Boolean = True
  events OnActivate
  OnDeactivate: TNotifyEvent
  events OnClick OnDblClick OnDragDrop OnDragOver OnEndDrag OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseMove OnMouseUp
  OnObjectMove: TObjectMoveEvent
  events OnResize OnStartDrag
  Data: TBinary @defined
class COleContainer : TOleContainer designer
  ControlClass: String
  Static: Boolean = False

class TSplitter : TGraphicControl
  Align: TAlign = alLeft
  Color: TColor = clBtnFace @unless=ParentColor
  Constraints: TSizeConstraints
  Beveled: Boolean = False
  MinSize: Integer = 30
  ParentColor: Boolean = True
  ResizeStyle: TResizeStyle = rsPattern
  Visible: Boolean = True
  OnCanResize: TSplitterCanResizeEvent
  events OnMoved OnPaint
class CSplitter : TSplitter designer
  Align: TAlign @always
  ControlClass: String
  Static: Boolean = False

class TCheckListBox : TWinControl
  AllowGrayed: Boolean = False
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
  AutoComplete: Boolean = True
  BevelEdges: TBevelEdges = [beLeft, beTop, beRight, beBottom]
  BevelInner: TBevelCut = bvRaised
  BevelKind: TBevelKind = bkNone
  BevelOuter: TBevelCut = bvLowered
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  BorderStyle: TBorderStyle = bsSingle
  Color: TColor = clWindow @unless=ParentColor
  Columns: Integer = 0
  Constraints: TSizeConstraints
  Ctl3D: Boolean = True @unless=ParentCtl3D
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Flat: Boolean = True
  Font: TFont @unless=ParentFont
  HeaderColor: TColor = clInfoText
  HeaderBackgroundColor: TColor = clInfoBk
  ImeMode: TImeMode = imDontCare
  ImeName: String
  IntegralHeight: Boolean = False
  ItemHeight: Integer = 16
  Items: TStrings
  ParentBiDiMode: Boolean = True
  ParentColor: Boolean = False
  ParentCtl3D: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ShowHint: Boolean @unless=ParentShowHint
  Sorted: Boolean = False
  Style: TListBoxStyle = lbStandard
  TabOrder: TTabOrder = -1
  TabStop: Boolean = True
  TabWidth: Integer = 0
  Visible: Boolean = True
  events OnClick OnClickCheck OnDblClick OnDragDrop OnDragOver OnDrawItem OnEndDock OnEndDrag OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMeasureItem OnMouseDown OnMouseMove OnMouseUp OnStartDock OnStartDrag
class CCheckListBox : TCheckListBox designer
  ControlClass: String
  Static: Boolean = False

class TDateEdit : TWinControl
  Anchors: TAnchors = [akLeft, akTop]
  AutoSelect: Boolean = True
  BlanksChar: Char = ' '
  ButtonHint: String
  ButtonWidth: Integer = 21
  CalendarHints: TStrings
  CalendarStyle: TCalendarStyle = csPopup
  CheckOnExit: Boolean = False
  ClickKey: TShortCut = 32808
  Color: TColor = clWindow @unless=ParentColor
  Constraints: TSizeConstraints
  Ctl3D: Boolean = True @unless=ParentCtl3D
  DefaultToday: Boolean = False
  DialogTitle: String
  DirectInput: Boolean = True
  DragCursor: TCursor = crDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Font: TFont @unless=ParentFont
  Glyph: TBitmap
  GlyphKind: TGlyphKind = gkDefault
  HideSelection: Boolean = True
  ImeMode: TImeMode = imDontCare
  ImeName: String
  NumGlyphs: TNumGlyphs = 2
  ParentColor: Boolean = False
  ParentCtl3D: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupAlign: TPopupAlign = epaRight
  PopupColor: TColor = clBtnFace
  PopupMenu: TPopupMenu
  ReadOnly: Boolean = False
  ShowHint: Boolean @unless=ParentShowHint
  StartOfWeek: TDayOfWeekName = Mon
  Weekends: TDaysOfWeek = [Sun]
  WeekendColor: TColor = clRed
  YearDigits: TYearDigits = dyDefault
  TabOrder: TTabOrder = -1
  TabStop: Boolean = True
  Text: TCaption
  Visible: Boolean = True
  OnAcceptDate: TAcceptDateEvent
  events OnButtonClick OnChange OnClick OnDblClick OnDragDrop OnDragOver OnEndDrag OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseMove OnMouseUp OnStartDrag
class CDateEdit : TDateEdit designer
  ControlClass: String
  Static: Boolean = False

class TRxCalcEdit : TWinControl
  Alignment: TAlignment = taRightJustify
  Anchors: TAnchors = [akLeft, akTop]
  AutoSelect: Boolean = True
  BeepOnError: Boolean = True
  BorderStyle: TBorderStyle = bsSingle
  ButtonHint: String
  ButtonWidth: Integer = 21
  CheckOnExit: Boolean = False
  ClickKey: TShortCut = 32808
  Color: TColor = clWindow @unless=ParentColor
  Constraints: TSizeConstraints
  Ctl3D: Boolean = True @unless=ParentCtl3D
  DecimalPlaces: Cardinal = 2
  DirectInput: Boolean = True
  DisplayFormat: String
  DragCursor: TCursor = crDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Font: TFont @unless=ParentFont
  FormatOnEditing: Boolean = False
  GlyphKind: TGlyphKind = gkDefault
  HideSelection: Boolean = True
  ImeMode: TImeMode = imDontCare
  ImeName: String
  MaxLength: Integer = 0
  MaxValue: Extended
  MinValue: Extended
  NumGlyphs: TNumGlyphs = 2
  ParentColor: Boolean = False
  ParentCtl3D: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupAlign: TPopupAlign = epaRight
  PopupMenu: TPopupMenu
  ReadOnly: Boolean = False
  ShowHint: Boolean @unless=ParentShowHint
  TabOrder: TTabOrder = -1
  TabStop: Boolean = True
  Text: TCaption
  Value: Extended
  Visible: Boolean = True
  ZeroEmpty: Boolean = True
  events OnButtonClick OnChange OnClick OnDblClick OnDragDrop OnDragOver OnEndDrag OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseMove OnMouseUp OnStartDrag
class CNumberEdit : TRxCalcEdit designer
  ControlClass: String
  Static: Boolean = False

class TScrollBox : TWinControl
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
  AutoScroll: Boolean = True
  AutoSize: Boolean = False
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  BorderStyle: TBorderStyle = bsSingle
  Constraints: TSizeConstraints
  DockSite: Boolean = False
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Color: TColor = clBtnFace @unless=ParentColor
  Ctl3D: Boolean = True @unless=ParentCtl3D
  Font: TFont @unless=ParentFont
  HorzScrollBar: TControlScrollBar
  ParentBiDiMode: Boolean = True
  ParentColor: Boolean = True
  ParentCtl3D: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ShowHint: Boolean @unless=ParentShowHint
  TabOrder: TTabOrder = -1
  TabStop: Boolean = False
  VertScrollBar: TControlScrollBar
  Visible: Boolean = True
  events OnCanResize OnClick OnConstrainedResize OnDblClick OnDockDrop OnDockOver OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit OnMouseDown OnMouseMove OnMouseUp OnMouseWheel OnMouseWheelDown OnMouseWheelUp OnResize OnStartDock OnStartDrag
class CScrollBox : TScrollBox designer
  ControlClass: String
  Static: Boolean = False

class TBevel : TGraphicControl
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
  Constraints: TSizeConstraints
  ParentShowHint: Boolean = True
  Shape: TBevelShape = bsBox
  ShowHint: Boolean @unless=ParentShowHint
  Style: TBevelStyle = bsLowered
  Visible: Boolean = True
class CBevel : TBevel designer
  ControlClass: String
  Static: Boolean = False

class TComBuffer : TPersistent
  InputSize: Integer = 1024
  OutputSize: Integer = 1024
class TComFlowControl : TPersistent
  FlowControl: TFlowControl = fcNone
  OutCTSFlow: Boolean = False
  OutDSRFlow: Boolean = False
  ControlDTR: TDTRFlowControl = dtrDisable
  ControlRTS: TRTSFlowControl = rtsDisable
  XonXoffOut: Boolean = False
  XonXoffIn: Boolean = False
  DSRSensitivity: Boolean = False
  TxContinueOnXoff: Boolean = False
  XonChar: Char = #17
  XoffChar: Char = #19
class TComParity : TPersistent
  Bits: TParityBits = prNone
  Check: Boolean = False
  Replace: Boolean = False
  ReplaceChar: Char = #0
class TComTimeouts : TPersistent
  ReadInterval: Integer = -1
  ReadTotalMultiplier: Integer = 0
  ReadTotalConstant: Integer = 0
  WriteTotalMultiplier: Integer = 100
  WriteTotalConstant: Integer = 1000

class TsComPort : TComponent
  BaudRate: TBaudRate = br9600
  Port: String
  Parity: TComParity
  StopBits: TStopBits = sbOneStopBit
  DataBits: TDataBits = dbEight
  DiscardNull: Boolean = False
  EventChar: Char = #0
  Events: TComEvents = [evRxChar, evTxEmpty, evRxFlag, evRing, evBreak, evCTS, evDSR, evError, evRLSD, evRx80Full]
  Buffer: TComBuffer
  FlowControl: TComFlowControl
  Timeouts: TComTimeouts
  SyncMethod: TSyncMethod = smThreadSync
  events OnAfterOpen OnAfterClose OnBeforeOpen OnBeforeClose
  OnRxChar: TRxCharEvent
  OnRxBuf: TRxBufEvent
  events OnTxEmpty OnBreak OnRing
  OnCTSChange: TComSignalEvent
  OnDSRChange: TComSignalEvent
  OnRLSDChange: TComSignalEvent
  events OnRxFlag
  OnError: TComErrorEvent
  events OnRx80Full
class CComPort : TsComPort designer
  ControlClass: String
  Static: Boolean = False
)dsl";
}

} // namespace designdata
