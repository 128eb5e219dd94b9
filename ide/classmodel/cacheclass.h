#pragma once
// TCacheClass: one class definition of the database server in memory. The class editor edits it,
// the CDL parser and the XML importer fill it, the form analyser writes code and resources into
// it; it loads itself from the server's class dictionary, saves itself back and writes itself as
// CDL. It keeps no connection of its own: every request goes through Connection, which the
// creator sets. It starts no thread and touches no file.
//
// The keywords live in TClassKeywords, the base of the class, so that copying "every keyword"
// (CopyClassKeywords, the undo list's class snapshots) cannot forget one when a keyword is added.
// Members are plain records (core/memberrecords.h) owned by per-kind lists; a writer, reader or
// copier for one kind needs nothing but that kind's record and list.

#include "core/memberrecords.h"
#include "core/storagedefs.h"
#include "ide/classmodel/classkeywords.h"
#include "ide/classmodel/classundo.h"
#include "ide/classmodel/memberlist.h"
#include "ide/classmodel/serverversion.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;
class TMConnect;
class TCacheClass;

// One binary resource of a form class; the form analyser names it and records two positions in
// the code it generates, which the model stores without interpreting them.
struct TStreamItem {
    QString Name;    // dotted: form, component, property
    QByteArray Data; // the item's own copy of the resource bytes
    int StartPos = 0;
    int EndPos = 0;

    bool operator==(const TStreamItem &) const = default;
};

// Progress during load and save: the class, a message format with one "%s", the class name and
// the percent (0 to 100).
using TClassProgressEvent =
    std::function<void(TCacheClass *sender, const QString &messageFormat, const QString &className, int percent)>;

// The server locals the class model works with (besides the class local, ObjectVarName).
QByteArray MOREFTEMPLocal();  // the member object being read or written
QByteArray MITEMINFOLocal();  // the $LIST an item list builds
QByteArray TempStreamLocal(); // a stream's length while it is read
QByteArray CacheConnectSavingLocal();
QByteArray CacheConnectClosingLocal();

// The status texts of the load and the save, as the progress handler receives them.
QString LoadingClassMessage(); // "Loading class '%s'..."
QString SavingClassMessage();  // "Saving class '%s'..."

class TCacheClass : public TClassKeywords {
public:
    TCacheClass();
    ~TCacheClass();
    TCacheClass(const TCacheClass &) = delete;
    TCacheClass &operator=(const TCacheClass &) = delete;

    // ---- Identity and state ----------------------------------------------------------------
    const QString &ClassName() const { return FClassName; }
    // Sets the name and stamps it on every storage definition.
    void SetClassName(const QString &name);

    QString OldName;                // the name last read from or saved to the server
    QPointer<TMConnect> Connection; // not owned
    bool IsForm = false;            // a form class whose design is held in Design
    int MajorVersionCache = -1;     // -1: not yet asked
    int VersionNumberCache = 0;     // major*10+minor; 0: not yet asked
    TClassProgressEvent OnProgress;

    TClassUndo &Undo() { return *FUndo; }
    const TClassUndo &Undo() const { return *FUndo; }

    // The form design: its text lines (CR LF after each) or the older binary form resource.
    // Always open for reading and writing.
    QBuffer Design;
    QByteArray DesignBytes() const { return Design.data(); }
    // Replaces the design and leaves the stream at its start.
    void SetDesignBytes(const QByteArray &bytes);

    QList<TStreamItem> Resources;

    // ---- Members ---------------------------------------------------------------------------
    TMemberList<TCacheProperty> Properties;
    TMemberList<TCacheMethod> Methods;
    TMemberList<TCacheQuery> Queries;
    TMemberList<TCacheParameter> Parameters;
    TMemberList<TCacheIndex> Indices;
    TMemberList<TForeignKey> ForeignKeys;
    TMemberList<TCacheTrigger> Triggers;
    TMemberList<TCacheProjection> Projections;
    TMemberList<TCacheUDLTextDefinition> UDLTexts;
    TStorageDefinitions Storages;

    // Frees every member, storage, the design, the resources and the undo entries; keywords,
    // names and flags stay.
    void ClearMembers();
    // Keywords (and state flags), storages, properties, methods, parameters, queries and the
    // design of the source; members are appended to what this class holds; resources are
    // cleared. Indices, foreign keys, triggers, projections and UDL texts are not copied.
    void Assign(const TCacheClass &source);
    void DoProgress(const QString &messageFormat, int percent);
    // The type kind of a type name (tkNone ... tkOther).
    static quint8 TypeKind(const QString &typeName) { return TypeKindOf(typeName); }
    // The server local that holds this class's definition object during a load or save:
    // "CClass" and the class name with blanks and dots as "a", reduced to letters and digits.
    QString ObjectVarName() const;

