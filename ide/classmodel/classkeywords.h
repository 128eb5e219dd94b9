#pragma once
// The keywords of a class definition, apart from its members. TCacheClass derives from this
// struct, and the undo list keeps a copy of it as its snapshot of the keywords.

#include "core/memberrecords.h"

#include <QString>
#include <QStringList>

// Every keyword of a class, named after the dictionary property it is read from and saved to.
// Flags hold false/true; texts may hold several lines where the server's keyword does.
struct TClassKeywords {
    QString Super; // comma-separated super classes
    QString Description;
    bool Persistent = false; // at most one of the four class-type flags is set by a load
    bool Serial = false;
    bool Datatype = false;
    bool View = false; // dictionary only
    // The stream class type (dictionary only). Kept apart from the four flags above so that a
    // stream class keeps its type through a load and a save.
    bool StreamType = false;
    bool Final = false;
    bool Abstract = false;
    bool System = false;
    QString IncludeCode;
    QString IncludeGenerator;
    QString CompileAfter;
    QString StorageStrategy;
    QString SqlCategory = QStringLiteral("STRING");
    QString SqlRowIdName;
    bool SqlRowIdPrivate = false;
    QString SqlTableName;
    bool DdlAllowed = false; // the older dictionary spells it DDLAllowed
    QString Owner;
    bool Hidden = false;
    // Keywords only the newer dictionary has.
    QString Language = QStringLiteral("cache");
    QString ClientDataType = QStringLiteral("VARCHAR");
    QString OdbcType = QStringLiteral("VARCHAR");
    QString SqlRoutinePrefix;
    QString ViewQuery;
    TOptionalFlag ProcedureBlock = TOptionalFlag::Unset; // unset: the server's default
    bool Dynamic = false;
    bool ClassDefinitionError = false;
    QString Import;
    QString ModificationAuxiliary;
    bool NoContext = false;
    QString PropertyClass;
    QString SoapBindingStyle; // the save writes "document" when empty
    QString SoapBodyUse;      // the save writes "literal" when empty
    // Read from the server, never written back.
    QString DictionaryName; // the dictionary's Name
    QString TimeChanged;    // horolog text
    QString TimeCreated;

    // The state flags that travel with the keywords (CopyClassKeywords, undo of the keywords).
    bool Loaded = false;   // the whole definition is in memory
    bool Modified = false; // changed since the last save
    bool Compiled = false; // compiled alone without errors since the last change
    bool ExistsOnServer = false;

    bool operator==(const TClassKeywords &) const = default;
};

// The items of a comma-separated keyword (Super, CompileAfter, ...), trimmed, empty ones left out.
inline QStringList CommaItems(const QString &text)
{
    QStringList items;
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString item = piece.trimmed();
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}
