#include "testwrappers.h"

#include "runtime/objects/classbuilder.h"

#include "core/errors.h"

// ---- TMTestFont ---------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMTestFont)

void TMTestFont::declare(TMClassBuilder<TMTestFont> &c)
{
    c.property("Name", &TMTestFont::FontName, &TMTestFont::SetFontName)
        .property("Size", &TMTestFont::Size, &TMTestFont::SetSize)
        .property("Style", &TMTestFont::Style, &TMTestFont::SetStyle);
}

void TMTestFont::Assign(TMComponent *source)
{
    if (auto *font = dynamic_cast<TMTestFont *>(source)) {
        FName = font->FName;
        FSize = font->FSize;
        FStyle = font->FStyle;
        return;
    }
    TMComponent::Assign(source);
}

// ---- TMTestControl ------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMTestControl)

TMTestControl::TMTestControl(QObject *owner) : TMComponent(owner)
{
    auto *widget = new QWidget(qobject_cast<QWidget *>(owner));
    SetWrappedObject(widget, Ownership::Owned);
    FFont = new TMTestFont(this);
}

void TMTestControl::SetLeft(int value)
{
    QWidget &w = WrappedRef<QWidget>();
    w.move(value, w.y());
}

void TMTestControl::SetWidth(int value)
{
    QWidget &w = WrappedRef<QWidget>();
    w.resize(value, w.height());
}

void TMTestControl::SetFont(TMTestFont *value)
{
    if (value)
        FFont->Assign(value);
}

void TMTestControl::BindEvents()
{
    ++FBindCount;
    TMComponent::BindEvents();
}

void TMTestControl::declare(TMClassBuilder<TMTestControl> &c)
{
    c.property("Left", &TMTestControl::Left, &TMTestControl::SetLeft)
        .property("Width", &TMTestControl::Width, &TMTestControl::SetWidth)
        .property("Enabled", &TMTestControl::Enabled, &TMTestControl::SetEnabled)
        .property("Hint", &TMTestControl::Hint, &TMTestControl::SetHint)
        .property("Align", &TMTestControl::Align, &TMTestControl::SetAlign)
        .property("Anchors", &TMTestControl::Anchors, &TMTestControl::SetAnchors)
        .property("Font", &TMTestControl::Font, &TMTestControl::SetFont)
        .property("ControlCount", [](TMTestControl &w) { return int(w.WrappedRef<QWidget>().children().size()); })
        .event("OnClick")
        .event("OnResize")
        .method("SetBounds",
                [](TMTestControl &w, const TMArgs &a) {
                    w.WrappedRef<QWidget>().setGeometry(a.Int(1), a.Int(2), a.Int(3), a.Int(4));
                })
        .method("BoundsRect", [](TMTestControl &w) { return RectToList(w.WrappedRef<QWidget>().geometry()); })
        .method("IsEnabled", [](TMTestControl &w) { return w.Enabled(); });
}

// ---- TMTestButton -------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMTestButton)

TMTestButton::TMTestButton(QObject *owner) : TMTestControl(owner)
{
    // The control base made a plain widget; a button wrapper stands for a button instead.
    delete ReleaseWrappedObject();
    auto *button = new QPushButton(qobject_cast<QWidget *>(owner));
    SetWrappedObject(button, Ownership::Owned);
    QObject::connect(button, &QPushButton::clicked, this, [this] {
        ++clicks;
        FireEvent(QStringLiteral("OnClick"));
    });
}

void TMTestButton::Assign(TMComponent *source)
{
    if (auto *button = dynamic_cast<TMTestButton *>(source)) {
        SetCaption(button->Caption());
        return;
    }
    TMTestControl::Assign(source);
}

bool TMTestButton::checkEvent(bool enabled, int x, int y)
{
    return FireEvent(QStringLiteral("OnCheck"), {enabled, x, y}).Bool(2);
}

void TMTestButton::declare(TMClassBuilder<TMTestButton> &c)
{
    c.property("Caption", &TMTestButton::Caption, &TMTestButton::SetCaption)
        .property("Default", &TMTestButton::Default, &TMTestButton::SetDefault)
        .property("Accelerator", [](TMTestButton &w) { return w.Accelerator; },
                  [](TMTestButton &w, QChar value) { w.Accelerator = value; })
        .property("Counter", [](TMTestButton &w) { return w.Counter; },
                  [](TMTestButton &w, qint64 value) { w.Counter = value; })
        .property("Scale", [](TMTestButton &w) { return w.Scale; },
                  [](TMTestButton &w, double value) { w.Scale = value; })
        .property("Shift", [](TMTestButton &w) { return w.Shift; },
                  [](TMTestButton &w, TShiftState value) { w.Shift = value; })
        .property("MouseButton", [](TMTestButton &w) { return w.Button_; },
                  [](TMTestButton &w, TMouseButton value) { w.Button_ = value; })
        .property("Partner", [](TMTestButton &w) { return w.Partner.data(); },
                  [](TMTestButton &w, TMTestControl *value) { w.Partner = value; })
        .orefProperty("PartnerRef", [](TMTestButton &w) { return w.Partner ? w.Partner->Oref() : QString(); },
                      [](TMTestButton &w, TMTestControl *value) { w.Partner = value; })
        .property("Clicks", [](TMTestButton &w) { return w.clicks; })
        .event("OnCheck")
        .event("OnPaintCell", eoSilentWhileUpdating)
        .event("OnKeyPress", eoUnpublished)
        .method("Click", [](TMTestButton &w) { w.WrappedRef<QPushButton>().click(); })
        .method("Sum", [](TMTestButton &w, const TMArgs &a) { return a.Int(1) + a.Int(2); })
        .method("Fail", [](TMTestButton &w, const TMArgs &a) -> QString {
            throw EConvertError(QStringLiteral("no value for ") + a.Text(1));
        })
        .method("BeginUpdate", [](TMTestButton &w) { w.Updating = true; })
        .method("EndUpdate", [](TMTestButton &w) { w.Updating = false; })
        .method("PaintCell", [](TMTestButton &w, const TMArgs &a) {
            return w.FireEvent(QStringLiteral("OnPaintCell"), {a.Int(1)}).Sent();
        });
}

void registerTestWrappers()
{
    RegisterClasses<TMTestButton, TMTestFont>();
}
