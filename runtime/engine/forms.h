#pragma once
// Windows of the running application (their scroll bars' wrappers are the controls', with the
// scroll box's: runtime/controls/mscrollbox.h).
//
//   TTmpForm            the platform form a form wrapper makes for itself (or the start-up makes
//                       as the main form): a top-level widget with the close protocol of the
//                       run-time (close query, close action, modal loop, release).
//   TMForm              the wrapper of such a form; the server builds the form's controls on it.
//
// Closing a form: close query first (the server may refuse), then the close event, whose action
// the server decides (caNone keeps the form, caHide hides it, caMinimize minimizes it, caFree
// releases it once the messages already queued for it are handled). A modal form's loop ends when
// its ModalResult becomes non-zero and the close passes, or when the form goes. Closing the
// application's main form with any action but caNone ends the program.
//
// Forms have no owner widget: the wrapper does not free its form (the close command, caFree or
// the end of the run does), so every live TTmpForm is known here and FreeAllForms ends them.
//
// GUI thread only.

#include "runtime/controls/mcontrol.h"
#include "runtime/controls/modalresult.h"
#include "runtime/controls/mscrollbox.h"

#include "runtime/objects/canvas.h"
#include "runtime/objects/graphics.h"
#include "runtime/objects/menus.h"
#include "runtime/objects/typenames.h"

#include "platform/vcl/controlloading.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class CanvasObject;
class GraphicObject;

// The member names clash with TBorderStyle's, so this one is scoped.
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
template <>
struct TMEnumTraits<TFormBorderStyle> {
    static constexpr bool declared = true;
    static const TMEnumInfo &info()
    {
        static const TMEnumInfo table("TFormBorderStyle",
                                      "bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin");
        return table;
    }
};
KORVEL_ENUM(TFormStyle, fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)
KORVEL_ENUM(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
            poDesktopCenter, poMainFormCenter, poOwnerFormCenter)
KORVEL_ENUM(TWindowState, wsNormal, wsMinimized, wsMaximized)
KORVEL_ENUM(TPrintScale, poNone, poProportional, poPrintToFit)
KORVEL_ENUM(TTileMode, tbHorizontal, tbVertical)
KORVEL_SET(TBorderIcons, TBorderIcon, biSystemMenu, biMinimize, biMaximize, biHelp)

// ---- The platform form ------------------------------------------------------------------------

// The resolution of the primary screen (96 without one).
int ScreenPixelsPerInch();

class TTmpForm : public QWidget, public ModalResultWindow, public ControlLoadingSteps {
public:
    explicit TTmpForm(QWidget *parent = nullptr);
    ~TTmpForm() override;

    // Visibility as the server sees it: while the form is loading only a remembered value is
    // written and read (it is not applied when the loading ends).
    bool FormVisible() const;
    void SetFormVisible(bool value);

    int ModalResult() const override { return FModalResult; }
    // Stored; on a form in its modal loop a non-zero value asks the loop to close the form.
    void SetModalResult(int value) override;
    bool InModalLoop() const { return FModalDepth > 0; }
    // Shows the form modally and returns its modal result once it has closed (mrCancel when it
    // was closed without one). The form may be gone when this returns.
    int ShowModal();
    // Asks the form whether it may close (close-query handler); true without one.
    bool CloseQuery();
    // The close protocol outside a modal loop (what closing the window does).
    void CloseForm();
    // Frees the form once the messages already queued for it are handled.
    void Release();
    bool IsReleased() const { return FReleased; }

    TFormStyle FormStyle = fsNormal;
    TPosition Position = poDesigned;

    // Loading. While the server sets the form's properties, its client size is only remembered,
    // and the form remembers the resolution and the text height its design was made for. When
    // loading ends the form scales: its font by the screen's resolution against the design's,
    // then, when the text "0" is taller or shorter than the design's, its controls, scroll bars
    // and remembered client size by the two heights; then the client size is applied.
    bool Scaled = true;        // false: the form never scales
    int PixelsPerInch;         // the design's resolution; the screen's once the form has loaded
    int TextHeight = 0;        // the height of "0" in the design's font; 0: unknown
    int RememberedClientWidth = 0;
    int RememberedClientHeight = 0;
    bool OldCreateOrder = false;
    // True when the last loading scaled the form.
    bool LoadScaled() const { return FLoadScaled; }
    // The height of the text "0" in the form's font.
    int CurrentTextHeight() const;
    void BeginLoadingSteps() override;
    void EndLoadingSteps() override;
    QPointer<MainMenuObject> Menu;
    QPointer<MenuItemObject> WindowMenu;
    GraphicObject *IconObject() const { return FIcon; }
    CanvasObject *CanvasObj() const { return FCanvas; }

