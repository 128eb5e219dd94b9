/*
 * Runs the life of a form: a Qt window with its own close and modal protocol, and a wrapper that
 * lets the server drive that window by property and method names. The window reports what happens
 * through hook functions; the wrapper fills these in BindEvents, turns them into server events and
 * passes the replies back, so a close query or close action can be decided remotely. While a
 * design loads, sizes and visibility are only remembered, between BeginLoadingSteps and
 * EndLoadingSteps, which then scales and applies the sizes. Hooks may destroy the form, so code
 * that goes on after one checks a QPointer first.
 */
#include "runtime/engine/forms.h"

#include "runtime/engine/application.h"

#include "runtime/objects/canvas.h"
#include "runtime/objects/canvasobject.h"
#include "runtime/objects/classbuilder.h"
#include "runtime/objects/graphics.h"
#include "runtime/objects/graphicsobjects.h"

#include "platform/vcl/controlloading.h"
#include "platform/vcl/vclcolors.h"
#include "platform/vcl/vcllayout.h"

#include "core/prompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {

// The list holds guarded pointers in order of creation, so a form destroyed elsewhere leaves a
// null entry rather than a dangling one. Readers must skip nulls, as liveForms does.
QList<QPointer<TTmpForm>> &formRegistry()
{
    static QList<QPointer<TTmpForm>> forms;
    return forms;
}

// New window flags recreate the window, which hides it: a shown form is shown again.
void setFormFlags(QWidget &form, Qt::WindowFlags flags)
{
    // Leaving early when nothing changes spares a visible form the hide and show, and with them
    // its OnHide and OnShow hooks.
    if (form.windowFlags() == flags)
        return;
    const bool wasVisible = form.isVisible();
    form.setWindowFlags(flags);
    if (wasVisible)
        form.show();
}

// Gives null both when the widget has no wrapper and when its wrapper is of another class, so
// callers must test the result.
TMForm *formWrapperOf(const QWidget *form)
{
    return dynamic_cast<TMForm *>(wrapperOfObject(form));
}

} // namespace

// ---- TTmpForm -----------------------------------------------------------------------------------

int ScreenPixelsPerInch()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen the resolution falls back to 96, so callers can divide by the
    // result.
    return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

TTmpForm::TTmpForm(QWidget *parent) : QWidget(parent, Qt::Window), PixelsPerInch(ScreenPixelsPerInch())
{
    QPalette palette = this->palette();
    // The form paints its background from the Window role, so that role is given the button
    // colour; the automatic fill set below makes it show.
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    FRememberedVisible = isVisible();
    // A form always has an icon, an empty one when it has none of its own.
    FIcon = new GraphicObject(GraphicKind::Icon, this);
    FCanvas = new CanvasObject(this);
    formRegistry().append(this);
}

TTmpForm::~TTmpForm()
{
    // The hook is moved to a local and cleared before it runs. It can therefore run only once, and
    // a wrapper that clears the form's hooks meanwhile does not destroy the function being
    // executed.
    if (OnDestroy) {
        const auto hook = std::move(OnDestroy);
        OnDestroy = nullptr;
        hook();
    }
    // A form deleted inside its own modal loop must wake that loop. ShowModal then finds its
    // guarded pointer null and returns mrCancel without touching the object.
    if (FQuitModal)
        FQuitModal();
    // Null entries left by forms already gone are swept out here too, which keeps the registry
    // from growing.
    formRegistry().removeAll(QPointer<TTmpForm>());
    formRegistry().removeAll(QPointer<TTmpForm>(this));
}

QList<TTmpForm *> TTmpForm::liveForms()
{
    QList<TTmpForm *> forms;
    for (const QPointer<TTmpForm> &form : std::as_const(formRegistry())) {
        if (form)
            forms.append(form.data());
    }
    return forms;
}

// While loading, the answer is the remembered wish, not the state of the widget. Afterwards
// isHidden is asked instead of isVisible, so a form that was not hidden itself still counts as
// visible inside a hidden parent.
bool TTmpForm::FormVisible() const
{
    return IsControlLoading(this) ? FRememberedVisible : !isHidden();
}

// During loading nothing appears on screen: the value is only stored for FormVisible to return.
// Outside loading the widget is shown or hidden at once, which runs the show or hide hooks.
void TTmpForm::SetFormVisible(bool value)
{
    if (IsControlLoading(this)) {
        FRememberedVisible = value;
        return;
    }
    setVisible(value);
}

// A nonzero result ends the wait in ShowModal, which then runs the close protocol. Zero is only
// stored and leaves the loop waiting.
void TTmpForm::SetModalResult(int value)
{
    FModalResult = value;
    if (value != 0 && FQuitModal)
        FQuitModal();
}

