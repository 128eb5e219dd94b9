// The roots of the design-time classes: components and controls, the form and the design surface,
// and the sub-objects most designs hold (fonts, brushes, pens, constraints, string lists,
// pictures, scroll bars), plus the classes that only appear as event parameters.

#include "ide/designer/designregistrybuilder.h"

namespace designdata {

const char *baseClasses()
{
    return R"dsl(
class TPersistent : - persistent
class TObject : - persistent
class TCollection : TPersistent collection
class TCollectionItem : TPersistent item

class TComponent : TPersistent component
  Left: Integer = 0 @defined
  Top: Integer = 0 @defined

class TControl : TComponent control
  Left: Integer @always
  Top: Integer @always
  Width: Integer @always
  Height: Integer @always
  Cursor: TCursor = crDefault
  Hint: String

class TWinControl : TControl
  HelpContext: THelpContext = 0

class TGraphicControl : TControl
class TCustomControl : TWinControl

class TFont : TPersistent
  Charset: TFontCharset = DEFAULT_CHARSET @always
  Color: TColor = clWindowText @always
  Height: Integer @always
  Name: TFontName @always
  Pitch: TFontPitch = fpDefault
  Size: Integer @never
  Style: TFontStyles @always

class TBrush : TPersistent
  Color: TColor = clWhite
  Style: TBrushStyle = bsSolid

class TPen : TPersistent
  Color: TColor = clBlack
  Mode: TPenMode = pmCopy
  Style: TPenStyle = psSolid
  Width: Integer = 1

class TSizeConstraints : TPersistent
  MaxHeight: TConstraintSize = 0
  MaxWidth: TConstraintSize = 0
  MinHeight: TConstraintSize = 0
  MinWidth: TConstraintSize = 0

class TStrings : TPersistent strings
  Strings: TStringItems @defined
class TStringList : TStrings

class TGraphic : TPersistent graphic
  Data: TBinary @defined
class TBitmap : TGraphic
class TIcon : TGraphic
class TMetafile : TGraphic
class TJPEGImage : TGraphic
class TGIFImage : TGraphic
class TPicture : TPersistent graphic
  Data: TBinary @defined

class TControlScrollBar : TPersistent
  ButtonSize: Integer = 0
  Color: TColor = clBtnHighlight
  Increment: TScrollBarInc = 8
  Margin: Word = 0
  Position: Integer = 0
  Range: Integer = 0
  Smooth: Boolean = False
  Size: Integer = 0
  Style: TScrollBarStyle = ssRegular
  ThumbSize: Integer = 0
  Tracking: Boolean = False
  Visible: Boolean = True

# Classes that stand only in event parameter lists or are named by designs of other tools.
class TCanvas : TPersistent
class TTreeNode : TPersistent
class TListItem : TPersistent
class TCustomListView : TWinControl
class TCustomTreeView : TWinControl
class TCustomTabControl : TWinControl
class TCustomToolWindow97 : TCustomControl

class TTreeNodes : TPersistent
  Data: TBinary @defined
class TListItems : TPersistent
  Data: TBinary @defined

class CQuery : TPersistent designer
  QueryClass: String
  QueryName: String
  QueryFields: String
  IdField: String

class TForm : TWinControl
  Align: TAlign = alNone
  AlphaBlend: Boolean = False
  AlphaBlendValue: Byte = 255
  Anchors: TAnchors = [akLeft, akTop]
  AutoScroll: Boolean = True
  AutoSize: Boolean = False
  BiDiMode: TBiDiMode @unless=ParentBiDiMode
  BorderIcons: TBorderIcons = [biSystemMenu, biMinimize, biMaximize]
  BorderStyle: TFormBorderStyle = bsSizeable
  BorderWidth: TBorderWidth = 0
  Caption: TCaption
  ClientHeight: Integer @always
  ClientWidth: Integer @always
  Color: TColor = clBtnFace
  TransparentColor: Boolean = False
  TransparentColorValue: TColor = clBlack
  Constraints: TSizeConstraints
  Ctl3D: Boolean = True
  UseDockManager: Boolean = False
  DockSite: Boolean = False
  DragKind: TDragKind = dkDrag
  DragMode: TDragMode = dmManual
  Enabled: Boolean = True
  ParentFont: Boolean = False
  Font: TFont @unless=ParentFont
  FormStyle: TFormStyle = fsNormal
  HelpFile: String
  HorzScrollBar: TControlScrollBar
  Icon: TIcon
  KeyPreview: Boolean = False
  Menu: TMainMenu
  OldCreateOrder: Boolean @always
  ObjectMenuItem: TMenuItem
  ParentBiDiMode: Boolean = True
  PixelsPerInch: Integer @always
  PopupMenu: TPopupMenu
  Position: TPosition = poDesigned
  PrintScale: TPrintScale = poProportional
  Scaled: Boolean = True
  ScreenSnap: Boolean = False
  ShowHint: Boolean = False
  VertScrollBar: TControlScrollBar
  Visible: Boolean = False
  WindowState: TWindowState = wsNormal
  WindowMenu: TMenuItem
  OnActivate: TNotifyEvent
  OnCanResize: TCanResizeEvent
  OnClick: TNotifyEvent
  OnClose: TCloseEvent
  OnCloseQuery: TCloseQueryEvent
  OnConstrainedResize: TConstrainedResizeEvent
  OnCreate: TNotifyEvent
  OnDblClick: TNotifyEvent
  OnDestroy: TNotifyEvent
  OnDeactivate: TNotifyEvent
  OnDockDrop: TDockDropEvent
  OnDockOver: TDockOverEvent
  OnDragDrop: TDragDropEvent
  OnDragOver: TDragOverEvent
  OnEndDock: TEndDragEvent
  OnHide: TNotifyEvent
  OnHelp: THelpEvent
  OnKeyDown: TKeyEvent
  OnKeyPress: TKeyPressEvent
  OnKeyUp: TKeyEvent
  OnMinimize: TNotifyEvent
  OnMouseDown: TMouseEvent
  OnMouseMove: TMouseMoveEvent
  OnMouseUp: TMouseEvent
  OnMouseWheel: TMouseWheelEvent
  OnMouseWheelDown: TMouseWheelUpDownEvent
  OnMouseWheelUp: TMouseWheelUpDownEvent
  OnPaint: TNotifyEvent
  OnResize: TNotifyEvent
  OnShortCut: TShortCutEvent
  OnShow: TNotifyEvent
  OnStartDock: TStartDockEvent
  TextHeight: Integer = 0 @defined

# The design surface: the form as the designer writes it ("object DesignForm: TDesignForm").
class TDesignForm : TForm designer
  Left: Integer @always
  ParentFont: Boolean = False
)dsl";
}

} // namespace designdata
