#include "core/cachedataset.h"

#include "core/blobstream.h"
#include "core/cachepiece.h"
#include "core/delphifloat.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"

#include <charconv>
#include <cmath>

namespace {

constexpr qint64 MillisecondsPerDay = SecondsPerDay * 1000;

QString forField(const QString &fieldName)
{
    return fieldName.isEmpty() ? QString() : QStringLiteral(" for field '%1'").arg(fieldName);
}

[[noreturn]] void notA(const QByteArray &piece, const char *what, const QString &fieldName)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2%3")
                            .arg(fromServer(piece), QLatin1String(what), forField(fieldName)));
}

bool strictInteger(const QByteArray &text, qint64 *value)
{
    const QByteArray t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, 10);
    if (ok)
        *value = v;
    return ok;
}

// Server numbers carry "."; a text written by a client in a locale with another separator is
// still read rather than refused.
bool serverFloat(const QByteArray &text, double *value)
{
    long double v = 0;
    if (parseFloat(QByteArrayView(text), '.', &v) || (korvelDecimalSeparator() != '.'
                                                      && parseFloat(QByteArrayView(text), korvelDecimalSeparator(), &v))) {
        if (!std::isfinite(static_cast<double>(v)))
            return false;
        *value = static_cast<double>(v);
        return true;
    }
    return false;
}

// The horolog parts of a date-time: the day number and the whole seconds of the time.
void horologParts(TDateTime value, qint64 *day, qint64 *seconds)
{
    const double whole = std::trunc(value);
    *day = static_cast<qint64>(whole) + HorologDayOffset;
    const qint64 ms = std::llround(std::fabs(value - whole) * static_cast<double>(MillisecondsPerDay));
    *seconds = qMin<qint64>(ms / 1000, SecondsPerDay - 1);
}

QByteArray horologText(qint64 day, qint64 seconds)
{
    return QByteArray::number(day) + ',' + QByteArray::number(seconds);
}

// A name usable as a server local: letters and digits, a leading "%" allowed; empty when
// nothing usable is left.
QByteArray localName(const QString &name)
{
    QByteArray out;
    for (const QChar ch : name) {
        const ushort u = ch.unicode();
        const bool letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        const bool digit = u >= '0' && u <= '9';
        if (letter || (digit && !out.isEmpty() && out != "%") || (u == '%' && out.isEmpty()))
            out += static_cast<char>(u);
    }
    return out == "%" ? QByteArray() : out;
}

// An ObjectScript string expression of the bytes. Line ends and NUL cannot stand inside a line
// of code, so they are joined in as $c() terms; everything else is a literal with its quotes
// doubled, as DoubleQuotes makes it.
QByteArray stringExpression(const QByteArray &bytes)
{
    auto literal = [](const QByteArray &run) { return '"' + doubleQuotes(run) + '"'; };
    QByteArray out;
    QByteArray run;
    bool any = false;
    for (const char c : bytes) {
        if (c == '\n' || c == '\r' || c == '\0') {
            if (!run.isEmpty()) {
                out += (any ? "_" : "") + literal(run);
                run.clear();
                any = true;
            }
            out += (any ? "_$c(" : "$c(") + QByteArray::number(static_cast<uchar>(c)) + ')';
            any = true;
        } else {
            run += c;
        }
    }
    if (!run.isEmpty() || !any)
        out += (any ? "_" : "") + literal(run);
    return out;
}

QByteArray bookmarkOf(quint32 id)
{
    QByteArray b(4, Qt::Uninitialized);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((id >> (8 * i)) & 0xFF);
    return b;
}

quint32 idOfBookmark(const TBookmark &bookmark)
{
    if (bookmark.size() != 4)
        return 0;
    quint32 id = 0;
    for (int i = 0; i < 4; ++i)
        id |= static_cast<quint32>(static_cast<uchar>(bookmark.at(i))) << (8 * i);
    return id;
}

QString keyText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return fromServer(floatToServerText(value.toDouble()));
    case QMetaType::QByteArray:
        return fromServer(value.toByteArray());
    default:
        return value.toString();
    }
}

} // namespace

// ---- Value forms ------------------------------------------------------------------------------

