#pragma once
// TScriptItemInstaller: installs the items of an installation script once the dispatcher runs
// and the wizard's connection is open, in script order. Class items are CDL files, parsed and
// saved into the class dictionary; routine items are routine files the server loads, or include
// routines written straight into ^rINC; a routine item may run a command afterwards (its run
// point, which the script's author meant to run: running it is the installer's job). At the end
// the collected classes are compiled, one namespace after the other, and the compiler's result
// is waited for. Progress goes to the wizard's log; the wizard's Stop is seen between steps.
//
// Item files are found below the wizard's folder; an item whose path would lead out of it is
// refused.

#include "tools/krvsrvinst/xmlwizard.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class TMConnect;
class TWizardUtils;

class TScriptItemInstaller {
public:
    struct Host {
        // Adds a progress line (line < 0) or appends to one; answers the line's index.
        std::function<int(const QString &text, int line)> LogProgress;
        std::function<bool()> Stopped;
        // The namespace dialog: its label, the namespaces offered; answers the chosen one and
        // whether it is to be used for every item that names none.
        std::function<QString(const QString &label, const QStringList &namespaces, bool *useForAll)> ChooseNamespace;
    };

    TScriptItemInstaller(TMConnect &connection, TWizardUtils &utils, Host host, QString programFolder);

    // The namespace the user chose for every item that names none ("" until then).
    QString RememberedNamespace;
    // Upper-cased namespace and the classes to compile there, in the order namespaces got their
    // first classes to compile.
    QList<std::pair<QString, QStringList>> NamespaceMap;

    // Every item, then the compiles; true when all succeeded and the run was not stopped.
    bool InstallScriptItems(const QList<TFileItemInfo> &items);
    bool ImportClassItem(const TFileItemInfo &item);
    bool ImportRoutineItem(const TFileItemInfo &item);
    // Parses the CDL file and saves its classes, adding their names to the class list.
    bool ImportCDLFile(const QString &path);
    // Writes the include routine of a routine export file into ^rINC.
    bool ImportIncludeFile(const QString &path);
    // The file is an include routine export: its first line holds "^INC^".
    static bool IsIncludeFile(const QString &path);
    QString ChooseNamespaceFor(const QString &displayName);
    // Compiles the classes in the connection's namespace; false on compile errors.
    bool CompileNamespaceClasses(const QStringList &classes);
    // Where an item's file is: empty while the connection is closed, and (with *refusal set) for
    // a name or folder that would lead out of the program's folder.
    QString ItemPath(const TFileItemInfo &item, QString *refusal = nullptr);

    // The global that hands the compile result over (the compile's result local is the class
    // model's MArCompileResult).
    static QByteArray CompileResultGlobal() { return QByteArrayLiteral("^ZQRVXDInstallWizardTMP"); }

private:
    int Log(const QString &text, int line = -1) { return FHost.LogProgress(text, line); }
    bool Stopped() const { return FHost.Stopped && FHost.Stopped(); }
    QString DisplayNameOf(const TFileItemInfo &item) const;
    // The item's file when it is where it may be and exists; otherwise "" after logging why.
    QString ItemFile(const TFileItemInfo &item);
    // The item's namespace, asked for when it names none; switches the connection to it.
    bool EnterNamespaceFor(const TFileItemInfo &item, QString *nameSpace);
    QStringList ClassesIn(const QString &upperNamespace) const;
    void SetClasses(const QString &upperNamespace, const QStringList &classes);

    TMConnect &FConnection;
    TWizardUtils &FUtils;
    Host FHost;
    QString FProgramFolder;
    QStringList FClassList;
};
