// The Report page (reports, the report designer, data sets and data sources) and the Data Controls
// page (the data-aware controls and the data grid).

#include "ide/designer/designregistrybuilder.h"

namespace designdata {

const char *reportAndDataClasses()
{
    return R"dsl(
class TfrReport : TComponent
  DoublePass: Boolean = False
  GrayedButtons: Boolean = False
  InitialZoom: TfrPreviewZoom = pzDefault
  ModalPreview: Boolean = True
  ModifyPrepared: Boolean = True
  PreviewButtons: TfrPreviewButtons = [pbZoom, pbLoad, pbSave, pbPrint, pbFind, pbHelp, pbExit]
  ReportType: TfrReportType = rtSimple
  ShowProgress: Boolean = True
  Title: String
  OnBeginDoc: TBeginDocEvent
  OnEndDoc: TEndDocEvent
  OnBeginPage: TBeginPageEvent
  OnEndPage: TEndPageEvent
  OnBeginBand: TfrBandEvent
  OnEndBand: TfrBandEvent
  OnGetValue: TfrGetValueEvent
  OnBeforePrint: TfrEnterRectEvent
  OnUserFunction: TFunctionEvent
  OnProgress: TfrProgressEvent
  OnBeginColumn: TBeginColumnEvent
  OnPrintColumn: TPrintColumnEvent
  OnObjectClick: TfrObjectClickEvent
  Data: String
  ReportForm: TBinary @defined
class CFReport : TfrReport designer
  OnBeginBand: TBeginBandEvent
  OnEndBand: TEndBandEvent
  OnGetValue: TDetailEvent
  OnBeforePrint: TEnterRectEvent
  OnObjectClick: TObjectClickEvent
  ControlClass: String
  Static: Boolean = False
class CCompositeReport : TfrReport designer
  ControlClass: String
  Static: Boolean = False

class TfrDesigner : TComponent
  CloseQuery: Boolean = True
  HideDisabledButtons: Boolean = True
  OpenDir: String
  SaveDir: String
  TemplateDir: String
  OnLoadReport: TLoadReportEvent
  OnSaveReport: TSaveReportEvent
  events OnShow
class CFDesigner : TfrDesigner designer
  ControlClass: String
  Static: Boolean = False
  DesignerRestrictions: TfrDesignerRestrictions

class TFFieldDefs : TCollection items=TFFieldDef
class TFFieldDef : TCollectionItem
  FieldName: String
  FieldType: TFieldType = ftString
  Size: Integer = 50

class TFDataSet : TComponent
class TRDataSet : TFDataSet
  LogicalName: String
  MasterSource: TFDataSource
  MasterFields: String
  FieldDefs: TFFieldDefs
  OnCheckEOF: TCheckEOFEvent
  events OnFirst OnNext OnPrior OnOpen OnClose
  OnGetBookmark: TGetBookmarkEvent
  OnGotoBookmark: TGotoBookmarkEvent
  OnCompareBookmark: TCompareBookmarkEvent
  OnFreeBookmark: TFreeBookmarkEvent
  OnEdit: TFCompleteEvent
  OnPost: TFCompleteEvent
  OnAppend: TFCompleteEvent
  OnCancel: TFCompleteEvent
  OnDelete: TFCompleteEvent
class CDataSet : TRDataSet designer
  ControlClass: String
  Static: Boolean = False

class TFDataSource : TComponent
  DataSet: TFDataSet
class CDataSource : TFDataSource designer
  ControlClass: String
  Static: Boolean = False

class TClientDataSet : TFDataSet
  LogicalName: String
  MasterSource: TFDataSource
  MasterFields: String
  Active: Boolean = False
  FieldDefs: TFFieldDefs
  events OnOpen OnClose
  Data: TBinary @defined
class CClientDataSet : TClientDataSet designer
  ControlClass: String
  Static: Boolean = False

class TDBEdit : TWinControl
  Anchors: TAnchors = [akLeft, akTop]
  AutoSelect: Boolean = True
  AutoSize: Boolean = True
  BevelEdges: TBevelEdges = [beLeft, beTop, beRight, beBottom]
  BevelInner: TBevelCut = bvRaised
  BevelOuter: TBevelCut = bvLowered
  BevelKind: TBevelKind = bkNone
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  BorderStyle: TBorderStyle = bsSingle
  CharCase: TEditCharCase = ecNormal
  Color: TColor = clWindow @unless=ParentColor
  Constraints: TSizeConstraints
  Ctl3D: Boolean = True @unless=ParentCtl3D
  DataField: String
  DataSource: TFDataSource
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Font: TFont @unless=ParentFont
  HideSelection: Boolean = True
  ImeMode: TImeMode = imDontCare
  ImeName: String
  MaxLength: Integer = 0
  ParentBiDiMode: Boolean = True
  ParentColor: Boolean = False
  ParentCtl3D: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PasswordChar: Char = #0
  PopupMenu: TPopupMenu
  ReadOnly: Boolean = False
  ShowHint: Boolean @unless=ParentShowHint
  TabOrder: TTabOrder = -1
  TabStop: Boolean = True
  Visible: Boolean = True
  events OnChange OnClick OnDblClick OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseMove OnMouseUp OnStartDock OnStartDrag
class CDBEdit : TDBEdit designer
  ControlClass: String
  Static: Boolean = False

class TDBLabel : TLabel
  DataField: String
  DataSource: TFDataSource
class CDBLabel : TDBLabel designer
  ControlClass: String
  Static: Boolean = False

class TDBMemo : TWinControl
  Align: TAlign = alNone
  Alignment: TAlignment = taLeftJustify
  Anchors: TAnchors = [akLeft, akTop]
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  BorderStyle: TBorderStyle = bsSingle
  Color: TColor = clWindow @unless=ParentColor
  Constraints: TSizeConstraints
  Ctl3D: Boolean = True @unless=ParentCtl3D
  DataField: String
  DataSource: TFDataSource
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Font: TFont @unless=ParentFont
  HideSelection: Boolean = True
  ImeMode: TImeMode = imDontCare
  ImeName: String
  MaxLength: Integer = 0
  OEMConvert: Boolean = False
  ParentBiDiMode: Boolean = True
  ParentColor: Boolean = False
  ParentCtl3D: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ReadOnly: Boolean = False
  ScrollBars: TScrollStyle = ssNone
  ShowHint: Boolean @unless=ParentShowHint
  TabOrder: TTabOrder = -1
  TabStop: Boolean = True
  Visible: Boolean = True
  WantReturns: Boolean = True
  WantTabs: Boolean = False
  WordWrap: Boolean = True
  events OnChange OnClick OnDblClick OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseMove OnMouseUp OnStartDock OnStartDrag
class CDBMemo : TDBMemo designer
  ControlClass: String
  Static: Boolean = False

class TDBImage : TImage
  DataField: String
  DataSource: TFDataSource
  ReadOnly: Boolean = False
class CDBImage : TDBImage designer
  ControlClass: String
  Static: Boolean = False

class TDBCheckBox : TCheckBox
  DataField: String
  DataSource: TFDataSource
  ReadOnly: Boolean = False
  ValueChecked: String = 'True;Yes;On;1'
  ValueUnchecked: String = 'False;No;Off;0'
class CDBCheckBox : TDBCheckBox designer
  ControlClass: String
  Static: Boolean = False

class TDBComboBox : TComboBox
  DataField: String
  DataSource: TFDataSource
  ReadOnly: Boolean = False
class CDBComboBox : TDBComboBox designer
  ControlClass: String
  Static: Boolean = False

class TDBListBox : TListBox
  DataField: String
  DataSource: TFDataSource
  ReadOnly: Boolean = False
class CDBListBox : TDBListBox designer
  ControlClass: String
  Static: Boolean = False

class TDBLookupListBox : TDBListBox
  KeyField: String
  ListField: String
  ListSource: TFDataSource
class CDBLookupListBox : TDBLookupListBox designer
  ControlClass: String
  Static: Boolean = False

class TDBLookupComboBox : TDBComboBox
  KeyField: String
  ListField: String
  ListSource: TFDataSource
class CDBLookupComboBox : TDBLookupComboBox designer
  ControlClass: String
  Static: Boolean = False

class TDBRadioGroup : TRadioGroup
  DataField: String
  DataSource: TFDataSource
  ReadOnly: Boolean = False
  Values: TStrings
  events OnChange
class CDBRadioGroup : TDBRadioGroup designer
  ControlClass: String
  Static: Boolean = False

class TDBDateEdit : TDateEdit
  DataField: String
  DataSource: TFDataSource
class CDBDateEdit : TDBDateEdit designer
  ControlClass: String
  Static: Boolean = False

class TDBNumberEdit : TRxCalcEdit
  DataField: String
  DataSource: TFDataSource
class CDBNumberEdit : TDBNumberEdit designer
  ControlClass: String
  Static: Boolean = False

class TCustomDBGrid : TCustomGrid
class TDBGrid : TCustomDBGrid
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  BorderStyle: TBorderStyle = bsSingle
  Color: TColor = clWindow @unless=ParentColor
  Columns: TStrings
  Constraints: TSizeConstraints
  Ctl3D: Boolean = True @unless=ParentCtl3D
  DataSource: TFDataSource
  DefaultColWidth: Integer = 64
  DefaultDrawing: Boolean = True
  DefaultRowHeight: Integer = 24
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  FixedButtons: Boolean = False
  FixedColor: TColor = clBtnFace
  FixedCols: Integer = 1
  FixedRows: Integer = 1
  Font: TFont @unless=ParentFont
  GridLineWidth: Integer = 1
  Options: TGridOptions = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect]
  ParentBiDiMode: Boolean = True
  ParentColor: Boolean = False
  ParentCtl3D: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ReadOnly: Boolean = False
  ScrollBars: TScrollStyle = ssBoth
  ShowHint: Boolean @unless=ParentShowHint
  TabOrder: TTabOrder = -1
  TabStop: Boolean = True
  Visible: Boolean = True
  events OnClick OnDblClick OnDragDrop OnDragOver OnDrawCell OnEndDock OnEndDrag OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseMove OnMouseUp OnSelectCell OnStartDock OnStartDrag
  OnGetPicklist: TPicklistEvent
  ColWidths: TColWidths @defined
class CDBGrid : TDBGrid designer
  OnGetPicklist: TPicklistEvent
  ControlClass: String
  Static: Boolean = False
)dsl";
}

