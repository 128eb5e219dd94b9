#include "runtime/data/dbwrappers/mdataset.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/handles.h"
#include "runtime/objects/serverstream.h"
#include "runtime/objects/ventilexception.h"

#include "core/cachelist.h"
#include "core/servertext.h"

#include <QBuffer>

namespace mdataset_p {
namespace {

TMDataSource *sourceWrapper(TMComponent *wrapper)
{
    return dynamic_cast<TMDataSource *>(wrapper);
}

// The common part of both data set wrappers' tables.
template <typename W>
void declareDataSetCommon(TMClassBuilder<W> &c)
{
    c.property("LogicalName", [](W &w) { return w.DataSetRef().LogicalName(); },
               [](W &w, const QString &v) { w.DataSetRef().SetLogicalName(v); })
        .orefProperty("MasterSource", &W::MasterSourceOref, &W::SetMasterSource)
        .property("MasterFields", [](W &w) { return w.DataSetRef().MasterFields(); },
                  [](W &w, const QString &v) { w.DataSetRef().SetMasterFields(v); })
        .property("Active", [](W &w) { return w.DataSetRef().Active(); },
                  [](W &w, bool v) { w.DataSetRef().SetActive(v); })
        .property("FieldDefs", [](W &w) { return w.FieldDefs(); })
        .event("OnOpen")
        .event("OnClose")
        .method("Open", [](W &w) { w.DataSetRef().Open(); })
        .method("Close", [](W &w) { w.DataSetRef().Close(); })
        .method("First", [](W &w) { w.DataSetRef().First(); })
        .method("Next", [](W &w) { w.DataSetRef().Next(); })
        .method("Prior", [](W &w) { w.DataSetRef().Prior(); })
        .method("Last", [](W &w) { w.DataSetRef().Last(); })
        .method("GetValues", [](W &w) { return w.GetValues(); })
        .method("GetValue", [](W &w, const TMArgs &a) { return w.GetValue(a.Int(1)); })
        .method("SetValues", [](W &w, const TMArgs &a) { w.SetValues(a.Bytes(1)); })
        .method("SetValue", [](W &w, const TMArgs &a) { w.SetValue(a.Int(1), a.Text(2)); });
}

} // namespace
} // namespace mdataset_p

QString dataWrapperOrefNumber(const QObject *object)
{
    return QString::number(ArgToInt(toServer(TMComponent::OrefOf(object))));
}

// ---- TMFieldDef ---------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMFieldDef)

void TMFieldDef::declare(TMClassBuilder<TMFieldDef> &c)
{
    c.property("FieldName", [](TMFieldDef &w) { return w.Def().FieldName(); },
               [](TMFieldDef &w, const QString &v) { w.Def().SetFieldName(v); })
        .property("FieldType", [](TMFieldDef &w) { return w.Def().FieldType(); },
                  [](TMFieldDef &w, TFieldType v) { w.Def().SetFieldType(v); })
        .property("Size", [](TMFieldDef &w) { return w.Def().Size(); },
                  [](TMFieldDef &w, int v) { w.Def().SetSize(v); })
        .keepsOrefWhenClosed();
}

TMFieldDef::TMFieldDef(QObject *owner) : TMComponent(owner) {}

TMFieldDef::TMFieldDef(QObject *owner, const std::shared_ptr<TFFieldDef> &def) : TMComponent(owner), FDef(def)
{
    def->SetWrapper(this);
}

TMFieldDef::~TMFieldDef()
{
    if (Connection() && !Oref().isEmpty() && Connection()->Active()) {
        try {
            KillServerOref(*Connection(), Oref());
        } catch (...) {
            // The server may be gone; the definition goes all the same.
        }
    }
}

TFFieldDef &TMFieldDef::Def() const
{
    const std::shared_ptr<TFFieldDef> def = FDef.lock();
    if (!def)
        throw EVentilException(QStringLiteral("The field definition no longer exists"));
    return *def;
}