// Placement happens once, on the first show, so a form the user has moved stays where it is when
// hidden and shown again.
void TTmpForm::applyPosition()
{
    if (FPositioned)
        return;
    FPositioned = true;
    QRect area;
    if (Position == poScreenCenter || Position == poDesktopCenter) {
        if (QScreen *screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    } else if (Position == poMainFormCenter || Position == poOwnerFormCenter) {
        // A main form cannot be centred on itself. In that case, or when there is no main form,
        // the area stays invalid and the form is not moved.
        if (QWidget *main = ApplicationMainForm(); main && main != this)
            area = main->geometry();
    }
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

// Blocks in a local event loop until the form has a result and agrees to close, or is hidden or
// destroyed. Each pass of the outer loop waits, then decides whether the wake-up really ends the
// modal state.
int TTmpForm::ShowModal()
{
    QPointer<TTmpForm> self(this);
    FModalResult = 0;
    ++FModalDepth;
    // Qt applies a change of modality only when the window is next shown, so this has to come
    // before show.
    setWindowModality(Qt::ApplicationModal);
    show();
    for (;;) {
        // The OnShow hook may already have set a result or hidden the form. Waiting then would
        // hang, since the call that should end the loop would have come too early.
        if (self && FModalResult == 0 && isVisible()) {
            QEventLoop loop;
            // The hook refers to a loop on this stack frame, so it must be cleared as soon as exec
            // returns, unless the form and its hook are gone.
            FQuitModal = [&loop] { loop.quit(); };
            loop.exec();
            if (self)
                FQuitModal = nullptr;
        }
        if (!self)
            return mrCancel;
        if (FModalResult == 0) {
            // Hidden without a result: the form was closed or hidden from outside.
            if (!isVisible()) {
                // A form hidden without a result skips the close protocol: neither the close query
                // nor OnClose is asked on this path.
                FModalResult = mrCancel;
                break;
            }
            // The loop was woken but the form is visible without a result, for instance because it
            // was hidden and shown again before exec returned. It simply waits once more.
            continue;
        }
        // A result asks the form to close; the server may still refuse (close query or caNone).
        const int result = FModalResult;
        // The result is copied before this call, because the close hooks can write a different
        // one. The value that started the close is the one kept.
        if (runClose(caHide, true)) {
            if (self)
                FModalResult = result;
            break;
        }
        if (!self)
            return result;
        // The close was refused, so the result is dropped and the form waits again. Left in place,
        // it would skip the wait and ask for the close over and over.
        FModalResult = 0;
    }
    --FModalDepth;
    const int result = FModalResult;
    setWindowModality(Qt::NonModal);
    if (isVisible())
        hide();
    return result;
}

// A form without a hook may always close. The hook is given true as the proposed answer, which
// stands if nobody changes it.
bool TTmpForm::CloseQuery()
{
    return OnCloseQuery ? OnCloseQuery(true) : true;
}

void TTmpForm::CloseForm()
{
    if (InModalLoop()) {
        // The loop runs the close: ending it with a result is what closing a modal form means.
        SetModalResult(mrCancel);
        return;
    }
    // Outside a modal loop the proposed action depends on the style: an MDI child is minimised,
    // other forms are hidden. OnClose can still choose another action.
    runClose(FormStyle == fsMDIChild ? caMinimize : caHide, false);
}

// Asks CloseQuery, then lets OnClose alter the action, then carries it out. True means the form
// closed or was destroyed on the way; false means it stays open, or that a close was already under
// way.
bool TTmpForm::runClose(TCloseAction defaultAction, bool fromModalLoop)
{
    // A hook that calls for a close again while it is being asked would recurse; the inner call is
    // turned away and the outer one decides.
    if (FClosing)
        return false;
    QPointer<TTmpForm> self(this);
    FClosing = true;
    if (!CloseQuery()) {
        // The query itself may have destroyed the form, so the flag is reset only on a live
        // object.
        if (self)
            FClosing = false;
        return false;
    }
    if (!self)
        return true;
    TCloseAction action = defaultAction;
    if (OnClose)
        OnClose(action);
    if (!self)
        return true;
    FClosing = false;
    if (action == caNone)
        return false;
    // An accepted close of the main form ends the application whatever the action, minimising
    // included; caNone has already returned before that point.
    const bool isMain = ApplicationMainForm() == this;
    switch (action) {
    case caHide:
        hide();
        break;
    case caMinimize:
        // Under ShowModal a minimised form would still count as visible, so the modal case hides
        // it instead.
        if (fromModalLoop)
            hide();
        else
            showMinimized();
        break;
    case caFree:
        hide();
        // Deletion is deferred through deleteLater because this method, and perhaps event handlers
        // of the form, are still on the stack.
        Release();
        break;
    case caNone:
        break;
    }
    if (isMain)
        ApplicationTerminate();
    return true;
}

void TTmpForm::Release()
{
    // The flag makes a second release do nothing, and mdiChildren uses the released state to leave
    // out forms that only wait for deletion.
    if (FReleased)
        return;
    FReleased = true;
    deleteLater();
}

void TTmpForm::closeEvent(QCloseEvent *event)
{
    // The close protocol decides what happens; Qt's own hiding never does.
    event->ignore();
    CloseForm();
}

void TTmpForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyPosition();
    if (OnShow)
        OnShow();
}

void TTmpForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (OnHide)
        OnHide();
    // Hiding a modal form from outside has to wake its loop, which then reports mrCancel. With a
    // result already set, SetModalResult has woken it and this is not needed.
    if (FQuitModal && FModalResult == 0)
        FQuitModal();
}

