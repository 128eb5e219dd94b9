#include "runtime/controls/mlistbox.h"

#include "runtime/controls/viewsupport.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/handles.h"

#include "platform/vcl/vclcolors.h"

namespace mlistbox_p {
namespace {

// The lines of a list box as the string list the server reads and writes.
class ListBoxStrings : public StringsObject {
public:
    ListBoxStrings(vcl::ListBox *box, QObject *parent) : StringsObject(parent), FBox(box) {}

    int count() const override { return FBox ? FBox->count() : 0; }
    QString get(int index) const override { return box().line(index); }
    int objectAt(int index) const override { return box().objectOf(index); }
    void put(int index, const QString &text) override { box().setLine(index, text); }
    void putObject(int index, int object) override { box().setObjectOf(index, object); }
    void insertItem(int index, const QString &text, int object) override { box().insertLine(index, text, object); }
    void deleteItem(int index) override { delete box().takeItem(index); }
    void clearItems() override { box().clear(); }
    void setUpdateState(bool updating) override
    {
        if (FBox)
            FBox->setUpdatesEnabled(!updating);
    }

private:
    vcl::ListBox &box() const
    {
        if (!FBox)
            throw EStringListError(QStringLiteral("The list box no longer exists"));
        return *FBox;
    }
    QPointer<vcl::ListBox> FBox;
};

// Any other text than the three names, in their exact letter case, is unchecked.
vcl::CheckState textToCheckBoxState(QByteArrayView text)
{
    return vcl::CheckState(int(TextToEnum(text, cbUnchecked)));
}

// What both list boxes publish and answer.
template <typename W>
void declareCommon(TMClassBuilder<W> &c)
{
    c.property("BorderStyle", [](W &w) { return w.BoxRef().bordered() ? bsSingle : bsNone; },
               [](W &w, TBorderStyle v) { w.BoxRef().setBordered(v != bsNone); })
        .property("Canvas", &W::Canvas, [](W &w, TMCanvas *v) {
            if (v && w.Canvas())
                w.Canvas()->Assign(v);
        })
        .property("Columns", [](W &w) { return w.BoxRef().columns(); }, [](W &w, int v) { w.BoxRef().setColumns(v); })
        .property("IntegralHeight", [](W &w) { return w.BoxRef().integralHeight(); },
                  [](W &w, bool v) { w.BoxRef().setIntegralHeight(v); })
        .property("ItemHeight", [](W &w) { return w.BoxRef().itemHeight(); },
                  [](W &w, int v) { w.BoxRef().setItemHeight(v); })
        .property("ItemIndex", [](W &w) { return w.BoxRef().itemIndex(); }, [](W &w, int v) { w.BoxRef().setItemIndex(v); })
        .property("Items", &W::Items, [](W &w, TMStrings *v) {
            if (v && v->Strings())
                w.Items()->List().assign(*v->Strings());
        })
        .property("SelCount", [](W &w) { return w.BoxRef().selCount(); }, [](W &, int) {})
        .property("Sorted", [](W &w) { return w.BoxRef().sorted(); }, [](W &w, bool v) { w.BoxRef().setSorted(v); })
        .property("Style", [](W &w) { return TListBoxStyle(int(w.BoxRef().style())); },
                  [](W &w, TListBoxStyle v) { w.BoxRef().setStyle(vcl::ListBoxStyle(int(v))); })
        .property("TabWidth", [](W &w) { return w.BoxRef().tabWidth(); }, [](W &w, int v) { w.BoxRef().setTabWidth(v); })
        .property("TopIndex", [](W &w) { return w.BoxRef().topIndex(); }, [](W &w, int v) { w.BoxRef().setTopIndex(v); })
        .event("OnDrawItem")
        .event("OnMeasureItem")
        .method("GetSelected", [](W &w, const TMArgs &a) { return w.BoxRef().isItemSelected(a.Int(1)); })
        .method("SetSelected", [](W &w, const TMArgs &a) { w.BoxRef().setItemSelected(a.Int(1), a.Bool(2)); })
        .method("Clear", [](W &w) { w.BoxRef().clear(); })
        // Points and rectangles are in the client area: the part inside the border.
        .method("ItemAtPos", [](W &w, const TMArgs &a) {
            const bool existing = a.Bool(2);
            return w.BoxRef().itemAtPos(a.Point(1), existing);
        })
        .method("ItemRect", [](W &w, const TMArgs &a) { return RectToList(w.BoxRef().itemRect(a.Int(1))); });
}

// The drawing and measuring forwarders of either box.
template <typename W>
void hookCommon(W &self, vcl::ListBox &box)
{
    const int handle = self.Handle();
    box.onDrawItem = [handle](int index, const QRect &rect, unsigned state, QPainter &painter) {
        W *w = liveWrapper<W>(handle);
        if (!w)
            return;
        CanvasObject::PaintScope scope(*w->CanvasObj(), painter);
        w->FireEvent(QStringLiteral("OnDrawItem"), {index, rect, TOwnerDrawState::fromBits(state)});
    };
    box.onMeasureItem = [handle](int index, int &height) {
        if (W *w = liveWrapper<W>(handle))
            height = w->FireEvent(QStringLiteral("OnMeasureItem"), {index, height}).Int(3);
    };
}

// Parents the box to a window owner, which then owns it; true in that case.
bool placeBox(vcl::ListBox *box, QObject *owner)
{
    QWidget *parent = childHostOf(owner);
    if (!parent)
        return false;
    box->setParent(parent);
    box->show();
    return true;
}

// The canvas and items sub-wrappers of either box.
void makeSubWrappers(TMComponent &self, vcl::ListBox *box, TMStrings *&items, TMCanvas *&canvas,
                     CanvasObject *&canvasObject)
{
    canvasObject = new CanvasObject(box);
    canvas = createWrapper<TMCanvas>(&self);
    canvas->AttachCanvas(canvasObject);
    items = createWrapper<TMStrings>(&self);
    items->AttachStrings(new ListBoxStrings(box, &self));
}

} // namespace
} // namespace mlistbox_p

