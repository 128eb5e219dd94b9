#pragma once
// What the code editor knows of the server languages without asking the server: the
// ObjectScript and Basic built-ins with their argument templates, the "#define" macros visible
// to the edited text, and the members of the Basic Err object and of the %SYSTEM classes.
//
// Every table fills the two parallel lists of the completion popup: display texts of the form
// "name=kind rest" and one insertion key per display text.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct TCFunc {
    QString Name;         // lower case, with the leading "$" for ObjectScript
    QString Abbreviation; // lower case; empty for Basic
    QString Template;     // the text between the call's parentheses
    int Kind = 0;         // 0 function, 1 special variable
};

class TCustomFuncInfo {
public:
    virtual ~TCustomFuncInfo() = default;

    void AddFunction(const QString &name, const QString &abbreviation, const QString &templ);
    void AddVariable(const QString &name, const QString &abbreviation);
    int Count() const { return int(FFuncs.size()); }
    const TCFunc &At(int index) const { return FFuncs.at(size_t(index)); }

    // Built on first use and kept.
    const QStringList &ItemList();
    const QStringList &InsertList();

    // The template of the first record, in table order, whose name or abbreviation equals the
    // text without regard to case; empty when none does (a special variable answers empty too).
    QString FindTemplate(const QString &text) const;
    // The template up to its first optional part, then "..."; a template without one whole.
    static QString ShortTemplate(const QString &templ);

private:
    void BuildLists();
    std::vector<TCFunc> FFuncs;
    QStringList FItems;
    QStringList FKeys;
};

// ObjectScript: 107 functions, then 37 special variables.
class TCacheFuncInfo : public TCustomFuncInfo {
public:
    TCacheFuncInfo();
};

// Basic: 69 functions without abbreviations.
class TCacheBasicFuncInfo : public TCustomFuncInfo {
public:
    TCacheBasicFuncInfo();
};

// Where include routines come from: their lines (a missing routine has none) and their server
// time stamp. The cache reads an include again only when its stamp changed, so a completion on
// "$$$" costs one stamp request per include, not a whole routine.
class TIncludeCache {
public:
    std::function<QStringList(const QString &routineName)> ReadLines;
    std::function<QString(const QString &routineName)> TimeStamp;

    QStringList Lines(const QString &routineName);
    int Reads() const { return FReads; }
    void Clear() { FEntries.clear(); }

private:
    struct TEntry {
        QString Stamp;
        QStringList Lines;
    };
    QHash<QString, TEntry> FEntries;
    int FReads = 0;
};

// The macros of a text and of its include routines (names without ".INC", comma-separated).
class TCacheDefineInfo {
public:
    using TLineReader = std::function<QStringList(const QString &routineName)>;

    TCacheDefineInfo(TLineReader reader, const QString &text, const QString &includes);
    void Reload(const QString &includes, const QString &text);
    // Adds the macros defined in the lines; an include name marks where they came from.
    void ScanDefines(const QString &includeName, const QStringList &lines);

    QStringList Items;
    QStringList Keys;

private:
    TLineReader FReader;
};

class TCacheSystemObjectHolder {
public:
    struct TComponent {
        QString Name;
        int Kind = 0; // 0 property, 1 method
        QString Signature;
    };

    void AddProperty(const QString &name, const QString &type);
    void AddMethod(const QString &name, const QString &templ);
    void FillLists(QStringList &items, QStringList &keys) const;
    // The type of the property of exactly that name; "(none)" when it has none; empty when
    // there is no such property.
    QString PropertyType(const QString &name) const;
    const std::vector<TComponent> &Members() const { return FMembers; }

private:
    std::vector<TComponent> FMembers;
};

// The Basic Err object.
class TCacheSystemObjectErr : public TCacheSystemObjectHolder {
public:
    TCacheSystemObjectErr();
};

// One property per "%SYSTEM.X" class of the class list (no deeper packages), typed with it.
class TCacheSystemObjectSystem : public TCacheSystemObjectHolder {
public:
    explicit TCacheSystemObjectSystem(const QStringList &classList);
};
