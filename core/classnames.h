#pragma once
// Class names in the two dictionary dialects. Servers of version 4 and later name every class
// with its package ("%Library.String", "User.Person"); servers of version 3 and below know only
// the short form ("%String", "Person").

#include <QString>
#include <QStringList>

// The full class name for server version 4 and later: the empty name stays empty; on version 3
// and below, or for a name that already holds a ".", the name is unchanged; "%Name" becomes
// "%Library.Name"; otherwise package + "." + name, or "User." + name without a package.
QString QualifyClassName(const QString &name, int serverVersion, const QString &package = QString());

// The class name as the connected server spells it. Version 3 and below: a dotted name becomes
// its last piece, with "%" in front when the name began with "%". Version 4 and later: a dotted
// name stays, "%Name" becomes "%Library.Name", any other name gets "User." in front.
QString ClassNameForServer(const QString &name, int serverVersion);

// The texts joined with "." for server version 3 and below and with ":" from version 4; a
// separator goes before each text once the result is not empty.
QString JoinNames(const QStringList &texts, int serverVersion);

// Names that go into server commands: only plain class names ("Pkg.Class", "%Lib.Class") and
// variable names ("Var", "%var"), at most 255 characters, are accepted.
bool IsServerClassName(const QString &name);
bool IsServerVariableName(const QString &name);
