#include "runtime/controls/mbuttons.h"

#include "runtime/controls/modalresult.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/imagelist.h"
#include "runtime/objects/menus.h"

#include "platform/vcl/vcllayout.h"

#include <QShortcut>

// ---- TMSplitter ---------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMSplitter)

void TMSplitter::declare(TMClassBuilder<TMSplitter> &c)
{
    c.property("Beveled", [](TMSplitter &w) { return w.SplitterRef().beveled(); },
               [](TMSplitter &w, bool v) { w.SplitterRef().setBeveled(v); })
        .property("MinSize", [](TMSplitter &w) { return w.SplitterRef().minSize(); },
                  [](TMSplitter &w, int v) { w.SplitterRef().setMinSize(v); })
        .property("ResizeStyle", [](TMSplitter &w) { return TResizeStyle(int(w.SplitterRef().resizeStyle())); },
                  [](TMSplitter &w, TResizeStyle v) { w.SplitterRef().setResizeStyle(vcl::Splitter::ResizeStyle(int(v))); })
        .property("Canvas", &TMSplitter::Canvas,
                  [](TMSplitter &w, TMCanvas *v) {
                      if (v && w.Canvas() && v != w.Canvas())
                          w.Canvas()->Assign(v);
                  })
        .event("OnCanResize")
        .event("OnMoved")
        .event("OnPaint");
}

TMSplitter::TMSplitter(QObject *owner) : TMControl(owner)
{
    auto *splitter = new vcl::Splitter();
    SetControl(splitter, owner);
    // The server aligns it; until then it stands where it is put.
    vcl::setAlign(splitter, vcl::Align::None);
    FCanvas = makeControlCanvas(*this, splitter);
    QPointer<TMSplitter> self(this);
    splitter->canResize = [self](int &newSize) { return self ? self->DoCanResize(newSize) : true; };
    splitter->moved = [self] {
        if (self)
            self->DoMoved();
    };
    splitter->paintHook = [self](QPainter &painter) {
        if (self)
            self->DoPaint(painter);
    };
}

bool TMSplitter::DoCanResize(int &newSize)
{
    const TMEventReply reply = FireEvent(QStringLiteral("OnCanResize"), {newSize, true});
    newSize = reply.Int(2);
    return reply.Bool(3);
}

void TMSplitter::DoMoved()
{
    FireEvent(QStringLiteral("OnMoved"));
}

void TMSplitter::DoPaint(QPainter &painter)
{
    if (!FCanvas.canvas)
        return;
    const CanvasObject::PaintScope scope(*FCanvas.canvas, painter);
    FireEvent(QStringLiteral("OnPaint"));
}

// ---- TMSpeedButton ------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMSpeedButton)

