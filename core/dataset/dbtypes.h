#pragma once
// The vocabulary shared by every data set of the system: field types, data-set states, the
// notifications a data set sends to its data sources and links, locate options, bookmarks and
// the data-set error classes. The enumerations keep the ordinals of the desktop framework the
// system's data sets were written against, because those numbers travel: field definitions carry
// type codes, and the run-time engine sends notification codes to the server.

#include "core/errors.h"

#include <QByteArray>
#include <QFlags>
#include <QString>

// Field type codes, numbered as the field definitions of forms and the server use them.
enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
    ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
    ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
    ftInterface, ftIDispatch, ftGuid
};

// The name of a field type ("String", "Integer", ...), for messages.
QString fieldTypeName(TFieldType type);

enum TDataSetState {
    dsInactive, // closed
    dsBrowse,   // open, the current record is read-only
    dsEdit,     // the current record is being changed in the edit buffer
    dsInsert,   // a new record is being filled in the edit buffer
    dsSetKey,   // kept for the ordinals; no data set of ours enters it
    dsCalcFields, // calculated fields of a record are being computed
    dsFilter    // a record is being offered to the filter
};

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

// What a data set tells its data sources, and they their links. The info of an event is
// pointer-sized: the field for deFieldChange, the distance for deDataSetScroll, else 0.
enum TDataEvent {
    deFieldChange,     // a field of the current record changed
    deRecordChange,    // the current record's values changed as a whole
    deDataSetChange,   // the data set changed as a whole (opened, refreshed, posted, ...)
    deDataSetScroll,   // the cursor moved by info records
    deLayoutChange,    // fields were added, removed or re-ordered
    deUpdateRecord,    // controls must write pending user input into the record now
    deUpdateState,     // the state changed (open, close, edit, browse)
    deCheckBrowseMode, // the data set is about to leave edit mode or move
    dePropertyChange,
    deFieldListChange,
    deFocusControl
};

enum TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

// An opaque record position; only the data set that gave it can interpret it. Empty = none.
using TBookmark = QByteArray;

// Misuse of a data set: an operation in the wrong state, an unknown field, a missing value.
class EDatabaseError : public KorvelError {
public:
    using KorvelError::KorvelError;
};

// The silent exception: thrown by a Before* handler (through Abort()) to cancel the operation
// without an error message. Programs' exception filters show nothing for it.
class EAbort : public KorvelError {
public:
    EAbort() : KorvelError(QStringLiteral("Operation aborted")) {}
};

[[noreturn]] void Abort();