// ---- TMFieldDefs --------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMFieldDefs)

void TMFieldDefs::declare(TMClassBuilder<TMFieldDefs> &c)
{
    c.property("Count", [](TMFieldDefs &w) { return w.Defs().Count(); })
        .method("Add", [](TMFieldDefs &w) { return w.AddDef(-1); })
        .method("Insert", [](TMFieldDefs &w, const TMArgs &a) { return w.AddDef(a.Int(1)); })
        .method("GetItem", [](TMFieldDefs &w, const TMArgs &a) { return w.ItemOref(a.Int(1)); });
}

TMFieldDefs::TMFieldDefs(QObject *owner) : TMComponent(owner) {}

TMFieldDefs::TMFieldDefs(QObject *owner, TFDataSet *dataSet) : TMComponent(owner), FDataSet(dataSet) {}

TFFieldDefs &TMFieldDefs::Defs() const
{
    if (!FDataSet)
        throw EVentilException(QStringLiteral("The data set no longer exists"));
    return FDataSet->FieldDefs();
}

QString TMFieldDefs::AddDef(int index)
{
    TFFieldDefs &defs = Defs();
    TFFieldDef &def = index < 0 ? defs.Add() : defs.Insert(index);
    const int at = index < 0 ? defs.Count() - 1 : index;
    auto *wrapper = createWrapper<TMFieldDef>(this, defs.Shared(at));
    wrapper->SetConnection(Connection());
    wrapper->SetProject(ProjectName());
    if (!Connection())
        return QString();
    try {
        wrapper->SetOref(NewServerObject(*Connection(), QStringLiteral("%TMFieldDef"), *wrapper));
    } catch (...) {
        // No peer: the definition stays, without a wrapper the server could name.
        def.SetWrapper(nullptr);
        delete wrapper;
        throw;
    }
    return wrapper->Oref();
}

QString TMFieldDefs::ItemOref(int index) const
{
    auto *wrapper = dynamic_cast<TMFieldDef *>(Defs().Items(index).Wrapper());
    if (!wrapper)
        throw EVentilException(QStringLiteral("Field definition %1 has no wrapper").arg(index));
    return wrapper->Oref();
}

// ---- TMDataSource -------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMDataSource)

void TMDataSource::declare(TMClassBuilder<TMDataSource> &c)
{
    c.orefProperty(
        "DataSet", [](TMDataSource &w) { return dataWrapperOrefNumber(w.SourceRef().DataSet()); },
        [](TMDataSource &w, TMComponent *v) {
            auto *dataSet = dynamic_cast<TMDataSetWrapperBase *>(v);
            w.SourceRef().SetDataSet(dataSet ? dataSet->DataSet() : nullptr);
        });
}

TMDataSource::TMDataSource(QObject *owner) : TMComponent(owner)
{
    SetWrappedObject(new TFDataSource, Ownership::Owned);
}

// ---- The data set wrappers' common part ---------------------------------------------------------

TMDataSetWrapperBase::TMDataSetWrapperBase(QObject *owner, TFDataSet *dataSet)
    : TMComponent(owner), FDataSet(dataSet)
{
    // Without a form to belong to, the data set goes with its wrapper.
    if (!dataSet->parent())
        dataSet->setParent(this);
    setTag(dataSet, Handle());
    FFieldDefs = createWrapper<TMFieldDefs>(this, dataSet);
}

TMDataSetWrapperBase::~TMDataSetWrapperBase()
{
    // The data set stays with the form; it must not call this wrapper any more.
    if (FDataSet) {
        FDataSet->ClearHandlers();
        if (tagOf(FDataSet) == Handle())
            setTag(FDataSet, 0);
    }
}

TFDataSet &TMDataSetWrapperBase::DataSetRef() const
{
    if (!FDataSet)
        throw EVentilException(QStringLiteral("The data set no longer exists"));
    return *FDataSet;
}