QByteArray floatToServerText(double value)
{
    if (!std::isfinite(value))
        throw EConvertError(QStringLiteral("%1 cannot be sent to the server").arg(value));
    if (value == 0)
        return QByteArrayLiteral("0");
    char buffer[400];
    const double magnitude = std::fabs(value);
    const bool fixed = magnitude >= 1e-5 && magnitude < 1e18;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      fixed ? std::chars_format::fixed : std::chars_format::scientific);
    QByteArray text(buffer, result.ptr - buffer);
    if (fixed)
        return text;
    // "1.5e-07" -> "1.5E-7", "1e+20" -> "1E20": the exponent form the server reads.
    const qsizetype e = text.indexOf('e');
    QByteArray mantissa = text.left(e);
    QByteArray exponent = text.mid(e + 1);
    const bool negative = exponent.startsWith('-');
    if (exponent.startsWith('+') || negative)
        exponent.remove(0, 1);
    while (exponent.size() > 1 && exponent.startsWith('0'))
        exponent.remove(0, 1);
    return mantissa + 'E' + (negative ? "-" : "") + exponent;
}

QVariant valueOfPieceText(TFieldType type, const QByteArray &piece, const QString &fieldName)
{
    switch (fieldValueKind(type)) {
    case FieldValueKind::Text:
        return fromServer(piece);
    case FieldValueKind::Bytes:
        // A plain BLOB field shows its piece (the BLOB number); the content kinds have no value.
        return type == ftBlob ? QVariant(piece) : QVariant();
    case FieldValueKind::Integer: {
        qint64 v = 0;
        if (!strictInteger(piece, &v))
            notA(piece, "integer value", fieldName);
        qint64 lo = 0, hi = 0;
        integerRange(type, &lo, &hi);
        if (v < lo || v > hi)
            throw EConvertError(QStringLiteral("%1 is not a valid value%2. The allowed range is %3 to %4")
                                    .arg(v).arg(forField(fieldName)).arg(lo).arg(hi));
        return QVariant::fromValue<qlonglong>(v);
    }
    case FieldValueKind::Boolean: {
        qint64 v = 0;
        if (!strictInteger(piece, &v))
            notA(piece, "boolean value", fieldName);
        return v != 0;
    }
    case FieldValueKind::Float: {
        double v = 0;
        if (!serverFloat(piece, &v))
            notA(piece, "floating point value", fieldName);
        return v;
    }
    case FieldValueKind::Currency: {
        double v = 0;
        try {
            return QVariant::fromValue<qlonglong>(Currency::fromString(fromServer(piece)).scaled());
        } catch (const EConvertError &) {
            if (!serverFloat(piece, &v))
                notA(piece, "currency value", fieldName);
        }
        try {
            return QVariant::fromValue<qlonglong>(Currency::fromDouble(v).scaled());
        } catch (const EConvertError &) {
            notA(piece, "currency value", fieldName);
        }
    }
    case FieldValueKind::Date:
    case FieldValueKind::Time:
    case FieldValueKind::DateTime: {
        // Both numbers are required: "day,second".
        const QList<QByteArray> parts = piece.split(',');
        qint64 day = 0, seconds = 0;
        if (parts.size() != 2 || !strictInteger(parts[0], &day) || !strictInteger(parts[1], &seconds))
            notA(piece, "horolog date and time", fieldName);
        const TDateTime v = HorologToDateTime(fromServer(parts[0].trimmed()), fromServer(parts[1].trimmed()));
        const double whole = std::trunc(v);
        if (type == ftDate)
            return whole;
        if (type == ftTime)
            return std::fabs(v - whole);
        return v;
    }
    }
    return QVariant();
}

QByteArray pieceTextOfValue(TFieldType type, const QVariant &native, const QString &fieldName)
{
    if (!native.isValid() || native.isNull())
        return QByteArray();
    switch (fieldValueKind(type)) {
    case FieldValueKind::Text: {
        const QString text = native.toString();
        for (const QChar ch : text) {
            if (ch.unicode() > 0xFF)
                throw EConvertError(QStringLiteral("The character '%1' cannot be stored as server text%2")
                                        .arg(ch).arg(forField(fieldName)));
        }
        return toServer(text);
    }
    case FieldValueKind::Bytes:
        return native.toByteArray();
    case FieldValueKind::Integer:
        return QByteArray::number(native.toLongLong());
    case FieldValueKind::Boolean:
        return native.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
    case FieldValueKind::Float:
        return floatToServerText(native.toDouble());
    case FieldValueKind::Currency:
        return toServer(Currency::fromScaled(native.toLongLong()).toString());
    case FieldValueKind::Date:
    case FieldValueKind::Time:
    case FieldValueKind::DateTime: {
        qint64 day = 0, seconds = 0;
        horologParts(native.toDouble(), &day, &seconds);
        if (type == ftDate)
            seconds = 0;
        if (type == ftTime)
            day = HorologDayOffset - 693594; // the day number a time's empty date part gives
        return horologText(day, seconds);
    }
    }
    return QByteArray();
}

