#pragma once
// TKorvelProject: one client application's project in memory (settings, the automatically
// created forms and eight item collections), loaded from and saved to the server in one of two
// storage modes fixed at construction:
//
//   global mode  the client reads and writes the nodes of ^KRVProject(<name>, ...) itself;
//                pictures live in named BLOBs of ^BLOB ("<project>.<picture>");
//   class mode   the client drives a server object of %KRVProject (%Library.KRVProject from
//                server version 4), which keeps the project in the same layout.
//
// The run-time engine reads ^KRVProject directly, so the node layout is a contract with it.
// Every text put between quotes in a server command has its double quotes doubled.

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TMConnect;

struct TFormItem {
    QString Name;   // class name
    QString Folder; // folder of the class in the project tree
    void Assign(const TFormItem &source) { *this = source; }
};

struct TImageItem {
    TImageItem() { Stream.open(QIODevice::ReadWrite); }
    TImageItem(const TImageItem &) = delete;
    TImageItem &operator=(const TImageItem &) = delete;
    QString Name;   // picture name, a file name with its extension
    QBuffer Stream; // the picture's bytes (owned)
    // The name and every byte of the source's stream, from its start.
    void Assign(const TImageItem &source);
    QByteArray bytes() const { return Stream.data(); }
    void setBytes(const QByteArray &bytes);
};

struct TStringTableItem {
    QString Locale;
    QStringList Strings; // lines id "=" text
    void Assign(const TStringTableItem &source) { *this = source; }
};

struct TRoutineItem {
    QString Name;      // with its extension (".MAC", ".INT", ".BAS", ".INC")
    QStringList Lines; // never stored with the project
    void Assign(const TRoutineItem &source) { *this = source; }
};

struct TCSPItem {
    QString Name;   // the page URL
    QString Folder; // the server file that holds the page
    QStringList Lines;
    void Assign(const TCSPItem &source) { *this = source; }
};

struct TGlobalItem {
    QString Name;
    void Assign(const TGlobalItem &source) { Name = source.Name; }
};

// An owning collection of one item class, in insertion order.
template <class T>
class TProjectCollection {
public:
    int Count() const { return int(FItems.size()); }
    T &operator[](int index) { return *FItems.at(size_t(index)); }
    const T &operator[](int index) const { return *FItems.at(size_t(index)); }
    // Appends a new empty item (duplicates allowed: the caller's business).
    T &Add()
    {
        FItems.push_back(std::make_unique<T>());
        return *FItems.back();
    }
    void Delete(int index) { FItems.erase(FItems.begin() + index); }
    void Clear() { FItems.clear(); }
    // Index of the first item of exactly that name (case counts), or -1.
    template <class Key>
    int IndexOf(const QString &name, Key key) const
    {
        for (size_t i = 0; i < FItems.size(); ++i) {
            if (key(*FItems[i]) == name)
                return int(i);
        }
        return -1;
    }
    int IndexOf(const QString &name) const
    {
        return IndexOf(name, [](const T &item) { return item.Name; });
    }
    T *Find(const QString &name)
    {
        const int i = IndexOf(name);
        return i < 0 ? nullptr : FItems[size_t(i)].get();
    }
    // The existing item of that name, or a new one appended with it.
    T &AddNamed(const QString &name)
    {
        if (T *found = Find(name))
            return *found;
        T &item = Add();
        item.Name = name;
        return item;
    }
    int Remove(const QString &name)
    {
        const int i = IndexOf(name);
        if (i >= 0)
            Delete(i);
        return i;
    }

private:
    std::vector<std::unique_ptr<T>> FItems;
};

class TKorvelProject {
public:
    using TAllowEvent = std::function<void(TKorvelProject *sender, const QString &name, bool &allow)>;
    using TNameEvent = std::function<void(TKorvelProject *sender, const QString &name)>;

    // connection: the program's data-module connection (not owned, must outlive the object).
    TKorvelProject(const QString &name, bool classMode, TMConnect *connection);
    ~TKorvelProject();
    TKorvelProject(const TKorvelProject &) = delete;
    TKorvelProject &operator=(const TKorvelProject &) = delete;

    QString Name;
    QString SavedName;
    QString Title;
    QString HelpFile;
    QString Icon;
    QString Locale;
    QString MainForm;
    QString LogoImage;
    qint32 LogoTime = 0;
    bool SingleInstance = false;
    QString PrePostRoutine;
    QString HookRoutine;
    QStringList AutoList; // lines form class "=" server variable

    TProjectCollection<TFormItem> Forms;
    TProjectCollection<TImageItem> Images;
    TProjectCollection<TImageItem> Icons;
    TProjectCollection<TRoutineItem> Includes;
    TProjectCollection<TRoutineItem> Routines;
    TProjectCollection<TCSPItem> CSPPages;
    TProjectCollection<TGlobalItem> Globals;
    TProjectCollection<TStringTableItem> StringTables;