void TTmpForm::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (OnPaint)
        OnPaint();
}

void TTmpForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        // The event says only that activation changed, not which way, so the window's present
        // state picks the hook.
        const auto &hook = isActiveWindow() ? OnActivate : OnDeactivate;
        if (hook)
            hook();
    }
}

int TTmpForm::CurrentTextHeight() const
{
    return QFontMetrics(font()).height();
}

// Clears what an earlier load left behind, so it must run before design properties are set. Zero
// in the three sizes means the design gave none, and EndLoadingSteps then leaves out the step that
// needs them.
void TTmpForm::BeginLoadingSteps()
{
    RememberedClientWidth = 0;
    RememberedClientHeight = 0;
    TextHeight = 0;
    FLoadScaled = false;
    OldCreateOrder = true;
}

// Finishes a load in a fixed order: font to the screen's resolution, controls by the ratio of text
// heights, client size, then the scaling marks. Both the form and its wrapper are guarded, since
// calls made here may end either.
void TTmpForm::EndLoadingSteps()
{
    QPointer<TTmpForm> self(this);
    TMForm *wrapper = formWrapperOf(this);
    QPointer<TMForm> guard(wrapper);
    TScalingFlags flags = wrapper ? wrapper->ScalingFlags : TScalingFlags();
    // A form that is not to scale keeps its design's sizes whatever the screen and font.
    if (Scaled && PixelsPerInch != 0 && TextHeight > 0) {
        const int screen = ScreenPixelsPerInch();
        // Only a font height set by the design is converted. A design made at 96 with height -12
        // gets -15 on a screen of 120.
        if (flags.contains(sfFont) && screen != PixelsPerInch && wrapper && wrapper->Font() && wrapper->Font()->Font()) {
            FontObject *formFont = wrapper->Font()->Font();
            formFont->SetHeight(vcl::mulDiv(formFont->Height(), screen, PixelsPerInch));
        }
        if (!self)
            return;
        PixelsPerInch = screen;
        // Measured after the font change, so the ratio h to t covers both the screen's resolution
        // and a font that came out different. With h 16 and t 13, a client width of 260 becomes
        // 320.
        const int h = CurrentTextHeight();
        const int t = TextHeight;
        if (h != t) {
            FLoadScaled = true;
            if (guard) {
                guard->ScaleScrollBars(h, t, true);
                guard->ScaleControls(h, t);
            }
            if (!self)
                return;
            // The flags tell which sizes the design set; a size it did not set is not scaled.
            if (flags.contains(sfWidth))
                RememberedClientWidth = vcl::mulDiv(RememberedClientWidth, h, t);
            if (flags.contains(sfHeight))
                RememberedClientHeight = vcl::mulDiv(RememberedClientHeight, h, t);
            // The layout keeps no design size of its own: each anchored control takes the place
            // it is scaled to as the one its anchors keep.
        }
    }
    if (RememberedClientWidth > 0 || RememberedClientHeight > 0) {
        const QRect inner = contentsRect();
        // The wanted size is that of the inside, so the margin between widget and contents is
        // added. For a width of 320 with 310 inside, a client width of 400 gives 410.
        const int width = RememberedClientWidth > 0 ? this->width() + RememberedClientWidth - inner.width() : this->width();
        const int height =
            RememberedClientHeight > 0 ? this->height() + RememberedClientHeight - inner.height() : this->height();
        vcl::setBounds(this, QRect(x(), y(), qMax(0, width), qMax(0, height)));
    }
    if (guard) {
        // The flags belong to one load. Left set, they would make the next load scale sizes its
        // design never gave.
        guard->ScalingFlags = TScalingFlags();
        if (!FLoadScaled) {
            // Nothing scaled: the marks of what the server set are cleared all the same.
            guard->ScaleScrollBars(1, 1, true);
            guard->ScaleControls(1, 1);
        }
    }
}

// Deleting one form can take others with it, such as its child windows. The list is therefore
// copied into guarded pointers first, and deleting one that has become null does nothing.
void FreeAllForms()
{
    const QList<TTmpForm *> forms = TTmpForm::liveForms();
    QList<QPointer<TTmpForm>> guarded;
    for (TTmpForm *form : forms)
        guarded.append(form);
    for (const QPointer<TTmpForm> &form : guarded)
        delete form.data();
}

// ---- TMForm -------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMForm)