void TMSpeedButton::declare(TMClassBuilder<TMSpeedButton> &c)
{
    using Button = vcl::SpeedButton;
    const auto bitmapWriter = [](TMBitmap *TMSpeedButton::*field) {
        return [field](TMSpeedButton &w, TMBitmap *v) {
            if (v && v != w.*field)
                (w.*field)->Assign(v);
        };
    };
    c.property("Alignment",
               [](TMSpeedButton &w) {
                   switch (w.Button().alignment()) {
                   case Button::HAlign::Left: return taLeftJustify;
                   case Button::HAlign::Right: return taRightJustify;
                   default: return taCenter;
                   }
               },
               [](TMSpeedButton &w, TAlignment v) {
                   w.Button().setAlignment(v == taLeftJustify    ? Button::HAlign::Left
                                           : v == taRightJustify ? Button::HAlign::Right
                                                                 : Button::HAlign::Center);
               })
        .property("AllowAllUp", [](TMSpeedButton &w) { return w.Button().allowAllUp(); },
                  [](TMSpeedButton &w, bool v) { w.Button().setAllowAllUp(v); })
        .property("Cancel", &TMSpeedButton::Cancel, &TMSpeedButton::SetCancel)
        .property("GroupIndex", [](TMSpeedButton &w) { return w.Button().groupIndex(); },
                  [](TMSpeedButton &w, int v) { w.Button().setGroupIndex(v); })
        .property("Default", &TMSpeedButton::Default, &TMSpeedButton::SetDefault)
        .property("DisplayMode", [](TMSpeedButton &w) { return TButtonDisplayMode(int(w.Button().displayMode())); },
                  [](TMSpeedButton &w, TButtonDisplayMode v) { w.Button().setDisplayMode(Button::DisplayMode(int(v))); })
        .property("Down", [](TMSpeedButton &w) { return w.Button().downState(); },
                  [](TMSpeedButton &w, bool v) { w.Button().setDownState(v); })
        .property("DropdownAlways", [](TMSpeedButton &w) { return w.Button().dropdownAlways(); },
                  [](TMSpeedButton &w, bool v) { w.Button().setDropdownAlways(v); })
        .property("DropdownArrow", [](TMSpeedButton &w) { return w.Button().dropdownArrow(); },
                  [](TMSpeedButton &w, bool v) { w.Button().setDropdownArrow(v); })
        .property("DropdownArrowWidth", [](TMSpeedButton &w) { return w.Button().dropdownArrowWidth(); },
                  [](TMSpeedButton &w, int v) { w.Button().setDropdownArrowWidth(v); })
        .property("DropdownCombo", [](TMSpeedButton &w) { return w.Button().dropdownCombo(); },
                  [](TMSpeedButton &w, bool v) { w.Button().setDropdownCombo(v); })
        .orefProperty("DropdownMenu", &TMSpeedButton::DropdownMenu, &TMSpeedButton::SetDropdownMenu)
        .property("Flat", [](TMSpeedButton &w) { return w.Button().flat(); },
                  [](TMSpeedButton &w, bool v) { w.Button().setFlat(v); })
        .property("Glyph", &TMSpeedButton::Glyph, bitmapWriter(&TMSpeedButton::FGlyph))
        .property("GlyphMask", &TMSpeedButton::GlyphMask, bitmapWriter(&TMSpeedButton::FGlyphMask))
        .property("HelpContext", [](TMSpeedButton &w) { return w.HelpContext; },
                  [](TMSpeedButton &w, int v) { w.HelpContext = v; })
        .property("HighlightWhenDown", [](TMSpeedButton &w) { return w.Button().highlightWhenDown(); },
                  [](TMSpeedButton &w, bool v) { w.Button().setHighlightWhenDown(v); })
        .property("ImageIndex", &TMSpeedButton::ImageIndex, &TMSpeedButton::SetImageIndex)
        .orefProperty("Images", &TMSpeedButton::Images, &TMSpeedButton::SetImages)
        .property("Layout", [](TMSpeedButton &w) { return TButtonLayout(int(w.Button().glyphLayout())); },
                  [](TMSpeedButton &w, TButtonLayout v) { w.Button().setGlyphLayout(Button::Layout(int(v))); })
        .property("Margin", [](TMSpeedButton &w) { return w.Button().margin(); },
                  [](TMSpeedButton &w, int v) { w.Button().setMargin(v); })
        .property("ModalResult", [](TMSpeedButton &w) { return w.ModalResult; },
                  [](TMSpeedButton &w, int v) { w.ModalResult = v; })
        .property("NoBorder", [](TMSpeedButton &w) { return w.Button().noBorder(); },
                  [](TMSpeedButton &w, bool v) { w.Button().setNoBorder(v); })
        .property("NumGlyphs", [](TMSpeedButton &w) { return w.Button().numGlyphs(); },
                  [](TMSpeedButton &w, int v) { w.Button().setNumGlyphs(v); })
        .property("OldDisabledStyle", [](TMSpeedButton &w) { return w.Button().oldDisabledStyle(); },
                  [](TMSpeedButton &w, bool v) { w.Button().setOldDisabledStyle(v); })
        .property("Opaque", [](TMSpeedButton &w) { return w.Button().opaque(); },
                  [](TMSpeedButton &w, bool v) { w.Button().setOpaque(v); })
        .property("Repeating", &TMSpeedButton::Repeating, &TMSpeedButton::SetRepeating)
        .property("RepeatDelay", &TMSpeedButton::RepeatDelay, &TMSpeedButton::SetRepeatDelay)
        .property("RepeatInterval", &TMSpeedButton::RepeatInterval, &TMSpeedButton::SetRepeatInterval)
        .property("ShowBorderWhenInactive", [](TMSpeedButton &w) { return w.Button().showBorderWhenInactive(); },
                  [](TMSpeedButton &w, bool v) { w.Button().setShowBorderWhenInactive(v); })
        .property("Spacing", [](TMSpeedButton &w) { return w.Button().spacing(); },
                  [](TMSpeedButton &w, int v) { w.Button().setSpacing(v); })
        .property("WordWrap", [](TMSpeedButton &w) { return w.Button().wordWrap(); },
                  [](TMSpeedButton &w, bool v) { w.Button().setWordWrap(v); })
        .property("Left", &TMSpeedButton::Left, &TMSpeedButton::SetLeft)
        // The property is spelt as the button pack spells it; the event goes out as "OnDropDown".
        .event("OnDropdown")
        .event("OnDropDown", eoUnpublished)
        .event("OnMouseEnter")
        .event("OnMouseExit");
}