    bool ClassMode() const { return FClassMode; }
    bool Modified = false;
    TMConnect *Connection() const { return FConnection; }

    TAllowEvent OnBeforeLoad;
    TAllowEvent OnBeforeSave;
    TNameEvent OnAfterLoad;
    TNameEvent OnAfterSave;
    TNameEvent OnClose;

    // ---- Item lookups (exact names; first match wins) -----------------------------------
    int IndexOfForm(const QString &name) const { return Forms.IndexOf(name); }
    int IndexOfImage(const QString &name) const { return Images.IndexOf(name); }
    int IndexOfIcon(const QString &name) const { return Icons.IndexOf(name); }
    int IndexOfStringTable(const QString &locale) const;
    TFormItem *FindForm(const QString &name) { return Forms.Find(name); }
    TRoutineItem *FindRoutine(const QString &name) { return Routines.Find(name); }
    TRoutineItem *FindInclude(const QString &name) { return Includes.Find(name); }
    TCSPItem *FindCSP(const QString &name) { return CSPPages.Find(name); }
    TGlobalItem *FindGlobal(const QString &name) { return Globals.Find(name); }
    TImageItem *FindImage(const QString &name) { return Images.Find(name); }
    TImageItem *FindIcon(const QString &name) { return Icons.Find(name); }
    TFormItem &AddForm(const QString &name) { return Forms.AddNamed(name); }
    TRoutineItem &AddRoutine(const QString &name) { return Routines.AddNamed(name); }
    TRoutineItem &AddInclude(const QString &name) { return Includes.AddNamed(name); }
    TCSPItem &AddCSP(const QString &name) { return CSPPages.AddNamed(name); }
    TGlobalItem &AddGlobal(const QString &name) { return Globals.AddNamed(name); }
    TImageItem &AddImage(const QString &name) { return Images.AddNamed(name); }
    TImageItem &AddIcon(const QString &name) { return Icons.AddNamed(name); }
    int RemoveRoutine(const QString &name) { return Routines.Remove(name); }
    int RemoveInclude(const QString &name) { return Includes.Remove(name); }
    int RemoveCSP(const QString &name) { return CSPPages.Remove(name); }
    int RemoveGlobal(const QString &name) { return Globals.Remove(name); }

    // The server variable AutoList gives for a form class; "" when the class is not there.
    QString AutoVariable(const QString &formClass) const;

    // ---- Storage -----------------------------------------------------------------------
    void LoadProject();
    void SaveProject(bool force);
    void SaveProjectAs(const QString &newName);
    // Raises EDravexUserError "Invalid format of project global." unless the header node is
    // the $LIST ("KRVP", Name) exactly.
    void CheckHeader();
    bool ProjectExists(const QString &name);
    static bool ProjectExists(TMConnect *connection, const QString &name, bool classMode);
    static void DeleteProject(TMConnect *connection, const QString &name, bool classMode);
    int ServerVersion();

    // ---- Named BLOBs ---------------------------------------------------------------------
    // The id of the first BLOB filed under the name, or 0 when there is none.
    static int NamedBlobId(TMConnect *connection, const QString &blobName);
    // Reads the named BLOB into stream; leaves stream untouched when there is no such BLOB.
    static void ReadNamedBlob(TMConnect *connection, const QString &blobName, QBuffer *stream);
    // Writes the whole stream into the named BLOB, creating it when it does not exist.
    static void WriteNamedBlob(TMConnect *connection, const QString &blobName, QIODevice *stream);
    // "<project>.<picture>": the picture name is kept whole, dots included.
    static QString PictureBlobName(const QString &project, const QString &picture)
    {
        return project + QLatin1Char('.') + picture;
    }

    // The header node's value for a project name.
    static QByteArray headerValue(const QString &name);
    // ^KRVProject("<name>") with the name quote-doubled; more subscripts follow as given.
    static QByteArray nodeReference(const QString &name, const QStringList &subscripts = {});

    // The server variable that holds the class-mode object during one load or save.
    static QByteArray projectTempVariable() { return QByteArrayLiteral("ProjectTempOref"); }
    // The largest piece of a picture sent or read per request in class mode.
    static constexpr int StreamPieceSize = 15360;

private:
    void SaveToGlobal();
    void LoadFromGlobal();
    void SaveToClass();
    void LoadFromClass();
    void WriteServerStream(const QByteArray &streamReference, const QByteArray &bytes);
    QByteArray ReadServerStream(const QByteArray &streamReference);
    QByteArray serverClassName();

    bool FClassMode;
    TMConnect *FConnection;
};
