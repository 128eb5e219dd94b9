#include "core/objectholder.h"

#include "core/classnames.h"
#include "core/delphifloat.h"
#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"

#include <QMetaType>

namespace {

const QString kExtentQuery = QStringLiteral("Extent");
const QString kExtentSpecParameter = QStringLiteral("EXTENTQUERYSPEC");

QString connectionMissingText() { return QStringLiteral("CacheConnect property is absent"); }
QString listQueryMissingText() { return QStringLiteral("CacheListQuery property is absent"); }

// Control characters and the space separate comma-text items; NUL ends the text.
bool isBlank(QChar ch) { return ch.unicode() >= 1 && ch.unicode() <= 0x20; }

// A decimal integer as the server writes one; anything else is bad data, not a zero.
int toDecimalInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

QString quoted(const QString &text) { return QLatin1Char('"') + DoubleQuotes(text) + QLatin1Char('"'); }

// One argument as an ObjectScript expression; a null QString for a value left out.
QString renderArgument(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStrDot(static_cast<long double>(value.toDouble()));
    case QMetaType::Char:
        return quoted(QString(QChar::fromLatin1(value.value<char>())));
    case QMetaType::QChar:
        return quoted(QString(value.value<QChar>()));
    case QMetaType::QString:
        return quoted(value.toString());
    case QMetaType::QByteArray:
        return quoted(fromServer(value.toByteArray()));
    case QMetaType::QObjectStar: {
        const QObject *object = value.value<QObject *>();
        return object ? quoted(QString::fromLatin1(object->metaObject()->className())) : QString();
    }
    case QMetaType::UnknownType:
        return quoted(QString()); // an empty value still holds its place
    default:
        break;
    }
    const QMetaType type = value.metaType();
    if (type.flags() & (QMetaType::IsPointer | QMetaType::PointerToQObject))
        return QString();
    if (value.canConvert<QString>())
        return quoted(value.toString());
    return QString();
}

} // namespace

QString MOREFTEMP() { return QStringLiteral("MOREFTEMP"); }