const char *dialogClasses()
{
    return R"dsl(
class TCommonDialog : TComponent
  Ctl3D: Boolean = True
  HelpContext: THelpContext = 0
  events OnClose OnShow

class TOpenDialog : TCommonDialog
  DefaultExt: String
  FileEditStyle: TFileEditStyle = fsEdit
  FileName: TFileName
  Filter: String
  FilterIndex: Integer = 1
  InitialDir: String
  Options: TOpenOptions = [ofHideReadOnly, ofEnableSizing]
  Title: String
  OnCanClose: TCloseQueryEvent
  events OnFolderChange OnSelectionChange OnTypeChange
class COpenDialog : TOpenDialog designer
  ControlClass: String
  Static: Boolean = False

class TSaveDialog : TOpenDialog
class CSaveDialog : TSaveDialog designer
  ControlClass: String
  Static: Boolean = False

class TFontDialog : TCommonDialog
  Font: TFont
  Device: TFontDialogDevice = fdScreen
  MinFontSize: Integer = 0
  MaxFontSize: Integer = 0
  Options: TFontDialogOptions = [fdEffects]
  OnApply: TFDApplyEvent
class CFontDialog : TFontDialog designer
  ControlClass: String
  Static: Boolean = False

class TColorDialog : TCommonDialog
  Color: TColor = clBlack
  CustomColors: TStrings
  Options: TColorDialogOptions
class CColorDialog : TColorDialog designer
  ControlClass: String
  Static: Boolean = False

class TPrintDialog : TCommonDialog
  Collate: Boolean = False
  Copies: Integer = 0
  FromPage: Integer = 0
  MinPage: Integer = 0
  MaxPage: Integer = 0
  Options: TPrintDialogOptions
  PrintToFile: Boolean = False
  PrintRange: TPrintRange = prAllPages
  ToPage: Integer = 0
class CPrintDialog : TPrintDialog designer
  ControlClass: String
  Static: Boolean = False

class TPrinterSetupDialog : TCommonDialog
class CPrinterSetupDialog : TPrinterSetupDialog designer
  ControlClass: String
  Static: Boolean = False
)dsl";
}

} // namespace designdata