void TMDataSetWrapperBase::SetConnection(TMConnect *connection)
{
    TMComponent::SetConnection(connection);
    FFieldDefs->SetConnection(connection);
    FFieldDefs->SetProject(ProjectName());
}

QByteArray TMDataSetWrapperBase::GetValues() const
{
    TCacheList list;
    const TFFields &fields = DataSetRef().Fields();
    for (int i = 0; i < fields.Count(); ++i)
        list.SetPieceText(i + 1, toServer(fields.GetField(i)->GetAsString()));
    return list.Data();
}

QString TMDataSetWrapperBase::GetValue(int index) const
{
    const TFField *field = DataSetRef().Fields().GetField(index - 1);
    if (!field)
        throw EVentilException(QStringLiteral("List index out of bounds (%1)").arg(index));
    return field->GetAsString();
}

void TMDataSetWrapperBase::SetValues(const QByteArray &row)
{
    DataSetRef().SetRowValues(row);
}

void TMDataSetWrapperBase::SetValue(int index, const QString &value)
{
    TFDataSet &ds = DataSetRef();
    TFField *field = ds.Fields().GetField(index - 1);
    if (!field)
        throw EVentilException(QStringLiteral("List index out of bounds (%1)").arg(index));
    ds.SetFieldValue(field, value);
}

QString TMDataSetWrapperBase::MasterSourceOref() const
{
    return dataWrapperOrefNumber(DataSetRef().MasterSource());
}

void TMDataSetWrapperBase::SetMasterSource(TMComponent *source)
{
    TMDataSource *wrapper = mdataset_p::sourceWrapper(source);
    DataSetRef().SetMasterSource(wrapper ? wrapper->Source() : nullptr);
}

void TMDataSetWrapperBase::bindTransfer()
{
    TFDataSet &ds = DataSetRef();
    const QPointer<TMDataSetWrapperBase> self(this);
    auto connection = [self]() -> TMConnect & {
        if (!self || !self->Connection())
            throw EVentilException(QStringLiteral("Not connected"));
        return *self->Connection();
    };
    ds.OnReadBlob = [connection](TFDataSet &, const QString &value, QByteArray &data) {
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadWrite);
        connection().ReadBlob(ArgToInt(toServer(blobReference(value))), &buffer);
    };
    ds.OnWriteBlob = [connection](TFDataSet &, const QString &value, const QByteArray &data) {
        QByteArray copy = data;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        connection().WriteBlob(ArgToInt(toServer(blobReference(value))), &buffer);
    };
    // The reference is checked to be an object reference before any command is made of it.
    ds.OnReadStream = [connection](TFDataSet &, const QString &value, QByteArray &data) {
        data = ServerStream::read(connection(), toServer(blobReference(value)));
    };
    ds.OnWriteStream = [connection](TFDataSet &, const QString &value, const QByteArray &data) {
        ServerStream::write(connection(), toServer(blobReference(value)), data);
    };
}

// ---- TMDataSet ----------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMDataSet)

void TMDataSet::declare(TMClassBuilder<TMDataSet> &c)
{
    mdataset_p::declareDataSetCommon(c);
    c.event("OnCheckEOF")
        .event("OnFirst")
        .event("OnNext")
        .event("OnPrior")
        .event("OnGetBookmark")
        .event("OnGotoBookmark")
        .event("OnCompareBookmark")
        .event("OnFreeBookmark")
        .event("OnEdit", eoUnpublished)
        .event("OnPost", eoUnpublished)
        .event("OnAppend", eoUnpublished)
        .event("OnCancel", eoUnpublished)
        .event("OnDelete", eoUnpublished)
        .event("OnNextEof", eoUnpublished)
        .event("OnPrevEof", eoUnpublished);
}

TMDataSet::TMDataSet(QObject *owner) : TMDataSetWrapperBase(owner, new TRDataSet(owner)) {}

