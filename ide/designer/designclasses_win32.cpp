// The Win32 page: tree and list views, notebooks, page and tab controls, tab sets, the status bar,
// the docking toolbar pieces, track and progress bars.

#include "ide/designer/designregistrybuilder.h"

namespace designdata {

// Hands back one constant block of text that describes component classes line by line, and does no
// parsing or checking itself, so a misspelled name or type in it still compiles and shows up only
// where the text is read. A class line gives a name and its base, and the indented lines below it
// belong to that class: a property with its type and often a default after the equals sign, or an
// events line that lists several handler names without types. Classes marked designer mostly
// follow the plain class they derive from and add a few entries, such as ControlClass and Static.
// The literal has static storage, so the pointer stays valid for the whole run, costs nothing to
// fetch again and must not be freed.
const char *win32Classes()
{
    // Everything between the dsl delimiters is data, including the line break right after the
    // opening one, the indentation and the blank lines, so a C++ comment put inside would become
    // part of the text; the remark above TPage starts with a hash sign instead. Backslashes are
    // not escapes here, and the text ends at the first closing parenthesis followed by dsl and a
    // quote. A derived class may restate a property: TListView gives ColumnClick as True and
    // CListView gives it as False, so editing the TListView line leaves the CListView value as it
    // was.
    return R"dsl(
class TTreeView : TWinControl
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
  AutoExpand: Boolean = False
  BevelEdges: TBevelEdges = [beLeft, beTop, beRight, beBottom]
  BevelInner: TBevelCut = bvRaised
  BevelOuter: TBevelCut = bvLowered
  BevelKind: TBevelKind = bkNone
  BevelWidth: TBevelWidth = 1
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  BorderStyle: TBorderStyle = bsSingle
  BorderWidth: TBorderWidth = 0
  ChangeDelay: Integer = 0
  Color: TColor = clWindow @unless=ParentColor
  Ctl3D: Boolean = True @unless=ParentCtl3D
  Constraints: TSizeConstraints
  DragKind: TDragKind = dkDrag
  DragCursor: TCursor = crDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Font: TFont @unless=ParentFont
  HideSelection: Boolean = True
  HotTrack: Boolean = False
  Images: TImageList
  Indent: Integer = 19
  ParentBiDiMode: Boolean = True
  ParentColor: Boolean = False
  ParentCtl3D: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ReadOnly: Boolean = False
  RightClickSelect: Boolean = False
  RowSelect: Boolean = False
  ShowButtons: Boolean = True
  ShowHint: Boolean @unless=ParentShowHint
  ShowLines: Boolean = True
  ShowRoot: Boolean = True
  SortType: TSortType = stNone
  StateImages: TImageList
  TabOrder: TTabOrder = -1
  TabStop: Boolean = True
  ToolTips: Boolean = True
  Visible: Boolean = True
  OnChange: TTVChangedEvent
  OnChanging: TTVChangingEvent
  events OnClick
  OnCollapsed: TTVExpandedEvent
  OnCollapsing: TTVCollapsingEvent
  OnCompare: TTVCompareEvent
  OnCustomDraw: TTVCustomDrawEvent
  OnCustomDrawItem: TTVCustomDrawItemEvent
  events OnDblClick
  OnDeletion: TTVExpandedEvent
  events OnDragDrop OnDragOver
  OnEdited: TTVEditedEvent
  OnEditing: TTVEditingEvent
  events OnEndDock OnEndDrag OnEnter OnExit
  OnExpanding: TTVExpandingEvent
  OnExpanded: TTVExpandedEvent
  OnGetImageIndex: TTVExpandedEvent
  OnGetSelectedIndex: TTVExpandedEvent
  events OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseMove OnMouseUp OnStartDock OnStartDrag
  Items: TTreeNodes
class CTreeView : TTreeView designer
  ControlClass: String
  Static: Boolean = False

class TListColumns : TCollection items=TListColumn
class TListColumn : TCollectionItem
  Alignment: TAlignment = taLeftJustify
  AutoSize: Boolean = False
  Caption: TCaption
  ImageIndex: TImageIndex = -1
  MaxWidth: Integer = 0
  MinWidth: Integer = 0
  Width: Integer = 50

class TIconOptions : TPersistent
  Arrangement: TIconArrangement = iaTop
  AutoArrange: Boolean = False
  WrapText: Boolean = True

class TListView : TCustomListView
  Align: TAlign = alNone
  AllocBy: Integer = 0
  Anchors: TAnchors = [akLeft, akTop]
  BevelEdges: TBevelEdges = [beLeft, beTop, beRight, beBottom]
  BevelInner: TBevelCut = bvRaised
  BevelOuter: TBevelCut = bvLowered
  BevelKind: TBevelKind = bkNone
  BevelWidth: TBevelWidth = 1
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  BorderStyle: TBorderStyle = bsSingle
  BorderWidth: TBorderWidth = 0
  Checkboxes: Boolean = False
  Color: TColor = clWindow @unless=ParentColor
  Columns: TListColumns
  ColumnClick: Boolean = True
  Constraints: TSizeConstraints
  Ctl3D: Boolean = True
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Font: TFont @unless=ParentFont
  FlatScrollBars: Boolean = False
  FullDrag: Boolean = False
  GridLines: Boolean = False
  HideSelection: Boolean = True
  HotTrack: Boolean = False
  HotTrackStyles: TListHotTrackStyles
  IconOptions: TIconOptions
  Items: TListItems
  LargeImages: TImageList
  MultiSelect: Boolean = False
  OwnerData: Boolean = False
  OwnerDraw: Boolean = False
  ReadOnly: Boolean = False
  RowSelect: Boolean = False
  ParentBiDiMode: Boolean = True
  ParentColor: Boolean = False
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ShowColumnHeaders: Boolean = True
  ShowHint: Boolean @unless=ParentShowHint
  SmallImages: TImageList
  SortType: TSortType = stNone
  StateImages: TImageList
  TabOrder: TTabOrder = -1
  TabStop: Boolean = True
  ViewStyle: TViewStyle = vsIcon
  Visible: Boolean = True
  OnChange: TLVChangeEvent
  OnChanging: TLVChangingEvent
  events OnClick
  OnColumnClick: TLVColumnClickEvent
  OnCompare: TLVCompareEvent
  OnCustomDraw: TLVCustomDrawEvent
  OnCustomDrawItem: TLVCustomDrawItemEvent
  OnData: TLVOwnerDataEvent
  OnDataFind: TLVOwnerDataFindEvent
  OnDataHint: TLVOwnerDataHintEvent
  OnDataStateChange: TLVOwnerDataStateChangeEvent
  events OnDblClick
  OnDeletion: TLVDeletedEvent
  OnDrawItem: TLVDrawItemEvent
  OnEdited: TLVEditedEvent
  OnEditing: TLVEditingEvent
  events OnEndDock OnEndDrag OnEnter OnExit
  OnGetImageIndex: TLVNotifyEvent
  events OnDragDrop OnDragOver
  OnInsert: TLVDeletedEvent
  events OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseMove OnMouseUp OnResize
  OnSelectItem: TLVSelectItemEvent
  events OnStartDock OnStartDrag
class CListView : TListView designer
  ColumnClick: Boolean = False
  MultiSelect: Boolean = False
  ReadOnly: Boolean = False
  ControlClass: String
  Query: CQuery
  Static: Boolean = False

class TNotebook : TCustomControl
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
  Color: TColor = clBtnFace @unless=ParentColor
  Ctl3D: Boolean = True @unless=ParentCtl3D
  DragCursor: TCursor = crDrag
  DragMode: TDragMode = dmManual
  Font: TFont @unless=ParentFont
  Enabled: Boolean = True
  Constraints: TSizeConstraints
  PageIndex: Integer = 0
  ParentColor: Boolean = True
  ParentCtl3D: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ShowHint: Boolean @unless=ParentShowHint
  TabOrder: TTabOrder = -1
  TabStop: Boolean = False
  Visible: Boolean = True
  events OnClick OnDblClick OnDragDrop OnDragOver OnEndDrag OnEnter OnExit OnMouseDown OnMouseMove OnMouseUp OnPageChanged OnStartDrag
class CNotebook : TNotebook designer
  ActivePage: String @never
  ControlClass: String
  Static: Boolean = False

# A notebook's pages: unnamed blocks "object TPage" that the designer writes itself.
class TPage : TCustomControl designer
  Caption: TCaption

class TPageControl : TCustomTabControl
  ActivePage: TTabSheet
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  Constraints: TSizeConstraints
  DockSite: Boolean = False
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Font: TFont @unless=ParentFont
  HotTrack: Boolean = False
  Images: TImageList
  MultiLine: Boolean = False
  OwnerDraw: Boolean = False
  ParentBiDiMode: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  RaggedRight: Boolean = False
  ScrollOpposite: Boolean = False
  ShowHint: Boolean @unless=ParentShowHint
  Style: TTabStyle = tsTabs
  TabHeight: Smallint = 0
  TabOrder: TTabOrder = -1
  TabPosition: TTabPosition = tpTop
  TabStop: Boolean = True
  TabWidth: Smallint = 0
  Visible: Boolean = True
  events OnChange
  OnChanging: TTabChangingEvent
  events OnDockDrop OnDockOver OnDragDrop OnDragOver
  OnDrawTab: TDrawTabEvent
  events OnEndDock OnEndDrag OnEnter OnExit
  OnGetImageIndex: TTabGetImageEvent
  events OnMouseDown OnMouseMove OnMouseUp OnResize OnStartDock OnStartDrag
class CPageControl : TPageControl designer
  ControlClass: String
  Static: Boolean = False

class TTabSheet : TWinControl
  BorderWidth: TBorderWidth = 0
  Caption: TCaption
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Font: TFont @unless=ParentFont
  ImageIndex: TImageIndex = 0
  Constraints: TSizeConstraints
  PageIndex: Integer @always
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ShowHint: Boolean @unless=ParentShowHint
  TabVisible: Boolean = True
  Visible: Boolean = True
  events OnDragDrop OnDragOver OnEndDrag OnEnter OnExit OnHide OnMouseDown OnMouseMove OnMouseUp OnResize OnShow OnStartDrag
class CTabSheet : TTabSheet designer
  ControlClass: String
  Static: Boolean = False

class TTabControl : TCustomTabControl
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  Constraints: TSizeConstraints
  DockSite: Boolean = False
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Font: TFont @unless=ParentFont
  HotTrack: Boolean = False
  Images: TImageList
  MultiLine: Boolean = False
  MultiSelect: Boolean = False
  OwnerDraw: Boolean = False
  ParentBiDiMode: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  RaggedRight: Boolean = False
  ScrollOpposite: Boolean = False
  ShowHint: Boolean @unless=ParentShowHint
  Style: TTabStyle = tsTabs
  TabHeight: Smallint = 0
  TabOrder: TTabOrder = -1
  TabPosition: TTabPosition = tpTop
  Tabs: TStrings
  TabIndex: Integer = -1
  TabStop: Boolean = True
  TabWidth: Smallint = 0
  Visible: Boolean = True
  events OnChange
  OnChanging: TTabChangingEvent
  events OnDockDrop OnDockOver OnDragDrop OnDragOver
  OnDrawTab: TDrawTabEvent
  events OnEndDock OnEndDrag OnEnter OnExit
  OnGetImageIndex: TTabGetImageEvent
  events OnMouseDown OnMouseMove OnMouseUp OnResize OnStartDock OnStartDrag
class CTabControl : TTabControl designer
  ControlClass: String
  Static: Boolean = False

class TTabSet : TCustomControl
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
  AutoScroll: Boolean = True
  BackgroundColor: TColor = clBtnFace
  Constraints: TSizeConstraints
  DitherBackground: Boolean = True
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  EndMargin: Integer = 5
  Font: TFont @unless=ParentFont
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ShowHint: Boolean @unless=ParentShowHint
  StartMargin: Integer = 5
  SelectedColor: TColor = clBtnFace
  Style: TTabSetStyle = tsStandard
  TabHeight: Integer = 20
  Tabs: TStrings
  TabIndex: Integer = -1
  UnselectedColor: TColor = clWindow
  Visible: Boolean = True
  OnChange: TTabChangeEvent
  events OnClick OnDragDrop OnDragOver
  OnDrawTab: TTabSetDrawTabEvent
  events OnEndDock OnEndDrag
  OnMeasureTab: TMeasureTabEvent
  events OnMouseDown OnMouseMove OnMouseUp OnStartDock OnStartDrag
class CTabSet : TTabSet designer
  ControlClass: String
  Static: Boolean = False

class TdfsGaugeAttrs : TPersistent
  Style: TdfsGaugeStyle = gsPercent
  Position: TPercent = 0
  Speed: Integer = 4
  Color: TColor = clHighlight
  TextColor: TColor = clHighlightText
class TdfsStatusPanels : TCollection items=TdfsStatusPanel
class TdfsStatusPanel : TCollectionItem
  GaugeAttrs: TdfsGaugeAttrs
  Alignment: TAlignment = taLeftJustify
  Bevel: TStatusPanelBevel = pbLowered
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  ParentBiDiMode: Boolean = True
  PanelType: TdfsStatusPanelType = sptNormal
  Glyph: TPicture
  Text: String
  DateFormat: String
  TimeFormat: String
  Enabled: Boolean = True
  Width: Integer = 50
  AutoFit: Boolean = False
  Hint: String

class TdfsStatusBar : TWinControl
  Panels: TdfsStatusPanels
  SimplePanel: Boolean = False
  SimpleText: String
  SizeGrip: Boolean = True
  UseSystemFont: Boolean = True
  AutoHint: Boolean = False
  Align: TAlign = alBottom
  Anchors: TAnchors = [akLeft, akTop]
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  BorderWidth: TBorderWidth = 0
  Color: TColor = clBtnFace @unless=ParentColor
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Font: TFont @unless=ParentFont
  Constraints: TSizeConstraints
  ParentBiDiMode: Boolean = True
  ParentColor: Boolean = False
  ParentFont: Boolean = False
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ShowHint: Boolean @unless=ParentShowHint
  Visible: Boolean = True
  events OnClick OnDblClick OnDragDrop OnDragOver
  OnDrawPanel: TdfsDrawPanelEvent
  events OnEndDock OnEndDrag OnHint OnMouseDown OnMouseMove OnMouseUp OnResize OnStartDock OnStartDrag
class CStatusBar : TdfsStatusBar designer
  ControlClass: String
  Static: Boolean = False

class TToolbarButton97 : TGraphicControl
  Alignment: TAlignment = taCenter
  AllowAllUp: Boolean = False
  Anchors: TAnchors = [akLeft, akTop]
  Cancel: Boolean = False
  Constraints: TSizeConstraints
  GroupIndex: Integer = 0
  Default: Boolean = False
  DisplayMode: TButtonDisplayMode = dmBoth
  Down: Boolean = False
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  DropdownAlways: Boolean = False
  DropdownArrow: Boolean = True
  DropdownArrowWidth: Integer = 9
  DropdownCombo: Boolean = False
  DropdownMenu: TPopupMenu
  Caption: TCaption
  Enabled: Boolean = True
  Flat: Boolean = True
  Font: TFont @unless=ParentFont
  Glyph: TBitmap
  GlyphMask: TBitmap
  HelpContext: THelpContext = 0
  HighlightWhenDown: Boolean = True
  ImageIndex: TImageIndex = -1
  Images: TImageList
  Layout: TButtonLayout = blGlyphLeft
  Margin: Integer = -1
  ModalResult: TModalResult = 0
  NoBorder: Boolean = False
  NumGlyphs: TNumGlyphs = 1
  OldDisabledStyle: Boolean = False
  Opaque: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  Repeating: Boolean = False
  RepeatDelay: Integer = 400
  RepeatInterval: Integer = 100
  ShowBorderWhenInactive: Boolean = False
  ShowHint: Boolean @unless=ParentShowHint
  Spacing: Integer = 4
  Visible: Boolean = True
  WordWrap: Boolean = False
  events OnClick OnDblClick OnDragDrop OnDragOver OnEndDock OnEndDrag OnMouseDown OnMouseMove OnMouseUp OnMouseEnter OnMouseExit OnStartDock OnStartDrag
  OnDropdown: TButtonDropdownEvent
class CSpeedButton : TToolbarButton97 designer
  ControlClass: String
  Static: Boolean = False

class TDock97 : TCustomControl
  AllowDrag: Boolean = True
  Background: TBitmap
  BackgroundOnToolbars: Boolean = True
  BackgroundTransparent: Boolean = False
  BoundLines: TDockBoundLines
  Color: TColor = clBtnFace @unless=ParentColor
  FixAlign: Boolean = False
  LimitToOneRow: Boolean = False
  ParentColor: Boolean = True
  PopupMenu: TPopupMenu
  Position: TDockPosition = dpTop
  OnInsertRemoveBar: TInsertRemoveEvent
  OnRequestDock: TRequestDockEvent
  events OnResize
class CDock : TDock97 designer
  ControlClass: String
  Static: Boolean = False

class TToolbar97 : TCustomToolWindow97
  ActivateParent: Boolean = True
  BorderStyle: TBorderStyle = bsSingle
  Caption: TCaption
  CloseButton: Boolean = True
  CloseButtonWhenDocked: Boolean = False
  Color: TColor = clBtnFace @unless=ParentColor
  DefaultDock: TDock97
  DockableTo: TDockableTo = [dpTop, dpBottom, dpLeft, dpRight]
  DockedTo: TDock97
  DockMode: TToolWindowDockMode = dmCanFloat
  DockPos: Integer = -1
  DockRow: Integer = 0
  DragHandleStyle: TDragHandleStyle = dhDouble
  FloatingMode: TToolWindowFloatingMode = fmOnTopOfParentForm
  Font: TFont @unless=ParentFont
  FullSize: Boolean = False
  HideWhenInactive: Boolean = True
  LastDock: TDock97
  ParentColor: Boolean = True
  ParentFont: Boolean = True
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  ShowCaption: Boolean = True
  ShowHint: Boolean @unless=ParentShowHint
  TabOrder: TTabOrder = -1
  UseLastDock: Boolean = True
  Visible: Boolean = True
  events OnClose
  OnCloseQuery: TCloseQueryEvent
  events OnDragDrop OnDragOver OnDockChanged OnDockChanging
  OnDockChangingEx: TDockChangingExEvent
  OnDockChangingHidden: TDockChangingExEvent
  events OnMouseDown OnMouseMove OnMouseUp OnMove OnRecreated OnRecreating OnResize OnVisibleChanged
class CToolbar : TToolbar97 designer
  ControlClass: String
  Static: Boolean = False

class TToolbarSep97 : TGraphicControl
  Blank: Boolean = False
  SizeHorz: TToolbarSepSize = 6
  SizeVert: TToolbarSepSize = 6
  Visible: Boolean = True
class CToolbarSep : TToolbarSep97 designer
  ControlClass: String
  Static: Boolean = False

class TTrackBar : TWinControl
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
  BorderWidth: TBorderWidth = 0
  Constraints: TSizeConstraints
  Ctl3D: Boolean = True @unless=ParentCtl3D
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Frequency: Integer = 1
  LineSize: Integer = 1
  Max: Integer = 10
  Min: Integer = 0
  Orientation: TTrackBarOrientation = trHorizontal
  ParentCtl3D: Boolean = True
  ParentShowHint: Boolean = True
  PageSize: Integer = 2
  PopupMenu: TPopupMenu
  Position: Integer = 0
  SelEnd: Integer = 0
  SelStart: Integer = 0
  ShowHint: Boolean @unless=ParentShowHint
  SliderVisible: Boolean = True
  TabOrder: TTabOrder = -1
  TabStop: Boolean = True
  ThumbLength: Integer = 20
  TickMarks: TTickMark = tmBottomRight
  TickStyle: TTickStyle = tsAuto
  Visible: Boolean = True
  events OnChange OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnStartDock OnStartDrag
class CTrackBar : TTrackBar designer
  ControlClass: String
  Static: Boolean = False

class TProgressBar : TWinControl
  Align: TAlign = alNone
  Anchors: TAnchors = [akLeft, akTop]
  BorderWidth: TBorderWidth = 0
  Constraints: TSizeConstraints
  DragCursor: TCursor = crDrag
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  Min: Integer = 0
  Max: Integer = 100
  ParentShowHint: Boolean = True
  PopupMenu: TPopupMenu
  Position: Integer = 0
  Step: Integer = 10
  ShowHint: Boolean @unless=ParentShowHint
  TabOrder: TTabOrder = -1
  TabStop: Boolean = False
  Visible: Boolean = True
  events OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit OnMouseDown OnMouseMove OnMouseUp OnStartDock OnStartDrag
class CProgressBar : TProgressBar designer
  ControlClass: String
  Static: Boolean = False
)dsl";
}

} // namespace designdata