    // Each add appends a record with the name and this class's name and returns it; none
    // checks for an existing member of the same name.
    TCacheProperty *AddProperty(const QString &name);
    TCacheMethod *AddMethod(const QString &name);
    TCacheQuery *AddQuery(const QString &name);
    TCacheParameter *AddParameter(const QString &name);
    TCacheIndex *AddIndex(const QString &name);
    TForeignKey *AddForeignKey(const QString &name);
    TCacheTrigger *AddTrigger(const QString &name);
    // A projection gets no class name until a load sets it.
    TCacheProjection *AddProjection(const QString &name);
    // A UDL text that belongs to this class, appended to UDLTexts.
    TCacheUDLTextDefinition *AddUDLText(const QString &name);
    TStorageDefinition *AddStorage(const QString &name);
    // A UDL text record for the caller to put into UDLTexts or a property's UDLTexts.
    static TCacheUDLTextDefinition NewUDLText(const QString &name) { return TCacheUDLTextDefinition::New(name); }

    // Lookups compare the whole name exactly (letter case counts); the first match wins.
    int IndexOfProperty(const QString &name) const { return Properties.IndexOfName(name); }
    int IndexOfMethod(const QString &name) const { return Methods.IndexOfName(name); }
    int IndexOfQuery(const QString &name) const { return Queries.IndexOfName(name); }
    int IndexOfParameter(const QString &name) const { return Parameters.IndexOfName(name); }
    int IndexOfIndex(const QString &name) const { return Indices.IndexOfName(name); }
    int IndexOfForeignKey(const QString &name) const { return ForeignKeys.IndexOfName(name); }
    int IndexOfTrigger(const QString &name) const { return Triggers.IndexOfName(name); }
    int IndexOfProjection(const QString &name) const { return Projections.IndexOfName(name); }
    TCacheProperty *FindProperty(const QString &name) const { return Properties.FindByName(name); }
    TCacheQuery *FindQuery(const QString &name) const { return Queries.FindByName(name); }
    TCacheParameter *FindParameter(const QString &name) const { return Parameters.FindByName(name); }
    TCacheIndex *GetIndex(const QString &name) const { return Indices.FindByName(name); }
    TForeignKey *GetForeignKey(const QString &name) const { return ForeignKeys.FindByName(name); }
    TCacheTrigger *GetTrigger(const QString &name) const { return Triggers.FindByName(name); }
    // The method of that name; while the class is not Loaded, a method not in memory is fetched
    // from the server (LoadMethodFromServer) and looked up again. Server failures reach the caller.
    TCacheMethod *FindMethod(const QString &name);
    // The method in memory only, never asking the server.
    TCacheMethod *FindLoadedMethod(const QString &name) const { return Methods.FindByName(name); }

    // Remove and free the first member of that name; nothing when there is none.
    void DeleteProperty(const QString &name) { Properties.DeleteByName(name); }
    void DeleteMethod(const QString &name) { Methods.DeleteByName(name); }
    void DeleteQuery(const QString &name) { Queries.DeleteByName(name); }
    void DeleteParameter(const QString &name) { Parameters.DeleteByName(name); }

    // ---- Server dialect ---------------------------------------------------------------------
    // The server's major version (the whole leading number of the version word; 4 for a banner
    // without one), asked once per class object.
    int ServerMajorVersion();
    // The server's version as major*10+minor (42 for 4.2); asked until the answer is known.
    int ServerVersionNumber();
    // The class, its load and the method fetch address the %Dictionary family above major 4.
    bool UsesDictionaryFamily() { return ServerMajorVersion() > 4; }
    // The member and storage saves use the %Dictionary classes from version 4.2 on.
    bool SavesDictionaryMembers() { return ServerVersionNumber() >= versionCode(4, 2); }

    // ---- Design and resources ---------------------------------------------------------------
    bool IsFormClass() const { return IsForm; }
    // Rebuilds Design from the design methods and sets IsForm; nothing without DesignDefinition.
    void JoinDesignDefinition();
    // Writes Design into the design methods: removes DesignDefinition1..100, fills
    // DesignDefinition (created when missing) with the design lines as " ;" lines, the first one
    // replaced by the design surface's header, and cuts it into parts (SplitDesignDefinition).
    void WriteDesignDefinition();
    // Wraps a design method's code in "#if 0"/"#endif" (with wrap) and, when its code text is
    // longer than DesignPartLimit, moves the lines past the limit into continuation methods.
    void SplitDesignDefinition(TCacheMethod *method, bool wrap);
    static constexpr qint64 DesignPartLimit = 10024000;
    static QString DesignHeaderLine() { return QStringLiteral("object DesignForm: TDesignForm"); }

    // Appends a resource with a copy of the whole stream (from its start, wherever it stands);
    // answers its position in Resources. The stream's position is restored.
    int AddResource(const QString &name, QIODevice *stream, int startPos, int endPos);
    int AddResource(const QString &name, const QByteArray &data, int startPos, int endPos);
    void ClearResources() { Resources.clear(); }

