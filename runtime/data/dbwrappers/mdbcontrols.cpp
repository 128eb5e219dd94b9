#include "runtime/data/dbwrappers/mdbcontrols.h"

#include "runtime/data/dbwrappers/mdataset.h"

#include "runtime/controls/gridsupport.h"
#include "runtime/controls/subwrappers.h"

#include "runtime/objects/canvasobject.h"
#include "runtime/objects/classbuilder.h"

// A list of lines that lives in a control (the grid's columns, a radio group's values) as the
// strings the server reads and writes: every change stores the whole list back.
class DBControlListStrings : public StringsObject {
public:
    DBControlListStrings(std::function<QStringList()> read, std::function<void(const QStringList &)> write,
                         QObject *parent)
        : StringsObject(parent), FRead(std::move(read)), FWrite(std::move(write))
    {
    }

    int count() const override { return int(FRead().size()); }
    QString get(int index) const override { return FRead().at(index); }
    int objectAt(int) const override { return 0; }
    void put(int index, const QString &text) override
    {
        QStringList l = FRead();
        l[index] = text;
        FWrite(l);
    }
    void putObject(int, int) override {}
    void insertItem(int index, const QString &text, int) override
    {
        QStringList l = FRead();
        l.insert(index, text);
        FWrite(l);
    }
    void deleteItem(int index) override
    {
        QStringList l = FRead();
        l.removeAt(index);
        FWrite(l);
    }
    void clearItems() override { FWrite({}); }

private:
    std::function<QStringList()> FRead;
    std::function<void(const QStringList &)> FWrite;
};

namespace mdbcontrols_p {
namespace {

TFDataSource *sourceOf(TMComponent *wrapper)
{
    auto *source = dynamic_cast<TMDataSource *>(wrapper);
    return source ? source->Source() : nullptr;
}

// DataField and DataSource, which every data-aware wrapper adds.
template <typename W>
void declareBinding(TMClassBuilder<W> &c)
{
    c.property("DataField", [](W &w) { return w.DBControl().DataField(); },
               [](W &w, const QString &v) { w.DBControl().SetDataField(v); })
        .orefProperty("DataSource", [](W &w) { return dataWrapperOrefNumber(w.DBControl().DataSource()); },
                      [](W &w, TMComponent *v) { w.DBControl().SetDataSource(sourceOf(v)); });
}

template <typename W>
void declareReadOnly(TMClassBuilder<W> &c)
{
    c.property("ReadOnly", [](W &w) { return w.DBControl().ReadOnly(); },
               [](W &w, bool v) { w.DBControl().SetReadOnly(v); });
}

QWidget *ownerWidget(QObject *owner)
{
    return childHostOf(owner);
}

// ListSource, KeyField and ListField of the lookup controls.
template <typename W>
void declareLookup(TMClassBuilder<W> &c)
{
    c.property("KeyField", [](W &w) { return w.Lookup().KeyField(); },
               [](W &w, const QString &v) { w.Lookup().SetKeyField(v); })
        .property("ListField", [](W &w) { return w.Lookup().ListField(); },
                  [](W &w, const QString &v) { w.Lookup().SetListField(v); })
        .orefProperty("ListSource", [](W &w) { return dataWrapperOrefNumber(w.Lookup().ListSource()); },
                      [](W &w, TMComponent *v) { w.Lookup().SetListSource(sourceOf(v)); });
}

} // namespace
} // namespace mdbcontrols_p

// ---- The data-aware control wrappers -----------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMDBEdit)

void TMDBEdit::declare(TMClassBuilder<TMDBEdit> &c)
{
    mdbcontrols_p::declareBinding(c);
}

TMDBEdit::TMDBEdit(QObject *owner) : TMEdit(owner, new TDBEdit(mdbcontrols_p::ownerWidget(owner))) {}

KORVEL_DEFINE_WRAPPER(TMDBLabel)

void TMDBLabel::declare(TMClassBuilder<TMDBLabel> &c)
{
    mdbcontrols_p::declareBinding(c);
}

TMDBLabel::TMDBLabel(QObject *owner) : TMLabel(owner, new TDBLabel(mdbcontrols_p::ownerWidget(owner))) {}

KORVEL_DEFINE_WRAPPER(TMDBMemo)

void TMDBMemo::declare(TMClassBuilder<TMDBMemo> &c)
{
    mdbcontrols_p::declareBinding(c);
}

TMDBMemo::TMDBMemo(QObject *owner) : TMMemo(owner, new TDBMemo) {}

KORVEL_DEFINE_WRAPPER(TMDBCheckBox)

