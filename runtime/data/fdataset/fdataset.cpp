#include "runtime/data/fdataset/fdataset.h"

#include "core/helpers.h"
#include "core/servertext.h"
#include "core/cachelist.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>

#include <exception>

namespace fdataset_p {
namespace {

QString notFound(const QString &name)
{
    return QStringLiteral("Field \"%1\" not found").arg(name);
}

// Delphi's identifier rule: a letter or underscore, then letters, digits and underscores.
bool isValidIdent(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

QString numberDisplayText(const QString &value)
{
    QString text = value;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        text.replace(dot, 1, QLocale().decimalPoint());
    return FormatThousands(text, true);
}

QString dateDisplayText(const TFField &field, TFieldType kind)
{
    if (field.GetAsString().isEmpty())
        return QString();
    try {
        return fieldDisplayText(kind, QVariant(double(field.GetAsDateTime())));
    } catch (const EConvertError &) {
        // A day number no calendar holds shows as nothing rather than stopping the form.
        return QString();
    }
}

} // namespace
} // namespace fdataset_p

// ---- Field definitions --------------------------------------------------------------------------

QString TFFieldDef::DisplayName() const
{
    return FFieldName.isEmpty() ? QStringLiteral("TFFieldDef") : FFieldName;
}

void TFFieldDef::Assign(const TFFieldDef &other)
{
    FFieldName = other.FFieldName;
    FFieldType = other.FFieldType;
}

int TFFieldDef::Index() const
{
    if (!FCollection)
        return -1;
    for (int i = 0; i < FCollection->Count(); ++i) {
        if (&FCollection->Items(i) == this)
            return i;
    }
    return -1;
}

TFFieldDefs::~TFFieldDefs()
{
    Clear();
}

TFFieldDef &TFFieldDefs::Items(int index) const
{
    return *Shared(index);
}

std::shared_ptr<TFFieldDef> TFFieldDefs::Shared(int index) const
{
    if (index < 0 || index >= Count())
        throw EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FItems[size_t(index)];
}

QString TFFieldDefs::NewFieldName() const
{
    int largest = 0;
    for (const auto &def : FItems) {
        const QString &name = def->FieldName();
        if (name.startsWith(QLatin1String("Field")))
            largest = std::max(largest, fvalue::strToIntDef(QStringView(name).mid(5), 0));
    }
    return QStringLiteral("Field%1").arg(std::max(largest + 1, 1));
}

std::shared_ptr<TFFieldDef> TFFieldDefs::make()
{
    auto def = std::make_shared<TFFieldDef>();
    def->FFieldName = NewFieldName();
    def->FCollection = this;
    return def;
}

TFFieldDef &TFFieldDefs::Add()
{
    FItems.push_back(make());
    return *FItems.back();
}

TFFieldDef &TFFieldDefs::Insert(int index)
{
    if (index < 0 || index > Count())
        throw EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    auto def = make();
    FItems.insert(FItems.begin() + index, def);
    return *def;
}

void TFFieldDefs::Delete(int index)
{
    auto def = Shared(index);
    def->FCollection = nullptr;
    FItems.erase(FItems.begin() + index);
}

void TFFieldDefs::Clear()
{
    for (const auto &def : FItems)
        def->FCollection = nullptr;
    FItems.clear();
}

void TFFieldDefs::Assign(const TFFieldDefs &other)
{
    if (&other == this)
        return;
    Clear();
    for (const auto &source : other.FItems) {
        auto def = std::make_shared<TFFieldDef>();
        def->Assign(*source);
        def->FCollection = this;
        FItems.push_back(def);
    }
}

// ---- Fields -------------------------------------------------------------------------------------

TFField::TFField(TFDataSet *dataSet, std::shared_ptr<TFFieldDef> def) : FDataSet(dataSet), FDef(std::move(def)) {}

TFField::~TFField() = default;

void TFField::writeText(const QString &text)
{
    // Edit asks the feeder, which may rebuild the fields or destroy the data set meanwhile.
    const QPointer<TFDataSet> dataSet(FDataSet);
    const quint64 generation = FDataSet->FFieldGeneration;
    FDataSet->Edit();
    if (!dataSet || dataSet->FFieldGeneration != generation || !dataSet->IsEditing())
        return;
    FValue = text;
}

QString TFField::GetDisplayText() const
{
    return GetAsString();
}

void TFField::SetAsString(const QString &text)
{
    writeText(text);
}

void TFField::SetAsBoolean(bool value)
{
    writeText(fvalue::fromBoolean(value));
}

void TFField::SetAsDateTime(TDateTime value)
{
    writeText(fvalue::fromDateTime(value));
}

void TFField::SetAsFloat(double value)
{
    writeText(fvalue::fromFloat(value));
}

void TFField::SetAsCurrency(Currency value)
{
    writeText(fvalue::fromCurrency(value));
}

void TFField::SetAsInteger(int value)
{
    writeText(fvalue::fromInteger(value));
}

QString TFField::GetAsString() const
{
    return FValue.toString();
}

bool TFField::GetAsBoolean() const
{
    return fvalue::toBoolean(GetAsString());
}

Currency TFField::GetAsCurrency() const
{
    return fvalue::toCurrency(GetAsString());
}

TDateTime TFField::GetAsDateTime() const
{
    return fvalue::toDateTime(GetAsString());
}

double TFField::GetAsFloat() const
{
    return fvalue::toFloat(GetAsString());
}

int TFField::GetAsInteger() const
{
    return fvalue::toInteger(GetAsString());
}

bool TFField::IsNull() const
{
    return FValue.isNull() || FValue.toString().isEmpty();
}

QString TFIntegerField::GetDisplayText() const
{
    return QString::number(GetAsInteger());
}

QString TFBooleanField::GetDisplayText() const
{
    return fvalue::fromBoolean(GetAsBoolean());
}

QString TFDoubleField::GetDisplayText() const
{
    return fdataset_p::numberDisplayText(GetAsString());
}

QString TFCurrencyField::GetDisplayText() const
{
    return fdataset_p::numberDisplayText(GetAsString());
}

QString TFDateTimeField::GetDisplayText() const
{
    return fdataset_p::dateDisplayText(*this, ftDateTime);
}

QString TFDateField::GetDisplayText() const
{
    return fdataset_p::dateDisplayText(*this, ftDate);
}

QString TFTimeField::GetDisplayText() const
{
    return fdataset_p::dateDisplayText(*this, ftTime);
}

void TFBlobField::SaveToServer(const QByteArray &data)
{
    const QString value = GetAsString();
    if (!value.isEmpty() && DataSet()->OnWriteBlob)
        DataSet()->OnWriteBlob(*DataSet(), value, data);
}

void TFBlobField::CopyTo(QIODevice &stream) const
{
    stream.write(FCache);
    stream.seek(0);
}

void TFBlobField::refreshCache()
{
    const QString value = GetAsString();
    if (value.isEmpty())
        return;
    QByteArray data;
    if (DataSet()->OnReadBlob)
        DataSet()->OnReadBlob(*DataSet(), value, data);
    FCache = LoadBlobPicture(value, data);
}

void TFStreamField::SaveToServer(const QByteArray &data)
{
    const QString value = GetAsString();
    if (!value.isEmpty() && DataSet()->OnWriteStream)
        DataSet()->OnWriteStream(*DataSet(), value, data);
}

void TFStreamField::refreshCache()
{
    const QString value = GetAsString();
    if (value.isEmpty())
        return;
    QByteArray data;
    if (DataSet()->OnReadStream)
        DataSet()->OnReadStream(*DataSet(), value, data);
    setCache(LoadBlobPicture(value, data));
}

TFField *TFFields::GetField(int index) const
{
    return index >= 0 && index < Count() ? FFields[size_t(index)].get() : nullptr;
}

QString blobReference(const QString &value)
{
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    return colon < 0 ? value : value.left(colon);
}

QString blobPictureKind(const QString &value)
{
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : value.mid(colon + 1, 100);
}

QByteArray LoadBlobPicture(const QString &value, const QByteArray &data)
{
    const QString kind = blobPictureKind(value).toUpper();
    const char *format = nullptr;
    if (kind == QLatin1String("GIF"))
        format = "GIF";
    else if (kind == QLatin1String("ICO"))
        format = "ICO";
    else if (kind == QLatin1String("JPG") || kind == QLatin1String("JPEG"))
        format = "JPG";
    // Metafiles (WMF, EMF) have nothing to draw them with here and stay as delivered.
    if (!format)
        return data;
    const QImage picture = QImage::fromData(data, format);
    if (picture.isNull())
        return data;
    // Drawn onto a bitmap of the picture's size, as an image control of the form would show it.
    QImage bitmap(picture.size(), QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    {
        QPainter painter(&bitmap);
        painter.drawImage(0, 0, picture);
    }
    QByteArray converted;
    QBuffer buffer(&converted);
    buffer.open(QIODevice::WriteOnly);
    if (!bitmap.save(&buffer, "BMP"))
        return data;
    return converted;
}

// ---- The data set -------------------------------------------------------------------------------

TFDataSet::TFDataSet(QObject *owner) : QObject(owner) {}

TFDataSet::~TFDataSet()
{
    ClearHandlers();
    FMasterLink.reset();
    for (const QPointer<TFDataSource> &source : std::as_const(FDataSources)) {
        if (source && source->FDataSet == this)
            source->FDataSet = nullptr;
    }
    FDataSources.clear();
    FFields.Clear();
}

void TFDataSet::SetLogicalName(const QString &name)
{
    if (name == objectName())
        return;
    if (!name.isEmpty() && !fdataset_p::isValidIdent(name))
        return;
    if (QObject *owner = parent(); owner && !name.isEmpty()) {
        for (const QObject *sibling : owner->children()) {
            if (sibling != this && sibling->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return;
        }
    }
    setObjectName(name);
}

TFField *TFDataSet::FindField(const QString &name) const
{
    for (const auto &field : FFields) {
        if (field->GetFieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    }
    return nullptr;
}

void TFDataSet::GetFieldNames(QStringList &names) const
{
    names.clear();
    for (int i = 0; i < FFieldDefs.Count(); ++i)
        names.append(FFieldDefs.Items(i).FieldName());
}

QString TFDataSet::GetFieldNameAt(int index) const
{
    const TFField *field = FFields.GetField(index);
    return field ? field->GetFieldName() : QString();
}

QString TFDataSet::FieldValue(const QString &name) const
{
    const TFField *field = FindField(name);
    if (!field)
        throw EDatabaseError(fdataset_p::notFound(name));
    return field->GetAsString();
}

QString TFDataSet::FieldDisplayText(const QString &name) const
{
    const TFField *field = FindField(name);
    if (!field)
        throw EDatabaseError(fdataset_p::notFound(name));
    return field->GetDisplayText();
}

void TFDataSet::SetFieldValue(TFField *field, const QString &value)
{
    if (!field)
        return;
    field->FValue = value;
    if (auto *blob = dynamic_cast<TFBlobField *>(field))
        blob->refreshCache();
}

void TFDataSet::SetRowValues(const QByteArray &row)
{
    const TCacheList list(row);
    // A read of a blob's data may rebuild the fields; only the fields there were are loaded.
    const QPointer<TFDataSet> self(this);
    const quint64 generation = FFieldGeneration;
    for (int i = 0; i < FFields.Count(); ++i) {
        SetFieldValue(FFields.GetField(i), fromServer(list.GetPiece(i + 1)));
        if (!self || FFieldGeneration != generation)
            return;
    }
}

std::unique_ptr<TFField> TFDataSet::CreateField(std::shared_ptr<TFFieldDef> def)
{
    switch (def->FieldType()) {
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint:
        return std::make_unique<TFIntegerField>(this, std::move(def));
    case ftBoolean:
        return std::make_unique<TFBooleanField>(this, std::move(def));
    case ftFloat:
        return std::make_unique<TFDoubleField>(this, std::move(def));
    case ftCurrency:
        return std::make_unique<TFCurrencyField>(this, std::move(def));
    case ftDate:
        return std::make_unique<TFDateField>(this, std::move(def));
    case ftTime:
        return std::make_unique<TFTimeField>(this, std::move(def));
    case ftDateTime:
        return std::make_unique<TFDateTimeField>(this, std::move(def));
    case ftBlob:
        return std::make_unique<TFBlobField>(this, std::move(def));
    case ftBytes: case ftVarBytes: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle:
    case ftDBaseOle: case ftADT: case ftArray: case ftReference: case ftDataSet:
        return std::make_unique<TFStreamField>(this, std::move(def));
    default:
        return std::make_unique<TFStringField>(this, std::move(def));
    }
}

void TFDataSet::InitFields()
{
    FFields.Clear();
    ++FFieldGeneration;
    for (int i = 0; i < FFieldDefs.Count(); ++i)
        FFields.Add(CreateField(FFieldDefs.Shared(i)));
    FPosition = posEnd;
    DataEvent(fdeLayoutChange);
    FEndTested = false;
}

void TFDataSet::Finish()
{
    if (FActive)
        Close();
}

void TFDataSet::SetActive(bool active)
{
    if (active == FActive)
        return;
    const QPointer<TFDataSet> self(this);
    if (active)
        Open();
    else
        Close();
    if (self)
        FActive = active;
}

void TFDataSet::Open()
{
    if (FActive)
        return;
    const QPointer<TFDataSet> self(this);
    InitFields();
    if (!self)
        return;
    FActive = true;
    if (!fire(OnOpen))
        return;
    FRecordNumber.clear();
    First();
}

void TFDataSet::Close()
{
    if (!FActive)
        return;
    const QPointer<TFDataSet> self(this);
    requestUpdateRecord();
    if (!self || !leaveEditing() || !self)
        return;
    FActive = false;
    FRecordNumber.clear();
    DataEvent(fdeLayoutChange);
    if (self)
        fire(OnClose);
}

bool TFDataSet::fire(const TNotifyEvent &event)
{
    if (!event)
        return true;
    const QPointer<TFDataSet> self(this);
    const TNotifyEvent handler = event;
    handler(*this);
    return !self.isNull();
}

bool TFDataSet::leaveEditing()
{
    if (!FEditing)
        return true;
    const QPointer<TFDataSet> self(this);
    if (Post())
        return true;
    if (!self)
        return false;
    return Cancel();
}

bool TFDataSet::rowMode()
{
    if (!OnRowMode)
        return false;
    const TRowModeEvent handler = OnRowMode;
    return handler(*this);
}

void TFDataSet::First()
{
    const QPointer<TFDataSet> self(this);
    requestUpdateRecord();
    if (!self || !leaveEditing() || !self)
        return;
    if (FPosition == posFirst)
        return;
    if (!fire(OnFirst))
        return;
    FPosition = posFirst;
    FRecordNumber.clear();
    FEndTested = false;
    noteMove();
    DataEvent(fdeRecordChange);
}

void TFDataSet::Next()
{
    const QPointer<TFDataSet> self(this);
    requestUpdateRecord();
    if (!self || !leaveEditing() || !self)
        return;
    if (FEndTested && FPosition == posEnd)
        return;
    const bool rows = rowMode();
    if (!self)
        return;
    if (!rows) {
        if (!fire(OnNext))
            return;
        FPosition = posInside;
        FRecordNumber = QString::number(recordNumberValue() + 1);
        FEndTested = false;
    } else {
        bool atEnd = false;
        QByteArray row;
        if (OnNextRow) {
            const TRowEvent handler = OnNextRow;
            handler(*this, atEnd, row);
            if (!self)
                return;
            FEndTested = true;
        }
        if (!row.isEmpty()) {
            SetRowValues(row);
            if (!self)
                return;
            FRecordNumber = QString::number(recordNumberValue() + 1);
        }
        FPosition = atEnd ? posEnd : posInside;
    }
    noteMove();
    DataEvent(fdeCursorMove, 1);
}

void TFDataSet::Prior()
{
    const QPointer<TFDataSet> self(this);
    requestUpdateRecord();
    if (!self || !leaveEditing() || !self)
        return;
    if (FPosition == posFirst)
        return;
    FEndTested = false;
    const bool rows = rowMode();
    if (!self)
        return;
    if (!rows) {
        if (!fire(OnPrior))
            return;
        if (FEndTested && FPosition == posEnd) {
            FPosition = posFirst;
        } else if (OnCheckEOF) {
            // The end test asked once more, as the test for the beginning.
            bool atBegin = true;
            const TCheckEOFEvent handler = OnCheckEOF;
            handler(*this, atBegin);
            if (!self)
                return;
            FEndTested = true;
            FPosition = atBegin ? posFirst : posInside;
        } else {
            FPosition = posInside;
        }
        FRecordNumber = QString::number(recordNumberValue() - 1);
    } else {
        if (!OnPriorRow)
            return;
        bool atBegin = false;
        QByteArray row;
        const TRowEvent handler = OnPriorRow;
        handler(*this, atBegin, row);
        if (!self)
            return;
        FEndTested = true;
        if (!row.isEmpty()) {
            SetRowValues(row);
            if (!self)
                return;
            FRecordNumber = QString::number(recordNumberValue() - 1);
        }
        FPosition = atBegin ? posFirst : posInside;
    }
    noteMove();
    DataEvent(fdeRecordChange);
}

bool TFDataSet::Eof()
{
    if (FEndTested)
        return FPosition == posEnd;
    bool atEnd = true;
    if (FPosition != posEnd) {
        if (OnCheckEOF) {
            const QPointer<TFDataSet> self(this);
            const TCheckEOFEvent handler = OnCheckEOF;
            handler(*this, atEnd);
            if (!self)
                return true;
        }
        if (atEnd)
            FPosition = posEnd;
    }
    FEndTested = true;
    return atEnd;
}

bool TFDataSet::Bof()
{
    return FPosition == posFirst;
}

void TFDataSet::Last()
{
    const QPointer<TFDataSet> self(this);
    requestUpdateRecord();
    if (!self || !leaveEditing() || !self)
        return;
    while (self && !Eof()) {
        const quint64 before = FMoves;
        Next();
        if (!self || FMoves == before)
            return;
    }
}

void TFDataSet::MoveBy(int n)
{
    const QPointer<TFDataSet> self(this);
    requestUpdateRecord();
    if (!self)
        return;
    int count = 0;
    DisableNotify();
    try {
        if (n > 0) {
            for (int i = 0; i < n && self; ++i) {
                if (Eof())
                    break;
                const quint64 before = FMoves;
                Next();
                if (!self || FMoves == before)
                    break;
                ++count;
                if (Eof())
                    break;
            }
        } else {
            for (int i = 0; i < -n && self; ++i) {
                if (Bof())
                    break;
                const quint64 before = FMoves;
                Prior();
                if (!self || FMoves == before)
                    break;
                --count;
                if (Bof())
                    break;
            }
        }
    } catch (...) {
        if (self)
            EnableNotify();
        throw;
    }
    if (!self)
        return;
    EnableNotify();
    if (count != 0) {
        DataEvent(fdeCursorMove, count);
        DataEvent(fdeRecordChange);
    }
}

QString TFDataSet::GetBookmark()
{
    return FRecordNumber;
}

void TFDataSet::GotoBookmark(const QString &bookmark)
{
    const QPointer<TFDataSet> self(this);
    requestUpdateRecord();
    if (!self)
        return;
    const int current = recordNumberValue();
    const int target = fvalue::strToIntDef(bookmark, 0);
    int count = 0;
    DisableNotify();
    try {
        if (target > current) {
            while (self && !Eof()) {
                const quint64 before = FMoves;
                Next();
                if (!self || FMoves == before)
                    break;
                ++count;
                if (recordNumberValue() == target)
                    break;
            }
        } else if (target < current) {
            while (self && !Bof()) {
                const quint64 before = FMoves;
                Prior();
                if (!self || FMoves == before)
                    break;
                --count;
                if (recordNumberValue() == target)
                    break;
            }
        }
    } catch (...) {
        if (self)
            EnableNotify();
        throw;
    }
    if (!self)
        return;
    EnableNotify();
    DataEvent(fdeCursorMove, count);
}

void TFDataSet::FreeBookmark(const QString &bookmark)
{
    if (OnFreeBookmark) {
        const TBookmarkEvent handler = OnFreeBookmark;
        handler(*this, bookmark);
    }
}

int TFDataSet::CompareBookmarks(const QString &a, const QString &b)
{
    if (!OnCompareBookmark)
        return 0;
    const TCompareBookmarkEvent handler = OnCompareBookmark;
    return handler(*this, a, b);
}

bool TFDataSet::Edit()
{
    if (FEditing)
        return true;
    bool complete = false;
    if (OnEdit) {
        const QPointer<TFDataSet> self(this);
        const TCompleteEvent handler = OnEdit;
        handler(*this, complete);
        if (!self)
            return false;
    }
    FEditing = complete;
    return FEditing;
}

bool TFDataSet::Post()
{
    const QPointer<TFDataSet> self(this);
    requestUpdateRecord();
    // Nothing to post while browsing: the data set stays browsing.
    if (!self || !FEditing)
        return false;
    bool complete = false;
    if (OnPost) {
        const TCompleteEvent handler = OnPost;
        handler(*this, complete);
        if (!self)
            return complete;
    }
    FEditing = !complete;
    return complete;
}

bool TFDataSet::Cancel()
{
    if (!FEditing)
        return false;
    bool complete = false;
    if (OnCancel) {
        const QPointer<TFDataSet> self(this);
        const TCompleteEvent handler = OnCancel;
        handler(*this, complete);
        if (!self)
            return complete;
    }
    FEditing = !complete;
    return complete;
}

bool TFDataSet::Append()
{
    bool complete = false;
    if (OnAppend) {
        const TCompleteEvent handler = OnAppend;
        handler(*this, complete);
    }
    return complete;
}

bool TFDataSet::Delete()
{
    bool complete = false;
    if (OnDelete) {
        const QPointer<TFDataSet> self(this);
        const TCompleteEvent handler = OnDelete;
        handler(*this, complete);
        if (!self)
            return complete;
    }
    FEndTested = false;
    return complete;
}

void TFDataSet::SetMasterSource(TFDataSource *source)
{
    if (source == FMasterSource.data())
        return;
    // The chain of masters is checked before anything changes, so a refused source leaves the
    // data set following its old master.
    int steps = 0;
    for (TFDataSource *link = source; link && link->DataSet(); link = link->DataSet()->MasterSource()) {
        if (link->DataSet() == this || ++steps > 100000)
            throw EDatabaseError(QStringLiteral("Cyclical dependence does not allowed."));
    }
    FMasterLink.reset();
    if (source) {
        auto link = std::make_unique<TFDataLink>();
        link->OnNotify = [this](TFDataLink &, int code, qintptr info) { MasterChanged(code, info); };
        link->OnDataSourceDestroyed = [this](TFDataLink &) { masterLinkGone(); };
        link->SetDataSource(source);
        FMasterLink = std::move(link);
    }
    FMasterSource = source;
}

void TFDataSet::masterLinkGone()
{
    // Called from the master source's destructor: the link has left it already.
    FMasterSource = nullptr;
    FMasterLink.reset();
}

void TFDataSet::MasterChanged(int code, qintptr)
{
    if (code != fdeRecordChange && code != fdeMasterChange && code != fdeCursorMove && code != fdeLayoutChange)
        return;
    const QPointer<TFDataSet> self(this);
    const bool wasActive = FActive;
    Close();
    if (self)
        SetActive(wasActive);
}

QList<TFDataSource *> TFDataSet::DataSources() const
{
    QList<TFDataSource *> sources;
    for (const QPointer<TFDataSource> &source : FDataSources) {
        if (source)
            sources.append(source.data());
    }
    return sources;
}

TFDataSource *TFDataSet::DataSource() const
{
    for (const QPointer<TFDataSource> &source : FDataSources) {
        if (source)
            return source.data();
    }
    return nullptr;
}

void TFDataSet::DataEvent(int code, qintptr info)
{
    if (FNotifySuspended > 0)
        return;
    const QPointer<TFDataSet> self(this);
    const QList<QPointer<TFDataSource>> sources = FDataSources;
    std::exception_ptr failure;
    for (const QPointer<TFDataSource> &source : sources) {
        if (!self)
            break;
        if (!source || source->FDataSet != this)
            continue;
        try {
            source->NotifyLinks(code, info);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TFDataSet::ClearHandlers()
{
    OnCheckEOF = nullptr;
    OnFirst = OnNext = OnPrior = OnOpen = OnClose = nullptr;
    OnGetBookmark = OnGotoBookmark = OnFreeBookmark = nullptr;
    OnCompareBookmark = nullptr;
    OnEdit = OnPost = OnAppend = OnCancel = OnDelete = nullptr;
    OnNextRow = OnPriorRow = nullptr;
    OnRowMode = nullptr;
    OnReadBlob = OnReadStream = nullptr;
    OnWriteBlob = OnWriteStream = nullptr;
}