// ---- TMQueries --------------------------------------------------------------------------------

TMQueries::TMQueries()
    : FSelectQuery(QStringLiteral(" q \"\"")), FCreateQuery(FSelectQuery), FUpdateQuery(FSelectQuery),
      FDeleteQuery(FSelectQuery)
{
}

const QString &TMQueries::QueryOfKind(int kind) const
{
    switch (kind) {
    case qkSelect:
        return FSelectQuery;
    case qkCreate:
        return FCreateQuery;
    case qkUpdate:
        return FUpdateQuery;
    case qkDelete:
        return FDeleteQuery;
    default:
        throw EMListQueryError(QStringLiteral("Unknown query kind %1").arg(kind));
    }
}

void TMQueries::Assign(const TMQueries &other)
{
    FSelectQuery = other.FSelectQuery;
    FCreateQuery = other.FCreateQuery;
    FUpdateQuery = other.FUpdateQuery;
    FDeleteQuery = other.FDeleteQuery;
}

// ---- Master fields ----------------------------------------------------------------------------

class TMasterField::Link : public TDataLink {
public:
    explicit Link(TMasterField *item) : FItem(item) {}

protected:
    void ActiveChanged() override { changed(); }
    void RecordChanged(TField *field) override
    {
        if (!field)
            changed();
    }

private:
    void changed()
    {
        if (FBusy)
            return;
        FBusy = true;
        try {
            FItem->Detail()->MasterFieldChanged(FItem);
        } catch (...) {
            FBusy = false;
            throw;
        }
        FBusy = false;
    }
    TMasterField *FItem;
    bool FBusy = false;
};

TMasterField::TMasterField(TMCacheDataSet *detail) : FDetail(detail), FLink(std::make_unique<Link>(this)) {}

TMasterField::~TMasterField()
{
    FLink->SetDataSource(nullptr);
}

TDataSource *TMasterField::DataSource() const
{
    return FLink->DataSource();
}

void TMasterField::SetDataSource(TDataSource *source)
{
    for (TDataSource *s = source; s;) {
        TDataSet *master = s->DataSet();
        if (!master)
            break;
        if (master == FDetail)
            throw EDatabaseError(QStringLiteral("Cyclical dependence does not allowed."));
        s = master->MasterSource();
    }
    FLink->SetDataSource(source);
}

TMasterField *TMasterFields::Add()
{
    FItems.push_back(std::make_unique<TMasterField>(FOwner));
    return FItems.back().get();
}

void TMasterFields::Delete(int index)
{
    if (index >= 0 && index < Count())
        FItems.erase(FItems.begin() + index);
}

// ---- TMCacheDataSet ---------------------------------------------------------------------------

TMCacheDataSet::TMCacheDataSet() : FMasterFields(this), FQueries(this)
{
    FieldDefs().Clear();
    for (int i = 0; i < 10; ++i) {
        TFieldDef &def = FieldDefs().Add(QStringLiteral("F%1").arg(i), ftString, 40);
        def.SetPrecision(10);
    }
}

TMCacheDataSet::~TMCacheDataSet()
{
    closeBeforeDestruction();
    FMasterFields.Clear();
}

void TMCacheDataSet::MasterFieldChanged(TMasterField *)
{
    if (!Active() || !CheckBrowseMode())
        return;
    Refresh();
    First();
}

QByteArray TMCacheDataSet::serverName() const
{
    const QByteArray name = localName(Name());
    return name.isEmpty() ? QByteArrayLiteral("MListQuery") : name;
}

QByteArray TMCacheDataSet::GetFieldText(const TField *field) const
{
    if (field->DataSet() == this && field->IsBlob() && field->FieldKind() == fkData) {
        const TRecordBuffer *buffer = activeBuffer();
        const int slot = field->FieldNo() - 1;
        if (!buffer || slot < 0 || slot >= buffer->values.size())
            return QByteArray();
        return buffer->values.at(slot).toByteArray();
    }
    return pieceTextOfValue(field->DataType(), field->nativeValue(), field->FieldName());
}

