// The chart: the chart control with the members it exposes, its parts (axes, titles, walls,
// legend, gradient, pens, 3D options) and the series kinds that stand as blocks inside a chart's
// block in a design.

#include "ide/designer/designregistrybuilder.h"

namespace designdata {

const char *chartClasses()
{
    return R"dsl(
class TChartPen : TPen
  Visible: Boolean = True
class TChartHiddenPen : TChartPen
class TChartAxisPen : TChartPen
class TDottedGrayPen : TChartPen
class TDarkGrayPen : TChartPen
class TChartBrush : TBrush

class TChartAxisTitle : TPersistent
  Angle: Integer = 0
  Caption: String
  Font: TFont

class TChartAxis : TPersistent
  Automatic: Boolean = True
  AutomaticMaximum: Boolean = True
  AutomaticMinimum: Boolean = True
  Axis: TChartAxisPen
  AxisValuesFormat: String
  DateTimeFormat: String
  ExactDateTime: Boolean = True
  Grid: TDottedGrayPen
  Increment: Double
  Inverted: Boolean = False
  Labels: Boolean = True
  LabelsAngle: Integer = 0
  LabelsFont: TFont
  LabelsOnAxis: Boolean = True
  LabelsSeparation: Integer = 10
  LabelsSize: Integer = 0
  LabelStyle: TAxisLabelStyle = talAuto
  Logarithmic: Boolean = False
  Maximum: Double
  Minimum: Double
  MinorTickCount: Integer = 3
  MinorTickLength: Integer = 2
  MinorTicks: TChartHiddenPen
  RoundFirstLabel: Boolean = True
  TickInnerLength: Integer = 0
  TickLength: Integer = 4
  TickOnLabelsOnly: Boolean = True
  Ticks: TDarkGrayPen
  TicksInner: TDarkGrayPen
  Title: TChartAxisTitle
  TitleSize: Integer = 0
  Visible: Boolean = True

class TChartLegend : TPersistent
  Alignment: TLegendAlignment = laRight
  Color: TColor = clWhite
  ColorWidth: Integer = 12
  DividingLines: TChartHiddenPen
  FirstValue: Integer = 0
  Font: TFont
  Frame: TChartPen
  HorizMargin: Integer = 0
  Inverted: Boolean = False
  LegendStyle: TLegendStyle = lsAuto
  ResizeChart: Boolean = True
  ShadowColor: TColor = clBlack
  ShadowSize: Integer = 3
  TextStyle: TLegendTextStyle = ltsLeftValue
  TopPos: Integer = 10
  VertMargin: Integer = 0
  Visible: Boolean = True

class TChartTitle : TPersistent
  AdjustFrame: Boolean = True
  Alignment: TAlignment = taCenter
  Brush: TChartBrush
  Font: TFont
  Frame: TChartPen
  Text: TStrings
  Visible: Boolean = True

class TChartWall : TPersistent
  Brush: TChartBrush
  Color: TColor = 536870912
  Pen: TChartPen
  Size: Integer = 0

class TChartGradient : TPersistent
  Direction: TGradientDirection = gdTopBottom
  EndColor: TColor = clYellow
  StartColor: TColor = clWhite
  Visible: Boolean = False

class TView3DOptions : TPersistent
  Elevation: Integer = 345
  HorizOffset: Integer = 0
  Orthogonal: Boolean = True
  Rotation: Integer = 345
  Tilt: Integer = 0
  VertOffset: Integer = 0
  Zoom: Integer = 100

class TChartSeriesList : TPersistent

class TCustomChart : TCustomControl
class MChart : TCustomChart
  BackWall: TChartWall
  BottomWall: TChartWall
  LeftWall: TChartWall
  SeriesList: TChartSeriesList @readonly
  BottomAxis: TChartAxis
  LeftAxis: TChartAxis
  TopAxis: TChartAxis
  RightAxis: TChartAxis
  BackImage: TPicture
  Foot: TChartTitle
  Title: TChartTitle
  Frame: TChartPen
  Gradient: TChartGradient
  Legend: TChartLegend
  View3DOptions: TView3DOptions
  AllowPanning: TPanningMode = pmBoth
  AllowZoom: Boolean = True
  AnimatedZoom: Boolean = False
  AnimatedZoomSteps: Integer = 8
  BackImageInside: Boolean = False
  BackImageMode: TTeeBackImageMode = pbmStretch
  MarginBottom: Integer = 4
  MarginLeft: Integer = 3
  MarginRight: Integer = 3
  MarginTop: Integer = 4
  AxisVisible: Boolean = True
  BackColor: TColor = 536870912
  Chart3DPercent: Integer = 15
  ClipPoints: Boolean = True
  MaxPointsPerPage: Integer = 0
  Monochrome: Boolean = False
  Page: Integer = 1
  ScaleLastPage: Boolean = True
  View3D: Boolean = True
  View3DWalls: Boolean = True
  BorderStyle: TBorderStyle = bsNone
  Anchors: TAnchors = [akLeft, akTop]
  AutoSize: Boolean = False
  Constraints: TSizeConstraints
  Color: TColor = clBtnFace @unless=ParentColor
  Align: TAlign = alNone
  BevelInner: TPanelBevel = bvNone
  BevelOuter: TPanelBevel = bvRaised
  BevelWidth: TBevelWidth = 1
  BorderWidth: TBorderWidth = 0
  DragCursor: TCursor = crDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  ParentColor: Boolean = False
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ShowHint: Boolean @unless=ParentShowHint
  TabOrder: TTabOrder = -1
  TabStop: Boolean = False
  Visible: Boolean = True
  events OnAfterDraw
  OnGetAxisLabel: TAxisOnGetLabel
  OnGetLegendText: TOnGetLegendText
  OnGetNextAxisLabel: TAxisOnGetNextLabel
  events OnPageChange
  OnAllowScroll: TChartAllowScrollEvent
  OnClickAxis: TChartClickAxis
  OnClickLegend: TChartClick
  OnClickSeries: TChartClickSeries
  OnClickBackground: TChartClick
  OnGetLegendPos: TOnGetLegendPos
  OnGetLegendRect: TOnGetLegendRect
  events OnScroll OnUndoZoom OnZoom OnClick OnDblClick OnDragDrop OnDragOver OnEndDrag OnEnter OnExit OnMouseDown OnMouseMove OnMouseUp OnResize
class TChart : MChart
class CChart : MChart designer
  ControlClass: String
  Static: Boolean = False

class TSeriesMarks : TPersistent
  Arrow: TChartPen
  ArrowLength: Integer = 8
  BackColor: TColor = clYellow
  Clip: Boolean = False
  Font: TFont
  Frame: TChartPen
  Style: TSeriesMarksStyle = smsLabel
  Transparent: Boolean = False
  Visible: Boolean = True

class TChartValueList : TPersistent
  DateTime: Boolean @always
  Name: String
  Multiplier: Double @always
  Order: TChartListOrder @always
  ValueSource: String

class TSeriesPointer : TPersistent
  Brush: TChartBrush
  Draw3D: Boolean = True
  HorizSize: Integer = 4
  InflateMargins: Boolean @always
  Pen: TChartPen
  Style: TSeriesPointerStyle @always
  VertSize: Integer = 4
  Visible: Boolean @always

class TPieOtherSlice : TPersistent
  Style: TPieOtherStyle = poNone
  Text: String
  Value: Double

class TChartSeries : TComponent designer
  Active: Boolean = True
  ColorEachPoint: Boolean = False
  ColorSource: String
  Cursor: TCursor = crDefault
  Marks: TSeriesMarks
  PercentFormat: String
  SeriesColor: TColor @always
  ShowInLegend: Boolean = True
  Style: TChartSeriesStyle
  Title: String
  ValueFormat: String
  VertAxis: TVertAxis = aLeftAxis
  XLabelsSource: String
  Identifier: String
  OnAfterAdd: TSeriesOnAfterAdd
  OnBeforeAdd: TSeriesOnBeforeAdd
  events AfterDrawValues BeforeDrawValues
  OnClearValues: TSeriesOnBeforeAdd
  OnClick: TSeriesClick
  OnDblClick: TSeriesClick
  OnGetMarkText: TSeriesOnGetMarkText
  XValues: TChartValueList
  YValues: TChartValueList

class TCustomSeries : TChartSeries designer
  AreaBrush: TBrushStyle = bsSolid
  AreaLinesPen: TChartPen
  DrawArea: Boolean = False
  HorizAxis: THorizAxis = aBottomAxis
  InvertedStairs: Boolean = False
  LineBrush: TBrushStyle = bsSolid
  LinePen: TChartPen
  Pointer: TSeriesPointer
  Stairs: Boolean = False
class TLineSeries : TCustomSeries designer
class TAreaSeries : TCustomSeries designer
  MultiArea: TMultiArea = maNone
class TPointSeries : TCustomSeries designer
class TArrowSeries : TPointSeries designer
  ArrowHeight: Integer = 4
  ArrowWidth: Integer = 4
  EndXValues: TChartValueList
  EndYValues: TChartValueList
  StartXValues: TChartValueList
  StartYValues: TChartValueList
class TGanttSeries : TPointSeries designer
  ConnectingPen: TChartPen
  StartValues: TChartValueList
  EndValues: TChartValueList
  NextTask: TChartValueList
class TBubbleSeries : TPointSeries designer
  RadiusValues: TChartValueList
  Squared: Boolean = True

class TCustomBarSeries : TChartSeries designer
  AutoMarkPosition: Boolean = True
  BarBrush: TChartBrush
  BarPen: TChartPen
  BarStyle: TBarStyle = bsRectangle
  BarWidthPercent: Integer = 70
  Dark3D: Boolean = True
  MultiBar: TMultiBar = mbSide
  OffsetPercent: Integer = 0
  SideMargins: Boolean = True
  UseYOrigin: Boolean = True
  YOrigin: Double
class TBarSeries : TCustomBarSeries designer
  CustomBarWidth: Integer = 0
class THorizBarSeries : TCustomBarSeries designer
  CustomBarHeight: Integer = 0

class TPieSeries : TChartSeries designer
  CircleBackColor: TColor = 536870912
  Circled: Boolean = True
  CustomXRadius: Integer = 0
  CustomYRadius: Integer = 0
  Dark3D: Boolean = True
  ExplodeBiggest: Integer = 0
  OtherSlice: TPieOtherSlice
  PiePen: TChartPen
  PieValues: TChartValueList
  RotationAngle: Integer = 0
  UsePatterns: Boolean = False

class TChartShape : TChartSeries designer
  Alignment: TAlignment = taCenter
  Brush: TChartBrush
  Font: TFont
  Pen: TChartPen
  RoundRectangle: Boolean = False
  Style: TChartShapeStyle = chasCircle
  Text: TStrings
  Transparent: Boolean = False

class TFastLineSeries : TChartSeries designer
  LinePen: TChartPen
)dsl";
}