QStringList SplitCommaText(const QString &text)
{
    QStringList items;
    const qsizetype end = [&] {
        const qsizetype nul = text.indexOf(QChar(0));
        return nul < 0 ? text.size() : nul;
    }();
    qsizetype p = 0;
    auto skipBlanks = [&] {
        while (p < end && isBlank(text.at(p)))
            ++p;
    };
    skipBlanks();
    while (p < end) {
        QString item;
        if (text.at(p) == QLatin1Char('"')) {
            ++p;
            while (p < end) {
                if (text.at(p) == QLatin1Char('"')) {
                    if (p + 1 < end && text.at(p + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text.at(p++);
            }
        } else {
            const qsizetype start = p;
            while (p < end && !isBlank(text.at(p)) && text.at(p) != QLatin1Char(','))
                ++p;
            item = text.mid(start, p - start);
        }
        items.append(item);
        skipBlanks();
        if (p < end && text.at(p) == QLatin1Char(',')) {
            ++p;
            skipBlanks();
        }
    }
    return items;
}

// ---- TMObject ---------------------------------------------------------------------------------

TMObject::TMObject(TMObjectHolder *holder)
{
    if (holder) {
        FConnection = holder->CacheConnect();
        FListQuery = holder->CacheListQuery();
    }
}

TMConnect &TMObject::connection() const
{
    if (!FConnection)
        throw ECacheObjectError(connectionMissingText());
    return *FConnection;
}

void TMObject::freeRecords()
{
    FQueries.clear();
    FParameters.clear();
    FRecordsRead = false;
}

void TMObject::SetClassName(const QString &name)
{
    if (name == FClassName)
        return;
    FClassName = name;
    if (FRecordsRead)
        freeRecords();
}

int TMObject::IndexOfQuery(const QString &queryName) const
{
    for (size_t i = 0; i < FQueries.size(); ++i) {
        if (FQueries[i]->Name == queryName)
            return int(i);
    }
    return -1;
}

int TMObject::IndexOfParameter(const QString &parameterName) const
{
    for (size_t i = 0; i < FParameters.size(); ++i) {
        if (FParameters[i]->Name == parameterName)
            return int(i);
    }
    return -1;
}

const TCacheQuery *TMObject::FindCompiledQuery(const QString &queryName)
{
    const int index = IndexOfQuery(queryName);
    if (index >= 0)
        return FQueries[size_t(index)].get();

    TMConnect &c = connection();
    // The compiled query's id always joins with "." whatever the server version; only the
    // class part follows the server's spelling.
    const QString id = JoinNames({ClassNameForServer(FClassName, c.ServerVersion()), queryName}, 3);
    c.Execute(toServer(QStringLiteral("s %1=##class(%CompiledQuery).%OpenId(\"%2\")")
                           .arg(MOREFTEMP(), DoubleQuotes(id))));
    if (c.Eval(toServer(MOREFTEMP())).isEmpty())
        return nullptr;

    auto eval = [&](const char *property) {
        return fromServer(c.Eval(toServer(MOREFTEMP() + QLatin1Char('.') + QLatin1String(property))));
    };
    auto record = std::make_unique<TCacheQuery>();
    record->Name = eval("Name");
    record->ClassName = eval("ClassName");
    record->RowSpec = eval("RowSpec");
    record->ContainId = toDecimalInt(eval("ContainId"));
    FQueries.push_back(std::move(record));
    FRecordsRead = true;
    return FQueries.back().get();
}

const TCacheParameter *TMObject::FindParameter(const QString &parameterName)
{
    const int index = IndexOfParameter(parameterName);
    if (index >= 0)
        return FParameters[size_t(index)].get();

    TMConnect &c = connection();
    c.Execute(toServer(QStringLiteral("s %1=##class(%ParameterDefinition).%OpenId(\"%2.%3\")")
                           .arg(MOREFTEMP(), DoubleQuotes(FClassName), DoubleQuotes(parameterName))));
    if (c.Eval(toServer(MOREFTEMP())).isEmpty())
        return nullptr;

    auto eval = [&](const char *property) {
        return fromServer(c.Eval(toServer(MOREFTEMP() + QLatin1Char('.') + QLatin1String(property))));
    };
    auto record = std::make_unique<TCacheParameter>();
    record->Name = eval("Name");
    record->ClassName = eval("ClassName");
    record->Default = eval("Default");
    FParameters.push_back(std::move(record));
    FRecordsRead = true;
    return FParameters.back().get();
}

QString TMObject::QueryArgs(const QVariantList &args)
{
    QString text;
    for (const QVariant &arg : args) {
        const QString rendered = renderArgument(arg);
        if (rendered.isNull())
            continue;
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += rendered;
    }
    return text;
}

QString TMObject::RunQueryCode(const QString &queryName, const QVariantList &args)
{
    const QString a = QueryArgs(args);
    const QString c = ClassNameForServer(FClassName, connection().ServerVersion());
    if (!a.isEmpty()) {
        return QStringLiteral(" q $$RunQuery^%ZQRTLK(\"%1\",\"%2\",%3)")
            .arg(DoubleQuotes(c), DoubleQuotes(queryName), a);
    }
    return QStringLiteral(" q $$RunQuery^%ZQRTLK(\"%1\",\"%2\")").arg(DoubleQuotes(c), DoubleQuotes(queryName));
}

void TMObject::RunClassQuery(const QString &queryName, const QVariantList &args)
{
    if (!FListQuery)
        throw ECacheObjectError(listQueryMissingText());
    const TCacheQuery *query = FindCompiledQuery(queryName);
    if (!query)
        throw EDravexUserError(QStringLiteral("Can't find compiled query '%1'").arg(queryName));

    // Everything the server has to tell is asked before the list query is touched, so a failed
    // request leaves the list query with the rows it had.
    QStringList columns;
    bool idFirst = false;
    if (queryName == kExtentQuery) {
        if (const TCacheParameter *spec = FindParameter(kExtentSpecParameter))
            columns = SplitCommaText(spec->Default);
        idFirst = query->ContainId != 0;
    } else {
        columns = SplitCommaText(query->RowSpec);
    }
    const QString selectText = RunQueryCode(query->Name, args);

    IClassQueryTarget &listQuery = *FListQuery;
    if (listQuery.isQueryActive())
        listQuery.setQueryActive(false);
    listQuery.clearFieldDefinitions();
    if (idFirst)
        listQuery.addStringFieldDefinition(QStringLiteral("ID"));
    for (const QString &item : columns) {
        const qsizetype colon = item.indexOf(QLatin1Char(':'));
        listQuery.addStringFieldDefinition(colon < 0 ? item : item.left(colon));
    }
    listQuery.setSelectQueryText(selectText);
    listQuery.setQueryActive(true);
    listQuery.moveToFirstRow();
}

// ---- TMObjects --------------------------------------------------------------------------------

TMObject *TMObjects::Add()
{
    FItems.push_back(std::make_unique<TMObject>(FHolder));
    return FItems.back().get();
}

TMObject *TMObjects::GetItem(int index) const
{
    if (index < 0 || index >= int(FItems.size()))
        throw ECacheObjectError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FItems[size_t(index)].get();
}

bool TMObjects::Remove(TMObject *object)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it) {
        if (it->get() == object) {
            FItems.erase(it);
            return true;
        }
    }
    return false;
}

// ---- TMObjectHolder ---------------------------------------------------------------------------

TMObjectHolder::TMObjectHolder(QObject *owner) : QObject(owner) {}

TMObjectHolder::~TMObjectHolder() = default;

void TMObjectHolder::RunClassQuery(const QString &className, const QString &queryName, const QVariantList &args)
{
    if (!FCacheConnect)
        throw ECacheObjectError(connectionMissingText());
    if (!FCacheListQuery)
        throw ECacheObjectError(listQueryMissingText());

    TMObject *object = FObjects.Add();
    // The object and every record it read go when the call ends, also when it fails, so each
    // call reads the compiled query anew and the collection is empty between calls.
    struct Release {
        TMObjects &objects;
        TMObject *object;
        ~Release() { objects.Remove(object); }
    } release{FObjects, object};

    object->SetClassName(className);
    object->RunClassQuery(queryName, args);
}
