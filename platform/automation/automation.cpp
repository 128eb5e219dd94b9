#include "platform/automation/automation.h"

#include "platform/automation/automationconfig.h"
#include "platform/automation/qtautomation.h"

#include "core/horolog.h"

#include <QDateTime>
#include <QMetaType>

#include <algorithm>
#include <climits>
#include <cmath>

// ---- Status texts -------------------------------------------------------------------------------

QString olestatus::text(qint32 code)
{
    switch (code) {
    case UnknownName:
        return QStringLiteral("Unknown name.");
    case MemberNotFound:
        return QStringLiteral("Member not found.");
    case BadParamCount:
        return QStringLiteral("Invalid number of parameters.");
    case TypeMismatch:
        return QStringLiteral("Type mismatch.");
    case ParamNotFound:
        return QStringLiteral("Parameter not found.");
    case ClassString:
        return QStringLiteral("Invalid class string");
    case Unavailable:
        return QStringLiteral("Operation unavailable");
    case ServerFailed:
        return QStringLiteral("Server execution failed");
    default:
        return QStringLiteral("Unspecified error (%1)").arg(quint32(code), 8, 16, QLatin1Char('0'));
    }
}

void olestatus::raise(qint32 code)
{
    throw EOleSysError(text(code), code);
}

// ---- Registry -----------------------------------------------------------------------------------

AutomationRegistry &AutomationRegistry::instance()
{
    static AutomationRegistry registry;
    return registry;
}

void AutomationRegistry::AddProvider(std::shared_ptr<AutomationProvider> provider)
{
    if (provider)
        FProviders.push_back(std::move(provider));
}

void AutomationRegistry::RemoveProvider(const AutomationProvider *provider)
{
    std::erase_if(FProviders, [provider](const auto &p) { return p.get() == provider; });
}

void AutomationRegistry::Reset(bool readConfiguration)
{
    FProviders.clear();
    FConfigured = !readConfiguration;
}

void AutomationRegistry::ensureConfigured()
{
    if (FConfigured)
        return;
    FConfigured = true;
    // The configured providers go first, so that what tests or the program add later is asked
    // before them.
    auto configured = providersFromConfiguration(AutomationConfiguration::fromFile(automationConfigurationPath()));
    FProviders.insert(FProviders.begin(), configured.begin(), configured.end());
}

AutomationProvider *AutomationRegistry::ProviderFor(const QString &progId)
{
    ensureConfigured();
    for (auto it = FProviders.rbegin(); it != FProviders.rend(); ++it) {
        if ((*it)->Knows(progId))
            return it->get();
    }
    return nullptr;
}

std::shared_ptr<AutomationObject> AutomationRegistry::CreateObject(const QString &progId)
{
    AutomationProvider *provider = ProviderFor(progId);
    if (!provider)
        olestatus::raise(olestatus::ClassString);
    auto object = provider->CreateObject(progId);
    if (!object)
        olestatus::raise(olestatus::ServerFailed);
    return object;
}

std::shared_ptr<AutomationObject> AutomationRegistry::ActiveObject(const QString &progId)
{
    AutomationProvider *provider = ProviderFor(progId);
    auto object = provider ? provider->ActiveObject(progId) : nullptr;
    if (!object)
        olestatus::raise(olestatus::Unavailable);
    return object;
}

// ---- Arguments ----------------------------------------------------------------------------------

int parameterPosition(const QStringList &parameterNames, const QString &name)
{
    for (int p = 0; p < parameterNames.size(); ++p) {
        if (parameterNames.at(p).compare(name, Qt::CaseInsensitive) == 0)
            return p;
    }
    return -1;
}

