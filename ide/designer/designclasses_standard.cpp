// The Standard page: menus, labels, edits, buttons, check and radio boxes, list and combo boxes,
// group boxes, panels, scroll bars and the grids, each with the designer class that stands for it
// on a designed form. A base class publishes what the run-time wrapper of its control accepts;
// "events" lines name events whose type follows from their name.

#include "ide/designer/designregistrybuilder.h"

namespace designdata {

const char *standardClasses()
{
    return R"dsl(
class TMenuItem : TComponent component
  Break: TMenuBreak = mbNone
  Caption: TCaption
  Checked: Boolean = False
  Default: Boolean = False
  Enabled: Boolean = True
  GroupIndex: Byte = 0
  HelpContext: THelpContext = 0
  Hint: String
  ImageIndex: TImageIndex = -1
  RadioItem: Boolean = False
  ShortCut: TShortCut = 0
  Visible: Boolean = True
  events OnClick
class CMenuItem : TMenuItem designer
  ControlClass: String
  Static: Boolean = False

class TMainMenu : TComponent
  Images: TImageList
  events OnChange
class CMainMenu : TMainMenu designer
  ControlClass: String
  Static: Boolean = False

class TPopupMenu : TComponent
  Alignment: TPopupAlignment = paLeft
  AutoPopup: Boolean = True
  HelpContext: THelpContext = 0
  Images: TImageList
  events OnChange OnPopup
class CPopupMenu : TPopupMenu designer
  ControlClass: String
  Static: Boolean = False

class TLabel : TGraphicControl
  Align: TAlign = alNone
  Alignment: TAlignment = taLeftJustify
  Anchors: TAnchors = [akLeft, akTop]
  AutoSize: Boolean = True
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  Caption: TCaption
  Color: TColor = clBtnFace @unless=ParentColor
  Constraints: TSizeConstraints
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  FocusControl: TWinControl
  Font: TFont @unless=ParentFont
  ParentBiDiMode: Boolean = True
  ParentColor: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ShowAccelChar: Boolean = True
  ShowHint: Boolean @unless=ParentShowHint
  Transparent: Boolean = False
  Layout: TTextLayout = tlTop
  Visible: Boolean = True
  WordWrap: Boolean = False
  events OnClick OnDblClick OnDragDrop OnDragOver OnEndDock OnEndDrag OnMouseDown OnMouseMove OnMouseUp OnStartDock OnStartDrag
class CLabel : TLabel designer
  ControlClass: String
  Static: Boolean = False

class TEdit : TWinControl
  Anchors: TAnchors = [akLeft, akTop]
  AutoSelect: Boolean = True
  AutoSize: Boolean = True
  BevelEdges: TBevelEdges = [beLeft, beTop, beRight, beBottom]
  BevelInner: TBevelCut = bvRaised
  BevelKind: TBevelKind = bkNone
  BevelOuter: TBevelCut = bvLowered
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  BorderStyle: TBorderStyle = bsSingle
  CharCase: TEditCharCase = ecNormal
  Color: TColor = clWindow @unless=ParentColor
  Constraints: TSizeConstraints
  Ctl3D: Boolean = True @unless=ParentCtl3D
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
  PasswordChar: Char = #0
  PopupMenu: TPopupMenu
  ReadOnly: Boolean = False
  ShowHint: Boolean @unless=ParentShowHint
  TabOrder: TTabOrder = -1
  TabStop: Boolean = True
  Text: TCaption
  Visible: Boolean = True
  events OnChange OnClick OnDblClick OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseMove OnMouseUp OnStartDock OnStartDrag
class CEdit : TEdit designer
  ControlClass: String
  Static: Boolean = False

class TMemo : TWinControl
  Align: TAlign = alNone
  Alignment: TAlignment = taLeftJustify
  Anchors: TAnchors = [akLeft, akTop]
  BevelEdges: TBevelEdges = [beLeft, beTop, beRight, beBottom]
  BevelInner: TBevelCut = bvRaised
  BevelKind: TBevelKind = bkNone
  BevelOuter: TBevelCut = bvLowered
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  BorderStyle: TBorderStyle = bsSingle
  Color: TColor = clWindow @unless=ParentColor
  Constraints: TSizeConstraints
  Ctl3D: Boolean = True @unless=ParentCtl3D
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Font: TFont @unless=ParentFont
  HideSelection: Boolean = True
  ImeMode: TImeMode = imDontCare
  ImeName: String
  Lines: TStrings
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
class CMemo : TMemo designer
  ControlClass: String
  Static: Boolean = False

class TButton : TWinControl
  Anchors: TAnchors = [akLeft, akTop]
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  Cancel: Boolean = False
  Caption: TCaption
  Constraints: TSizeConstraints
  Default: Boolean = False
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Font: TFont @unless=ParentFont
  ModalResult: TModalResult = 0
  ParentBiDiMode: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ShowHint: Boolean @unless=ParentShowHint
  TabOrder: TTabOrder = -1
  TabStop: Boolean = True
  Visible: Boolean = True
  events OnClick OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseMove OnMouseUp OnStartDock OnStartDrag
class CButton : TButton designer
  TabOrder: TTabOrder @always
  ControlClass: String
  Static: Boolean = False

class TCheckBox : TWinControl
  Alignment: TLeftRight = taRightJustify
  AllowGrayed: Boolean = False
  Anchors: TAnchors = [akLeft, akTop]
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  Caption: TCaption
  Checked: Boolean = False
  Color: TColor = clBtnFace @unless=ParentColor
  Constraints: TSizeConstraints
  Ctl3D: Boolean = True @unless=ParentCtl3D
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Font: TFont @unless=ParentFont
  ParentBiDiMode: Boolean = True
  ParentColor: Boolean = True
  ParentCtl3D: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ShowHint: Boolean @unless=ParentShowHint
  State: TCheckBoxState = cbUnchecked
  TabOrder: TTabOrder = -1
  TabStop: Boolean = True
  Visible: Boolean = True
  events OnClick OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseMove OnMouseUp OnStartDock OnStartDrag
class CCheckBox : TCheckBox designer
  ControlClass: String
  Static: Boolean = False

class TRadioButton : TWinControl
  Alignment: TLeftRight = taRightJustify
  Anchors: TAnchors = [akLeft, akTop]
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  Caption: TCaption
  Checked: Boolean = False
  Color: TColor = clBtnFace @unless=ParentColor
  Constraints: TSizeConstraints
  Ctl3D: Boolean = True @unless=ParentCtl3D
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Font: TFont @unless=ParentFont
  ParentBiDiMode: Boolean = True
  ParentColor: Boolean = True
  ParentCtl3D: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ShowHint: Boolean @unless=ParentShowHint
  TabOrder: TTabOrder = -1
  TabStop: Boolean = False
  Visible: Boolean = True
  events OnClick OnDblClick OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseMove OnMouseUp OnStartDock OnStartDrag
class CRadioButton : TRadioButton designer
  ControlClass: String
  Static: Boolean = False

class TListBox : TWinControl
  Style: TListBoxStyle = lbStandard
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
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
  ExtendedSelect: Boolean = True
  Font: TFont @unless=ParentFont
  ImeMode: TImeMode = imDontCare
  ImeName: String
  IntegralHeight: Boolean = False
  ItemHeight: Integer = 16
  Items: TStrings
  MultiSelect: Boolean = False
  ParentBiDiMode: Boolean = True
  ParentColor: Boolean = False
  ParentCtl3D: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ShowHint: Boolean @unless=ParentShowHint
  Sorted: Boolean = False
  TabOrder: TTabOrder = -1
  TabStop: Boolean = True
  TabWidth: Integer = 0
  Visible: Boolean = True
  events OnClick OnDblClick OnDragDrop OnDragOver OnDrawItem OnEndDock OnEndDrag OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMeasureItem OnMouseDown OnMouseMove OnMouseUp OnStartDock OnStartDrag
class CListBox : TListBox designer
  ControlClass: String
  Query: CQuery
  Static: Boolean = False

class TComboBox : TWinControl
  Style: TComboBoxStyle = csDropDown
  Anchors: TAnchors = [akLeft, akTop]
  BevelEdges: TBevelEdges = [beLeft, beTop, beRight, beBottom]
  BevelInner: TBevelCut = bvRaised
  BevelKind: TBevelKind = bkNone
  BevelOuter: TBevelCut = bvLowered
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  CharCase: TEditCharCase = ecNormal
  Color: TColor = clWindow @unless=ParentColor
  Constraints: TSizeConstraints
  Ctl3D: Boolean = True @unless=ParentCtl3D
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  DropDownCount: Integer = 8
  Enabled: Boolean = True
  Font: TFont @unless=ParentFont
  ImeMode: TImeMode = imDontCare
  ImeName: String
  ItemHeight: Integer = 16
  ItemIndex: Integer = -1
  MaxLength: Integer = 0
  ParentBiDiMode: Boolean = True
  ParentColor: Boolean = False
  ParentCtl3D: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ShowHint: Boolean @unless=ParentShowHint
  Sorted: Boolean = False
  TabOrder: TTabOrder = -1
  TabStop: Boolean = True
  Text: TCaption
  Visible: Boolean = True
  events OnChange OnClick OnDblClick OnDragDrop OnDragOver OnDrawItem OnDropDown OnEndDock OnEndDrag OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMeasureItem OnStartDock OnStartDrag
  Items: TStrings
class CComboBox : TComboBox designer
  ControlClass: String
  Query: CQuery
  Static: Boolean = False

class TScrollBar : TWinControl
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  Constraints: TSizeConstraints
  Ctl3D: Boolean = True @unless=ParentCtl3D
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Kind: TScrollBarKind = sbHorizontal
  LargeChange: TScrollBarInc = 1
  Max: Integer = 100
  Min: Integer = 0
  PageSize: Integer = 0
  ParentBiDiMode: Boolean = True
  ParentCtl3D: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  Position: Integer = 0
  ShowHint: Boolean @unless=ParentShowHint
  SmallChange: TScrollBarInc = 1
  TabOrder: TTabOrder = -1
  TabStop: Boolean = True
  Visible: Boolean = True
  events OnChange OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnScroll OnStartDock OnStartDrag
class CScrollBar : TScrollBar designer
  ControlClass: String
  Static: Boolean = False

class TGroupBox : TCustomControl
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  Caption: TCaption
  Color: TColor = clBtnFace @unless=ParentColor
  Constraints: TSizeConstraints
  Ctl3D: Boolean = True @unless=ParentCtl3D
  DockSite: Boolean = False
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Font: TFont @unless=ParentFont
  ParentBiDiMode: Boolean = True
  ParentColor: Boolean = True
  ParentCtl3D: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ShowHint: Boolean @unless=ParentShowHint
  TabOrder: TTabOrder = -1
  TabStop: Boolean = False
  Visible: Boolean = True
  events OnClick OnDblClick OnDockDrop OnDockOver OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit OnMouseDown OnMouseMove OnMouseUp OnStartDock OnStartDrag
class CGroupBox : TGroupBox designer
  ControlClass: String
  Static: Boolean = False

class TRadioGroup : TCustomControl
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  Caption: TCaption
  Color: TColor = clBtnFace @unless=ParentColor
  Columns: Integer = 1
  Constraints: TSizeConstraints
  Ctl3D: Boolean = True @unless=ParentCtl3D
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Font: TFont @unless=ParentFont
  ItemIndex: Integer = -1
  Items: TStrings
  ParentBiDiMode: Boolean = True
  ParentColor: Boolean = True
  ParentCtl3D: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ShowHint: Boolean @unless=ParentShowHint
  TabOrder: TTabOrder = -1
  TabStop: Boolean = True
  Visible: Boolean = True
  events OnClick OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit OnStartDock OnStartDrag
class CRadioGroup : TRadioGroup designer
  ControlClass: String
  Static: Boolean = False

class TPanel : TCustomControl
  Align: TAlign = alNone
  Alignment: TAlignment = taCenter
  Anchors: TAnchors = [akLeft, akTop]
  AutoSize: Boolean = False
  BevelInner: TPanelBevel = bvNone
  BevelOuter: TPanelBevel = bvRaised
  BevelWidth: TBevelWidth = 1
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  BorderWidth: TBorderWidth = 0
  BorderStyle: TBorderStyle = bsNone
  Caption: TCaption
  Color: TColor = clBtnFace @unless=ParentColor
  Constraints: TSizeConstraints
  Ctl3D: Boolean = True @unless=ParentCtl3D
  UseDockManager: Boolean = True
  DockSite: Boolean = False
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  FullRepaint: Boolean = True
  Font: TFont @unless=ParentFont
  Locked: Boolean = False
  ParentBiDiMode: Boolean = True
  ParentColor: Boolean = False
  ParentCtl3D: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ShowHint: Boolean @unless=ParentShowHint
  TabOrder: TTabOrder = -1
  TabStop: Boolean = False
  Visible: Boolean = True
  events OnCanResize OnClick OnConstrainedResize OnDockDrop OnDockOver OnDblClick OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit OnMouseDown OnMouseMove OnMouseUp OnResize OnStartDock OnStartDrag
class CPanel : TPanel designer
  ControlClass: String
  Static: Boolean = False

class TCustomGrid : TCustomControl
class TStringGrid : TCustomGrid
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  BorderStyle: TBorderStyle = bsSingle
  Color: TColor = clWindow @unless=ParentColor
  ColCount: Integer = 5
  Constraints: TSizeConstraints
  Ctl3D: Boolean = True @unless=ParentCtl3D
  DefaultColWidth: Integer = 64
  DefaultRowHeight: Integer = 24
  DefaultDrawing: Boolean = True
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  FixedColor: TColor = clBtnFace
  FixedCols: Integer = 1
  RowCount: Integer = 5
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
  ScrollBars: TScrollStyle = ssBoth
  ShowHint: Boolean @unless=ParentShowHint
  TabOrder: TTabOrder = -1
  TabStop: Boolean = True
  Visible: Boolean = True
  events OnClick OnColumnMoved OnDblClick OnDragDrop OnDragOver OnDrawCell OnEndDock OnEndDrag OnEnter OnExit OnGetEditMask OnGetEditText OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseMove OnMouseUp OnRowMoved OnSelectCell OnSetEditText OnStartDock OnStartDrag OnTopLeftChanged
  ColWidths: TColWidths @defined
class CStringGrid : TStringGrid designer
  ControlClass: String
  Static: Boolean = False

class TRxDrawGrid : TCustomGrid
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  BorderStyle: TBorderStyle = bsSingle
  Color: TColor = clWindow @unless=ParentColor
  ColCount: Integer = 5
  Constraints: TSizeConstraints
  Ctl3D: Boolean = True @unless=ParentCtl3D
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
  RowCount: Integer = 5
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
  ScrollBars: TScrollStyle = ssBoth
  ShowHint: Boolean @unless=ParentShowHint
  TabOrder: TTabOrder = -1
  TabStop: Boolean = True
  Visible: Boolean = True
  OnAcceptEditKey: TAcceptKeyEvent
  OnCancelEdit: TNotifyEvent
  OnChangeFocus: TNotifyEvent
  OnCheckButton: TCheckButtonEvent
  events OnClick OnColumnMoved
  OnColumnSized: TNotifyEvent
  events OnDblClick OnDragDrop OnDragOver OnDrawCell
  OnEditButtonClick: TNotifyEvent
  OnEditChange: TNotifyEvent
  events OnEndDock OnEndDrag OnEnter OnExit
  OnFixedCellClick: TFixedCellClickEvent
  OnGetEditAlign: TGetEditAlignEvent
  OnGetEditLimit: TGetEditLimitEvent
  events OnGetEditMask
  OnGetEditStyle: TGetEditStyleEvent
  events OnGetEditText
  OnGetPicklist: TPicklistEvent
  events OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseMove OnMouseUp OnRowMoved
  OnRowSized: TNotifyEvent
  events OnSelectCell OnSetEditText
  OnShowEditor: TShowEditorEvent
  events OnStartDock OnStartDrag OnTopLeftChanged
  ColWidths: TColWidths @defined
class CRxDrawGrid : TRxDrawGrid designer
  OnGetPicklist: TPicklistEvent
  ControlClass: String
  Static: Boolean = False

class TGridColumns : TCollection items=TGridColumn
class TGridColumn : TCollectionItem
  Caption: String
  Alignment: TAlignment = taLeftJustify
  ColumnType: TColumnType = ctString
  Width: Integer = 50
  Visible: Boolean = True
  State: TColumnState = csRead

class TButtonGrid : TRxDrawGrid
  Delimiter: Char = '~'
  ShowHeader: Boolean = True
  Columns: TGridColumns
class CButtonGrid : TButtonGrid designer
  OnGetPicklist: TPicklistEvent
  ControlClass: String
  Query: CQuery
  Static: Boolean = False

class TLocator : TComponent
  Grid: TButtonGrid
  Edit: TEdit
  ComboBox: TComboBox
  OnFixedCellClick: TFixedCellClickEvent
  events OnChange
class CLocator : TLocator designer
  ControlClass: String
  Static: Boolean = False
)dsl";
}

} // namespace designdata