void TMForm::declare(TMClassBuilder<TMForm> &c)
{
    // Ties each property name the server uses to its accessors; an entry with a getter alone, such
    // as Active or MDIChildCount, can only be read. Many values live on the form itself and are
    // reached through FormRef, the rest are plain members of the wrapper.
    c.property("Active", [](TMForm &w) { return w.FormRef().isActiveWindow(); })
        .orefProperty("ActiveControl", &TMForm::ActiveControlOref, &TMForm::SetActiveControl)
        .property("ActiveMDIChild", &TMForm::ActiveMDIChild)
        .property("AlphaBlend", [](TMForm &w) { return w.AlphaBlend; },
                  [](TMForm &w, bool v) {
                      w.AlphaBlend = v;
                      w.FormRef().setWindowOpacity(v ? w.FormRef().property("korvelAlpha").toInt() / 255.0 : 1.0);
                  })
        .property("AlphaBlendValue",
                  [](TMForm &w) {
                      const QVariant v = w.FormRef().property("korvelAlpha");
                      return quint8(v.isValid() ? v.toInt() : 255);
                  },
                  [](TMForm &w, quint8 v) {
                      // The value is kept even while blending is off and reaches the window only
                      // when it is on. A value of 128 gives an opacity of about 0.5.
                      w.FormRef().setProperty("korvelAlpha", int(v));
                      if (w.AlphaBlend)
                          w.FormRef().setWindowOpacity(v / 255.0);
                  })
        .property("AutoScroll", [](TMForm &w) { return w.AutoScroll; }, [](TMForm &w, bool v) { w.AutoScroll = v; })
        .property("BorderIcons", &TMForm::BorderIcons, &TMForm::SetBorderIcons)
        .property("BorderStyle", &TMForm::BorderStyle, &TMForm::SetBorderStyle)
        .property("DropTarget", [](TMForm &w) { return w.DropTarget; }, [](TMForm &w, bool v) { w.DropTarget = v; })
        .property("FormStyle", [](TMForm &w) { return w.FormRef().FormStyle; }, &TMForm::SetFormStyle)
        .property("HelpFile", [](TMForm &w) { return w.HelpFile; }, [](TMForm &w, const QString &v) { w.HelpFile = v; })
        .property("KeyPreview", [](TMForm &w) { return w.KeyPreview; }, [](TMForm &w, bool v) { w.KeyPreview = v; })
        .property("ModalResult", [](TMForm &w) { return w.FormRef().ModalResult(); },
                  [](TMForm &w, int v) { w.FormRef().SetModalResult(v); })
        .property("MDIChildCount", &TMForm::MDIChildCount)
        .property("OldCreateOrder", [](TMForm &w) { return w.FormRef().OldCreateOrder; },
                  [](TMForm &w, bool v) { w.FormRef().OldCreateOrder = v; })
        .property("Position", [](TMForm &w) { return w.FormRef().Position; },
                  [](TMForm &w, TPosition v) { w.FormRef().Position = v; })
        .property("Parent", &TMForm::ParentForm, &TMForm::SetParentForm)
        .property("PixelsPerInch", [](TMForm &w) { return w.FormRef().PixelsPerInch; },
                  [](TMForm &w, int v) {
                      // Resolutions below 36 are none a screen has; 0 says the design has none.
                      if (v == 0 || v >= 36)
                          w.FormRef().PixelsPerInch = v;
                  })
        // The text height a design was made with (form designs carry it beside PixelsPerInch);
        // read, the height of "0" in the form's font now.
        .property("TextHeight", [](TMForm &w) { return w.FormRef().CurrentTextHeight(); },
                  [](TMForm &w, int v) { w.FormRef().TextHeight = v; })
        .property("ClientWidth", [](TMForm &w) { return w.ClientWidth(); },
                  [](TMForm &w, int v) { w.SetFormClientSize(true, v); })
        .property("ClientHeight", [](TMForm &w) { return w.ClientHeight(); },
                  [](TMForm &w, int v) { w.SetFormClientSize(false, v); })
        .property("PrintScale", [](TMForm &w) { return w.PrintScale; }, [](TMForm &w, TPrintScale v) { w.PrintScale = v; })
        .property("Scaled", [](TMForm &w) { return w.FormRef().Scaled; },
                  [](TMForm &w, bool v) { w.FormRef().Scaled = v; })
        .property("ScreenSnap", [](TMForm &w) { return w.ScreenSnap; }, [](TMForm &w, bool v) { w.ScreenSnap = v; })
        .property("TileMode", [](TMForm &w) { return w.TileMode; }, [](TMForm &w, TTileMode v) { w.TileMode = v; })
        .property("TransparentColor", [](TMForm &w) { return w.TransparentColor; },
                  [](TMForm &w, bool v) { w.TransparentColor = v; })
        .property("TransparentColorValue", [](TMForm &w) { return w.TransparentColorValue; },
                  [](TMForm &w, int v) { w.TransparentColorValue = v; })
        .property("Visible", [](TMForm &w) { return w.FormRef().FormVisible(); },
                  [](TMForm &w, bool v) { w.FormRef().SetFormVisible(v); })
        .property("WindowState", &TMForm::WindowState, &TMForm::SetWindowState)
        .property("ObjectMenuItem", [](TMForm &w) { return w.ObjectMenuItem.data(); },
                  [](TMForm &w, TMComponent *v) { w.ObjectMenuItem = v; })
        .property("Canvas", &TMForm::Canvas, [](TMForm &w, TMCanvas *v) { w.FCanvas = v; })
        .property("Icon", &TMForm::Icon, &TMForm::SetIconFrom)
        .property("Menu", &TMForm::MainMenu, &TMForm::SetMainMenu)
        .property("WindowMenu", &TMForm::WindowMenuItem, &TMForm::SetWindowMenuItem)
        .property("HorzScrollBar", &TMForm::HorzScrollBar, [](TMForm &w, TMControlScrollBar *v) { w.FHorzScrollBar = v; })
        .property("VertScrollBar", &TMForm::VertScrollBar, [](TMForm &w, TMControlScrollBar *v) { w.FVertScrollBar = v; })
        .event("OnCreate")
        .event("OnDestroy")
        .event("OnClose")
        .event("OnMinimize")
        .event("OnActivate")
        .event("OnDeactivate")
        .event("OnHelp")
        .event("OnHide")
        .event("OnPaint")
        .event("OnShortCut")
        .event("OnShow")
        .event("OnCloseQuery", eoUnpublished);
}