QByteArray TMCacheDataSet::BuildQueryCode(int kind) const
{
    const QString &query = FQueries.QueryOfKind(kind);
    QByteArray code;
    auto assign = [&code](const QByteArray &name, const QByteArray &value) {
        code += " n " + name + '\n';
        code += " s " + name + '=' + stringExpression(value) + '\n';
    };
    if (kind == qkUpdate || kind == qkDelete) {
        for (const auto &field : Fields()) {
            const QByteArray name = localName(field->FieldName());
            if (!name.isEmpty())
                assign(name, GetFieldText(field.get()));
        }
    }
    for (int i = 0; i < FMasterFields.Count(); ++i) {
        const TMasterField *master = FMasterFields.Items(i);
        TDataSet *masterSet = master->DataSource() ? master->DataSource()->DataSet() : nullptr;
        const QByteArray name = localName(master->ParamName());
        if (!masterSet || name.isEmpty())
            continue;
        const TField *field = masterSet->FieldByName(master->FieldName());
        const auto *cacheMaster = dynamic_cast<const TMCacheDataSet *>(masterSet);
        assign(name, cacheMaster ? cacheMaster->GetFieldText(field) : GetFieldText(field));
    }
    code += toServer(query);
    code.replace('\r', QByteArray());
    return code;
}

void TMCacheDataSet::RunQuery(int kind)
{
    if (!FCacheConnect)
        throw EMListQueryError(QStringLiteral("CacheConnect property is absent"));
    const QByteArray code = BuildQueryCode(kind);
    const QByteArray name = serverName();
    const QByteArray quotedName = doubleQuotes(name);
    const QByteArray local = "MCode(\"" + quotedName + "\")";
    FCacheConnect->SetLocal(local, name + "()\n" + code);
    FCacheConnect->EvalGroups("$$CallFunc($na(" + local + "),\"" + quotedName + "\")");
    FCacheConnect->KillLocal(local);
}

// ---- Rows -------------------------------------------------------------------------------------

int TMCacheDataSet::AddRow(const QByteArray &text, char delimiter)
{
    const TCachePiece pieces(text, delimiter);
    Row row;
    row.id = FNextId++;
    for (int i = 0; i < pieces.Count(); ++i)
        row.pieces.append(pieces.Piece(i));
    FRows.push_back(std::move(row));
    afterDirectChange();
    return RowCount() - 1;
}

void TMCacheDataSet::DeleteRow(int position)
{
    if (position < 0 || position >= RowCount())
        return;
    FRows.erase(FRows.begin() + position);
    afterDirectChange();
}

void TMCacheDataSet::DeleteCurrentRow()
{
    DeleteRow(currentIndex());
}

void TMCacheDataSet::ClearRows()
{
    FRows.clear();
    afterDirectChange();
}

QByteArrayList TMCacheDataSet::RowPieces(int position) const
{
    return position >= 0 && position < RowCount() ? FRows[static_cast<size_t>(position)].pieces : QByteArrayList();
}

int TMCacheDataSet::RowStatus(int position) const
{
    return position >= 0 && position < RowCount() ? FRows[static_cast<size_t>(position)].status : -1;
}

void TMCacheDataSet::afterDirectChange()
{
    if (FFilling == 0 && Active() && State() == dsBrowse)
        Resync();
}

int TMCacheDataSet::indexOfId(quint32 id) const
{
    for (int i = 0; i < RowCount(); ++i) {
        if (FRows[static_cast<size_t>(i)].id == id)
            return i;
    }
    return -1;
}

// ---- The store under TDataSet -----------------------------------------------------------------

void TMCacheDataSet::storeFetch(int index, TRecordBuffer &buffer) const
{
    const Row &row = FRows[static_cast<size_t>(index)];
    buffer.values.reserve(row.pieces.size());
    for (const QByteArray &piece : row.pieces)
        buffer.values.append(QVariant(piece));
}

TBookmark TMCacheDataSet::storeBookmark(int index) const
{
    return bookmarkOf(FRows[static_cast<size_t>(index)].id);
}