TMSpeedButton::TMSpeedButton(QObject *owner) : TMControl(owner)
{
    auto *button = new vcl::SpeedButton();
    SetControl(button, owner);
    vcl::setAlign(button, vcl::Align::None);
    QPointer<vcl::SpeedButton> shown(button);
    FGlyph = makePictureWrapper(*this, button, [shown](const QImage &image) {
        if (shown)
            shown->setGlyph(image);
    });
    FGlyphMask = makePictureWrapper(*this, button, [shown](const QImage &image) {
        if (shown)
            shown->setGlyphMask(image);
    });
    QPointer<TMSpeedButton> self(this);
    button->dropdownRequested = [self](bool &showMenu, bool &removeClicks) {
        if (self)
            self->DoDropDown(showMenu, removeClicks);
    };
    button->mouseEntered = [self] {
        if (self)
            self->DoMouseEnter();
    };
    button->mouseLeft = [self] {
        if (self)
            self->DoMouseExit();
    };
    // Before the click forwarder: the form holds the button's result when the server hears of it.
    QObject::connect(button, &QAbstractButton::clicked, button, [self, button] {
        if (auto *form = dynamic_cast<ModalResultWindow *>(button->window()); form && self && self->ModalResult != 0)
            form->SetModalResult(self->ModalResult);
    });
}

void TMSpeedButton::SetConnection(TMConnect *connection)
{
    TMControl::SetConnection(connection);
    FGlyph->SetConnection(connection);
    FGlyphMask->SetConnection(connection);
}

void TMSpeedButton::SetProject(const QString &name)
{
    TMControl::SetProject(name);
    FGlyph->SetProject(name);
    FGlyphMask->SetProject(name);
}

QString TMSpeedButton::DropdownMenu() const
{
    return orefNumber(FMenu ? wrapperOfObject(FMenu.data()) : nullptr);
}

void TMSpeedButton::SetDropdownMenu(TMPopupMenu *menu)
{
    FMenu = menu ? menu->Menu() : nullptr;
    vcl::SpeedButton &button = Button();
    button.setDropdownMenu(FMenu ? FMenu->menu() : nullptr);
    QPointer<PopupMenuObject> popup = FMenu;
    button.showMenu = [popup](const QPoint &at) {
        // The menu's own popup: it tells the server first, as any popup of it does.
        if (popup)
            popup->Popup(at.x(), at.y());
    };
}

QString TMSpeedButton::Images() const
{
    return orefNumber(FImages ? wrapperOfObject(FImages.data()) : nullptr);
}

void TMSpeedButton::SetImages(TMImageList *images)
{
    FImages = images ? images->List() : nullptr;
    showListImage();
}

void TMSpeedButton::SetImageIndex(int value)
{
    FImageIndex = value;
    showListImage();
}

void TMSpeedButton::showListImage()
{
    QImage image;
    if (FImages && FImageIndex >= 0 && FImageIndex < FImages->count())
        image = FImages->image(FImageIndex);
    Button().setListImage(image);
}

void TMSpeedButton::setKey(const char *name, Qt::Key key, bool on)
{
    vcl::SpeedButton &button = Button();
    QShortcut *shortcut = button.findChild<QShortcut *>(QLatin1String(name));
    if (on && !shortcut) {
        shortcut = new QShortcut(QKeySequence(key), &button);
        shortcut->setObjectName(QLatin1String(name));
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, &button, &QAbstractButton::click);
    } else if (!on) {
        delete shortcut;
    }
}

void TMSpeedButton::SetCancel(bool value)
{
    FCancel = value;
    setKey("korvelCancel", Qt::Key_Escape, value);
}

void TMSpeedButton::SetDefault(bool value)
{
    FDefault = value;
    setKey("korvelDefault", Qt::Key_Return, value);
}

void TMSpeedButton::DoDropDown(bool &showMenu, bool &removeClicks)
{
    // Bound under the property's spelling ("OnDropdown") or the event's ("OnDropDown"): either
    // binding hears of it.
    QString name = QStringLiteral("OnDropDown");
    if (OnIsEventBound && !OnIsEventBound(this, name) && OnIsEventBound(this, QStringLiteral("OnDropdown")))
        name = QStringLiteral("OnDropdown");
    const TMEventReply reply = FireEvent(name, {showMenu, removeClicks});
    showMenu = reply.Bool(2);
    removeClicks = reply.Bool(3);
}

void TMSpeedButton::DoMouseEnter()
{
    FireEvent(QStringLiteral("OnMouseEnter"));
}

void TMSpeedButton::DoMouseExit()
{
    FireEvent(QStringLiteral("OnMouseExit"));
}