const char *paletteTable()
{
    return R"dsl(
page Standard: CMainMenu 0, CPopupMenu 1, CLabel 2, CEdit 3, CMemo 4, CButton 5, CCheckBox 6, CRadioButton 7, CListBox 8, CComboBox 9, CScrollBar 41, CGroupBox 18, CRadioGroup 10, CPanel 11, CStringGrid 19, CButtonGrid 16, CRxDrawGrid 45, CLocator 17
page Additional: CImage 42, CImageList 13, CTimer 15, CShape 43, CPaintBox 38, CRichEdit 40, COleContainer 44, CSplitter 22, CCheckListBox 34, CDateEdit 35, CNumberEdit 68, CScrollBox 50, CChart 51, CBevel 52, CComPort 55
page Win32: CTreeView 20, CListView 21, CTabControl 25, CPageControl 24, CNotebook 23, CTabSet 26, CStatusBar 29, CSpeedButton 30, CDock 31, CToolbar 32, CToolbarSep 33, CProgressBar 39, CTrackBar 37
page Report: CFReport 27, CCompositeReport 57, CFDesigner 72, CDataSet 28, CDataSource 36, CClientDataSet 56
page Data Controls: CDBGrid 71, CDBEdit 58, CDBLabel 59, CDBImage 60, CDBCheckBox 61, CDBComboBox 62, CDBListBox 63, CDBMemo 64, CDBLookupListBox 65, CDBLookupComboBox 66, CDBRadioGroup 67, CDBDateEdit 69, CDBNumberEdit 70
page Dialogs: COpenDialog 53, CSaveDialog 54, CFontDialog 47, CColorDialog 49, CPrintDialog 48, CPrinterSetupDialog 46
)dsl";
}

} // namespace designdata