int TMCacheDataSet::storeIndexOfBookmark(const TBookmark &bookmark) const
{
    const quint32 id = idOfBookmark(bookmark);
    return id == 0 ? -1 : indexOfId(id);
}

namespace {

QByteArrayList piecesOf(const TRecordBuffer &buffer)
{
    QByteArrayList pieces;
    pieces.reserve(buffer.values.size());
    for (const QVariant &v : buffer.values)
        pieces.append(v.toByteArray());
    return pieces;
}

} // namespace

void TMCacheDataSet::storeUpdate(int index, const TRecordBuffer &buffer)
{
    Row &row = FRows[static_cast<size_t>(index)];
    row.pieces = piecesOf(buffer);
    if (row.status == 0)
        row.status = 1;
}

int TMCacheDataSet::storeInsert(int, const TRecordBuffer &buffer)
{
    // New rows go to the end, wherever the cursor was.
    Row row;
    row.id = FNextId++;
    row.status = 2;
    row.pieces = piecesOf(buffer);
    FRows.push_back(std::move(row));
    return RowCount() - 1;
}

void TMCacheDataSet::storeDelete(int index)
{
    FRows.erase(FRows.begin() + index);
}

// ---- Editing ----------------------------------------------------------------------------------

void TMCacheDataSet::InternalInitRecord(TRecordBuffer &buffer)
{
    buffer.values.clear();
    FNewRecordOnServer = false;
    NewRecordHook(buffer);
}

void TMCacheDataSet::InternalPost(const TRecordBuffer &, bool)
{
    // Writing back is the descendants' business; the base changes nothing.
    InfoMessage(QStringLiteral("Internal Post"));
    Abort();
}

void TMCacheDataSet::InternalCancel(const TRecordBuffer &, bool inserting)
{
    // A row the server made for the new record must not stay behind on the server.
    if (inserting && FNewRecordOnServer) {
        FNewRecordOnServer = false;
        RunQuery(qkDelete);
    }
    FNewRecordOnServer = false;
}

void TMCacheDataSet::InternalDelete(int)
{
    Abort();
}

QVariant TMCacheDataSet::GetFieldData(const TField *field, const TRecordBuffer &buffer) const
{
    if (field->FieldKind() != fkData)
        return TDataSet::GetFieldData(field, buffer);
    const int slot = field->FieldNo() - 1;
    if (slot < 0 || slot >= buffer.values.size() || !buffer.values.at(slot).isValid())
        return QVariant(); // a record without that piece has no value
    return valueOfPieceText(field->DataType(), buffer.values.at(slot).toByteArray(), field->FieldName());
}

void TMCacheDataSet::SetFieldData(const TField *field, TRecordBuffer &buffer, const QVariant &native)
{
    if (field->FieldKind() != fkData) {
        TDataSet::SetFieldData(field, buffer, native);
        return;
    }
    const int slot = field->FieldNo() - 1;
    if (slot < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' is not bound to its dataset").arg(field->FieldName()));
    QByteArray text;
    if (field->IsBlob()) {
        // The piece of a BLOB field is the BLOB's number; only StoreBlobId writes it.
        if (!FStoringBlobId)
            throw EDatabaseError(QStringLiteral("Field '%1' holds a BLOB; write its content through a BLOB stream")
                                     .arg(field->FieldName()));
        text = native.toByteArray();
    } else {
        text = pieceTextOfValue(field->DataType(), native, field->FieldName());
    }
    while (buffer.values.size() <= slot)
        buffer.values.append(QVariant());
    buffer.values[slot] = QVariant(text);
}

// ---- Locate and lookup ------------------------------------------------------------------------

int TMCacheDataSet::findRow(const QString &keyFields, const QVariant &keyValues, TLocateOptions options) const
{
    const QStringList names = splitFieldNames(keyFields);
    if (names.isEmpty())
        return -1;
    QVariantList keys;
    if (keyValues.typeId() == QMetaType::QVariantList || keyValues.typeId() == QMetaType::QStringList) {
        keys = keyValues.toList();
    } else if (names.size() == 1 && keyValues.isValid()) {
        keys.append(keyValues);
    }
    if (keys.size() != names.size())
        return -1;
    QList<int> slots;
    for (const QString &name : names) {
        const TField *field = FieldByName(name);
        slots.append(field->FieldKind() == fkData ? field->FieldNo() - 1 : -1);
    }
    QStringList wanted;
    for (const QVariant &key : keys)
        wanted.append(keyText(key));
    const Qt::CaseSensitivity cs = options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options.testFlag(loPartialKey);
    for (int i = 0; i < RowCount(); ++i) {
        const Row &row = FRows[static_cast<size_t>(i)];
        bool match = true;
        for (int k = 0; k < slots.size() && match; ++k) {
            const QString piece = slots[k] >= 0 ? fromServer(row.pieces.value(slots[k])) : QString();
            match = partial ? piece.startsWith(wanted[k], cs) : piece.compare(wanted[k], cs) == 0;
        }
        if (match && BookmarkValid(bookmarkOf(row.id)))
            return i;
    }
    return -1;
}

bool TMCacheDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    checkActive();
    if (!CheckBrowseMode())
        return false;
    const int index = findRow(keyFields, keyValues, options);
    if (index < 0)
        return false;
    if (index != currentIndex())
        GotoBookmark(storeBookmark(index));
    return currentIndex() == index;
}