QList<int> parameterArguments(int count, qsizetype argCount, const QList<int> &namedIds)
{
    if (argCount != count || namedIds.size() > count)
        olestatus::raise(olestatus::BadParamCount);
    QList<int> indexes(count, -1);
    const int named = int(namedIds.size());
    for (int i = 0; i < named; ++i) {
        const int position = namedIds.at(i);
        if (position < 0 || position >= count || indexes[position] >= 0)
            olestatus::raise(olestatus::ParamNotFound);
        indexes[position] = i;
    }
    for (int p = 0; p < count - named; ++p) {
        if (indexes[p] >= 0)
            olestatus::raise(olestatus::ParamNotFound);
        indexes[p] = count - 1 - p;
    }
    return indexes;
}

void checkPropertyPutArguments(const QList<OleValue> &args, const QList<int> &namedIds)
{
    if (args.size() != 1 || namedIds.size() > 1 || (namedIds.size() == 1 && namedIds.first() != DispIdPropertyPut))
        olestatus::raise(olestatus::BadParamCount);
}

// ---- Conversions --------------------------------------------------------------------------------

QVariant oleValueToVariant(const OleValue &value)
{
    switch (value.Type) {
    case varEmpty:
    case varNull:
        return QVariant();
    case varCurrency:
        return QVariant(double(value.Scalar.toLongLong()) / 10000.0);
    case varDate:
        return QVariant(QtFromDateTime(value.Scalar.toDouble()));
    case varDispatch:
    case varUnknown:
        if (auto *qt = dynamic_cast<QtAutomationObject *>(value.Object.get()))
            return QVariant::fromValue(qt->Target());
        return QVariant();
    default:
        return value.Scalar;
    }
}

OleValue variantToOleValue(const QVariant &value)
{
    if (!value.isValid())
        return OleValue::empty();
    const QMetaType type = value.metaType();
    if (type.flags() & QMetaType::PointerToQObject) {
        QObject *object = value.value<QObject *>();
        if (!object)
            return OleValue::null();
        return OleValue::object(QtAutomationObject::borrowing(object));
    }
    switch (type.id()) {
    case QMetaType::Bool:
        return OleValue::boolean(value.toBool());
    case QMetaType::SChar:
    case QMetaType::Char:
        return OleValue::integer(varShortInt, value.toLongLong());
    case QMetaType::UChar:
        return OleValue::integer(varByte, value.toLongLong());
    case QMetaType::Short:
        return OleValue::integer(varSmallint, value.toLongLong());
    case QMetaType::UShort:
    case QMetaType::Int:
        return OleValue::integer(varInteger, value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        // A double carries integers up to 2^53 exactly; beyond that the digits are kept as text
        // rather than rounded away.
        const bool isUnsigned = type.id() == QMetaType::UInt || type.id() == QMetaType::ULong
                                || type.id() == QMetaType::ULongLong;
        if (isUnsigned) {
            const qulonglong v = value.toULongLong();
            if (v <= (qulonglong(1) << 53))
                return v <= qulonglong(INT_MAX) ? OleValue::integer(varInteger, qint64(v))
                                                : OleValue::real(varDouble, double(v));
            return OleValue::text(QString::number(v));
        }
        const qlonglong v = value.toLongLong();
        if (v >= INT_MIN && v <= INT_MAX)
            return OleValue::integer(varInteger, v);
        if (std::llabs(v) <= (qlonglong(1) << 53))
            return OleValue::real(varDouble, double(v));
        return OleValue::text(QString::number(v));
    }
    case QMetaType::Float:
        return OleValue::real(varSingle, value.toDouble());
    case QMetaType::Double:
        return OleValue::real(varDouble, value.toDouble());
    case QMetaType::QString:
    case QMetaType::QChar:
        return OleValue::text(value.toString());
    case QMetaType::QByteArray:
        return OleValue::text(QString::fromLatin1(value.toByteArray()));
    case QMetaType::QDateTime:
        return OleValue::date(DateTimeFromQt(value.toDateTime()));
    case QMetaType::QDate:
        return OleValue::date(DateTimeFromQt(value.toDate().startOfDay()));
    default:
        break;
    }
    olestatus::raise(olestatus::TypeMismatch);
}
