#include "core/vregistry.h"
#include "core/errors.h"
#include "core/horolog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>
#include <limits>

// ---- SettingsStore ----------------------------------------------------------------------------

namespace {

QStringList keySegments(const QString &keyPath)
{
    QString path = keyPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString joinKey(const QString &group, const QString &name)
{
    return group.isEmpty() ? name : group + QLatin1Char('/') + name;
}

QString findIgnoringCase(const QStringList &candidates, const QString &wanted)
{
    for (const QString &candidate : candidates) {
        if (candidate.compare(wanted, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    return QString();
}

} // namespace

SettingsStore::SettingsStore(const QString &fileName)
    : FSettings(std::make_unique<QSettings>(fileName.isEmpty() ? TVRegistry::defaultSettingsFile() : fileName,
                                            QSettings::IniFormat))
{
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::fileName() const
{
    return FSettings->fileName();
}

QString SettingsStore::resolvedGroup(const QString &keyPath) const
{
    QString group;
    for (const QString &segment : keySegments(keyPath)) {
        FSettings->beginGroup(group);
        const QString stored = findIgnoringCase(FSettings->childGroups(), segment);
        FSettings->endGroup();
        group = joinKey(group, stored.isEmpty() ? segment : stored);
    }
    return group;
}

QString SettingsStore::resolvedName(const QString &group, const QString &name) const
{
    FSettings->beginGroup(group);
    const QString stored = findIgnoringCase(FSettings->childKeys(), name);
    FSettings->endGroup();
    return stored.isEmpty() ? name : stored;
}

bool SettingsStore::contains(const QString &keyPath, const QString &name) const
{
    const QString group = resolvedGroup(keyPath);
    return FSettings->contains(joinKey(group, resolvedName(group, name)));
}

QString SettingsStore::value(const QString &keyPath, const QString &name) const
{
    const QString group = resolvedGroup(keyPath);
    const QVariant stored = FSettings->value(joinKey(group, resolvedName(group, name)));
    // A hand-edited INI value with commas reads back as a list; it was one text.
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList().join(QLatin1Char(','));
    return stored.toString();
}

void SettingsStore::setValue(const QString &keyPath, const QString &name, const QString &text)
{
    const QString group = resolvedGroup(keyPath);
    FSettings->setValue(joinKey(group, resolvedName(group, name)), text);
    FSettings->sync();
    if (FSettings->status() != QSettings::NoError)
        throw EDravexUserError(QStringLiteral("Cannot write the settings file %1").arg(FSettings->fileName()));
}

void SettingsStore::remove(const QString &keyPath, const QString &name)
{
    const QString group = resolvedGroup(keyPath);
    FSettings->remove(joinKey(group, resolvedName(group, name)));
    FSettings->sync();
}

QStringList SettingsStore::subKeys(const QString &keyPath) const
{
    FSettings->beginGroup(resolvedGroup(keyPath));
    const QStringList groups = FSettings->childGroups();
    FSettings->endGroup();
    return groups;
}

QStringList SettingsStore::valueNames(const QString &keyPath) const
{
    FSettings->beginGroup(resolvedGroup(keyPath));
    const QStringList keys = FSettings->childKeys();
    FSettings->endGroup();
    return keys;
}

// ---- Conversions ------------------------------------------------------------------------------

namespace {

const char *typeName(TRegEntryType type)
{
    switch (type) {
    case etBool: return "boolean";
    case etCurrency: return "currency";
    case etDate: return "date";
    case etDateTime: return "date-time";
    case etFloat: return "floating number";
    case etInteger: return "integer";
    case etString: return "text";
    case etTime: return "time";
    }
    return "value";
}

[[noreturn]] void cannotConvert(const QVariant &value, TRegEntryType type)
{
    throw EConvertError(QStringLiteral("Could not convert \"%1\" to a %2")
                            .arg(value.toString(), QLatin1String(typeName(type))));
}

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Numbers in texts use "." whatever the locale; a text in the user's own notation is taken too.
bool textToDouble(const QString &text, double &result)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    result = trimmed.toDouble(&ok);
    if (!ok)
        result = QLocale().toDouble(trimmed, &ok);
    return ok;
}

double toDouble(const QVariant &value, TRegEntryType type)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    if (isNumber(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::QDateTime)
        return DateTimeFromQt(value.toDateTime());
    if (value.typeId() == QMetaType::QDate)
        return DateTimeFromQt(value.toDate().startOfDay());
    if (!value.isValid() || value.isNull())
        return 0.0;
    double result = 0.0;
    if (!textToDouble(value.toString(), result))
        cannotConvert(value, type);
    return result;
}

// Currency keeps four decimals.
double toCurrency(double amount)
{
    return std::nearbyint(amount * 10000.0) / 10000.0;
}

QString currencyText(double amount)
{
    const double scaled = std::nearbyint(amount * 10000.0);
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.2e18)
        return QString::number(amount, 'g', QLocale::FloatingPointShortest);
    const qint64 units = static_cast<qint64>(scaled);
    const quint64 magnitude = units < 0 ? quint64(-(units + 1)) + 1 : quint64(units);
    return QStringLiteral("%1%2.%3")
        .arg(units < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 10000)
        .arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
}

QString storedText(const QVariant &value, TRegEntryType type)
{
    switch (type) {
    case etBool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case etInteger: return QString::number(value.toInt());
    case etString: return value.toString();
    case etCurrency: return currencyText(value.toDouble());
    case etFloat:
    case etDate:
    case etDateTime:
    case etTime: return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    return value.toString();
}

// A value read from the file: the stored forms above; a boolean stored as a word is taken too.
QVariant parseStored(const QString &text, TRegEntryType type)
{
    const QString trimmed = text.trimmed();
    bool ok = true;
    QVariant result;
    switch (type) {
    case etString:
        return text;
    case etBool:
        if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        result = trimmed.toLongLong(&ok) != 0;
        break;
    case etInteger:
        result = trimmed.toInt(&ok);
        break;
    case etCurrency:
        result = toCurrency(trimmed.toDouble(&ok));
        break;
    case etFloat:
    case etDate:
    case etDateTime:
    case etTime:
        result = trimmed.toDouble(&ok);
        break;
    }
    if (!ok)
        cannotConvert(text, type);
    return result;
}

// Settings that hold a password are kept for the run only: no password is ever written to disk.
bool isPassword(const TRegEntry &entry)
{
    return entry.Name.contains(QLatin1String("password"), Qt::CaseInsensitive);
}

QString overrideDefaultFile;

} // namespace

QVariant TVRegistry::convertToType(const QVariant &value, TRegEntryType type)
{
    switch (type) {
    case etString:
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return value.isValid() ? value.toString() : QString();
    case etBool:
        if (value.typeId() == QMetaType::Bool)
            return value.toBool();
        if (isNumber(value))
            return value.toDouble() != 0.0;
        if (!value.isValid() || value.isNull())
            return false;
        {
            const QString text = value.toString().trimmed();
            if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return true;
            if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return false;
            double number = 0.0;
            if (!textToDouble(text, number))
                cannotConvert(value, type);
            return number != 0.0;
        }
    case etInteger: {
        double number = 0.0;
        if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
            bool ok = false;
            const int parsed = value.toString().trimmed().toInt(&ok);
            if (!ok)
                cannotConvert(value, type);
            return parsed;
        }
        number = std::nearbyint(toDouble(value, type));
        if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()))
            cannotConvert(value, type);
        return static_cast<int>(number);
    }
    case etCurrency:
        return toCurrency(toDouble(value, type));
    case etFloat:
    case etDate:
    case etDateTime:
    case etTime:
        return toDouble(value, type);
    }
    return value;
}

// ---- TVRegistry -------------------------------------------------------------------------------

TVRegistry::TVRegistry(QObject *parent)
    : QObject(parent)
{
}

TVRegistry::~TVRegistry() = default;

TRegEntry &TVRegistry::AddEntry(const QString &name, const QString &subKey, const QString &defaultValue,
                                TRegEntryType entryType)
{
    TRegEntry entry;
    entry.Name = name;
    entry.SubKey = subKey;
    entry.DefaultValue = defaultValue;
    entry.EntryType = entryType;
    FItems.append(entry);
    return FItems.last();
}

void TVRegistry::setSettingsFile(const QString &fileName)
{
    FSettingsFile = fileName;
    FStore.reset();
}

QString TVRegistry::defaultSettingsFile()
{
    if (!overrideDefaultFile.isEmpty())
        return overrideDefaultFile;
    QString organisation = QCoreApplication::organizationName();
    if (organisation.isEmpty())
        organisation = QStringLiteral("Dravex");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
           + organisation + QStringLiteral(".ini");
}

void TVRegistry::setDefaultSettingsFile(const QString &fileName)
{
    overrideDefaultFile = fileName;
}

SettingsStore &TVRegistry::store()
{
    if (!FStore)
        FStore = std::make_unique<SettingsStore>(FSettingsFile);
    return *FStore;
}

QString TVRegistry::keyPathOf(const TRegEntry &entry) const
{
    return FRootKey + QLatin1Char('\\') + entry.SubKey;
}

void TVRegistry::Loaded()
{
    for (TRegEntry &entry : FItems) {
        if (isPassword(entry)) {
            entry.Value = convertToType(entry.DefaultValue, entry.EntryType);
            continue;
        }
        if (!store().contains(keyPathOf(entry), entry.Name))
            WriteEntry(entry, entry.DefaultValue);
        entry.Value = ReadEntry(entry);
    }
}

const TRegEntry *TVRegistry::find(const QString &name, const QString &subKey) const
{
    for (const TRegEntry &entry : FItems) {
        if (entry.Name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!subKey.isEmpty() && entry.SubKey.compare(subKey, Qt::CaseInsensitive) != 0)
            continue;
        return &entry;
    }
    return nullptr;
}

TRegEntry *TVRegistry::find(const QString &name, const QString &subKey)
{
    return const_cast<TRegEntry *>(std::as_const(*this).find(name, subKey));
}

QVariant TVRegistry::Get(const QString &name, const QString &subKey) const
{
    const TRegEntry *entry = find(name, subKey);
    return entry ? entry->Value : QVariant(QString());
}

void TVRegistry::Set(const QString &name, const QVariant &value, const QString &subKey)
{
    TRegEntry *entry = find(name, subKey);
    if (!entry)
        return;
    const QVariant converted = convertToType(value, entry->EntryType);
    WriteEntry(*entry, converted);
    entry->Value = converted;
}

QVariant TVRegistry::ReadEntry(const TRegEntry &entry)
{
    if (isPassword(entry))
        return entry.Value;
    const QString keyPath = keyPathOf(entry);
    const QString text = store().value(keyPath, entry.Name);
    if (text.isEmpty() && entry.EntryType != etString && !store().contains(keyPath, entry.Name))
        return convertToType(QVariant(), entry.EntryType);
    try {
        return parseStored(text, entry.EntryType);
    } catch (const EConvertError &error) {
        throw EConvertError(QStringLiteral("Setting \"%1\" in %2 of %3: %4")
                                .arg(entry.Name, keyPath, store().fileName(), error.message()));
    }
}

void TVRegistry::WriteEntry(const TRegEntry &entry, const QVariant &value)
{
    if (isPassword(entry))
        return;
    QVariant converted;
    try {
        converted = convertToType(value, entry.EntryType);
    } catch (const EConvertError &error) {
        throw EConvertError(QStringLiteral("Setting \"%1\" in %2: %3").arg(entry.Name, keyPathOf(entry), error.message()));
    }
    store().setValue(keyPathOf(entry), entry.Name, storedText(converted, entry.EntryType));
}