// Builds a wrapper together with a new parentless window. The sub-wrappers for icon, canvas and
// scroll bars are joined to the form's own objects later, in BindEvents.
TMForm::TMForm(QObject *owner) : TMWinControl(owner)
{
    FIcon = createWrapper<TMIcon>(this);
    FCanvas = createWrapper<TMCanvas>(this);
    FHorzScrollBar = createWrapper<TMControlScrollBar>(this);
    FVertScrollBar = createWrapper<TMControlScrollBar>(this);
    auto *form = new TTmpForm();
    form->Position = poDesigned;
    FHorzBar = new ControlScrollBarObject(form, nullptr);
    FVertBar = new ControlScrollBarObject(form, nullptr);
    AdoptControl(form);
}

// Wraps a form that already exists, or makes one when given null; that new form gets the owner as
// parent only if the owner is a widget. The icon is attached here at once because the form already
// carries its graphic.
TMForm::TMForm(QObject *owner, TTmpForm *form, AdoptTag) : TMWinControl(owner)
{
    FCanvas = createWrapper<TMCanvas>(this);
    if (!form)
        form = new TTmpForm(qobject_cast<QWidget *>(owner));
    AdoptControl(form);
    FIcon = createWrapper<TMIcon>(this);
    FIcon->AttachGraphic(form->IconObject());
    FHorzScrollBar = createWrapper<TMControlScrollBar>(this);
    FVertScrollBar = createWrapper<TMControlScrollBar>(this);
    FHorzBar = new ControlScrollBarObject(form, nullptr);
    FVertBar = new ControlScrollBarObject(form, nullptr);
}

TMForm *TMForm::CreateForForm(QObject *owner, TTmpForm *form)
{
    return new TMForm(owner, form, AdoptTag{});
}

TMForm::~TMForm()
{
    // The form outlives its wrapper (see the header); it only stops forwarding to it.
    if (TTmpForm *form = Form()) {
        form->OnCloseQuery = nullptr;
        form->OnClose = nullptr;
        form->OnShow = form->OnHide = form->OnActivate = form->OnDeactivate = form->OnPaint = nullptr;
        form->OnDestroy = nullptr;
    }
}

// Fills the form's hooks and attaches the sub-wrappers. Each hook holds a guarded pointer, so one
// that fires after the wrapper is gone does nothing, and a close query then returns the proposed
// answer unchanged.
void TMForm::BindEvents()
{
    if (TTmpForm *form = Form()) {
        QPointer<TMForm> self(this);
        form->OnCloseQuery = [self](bool canClose) { return self ? self->DoCloseQuery(canClose) : canClose; };
        form->OnClose = [self](TCloseAction &action) {
            if (self)
                self->DoClose(action);
        };
        // Builds a hook that forwards a plain event without arguments. Only the pointer to the
        // name is captured, so the names passed must be string literals or live as long.
        auto simple = [self](const char *name) {
            return [self, name] {
                if (self)
                    self->FireEvent(QString::fromLatin1(name));
            };
        };
        form->OnShow = simple("OnShow");
        form->OnHide = simple("OnHide");
        form->OnActivate = simple("OnActivate");
        form->OnDeactivate = simple("OnDeactivate");
        form->OnPaint = simple("OnPaint");
        form->OnDestroy = [self] {
            if (self)
                self->DoFormDestroy();
        };
        if (FIcon)
            FIcon->AttachGraphic(form->IconObject());
        if (FCanvas)
            FCanvas->AttachCanvas(form->CanvasObj());
        if (FVertScrollBar)
            FVertScrollBar->Attach(FVertBar);
        if (FHorzScrollBar)
            FHorzScrollBar->Attach(FHorzBar);
    }
    TMWinControl::BindEvents();
}