// ---- TMListBox ----------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMListBox)

void TMListBox::declare(TMClassBuilder<TMListBox> &c)
{
    mlistbox_p::declareCommon(c);
    c.property("ExtendedSelect", [](TMListBox &w) { return w.BoxRef().extendedSelect(); },
               [](TMListBox &w, bool v) { w.BoxRef().setExtendedSelect(v); })
        .property("MultiSelect", [](TMListBox &w) { return w.BoxRef().multiSelect(); },
                  [](TMListBox &w, bool v) { w.BoxRef().setMultiSelect(v); });
}

TMListBox::TMListBox(QObject *owner) : TMWinControl(owner)
{
    setUp(new vcl::ListBox(), owner);
}

TMListBox::TMListBox(QObject *owner, vcl::ListBox *box) : TMWinControl(owner)
{
    setUp(box, owner);
}

void TMListBox::setUp(vcl::ListBox *box, QObject *owner)
{
    if (mlistbox_p::placeBox(box, owner))
        AdoptControl(box);
    else
        SetControl(box, owner);
    mlistbox_p::makeSubWrappers(*this, box, FItems, FCanvas, FCanvasObject);
}

int TMListBox::DefaultColor() const
{
    return vcl::clWindow;
}

void TMListBox::SetConnection(TMConnect *connection)
{
    TMWinControl::SetConnection(connection);
    FItems->SetConnection(connection);
    FCanvas->SetConnection(connection);
}

void TMListBox::BindEvents()
{
    if (vcl::ListBox *box = Box()) {
        setTag(box, Handle());
        mlistbox_p::hookCommon(*this, *box);
    }
    TMWinControl::BindEvents();
}

// ---- TMCheckListBox -----------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMCheckListBox)

void TMCheckListBox::declare(TMClassBuilder<TMCheckListBox> &c)
{
    mlistbox_p::declareCommon(c);
    c.property("AllowGrayed", [](TMCheckListBox &w) { return w.BoxRef().allowGrayed(); },
               [](TMCheckListBox &w, bool v) { w.BoxRef().setAllowGrayed(v); })
        .property("AutoComplete", [](TMCheckListBox &w) { return w.BoxRef().autoComplete; },
                  [](TMCheckListBox &w, bool v) { w.BoxRef().autoComplete = v; })
        .property("Flat", [](TMCheckListBox &w) { return w.BoxRef().flat; }, [](TMCheckListBox &w, bool v) { w.BoxRef().flat = v; })
        .property("HeaderBackgroundColor", [](TMCheckListBox &w) { return w.BoxRef().headerBackgroundColor; },
                  [](TMCheckListBox &w, int v) { w.BoxRef().headerBackgroundColor = v; })
        .property("HeaderColor", [](TMCheckListBox &w) { return w.BoxRef().headerColor; },
                  [](TMCheckListBox &w, int v) { w.BoxRef().headerColor = v; })
        .event("OnClickCheck")
        .method("GetChecked", [](TMCheckListBox &w, const TMArgs &a) {
            return w.BoxRef().checkState(a.Int(1)) == vcl::CheckState::Checked;
        })
        .method("SetChecked", [](TMCheckListBox &w, const TMArgs &a) {
            w.BoxRef().setCheckState(a.Int(1), a.Bool(2) ? vcl::CheckState::Checked : vcl::CheckState::Unchecked);
        })
        .method("GetState", [](TMCheckListBox &w, const TMArgs &a) {
            return TCheckBoxState(int(w.BoxRef().checkState(a.Int(1))));
        })
        .method("SetState", [](TMCheckListBox &w, const TMArgs &a) {
            w.BoxRef().setCheckState(a.Int(1), mlistbox_p::textToCheckBoxState(a.Bytes(2)));
        });
}

TMCheckListBox::TMCheckListBox(QObject *owner) : TMWinControl(owner)
{
    auto *box = new vcl::ListBox(nullptr, true);
    if (mlistbox_p::placeBox(box, owner))
        AdoptControl(box);
    else
        SetControl(box, owner);
    mlistbox_p::makeSubWrappers(*this, box, FItems, FCanvas, FCanvasObject);
}

int TMCheckListBox::DefaultColor() const
{
    return vcl::clWindow;
}

void TMCheckListBox::SetConnection(TMConnect *connection)
{
    TMWinControl::SetConnection(connection);
    FItems->SetConnection(connection);
    FCanvas->SetConnection(connection);
}

void TMCheckListBox::BindEvents()
{
    if (vcl::ListBox *box = Box()) {
        setTag(box, Handle());
        mlistbox_p::hookCommon(*this, *box);
        const int handle = Handle();
        box->onClickCheck = [handle] {
            if (auto *w = liveWrapper<TMCheckListBox>(handle))
                w->FireEvent(QStringLiteral("OnClickCheck"));
        };
    }
    TMWinControl::BindEvents();
}
