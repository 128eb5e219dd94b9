#pragma once
// The scripting wrappers of the engine's data sets. TMDataSet is the feeder of a data set that the
// server application drives: every navigation and editing question of the data set becomes an
// event to the server, which answers by loading the current row through the wrapper's methods
// ("SetValues", "SetValue") while it handles the event. Row mode is chosen by the server binding
// "OnNextEof": Next and Prior then ask it for whole rows. TMClientDataSet wraps the client data set,
// which the server fills with rows ("AddRow") and which then moves without asking anything.
// TMDataSource wraps a data source; TMFieldDefs and TMFieldDef the field definitions, each made
// definition with a server peer of class %TMFieldDef that the client makes.
//
// The data set belongs to the form (the wrapper's owner), not to the wrapper: closing the wrapper
// leaves the data set and whatever shows it, but first turns the data set's events and feeder
// handlers away from the wrapper, so the data set never calls a closed wrapper.
//
// Blob fields name a ^BLOB by number; stream fields name a server stream object by reference,
// which is checked to be one before it enters any command.

#include "runtime/data/fdataset/clientdataset.h"
#include "runtime/data/fdataset/fdataset.h"

#include "runtime/objects/mcomponent.h"
#include "runtime/objects/typenames.h"

#include "core/dataset/dbtypes.h"

#include <QPointer>

#include <memory>

class TMFieldDefs;

// Field types cross by name ("ftString").
KORVEL_ENUM_NAMES(TFieldType, ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency,
                  ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
                  ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
                  ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
                  ftInterface, ftIDispatch, ftGuid)

// The Oref of the wrapper a data set or data source carries, as a number ("0" for none).
QString dataWrapperOrefNumber(const QObject *object);

class TMFieldDef : public TMComponent {
    KORVEL_WRAPPER(TMFieldDef, TMComponent)
public:
    explicit TMFieldDef(QObject *owner);
    TMFieldDef(QObject *owner, const std::shared_ptr<TFFieldDef> &def);
    // Drops the server peer's handle-table entry.
    ~TMFieldDef() override;

    // The definition; raises EVentilException once it is gone.
    TFFieldDef &Def() const;

private:
    std::weak_ptr<TFFieldDef> FDef;
};

class TMFieldDefs : public TMComponent {
    KORVEL_WRAPPER(TMFieldDefs, TMComponent)
public:
    explicit TMFieldDefs(QObject *owner);
    TMFieldDefs(QObject *owner, TFDataSet *dataSet);

    // The definitions; raises EVentilException once the data set is gone.
    TFFieldDefs &Defs() const;
    // A new definition (appended, or at a 0-based index) with its wrapper and server peer;
    // answers the peer's Oref.
    QString AddDef(int index);
    // The Oref of the definition's wrapper; raises for an index out of range and for a definition
    // that was not made through Add or Insert.
    QString ItemOref(int index) const;

private:
    QPointer<TFDataSet> FDataSet;
};

class TMDataSource : public TMComponent {
    KORVEL_WRAPPER(TMDataSource, TMComponent)
public:
    explicit TMDataSource(QObject *owner);

    TFDataSource *Source() const { return Wrapped<TFDataSource>(); }
    TFDataSource &SourceRef() const { return WrappedRef<TFDataSource>(); }
};

// What the data set wrappers share: the data set they feed, its definitions wrapper, the value
// methods and the blob and stream transfer.
class TMDataSetWrapperBase : public TMComponent {
public:
    ~TMDataSetWrapperBase() override;

    TFDataSet *DataSet() const { return FDataSet.data(); }
    TFDataSet &DataSetRef() const;
    TMFieldDefs *FieldDefs() const { return FFieldDefs; }
    void SetConnection(TMConnect *connection) override;

    // The row as a $LIST of value texts in definition order (numbers travel as numbers).
    QByteArray GetValues() const;
    // 1-based; raises EVentilException outside 1..field count.
    QString GetValue(int index) const;
    // Every field i takes element i (missing elements: the empty text); no Edit is asked.
    void SetValues(const QByteArray &row);
    void SetValue(int index, const QString &value);

    QString MasterSourceOref() const;
    void SetMasterSource(TMComponent *source);

protected:
    TMDataSetWrapperBase(QObject *owner, TFDataSet *dataSet);
    // Points the four transfer handlers at the connection.
    void bindTransfer();

private:
    QPointer<TFDataSet> FDataSet;
    TMFieldDefs *FFieldDefs = nullptr;
};

class TMDataSet : public TMDataSetWrapperBase {
    KORVEL_WRAPPER(TMDataSet, TMDataSetWrapperBase)
public:
    explicit TMDataSet(QObject *owner);
    void BindEvents() override;

private:
    bool rowMode() const;
    void completeEvent(const char *name, bool &complete);
    void rowEvent(const char *name, bool &atEnd, QByteArray &row);
};

class TMClientDataSet : public TMDataSetWrapperBase {
    KORVEL_WRAPPER(TMClientDataSet, TMDataSetWrapperBase)
public:
    explicit TMClientDataSet(QObject *owner);
    TClientDataSet &Client() const { return static_cast<TClientDataSet &>(DataSetRef()); }
    void BindEvents() override;
};

// Registers the data set, data source and field definition wrappers.
void registerDataSetWrappers();