    // Hooks the wrapper installs (its forwarders).
    std::function<bool(bool canClose)> OnCloseQuery;
    std::function<void(TCloseAction &action)> OnClose;
    std::function<void()> OnShow, OnHide, OnActivate, OnDeactivate, OnPaint, OnDestroy;

    // Every live form, oldest first.
    static QList<TTmpForm *> liveForms();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The close protocol with the default action; true when the form closed (hidden, minimized or
    // released).
    bool runClose(TCloseAction defaultAction, bool fromModalLoop);
    void applyPosition();

    bool FRememberedVisible = false;
    int FModalResult = 0;
    int FModalDepth = 0;
    bool FReleased = false;
    bool FClosing = false;
    bool FPositioned = false;
    bool FLoadScaled = false;
    GraphicObject *FIcon = nullptr;
    CanvasObject *FCanvas = nullptr;
    std::function<void()> FQuitModal;
};

// Deletes every live form (the end of a run, or a test's clean-up).
void FreeAllForms();

// ---- Form wrapper -----------------------------------------------------------------------------

class TMForm : public TMWinControl {
    KORVEL_WRAPPER(TMForm, TMWinControl)
public:
    // A form of its own: a new TTmpForm without owner, placed as designed.
    explicit TMForm(QObject *owner);
    // Adopts `form`, or makes a TTmpForm when it is null (the start-up's main form).
    static TMForm *CreateForForm(QObject *owner, TTmpForm *form);
    ~TMForm() override;

    TTmpForm *Form() const { return Wrapped<TTmpForm>(); }
    TTmpForm &FormRef() const { return WrappedRef<TTmpForm>(); }

    void BindEvents() override;
    QByteArray CallMethod(const QString &name, const QByteArray &args) override;

    TMIcon *Icon() const { return FIcon.data(); }
    TMCanvas *Canvas() const { return FCanvas.data(); }
    TMControlScrollBar *HorzScrollBar() const { return FHorzScrollBar.data(); }
    TMControlScrollBar *VertScrollBar() const { return FVertScrollBar.data(); }
    const QString &Container() const { return FContainer; }
    bool Modal() const { return FModal; }

    // The client-side close handler, run after the server has decided the close action.
    std::function<void(TMForm *form, TCloseAction &action)> ClientOnClose;

    // The forwarders (also run by the platform form's hooks).
    bool DoCloseQuery(bool canClose);
    void DoClose(TCloseAction &action);
    bool DoHelp(int data, bool &callHelp);
    void DoFormDestroy();

    // ClientWidth (width) or ClientHeight: while the form loads only remembered, with its scaling
    // flag, else set at once.
    void SetFormClientSize(bool width, int value);

    // Scroll bars of a form scaled by m/d: positions back to 0, the ranges the server set scaled
    // unless the form scrolls by itself; then the marks are cleared. Outside loading both bars
    // count as set.
    void ScaleScrollBars(int m, int d, bool loading = false);

    // Property accessors that need more than one line.
    QString ActiveControlOref() const;
    void SetActiveControl(TMComponent *control);
    TMForm *ActiveMDIChild() const;
    int MDIChildCount() const;
    TMComponent *ParentForm() const;
    void SetParentForm(TMComponent *parent);
    TMMainMenu *MainMenu() const;
    void SetMainMenu(TMComponent *menu);
    TMMenuItem *WindowMenuItem() const;
    void SetWindowMenuItem(TMComponent *item);
    void SetIconFrom(TMIcon *icon);
    TBorderIcons BorderIcons() const;
    void SetBorderIcons(TBorderIcons value);
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle value);
    TWindowState WindowState() const;
    void SetWindowState(TWindowState value);
    void SetFormStyle(TFormStyle value);

    bool AlphaBlend = false;
    bool AutoScroll = true;
    bool DropTarget = false;
    QString HelpFile;
    bool KeyPreview = false;
    TPrintScale PrintScale = poProportional;
    bool ScreenSnap = false;
    TTileMode TileMode = tbHorizontal;
    bool TransparentColor = false;
    int TransparentColorValue = 0;
    QPointer<TMComponent> ObjectMenuItem;

private:
    struct AdoptTag {};
    TMForm(QObject *owner, TTmpForm *form, AdoptTag);
    QList<TTmpForm *> mdiChildren() const;

    QPointer<TMIcon> FIcon;
    QPointer<TMCanvas> FCanvas;
    QPointer<TMControlScrollBar> FHorzScrollBar;
    QPointer<TMControlScrollBar> FVertScrollBar;
    ControlScrollBarObject *FHorzBar = nullptr;
    ControlScrollBarObject *FVertBar = nullptr;
    QString FContainer;
    bool FModal = false;
    TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
    TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
};

// Registers TMForm (the scroll box and scroll bar wrappers are the controls').
void registerFormWrappers();