bool TMForm::DoCloseQuery(bool canClose)
{
    const TMEventReply reply = FireEvent(QStringLiteral("OnCloseQuery"), {canClose});
    // Places in the reply run one past the argument's own: the first argument comes back at 2, the
    // second at 3, as DoHelp reads it. If the event was not sent, the proposed answer stands.
    return reply.Sent() ? reply.Bool(2) : canClose;
}

// The server's reply may replace the action first; the local ClientOnClose handler runs after it
// and has the last word. It is skipped if the event destroyed the wrapper.
void TMForm::DoClose(TCloseAction &action)
{
    QPointer<TMForm> self(this);
    if (OnEvent) {
        const TMEventReply reply = FireEvent(QStringLiteral("OnClose"), {action});
        if (reply.Sent())
            action = TextToCloseAction(reply.Bytes(2));
    }
    if (self && ClientOnClose)
        ClientOnClose(this, action);
    // caFree is carried out by the form itself once this returns (TTmpForm releases it).
}

// Once loaded, a client size is applied directly. During loading it is stored with a flag instead,
// because the final size depends on the scale that EndLoadingSteps works out when the font is
// known.
void TMForm::SetFormClientSize(bool width, int value)
{
    TTmpForm &form = FormRef();
    if (!IsControlLoading(&form)) {
        width ? SetClientWidth(value) : SetClientHeight(value);
        return;
    }
    (width ? form.RememberedClientWidth : form.RememberedClientHeight) = value;
    ScalingFlags.include(width ? sfWidth : sfHeight);
}

// Scales the ranges of the scroll bars by m over d and always clears their marks at the end.
// Calling it with equal numbers, as a load without scaling does, only clears the marks.
void TMForm::ScaleScrollBars(int m, int d, bool loading)
{
    ControlScrollBarObject *bars[] = {FHorzBar, FVertBar};
    if (m != d && d != 0) {
        for (ControlScrollBarObject *bar : bars) {
            if (!bar)
                continue;
            // During a load only bars already marked are scaled; outside a load both are marked
            // here, so both are.
            if (!loading)
                bar->RangeScaled = true;
            bar->setPosition(0);
        }
        // With AutoScroll on, the ranges are left alone. Otherwise a marked range of 260 becomes
        // 320 for m 16 and d 13.
        if (!AutoScroll) {
            for (ControlScrollBarObject *bar : bars) {
                if (bar && bar->RangeScaled)
                    bar->setRange(vcl::mulDiv(bar->range(), m, d));
            }
        }
    }
    for (ControlScrollBarObject *bar : bars) {
        if (bar)
            bar->RangeScaled = false;
    }
}

bool TMForm::DoHelp(int data, bool &callHelp)
{
    const TMEventReply reply = FireEvent(QStringLiteral("OnHelp"), {data, callHelp});
    if (reply.Sent())
        callHelp = reply.Bool(3);
    return callHelp;
}

// Called from the form's destructor through its hook. A modeless form that has a container removes
// that server object and sends no OnDestroy; a modal form, or one without a container, sends the
// event.
void TMForm::DoFormDestroy()
{
    if (!HasWrappedObject())
        return;
    if (!FContainer.isEmpty() && !FModal) {
        // The form class object behind a modeless form dies with it: its table entry goes
        // instead of the event.
        const QString container = std::exchange(FContainer, QString());
        ReleaseWrappedObject();
        if (TMConnect *connection = Connection(); connection && connection->Active()) {
            try {
                KillServerOref(*connection, container);
            } catch (const std::exception &) {
                // A form dying while the server is gone tells nobody.
            }
        }
        return;
    }
    // This runs while the form is being destroyed, and an exception leaving a destructor would end
    // the program, so a failed event is dropped.
    try {
        FireEvent(QStringLiteral("OnDestroy"));
    } catch (const std::exception &) {
    }
}

// The text "0" stands for no active control: nothing has the focus, the focused widget has no
// wrapper, or the wrapper has no server reference.
QString TMForm::ActiveControlOref() const
{
    QWidget *focus = FormRef().focusWidget();
    TMComponent *wrapper = focus ? wrapperOfObject(focus) : nullptr;
    return wrapper && !wrapper->Oref().isEmpty() ? wrapper->Oref() : QStringLiteral("0");
}

void TMForm::SetActiveControl(TMComponent *control)
{
    QWidget *widget = control ? qobject_cast<QWidget *>(control->WrappedObject()) : nullptr;
    // Passing null, or a component that does not wrap a widget, takes the focus away from
    // whichever widget of the form holds it.
    if (widget)
        widget->setFocus();
    else if (QWidget *focus = FormRef().focusWidget())
        focus->clearFocus();
}