void TMDBCheckBox::declare(TMClassBuilder<TMDBCheckBox> &c)
{
    mdbcontrols_p::declareBinding(c);
    mdbcontrols_p::declareReadOnly(c);
    c.property("ValueChecked", [](TMDBCheckBox &w) { return w.DBControl().ValueChecked(); },
               [](TMDBCheckBox &w, const QString &v) { w.DBControl().SetValueChecked(v); })
        .property("ValueUnchecked", [](TMDBCheckBox &w) { return w.DBControl().ValueUnchecked(); },
                  [](TMDBCheckBox &w, const QString &v) { w.DBControl().SetValueUnchecked(v); });
}

TMDBCheckBox::TMDBCheckBox(QObject *owner) : TMCheckBox(owner, new TDBCheckBox) {}

KORVEL_DEFINE_WRAPPER(TMDBComboBox)

void TMDBComboBox::declare(TMClassBuilder<TMDBComboBox> &c)
{
    mdbcontrols_p::declareBinding(c);
    mdbcontrols_p::declareReadOnly(c);
}

TMDBComboBox::TMDBComboBox(QObject *owner) : TMComboBox(owner, new TDBComboBox) {}

TMDBComboBox::TMDBComboBox(QObject *owner, TDBComboBox *combo) : TMComboBox(owner, combo) {}

KORVEL_DEFINE_WRAPPER(TMDBLookupComboBox)

void TMDBLookupComboBox::declare(TMClassBuilder<TMDBLookupComboBox> &c)
{
    mdbcontrols_p::declareLookup(c);
}

TMDBLookupComboBox::TMDBLookupComboBox(QObject *owner) : TMDBComboBox(owner, new TDBLookupComboBox) {}

KORVEL_DEFINE_WRAPPER(TMDBListBox)

void TMDBListBox::declare(TMClassBuilder<TMDBListBox> &c)
{
    mdbcontrols_p::declareBinding(c);
    mdbcontrols_p::declareReadOnly(c);
}

TMDBListBox::TMDBListBox(QObject *owner) : TMListBox(owner, new TDBListBox) {}

TMDBListBox::TMDBListBox(QObject *owner, TDBListBox *box) : TMListBox(owner, box) {}

KORVEL_DEFINE_WRAPPER(TMDBLookupListBox)

void TMDBLookupListBox::declare(TMClassBuilder<TMDBLookupListBox> &c)
{
    mdbcontrols_p::declareLookup(c);
    // The key of the selected item; the selection is the user's, so a written key changes nothing.
    c.property("KeyValue", [](TMDBLookupListBox &w) { return w.Lookup().KeyValue(); },
               [](TMDBLookupListBox &, const QString &) {});
}

TMDBLookupListBox::TMDBLookupListBox(QObject *owner) : TMDBListBox(owner, new TDBLookupListBox) {}

// ---- TMDBGrid -----------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMDBGrid)

void TMDBGrid::declare(TMClassBuilder<TMDBGrid> &c)
{
    using W = TMDBGrid;
    gridsupport::declareCommonProperties(c);
    c.property("ReadOnly", [](W &w) { return w.DBGrid().ReadOnly(); }, [](W &w, bool v) { w.DBGrid().SetReadOnly(v); });
    c.orefProperty("DataSource", [](W &w) { return dataWrapperOrefNumber(w.DBGrid().DataSource()); },
                   [](W &w, TMComponent *v) { w.DBGrid().SetDataSource(mdbcontrols_p::sourceOf(v)); })
        .property("Columns", &W::Columns, &W::SetColumns)
        // The columns follow the column lines; a written count changes nothing.
        .property("ColCount", [](W &w) { return w.DBGrid().ColCount(); }, [](W &, int) {})
        .property("RowCount", [](W &w) { return w.DBGrid().RowCount(); },
                  [](W &w, int v) { w.DBGrid().SetRowCount(v); })
        .property("DefaultColWidth", [](W &w) { return w.DBGrid().DefaultColWidth(); },
                  [](W &w, int v) { w.DBGrid().SetDefaultColWidth(v); })
        .property("DefaultDrawing", [](W &w) { return w.DBGrid().DefaultDrawing(); },
                  [](W &w, bool v) { w.DBGrid().SetDefaultDrawing(v); })
        .property("FixedButtons", [](W &w) { return w.DBGrid().FixedButtons(); },
                  [](W &w, bool v) { w.DBGrid().SetFixedButtons(v); })
        .property("LeftCol", [](W &w) { return w.DBGrid().LeftCol(); }, [](W &w, int v) { w.DBGrid().SetLeftCol(v); })
        .property("GridHeight", [](W &w) { return w.DBGrid().GridHeight(); })
        .property("GridWidth", [](W &w) { return w.DBGrid().GridWidth(); });
    gridsupport::declareDrawGridEvents(c);
}