QVariant TMCacheDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    checkActive();
    QList<int> slots;
    for (const QString &name : splitFieldNames(resultFields)) {
        const TField *field = FieldByName(name);
        slots.append(field->FieldKind() == fkData ? field->FieldNo() - 1 : -1);
    }
    const int index = findRow(keyFields, keyValues, {});
    if (index < 0)
        return QVariant(false);
    QVariantList result;
    const Row &row = FRows[static_cast<size_t>(index)];
    for (int slot : slots)
        result.append(slot >= 0 ? fromServer(row.pieces.value(slot)) : QString());
    return result;
}

// ---- BLOB fields ------------------------------------------------------------------------------

std::unique_ptr<TBlobStream> TMCacheDataSet::CreateBlobStream(TField *field, TBlobStreamMode mode)
{
    if (!field)
        return nullptr;
    if (!field->IsBlob())
        throw EDatabaseError(QStringLiteral("Invalid class typecast: field '%1' is not a BLOB field").arg(field->FieldName()));
    const int kind = BlobKindOfField(field->DataType());
    const bool inserting = State() == dsInsert;
    if (!Active() || (RowCount() == 0 && !inserting))
        return std::make_unique<TBlobStream>(field, mode, 0, kind, 0, false, false);
    const TRecordBuffer *buffer = activeBuffer();
    if (!buffer)
        return nullptr;
    const int slot = field->FieldNo() - 1;
    bool ok = false;
    int number = slot >= 0 ? buffer->values.value(slot).toByteArray().trimmed().toInt(&ok) : 0;
    if (!ok || number < 0)
        number = 0;
    const quint32 rowId = inserting ? 0 : idOfBookmark(buffer->bookmark);
    auto stream = std::make_unique<TBlobStream>(field, mode, number, kind, rowId, true, inserting);
    if (mode != bmWrite && !FDesigning && number != 0 && FCacheConnect) {
        FCacheConnect->ReadBlob(number, stream.get());
        stream->seek(0);
    }
    stream->FModified = false;
    return stream;
}

void TMCacheDataSet::StoreBlobId(TBlobStream *stream)
{
    TField *field = stream->Field();
    const int slot = field->FieldNo() - 1;
    if (slot < 0)
        return;
    const QByteArray text = QByteArray::number(stream->BlobId());
    const bool editingThatRecord =
        (stream->FInserting && State() == dsInsert)
        || (!stream->FInserting && State() == dsEdit && activeBuffer() && idOfBookmark(activeBuffer()->bookmark) == stream->FRowId);
    if (editingThatRecord) {
        // Through the field, so the edit is marked modified and controls hear of it.
        FStoringBlobId = true;
        try {
            field->setNativeValue(QVariant(text));
        } catch (...) {
            FStoringBlobId = false;
            throw;
        }
        FStoringBlobId = false;
        return;
    }
    // The number goes to the record the stream was opened on, wherever the cursor is now.
    const int index = indexOfId(stream->FRowId);
    if (index < 0)
        throw EDatabaseError(QStringLiteral("The record of BLOB %1 no longer exists").arg(stream->BlobId()));
    Row &row = FRows[static_cast<size_t>(index)];
    while (row.pieces.size() <= slot)
        row.pieces.append(QByteArray());
    row.pieces[slot] = text;
    if (row.status == 0)
        row.status = 1;
    if (index == currentIndex())
        afterDirectChange();
}