// Children are not tied to a particular parent: every live, unreleased form of style fsMDIChild is
// returned, in order of creation. A form that is not fsMDIForm has none.
QList<TTmpForm *> TMForm::mdiChildren() const
{
    QList<TTmpForm *> children;
    if (FormRef().FormStyle != fsMDIForm)
        return children;
    for (TTmpForm *form : TTmpForm::liveForms()) {
        if (form->FormStyle == fsMDIChild && !form->IsReleased())
            children.append(form);
    }
    return children;
}

TMForm *TMForm::ActiveMDIChild() const
{
    const QList<TTmpForm *> children = mdiChildren();
    for (TTmpForm *child : children) {
        if (child->isActiveWindow())
            return formWrapperOf(child);
    }
    // When no child is the active window, the one created last stands in, so null comes back only
    // if there are no children or the chosen one has no form wrapper.
    return children.isEmpty() ? nullptr : formWrapperOf(children.constLast());
}

int TMForm::MDIChildCount() const
{
    return int(mdiChildren().size());
}

TMComponent *TMForm::ParentForm() const
{
    QWidget *parent = FormRef().parentWidget();
    if (!parent)
        return nullptr;
    if (TMControl *control = controlOfHost(parent))
        return control;
    return wrapperOfObject(parent);
}

void TMForm::SetParentForm(TMComponent *parent)
{
    TTmpForm &form = FormRef();
    QWidget *widget = parent ? childHostOf(parent->WrappedObject()) : nullptr;
    // Changing the parent hides a widget in Qt, so visibility is read beforehand and restored
    // after. With a parent the form becomes an embedded widget, without one a window again.
    const bool visible = form.isVisible();
    form.setParent(widget, widget ? Qt::Widget : Qt::Window);
    if (visible)
        form.show();
}

TMMainMenu *TMForm::MainMenu() const
{
    MainMenuObject *menu = FormRef().Menu.data();
    return menu ? dynamic_cast<TMMainMenu *>(wrapperOfObject(menu)) : nullptr;
}

void TMForm::SetMainMenu(TMComponent *menu)
{
    TTmpForm &form = FormRef();
    auto *wrapper = dynamic_cast<TMMainMenu *>(menu);
    MainMenuObject *object = wrapper ? wrapper->Menu() : nullptr;
    // The bar of the menu being replaced is hidden first, but not when the same menu is set again.
    // Setting null leaves the form with no menu shown.
    if (form.Menu && form.Menu != object)
        form.Menu->menuBar()->hide();
    form.Menu = object;
    if (object) {
        object->installOn(&form);
        object->menuBar()->show();
    }
}

TMMenuItem *TMForm::WindowMenuItem() const
{
    MenuItemObject *item = FormRef().WindowMenu.data();
    return item ? dynamic_cast<TMMenuItem *>(wrapperOfObject(item)) : nullptr;
}

void TMForm::SetWindowMenuItem(TMComponent *item)
{
    auto *wrapper = dynamic_cast<TMMenuItem *>(item);
    FormRef().WindowMenu = wrapper ? wrapper->Item() : nullptr;
}

void TMForm::SetIconFrom(TMIcon *icon)
{
    // The icon is assigned into the existing wrapper instead of replacing it, so that wrapper
    // stays attached to the form's own graphic. Null, or the same icon, changes nothing.
    if (FIcon && icon && icon != FIcon)
        FIcon->Assign(icon);
}

TBorderIcons TMForm::BorderIcons() const
{
    return FBorderIcons;
}

void TMForm::SetBorderIcons(TBorderIcons value)
{
    FBorderIcons = value;
    TTmpForm &form = FormRef();
    Qt::WindowFlags flags = form.windowFlags();
    flags.setFlag(Qt::WindowSystemMenuHint, value.contains(biSystemMenu));
    flags.setFlag(Qt::WindowMinimizeButtonHint, value.contains(biMinimize));
    flags.setFlag(Qt::WindowMaximizeButtonHint, value.contains(biMaximize));
    flags.setFlag(Qt::WindowContextHelpButtonHint, value.contains(biHelp));
    setFormFlags(form, flags);
}

void TMForm::SetBorderStyle(TFormBorderStyle value)
{
    FBorderStyle = value;
    TTmpForm &form = FormRef();
    Qt::WindowFlags flags = form.windowFlags() & ~(Qt::FramelessWindowHint | Qt::Tool | Qt::Dialog);
    // Qt's Tool and Dialog values include the Window bit, so the mask above removes it as well.
    // Without this line a plain border style would leave the form without its window type.
    flags |= Qt::Window;
    switch (value) {
    case TFormBorderStyle::bsNone: flags |= Qt::FramelessWindowHint; break;
    case TFormBorderStyle::bsDialog: flags |= Qt::Dialog; break;
    case TFormBorderStyle::bsToolWindow:
    case TFormBorderStyle::bsSizeToolWin: flags |= Qt::Tool; break;
    default: break;
    }
    setFormFlags(form, flags);
}