TMDBGrid::TMDBGrid(QObject *owner) : TMWinControl(owner)
{
    auto *grid = new TDBGrid();
    SetControl(grid, owner);
    FCanvasObject = new CanvasObject(grid);
    FCanvas = createWrapper<TMCanvas>(this);
    FCanvas->AttachCanvas(FCanvasObject);
    const QPointer<TDBGrid> guarded(grid);
    FColumnList = new DBControlListStrings([guarded] { return guarded ? guarded->Columns() : QStringList(); },
                                           [guarded](const QStringList &l) {
                                               if (guarded)
                                                   guarded->SetColumns(l);
                                           },
                                           this);
    FColumns = createWrapper<TMStrings>(this);
    FColumns->AttachStrings(FColumnList);
}

void TMDBGrid::SetColumns(TMStrings *source)
{
    if (source && source->Strings())
        DBGrid().SetColumns(source->Strings()->entries());
}

void TMDBGrid::BindEvents()
{
    TMWinControl::BindEvents();
    if (auto *grid = Wrapped<TDBGrid>())
        gridsupport::bindEvents(*this, *grid, gridsupport::DrawGridEvents, FCanvasObject);
}

// ---- Number and date edits, radio group, image ------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMDBNumberEdit)

void TMDBNumberEdit::declare(TMClassBuilder<TMDBNumberEdit> &c)
{
    // ReadOnly is the edit's own.
    mdbcontrols_p::declareBinding(c);
    mdbcontrols_p::declareReadOnly(c);
}

TMDBNumberEdit::TMDBNumberEdit(QObject *owner) : TMNumberEdit(owner, new TDBNumberEdit) {}

KORVEL_DEFINE_WRAPPER(TMDBDateEdit)

void TMDBDateEdit::declare(TMClassBuilder<TMDBDateEdit> &c)
{
    // ReadOnly is the edit's own.
    mdbcontrols_p::declareBinding(c);
    mdbcontrols_p::declareReadOnly(c);
}

TMDBDateEdit::TMDBDateEdit(QObject *owner) : TMDateEdit(owner, new TDBDateEdit) {}

KORVEL_DEFINE_WRAPPER(TMDBRadioGroup)

void TMDBRadioGroup::declare(TMClassBuilder<TMDBRadioGroup> &c)
{
    mdbcontrols_p::declareBinding(c);
    mdbcontrols_p::declareReadOnly(c);
    // The group's value carries nothing of its own: it reads empty and takes no writes.
    c.property("Value", [](TMDBRadioGroup &) { return QString(); }, [](TMDBRadioGroup &, const QString &) {})
        .property("Values", &TMDBRadioGroup::Values, &TMDBRadioGroup::SetValues)
        .event("OnChange");
}

TMDBRadioGroup::TMDBRadioGroup(QObject *owner) : TMRadioGroup(owner, new TDBRadioGroup)
{
    TDBRadioGroup *group = &DBControl();
    const QPointer<TDBRadioGroup> guarded(group);
    FValueList = new DBControlListStrings([guarded] { return guarded ? guarded->Values() : QStringList(); },
                                          [guarded](const QStringList &l) {
                                              if (guarded)
                                                  guarded->SetValues(l);
                                          },
                                          this);
    FValues = createWrapper<TMStrings>(this);
    FValues->AttachStrings(FValueList);
    QObject::connect(group, &vcl::RadioGroup::itemClicked, this, [this] { FireEvent(QStringLiteral("OnChange")); });
}

void TMDBRadioGroup::SetValues(TMStrings *source)
{
    if (source && source->Strings())
        DBControl().SetValues(source->Strings()->entries());
}

KORVEL_DEFINE_WRAPPER(TMDBImage)

void TMDBImage::declare(TMClassBuilder<TMDBImage> &c)
{
    mdbcontrols_p::declareBinding(c);
    mdbcontrols_p::declareReadOnly(c);
}

TMDBImage::TMDBImage(QObject *owner) : TMImage(owner, new TDBImage)
{
    // The picture the server loads or draws on is the control's: every change of it is a change
    // for the field, and every picture the control loads from its field becomes the picture the
    // server sees.
    GraphicObject &picture = PictureObject();
    const QPointer<TDBImage> image(&DBControl());
    picture.OnChange = [shown = std::move(picture.OnChange), image](GraphicObject *sender) {
        if (shown)
            shown(sender);
        if (image)
            image->PictureChanged();
    };
    const QPointer<GraphicObject> kept(&picture);
    DBControl().OnPictureLoaded = [kept](const QImage &loaded) {
        if (kept)
            kept->setImage(loaded);
    };
}

void registerDBControlWrappers()
{
    RegisterClasses<TMDBEdit, TMDBLabel, TMDBMemo, TMDBCheckBox, TMDBComboBox, TMDBLookupComboBox, TMDBGrid>();
    RegisterClasses<TMDBNumberEdit, TMDBDateEdit, TMDBRadioGroup, TMDBImage, TMDBListBox, TMDBLookupListBox>();
}