    // ---- Loading from the server (classload.cpp) --------------------------------------------
    // Reads the class named by ClassName; with keywordsOnly the members in memory stay and only
    // keywords, storages and the design are read. A class the server lacks raises
    // ECacheObjectError; a failing request raises the connection's error, after the server
    // locals of the load have been killed.
    void LoadClassFromServer(bool keywordsOnly = false);
    // Reads the method object held in the server local and appends it to Methods.
    TCacheMethod *LoadMethodFromObject(const QByteArray &local);
    // Fetches one method of this class without loading the class; false when the server has
    // no such method.
    bool LoadMethodFromServer(const QString &methodName);
    // The BLOB stored under the name in ^BLOB into the stream; the stream is untouched when
    // there is none.
    void ReadBlobByName(const QString &name, QBuffer *stream);

    // Saves or closes the server object held in the local and checks the returned status;
    // a status that does not begin with "1" raises EDravexUserError.
    void SaveServerObject(const QByteArray &local);
    void CloseServerObject(const QByteArray &local);

    // ---- Saving and deleting (classsave.cpp) ------------------------------------------------
    // Writes the whole class into the server's dictionary; true when done, every failure raises.
    // The definition stored under the name is replaced only by the save's one final %Save, so a
    // save that stops part-way leaves the server's class as it was. A renamed class refuses to
    // overwrite another existing class of its new name; its old definition goes once the new
    // one is stored.
    bool SaveClassToServer();
    // Deletes the class on the server (OldName after a rename); withResources and a form class:
    // its BLOBs first.
    void DeleteFromServer(bool withResources);
    // Deletes every BLOB named "<class>." followed by anything.
    void DeleteClassBlobs();
    // Deletes the BLOB stored under the name in ^BLOB, when there is one.
    void DeleteBlobByName(const QString &name);
    // One writer per member kind; each takes the name of the local that holds the class object
    // (or, for a property's UDL text, the property object) and the record.
    void SaveProjection(const QByteArray &classLocal, const TCacheProjection &projection);
    // propertyName empty: a text of the class; otherwise a text of that property.
    void SaveUDLText(const QByteArray &ownerLocal, const TCacheUDLTextDefinition &text,
                     const QString &propertyName = QString());
    void SaveProperty(const QByteArray &classLocal, const TCacheProperty &property);
    void SavePropertyLegacy(const QByteArray &classLocal, const TCacheProperty &property);
    void SavePropertyDictionary(const QByteArray &classLocal, const TCacheProperty &property);
    void SaveMethod(const QByteArray &classLocal, const TCacheMethod &method);
    void SaveMethodLegacy(const QByteArray &classLocal, const TCacheMethod &method);
    void SaveMethodDictionary(const QByteArray &classLocal, const TCacheMethod &method);
    void SaveParameter(const QByteArray &classLocal, const TCacheParameter &parameter);
    void SaveParameterLegacy(const QByteArray &classLocal, const TCacheParameter &parameter);
    void SaveParameterDictionary(const QByteArray &classLocal, const TCacheParameter &parameter);
    void SaveQuery(const QByteArray &classLocal, const TCacheQuery &query);
    void SaveQueryLegacy(const QByteArray &classLocal, const TCacheQuery &query);
    void SaveQueryDictionary(const QByteArray &classLocal, const TCacheQuery &query);
    void SaveIndex(const QByteArray &classLocal, const TCacheIndex &index);
    void SaveIndexLegacy(const QByteArray &classLocal, const TCacheIndex &index);
    void SaveIndexDictionary(const QByteArray &classLocal, const TCacheIndex &index);
    void SaveForeignKey(const QByteArray &classLocal, const TForeignKey &key);
    void SaveTrigger(const QByteArray &classLocal, const TCacheTrigger &trigger);
    void SaveTriggerLegacy(const QByteArray &classLocal, const TCacheTrigger &trigger);
    void SaveTriggerDictionary(const QByteArray &classLocal, const TCacheTrigger &trigger);
    // Storages (storagesave.cpp). The writers fill defaults into the records they write.
    void SaveStorages(const QByteArray &classLocal, TStorageDefinitions &storages);
    void SaveStoragesLegacy(const QByteArray &classLocal, TStorageDefinitions &storages);
    void SaveStoragesDictionary(const QByteArray &classLocal, TStorageDefinitions &storages);
    void SaveSQLStorage(const QByteArray &storageLocal, TStorageDefinition &storage, TSQLDefinition &sql);

private:
    TMConnect &connection() const;

    QString FClassName;
    std::unique_ptr<TClassUndo> FUndo;
};

// Copies every keyword and the flags Loaded, Modified, Compiled and ExistsOnServer; names,
// IsForm, the connection, version caches, events, undo, members, storages, design and resources
// stay as they are.
void CopyClassKeywords(const TCacheClass &source, TCacheClass &target);