TWindowState TMForm::WindowState() const
{
    const Qt::WindowStates state = FormRef().windowState();
    // Qt's states are flags and can be set together, as for a maximised window that was then
    // minimised. Testing minimised first makes that one read as minimised.
    if (state & Qt::WindowMinimized)
        return wsMinimized;
    if (state & Qt::WindowMaximized)
        return wsMaximized;
    return wsNormal;
}

void TMForm::SetWindowState(TWindowState value)
{
    // Indexed by the enum's value, so the order here must stay normal, minimised, maximised.
    static const Qt::WindowState states[] = {Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized};
    FormRef().setWindowState(states[value]);
}

void TMForm::SetFormStyle(TFormStyle value)
{
    TTmpForm &form = FormRef();
    form.FormStyle = value;
    // Only fsStayOnTop affects the window itself. The MDI styles are just recorded, for
    // mdiChildren and CloseForm to act on.
    setFormFlags(form, form.windowFlags().setFlag(Qt::WindowStaysOnTopHint, value == fsStayOnTop));
}

// Runs a method the server asks for by name. Names not handled here, and calls that throw a
// standard exception, go on to the base class with the same arguments.
QByteArray TMForm::CallMethod(const QString &name, const QByteArray &args)
{
    BusyScope busy(*this);
    const TMArgs a(args);
    try {
        if (name == QLatin1String("SetContainer")) {
            FContainer = a.Text(1);
            return QByteArray();
        }
        if (name == QLatin1String("ShowModal")) {
            TTmpForm &form = FormRef();
            form.SetFormVisible(false);
            // Set before the modal loop starts, so that if the form dies inside it DoFormDestroy
            // sends OnDestroy and leaves the container alone.
            FModal = true;
            return QByteArray::number(form.ShowModal());
        }
        if (name == QLatin1String("Close")) {
            FormRef().CloseForm();
            return QByteArray();
        }
        if (name == QLatin1String("Show")) {
            TTmpForm &form = FormRef();
            form.show();
            form.raise();
            return QByteArray();
        }
        if (name == QLatin1String("Hide")) {
            FormRef().hide();
            return QByteArray();
        }
        if (name == QLatin1String("CloseQuery"))
            return BoolToText(FormRef().CloseQuery());
        if (name == QLatin1String("GetMDIChildren")) {
            const QList<TTmpForm *> children = mdiChildren();
            const int index = a.Int(1);
            // The index counts from zero. One out of range, or a child without a wrapper, is
            // passed to the base dispatcher.
            if (index >= 0 && index < children.size()) {
                if (TMForm *child = formWrapperOf(children.at(index)))
                    return toServer(child->Oref());
            }
            return TMWinControl::CallMethod(name, args);
        }
        if (name == QLatin1String("Cascade") || name == QLatin1String("Tile") || name == QLatin1String("ArrangeIcons")) {
            const QList<TTmpForm *> children = mdiChildren();
            const QRect area = FormRef().geometry();
            const int count = int(children.size());
            // With no children the body never runs, so the divisions by count cannot meet zero.
            // For three children in a 900 by 600 area at (100, 50), tbHorizontal gives heights of
            // 200 with the second at y 250; the other mode gives widths of 300 with the third at x
            // 700.
            for (int i = 0; i < count; ++i) {
                TTmpForm *child = children.at(i);
                if (name == QLatin1String("Cascade"))
                    child->move(area.topLeft() + QPoint(24 * i, 24 * i));
                else if (name == QLatin1String("Tile")) {
                    if (TileMode == tbHorizontal)
                        child->setGeometry(area.x(), area.y() + i * area.height() / count, area.width(),
                                           area.height() / count);
                    else
                        child->setGeometry(area.x() + i * area.width() / count, area.y(), area.width() / count,
                                           area.height());
                }
            }
            return QByteArray();
        }
        if (name == QLatin1String("Next") || name == QLatin1String("Previous")) {
            const QList<TTmpForm *> children = mdiChildren();
            if (children.isEmpty())
                return QByteArray();
            TMForm *active = ActiveMDIChild();
            qsizetype at = active ? children.indexOf(active->Form()) : 0;
            // Going back adds size minus one instead of subtracting one, which keeps the number
            // from turning negative. With three children, Previous from 0 gives (0 + 2) % 3 = 2,
            // and Next from 2 gives 0.
            at = (at + (name == QLatin1String("Next") ? 1 : children.size() - 1)) % children.size();
            children.at(at)->activateWindow();
            children.at(at)->raise();
            return QByteArray();
        }
    } catch (const std::exception &) {
        // The form's own methods fall back to the control's dispatcher when they fail.
    }
    return TMWinControl::CallMethod(name, args);
}

void registerFormWrappers()
{
    RegisterClasses<TMForm>();
}
