#pragma once
// The development environment's services that the project wizards call, as interfaces, with
// small implementations over one connection: preparing an export file, asking whether a
// routine exists, a class cache that loads classes from the server, and the handlers of the
// import wizard's events. The development environment's main window implements the same
// interfaces with its own class cache and trees.

#include "ide/classmodel/classservices.h"

#include <QString>

#include <map>
#include <memory>

class TMConnect;
class TKorvelProject;
class TVRegistry;

class IProjectShellServices {
public:
    virtual ~IProjectShellServices() = default;
    // True when the file does not exist or is not read-only. A read-only file is offered for
    // overwriting: "File '%s' marked as\r\nread-only. Overwrite it anyway?"; Yes makes it
    // writable and answers true.
    virtual bool PrepareExportFile(const QString &fileName) = 0;
    // Whether the routine (name with its extension ".INC", ".INT", ".MAC" or ".BAS") has source
    // on the server; any other extension answers false without asking.
    virtual bool RoutineExists(const QString &routineName) = 0;
};

// What the development environment does with the import wizard's events.
class IProjectImportEvents {
public:
    virtual ~IProjectImportEvents() = default;
    // Takes ownership of an imported class (kind 4 from a binary file, 5 from an XML document)
    // and stores it.
    virtual void ProjectClassImported(std::unique_ptr<TCacheClass> cls, TKorvelProject &project, int kind) = 0;
    virtual void ProjectRoutineImported() = 0;
    virtual void ProjectGlobalImported() = 0;
    virtual void ProjectCSPImported() = 0;
};

class TProjectShellServices : public IProjectShellServices {
public:
    explicit TProjectShellServices(TMConnect *connection) : FConnection(connection) {}
    bool PrepareExportFile(const QString &fileName) override;
    bool RoutineExists(const QString &routineName) override;

private:
    TMConnect *FConnection;
};

// A class cache over one connection: a class is looked up on the server the first time it is
// asked for and kept. Imported classes replace cached ones of the same name and are saved.
class TServerClassCache : public IClassEditorServices, public IProjectImportEvents {
public:
    // settings: the table that holds "CompileOptions" (for EditCompileOptions); may be null.
    TServerClassCache(TMConnect *connection, TVRegistry *settings = nullptr);
    ~TServerClassCache() override;

    TCacheClass *FindClass(const QString &className) override;
    void OpenServerClass(const QString &className, bool withSuperclasses) override;
    TCacheClass *CreateClass(const QString &className) override;
    void AddMethod(TCacheClass &cls, const QString &name) override;
    void AddParameter(TCacheClass &cls, const QString &name) override;
    void AddProperty(TCacheClass &cls, const QString &name) override;
    void AddQuery(TCacheClass &cls, const QString &name) override;
    void UpdateUndoState(TClassUndo *undo) override;
    void PasteMembers(TCacheClass &cls, const QString &cdlText) override;
    bool SaveClass(TCacheClass &cls) override;
    void DeleteClass(TCacheClass &cls) override;
    bool EditCompileOptions() override;

    void ProjectClassImported(std::unique_ptr<TCacheClass> cls, TKorvelProject &project, int kind) override;
    void ProjectRoutineImported() override { ++RoutineRefreshes; }
    void ProjectGlobalImported() override { ++GlobalRefreshes; }
    void ProjectCSPImported() override {}

    // How often the routine and global lists would have been refreshed.
    int RoutineRefreshes = 0;
    int GlobalRefreshes = 0;

private:
    QString serverName(const QString &className);
    std::map<QString, std::unique_ptr<TCacheClass>> FClasses;
    TMConnect *FConnection;
    TVRegistry *FSettings;
};