bool TMDataSet::rowMode() const
{
    return OnIsEventBound && OnIsEventBound(this, QStringLiteral("OnNextEof"));
}

void TMDataSet::completeEvent(const char *name, bool &complete)
{
    const TMEventReply reply = FireEvent(QString::fromLatin1(name), {complete});
    complete = reply.Bool(2);
}

void TMDataSet::rowEvent(const char *name, bool &atEnd, QByteArray &row)
{
    const TMEventReply reply = FireEvent(QString::fromLatin1(name), {atEnd, QByteArray()});
    atEnd = reply.Bool(2);
    row = reply.Bytes(3);
}

void TMDataSet::BindEvents()
{
    TFDataSet &ds = DataSetRef();
    const QPointer<TMDataSet> self(this);
    auto notify = [self](const char *name) {
        return [self, name](TFDataSet &) {
            if (self)
                self->FireEvent(QString::fromLatin1(name));
        };
    };
    ds.OnFirst = notify("OnFirst");
    ds.OnNext = notify("OnNext");
    ds.OnPrior = notify("OnPrior");
    ds.OnOpen = notify("OnOpen");
    ds.OnClose = notify("OnClose");
    ds.OnCheckEOF = [self](TFDataSet &, bool &eof) {
        if (self)
            eof = self->FireEvent(QStringLiteral("OnCheckEOF"), {eof}).Bool(2);
    };
    auto complete = [self](const char *name) {
        return [self, name](TFDataSet &, bool &done) {
            if (self)
                self->completeEvent(name, done);
        };
    };
    ds.OnEdit = complete("OnEdit");
    ds.OnPost = complete("OnPost");
    ds.OnAppend = complete("OnAppend");
    ds.OnCancel = complete("OnCancel");
    ds.OnDelete = complete("OnDelete");
    ds.OnRowMode = [self](TFDataSet &) { return self && self->rowMode(); };
    ds.OnNextRow = [self](TFDataSet &, bool &eof, QByteArray &row) {
        if (self)
            self->rowEvent("OnNextEof", eof, row);
    };
    ds.OnPriorRow = [self](TFDataSet &, bool &bof, QByteArray &row) {
        if (self)
            self->rowEvent("OnPrevEof", bof, row);
    };
    ds.OnGetBookmark = ds.OnGotoBookmark = ds.OnFreeBookmark = [](TFDataSet &, const QString &) {};
    ds.OnCompareBookmark = [](TFDataSet &, const QString &, const QString &) { return 0; };
    bindTransfer();
    TMDataSetWrapperBase::BindEvents();
}

// ---- TMClientDataSet ----------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMClientDataSet)

void TMClientDataSet::declare(TMClassBuilder<TMClientDataSet> &c)
{
    mdataset_p::declareDataSetCommon(c);
    c.method("Clear", [](TMClientDataSet &w) { w.Client().Clear(); })
        .method("AddRow", [](TMClientDataSet &w, const TMArgs &a) { w.Client().AddRow(a.Bytes(1)); })
        .method("Eof", [](TMClientDataSet &w) { return w.Client().Eof(); });
}

TMClientDataSet::TMClientDataSet(QObject *owner) : TMDataSetWrapperBase(owner, new TClientDataSet(owner)) {}

void TMClientDataSet::BindEvents()
{
    TFDataSet &ds = DataSetRef();
    const QPointer<TMClientDataSet> self(this);
    ds.OnOpen = [self](TFDataSet &) {
        if (self)
            self->FireEvent(QStringLiteral("OnOpen"));
    };
    ds.OnClose = [self](TFDataSet &) {
        if (self)
            self->FireEvent(QStringLiteral("OnClose"));
    };
    bindTransfer();
    TMDataSetWrapperBase::BindEvents();
}

void registerDataSetWrappers()
{
    RegisterClasses<TMFieldDef, TMFieldDefs, TMDataSource, TMDataSet, TMClientDataSet>();
}
