#pragma once
// How the design-time class registry is filled: the enumeration and set tables of the run-time
// wrappers, and declaration texts for everything else. A declaration text holds lines of these
// forms (blank lines and lines starting with "#" are ignored):
//
//     enum TListBoxStyle(lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable)
//     set TGridOptions of TGridOption(goFixedVertLine, goFixedHorzLine)
//     set TAnchors of TAnchorKind
//     event TKeyEvent(Sender: TObject; var Key: Word; Shift: TShiftState)
//     class CButton : TButton control designer page=Standard image=5
//       TabOrder: TTabOrder @always
//       Font: TFont @unless=ParentFont
//       Data: TBinary @defined
//       Caption: TCaption = 'OK'
//
// A class line names the class, its parent and optionally its role (persistent, component,
// control, collection, item, strings, graphic; inherited from the parent when missing), a
// collection's item class (items=...), its palette page and image, and "designer" for a class a
// design may name in a block header. Each indented line below it declares one property: name,
// type, an optional default after "=" in design text form, and options: @always (written whatever
// its value), @never (never written), @unless=Prop (written only while Prop is False), @defined
// (streamed by the class itself), @readonly.

#include "ide/designer/designregistry.h"

#include <QByteArray>

class TDesignRegistryBuilder {
public:
    explicit TDesignRegistryBuilder(TDesignRegistry &registry) : FRegistry(registry) {}

    void addEnum(const TMEnumInfo &info);
    void addEnum(const QString &typeName, const TMEnumInfo &info);
    void addSet(const QString &setName, const TMEnumInfo &members);
    void addIdentMap(const TDesignIdentMap *map);
    void addText(const char *text);
    // Resolves every class and property; raises EDesignRegistryError naming the first problem.
    void finish();

private:
    struct PendingClass {
        QString name;
        QString parent;
        QStringList options;
        QStringList propertyLines;
        int line = 0;
    };
    [[noreturn]] void fail(const QString &message) const;
    void declareEnum(const QString &line, bool isSet);
    void declareEvent(const QString &line);
    TDesignClass *pendingClass(const QString &name) const;
    void buildProperties(TDesignClass &cls, const PendingClass &pending);
    void resolveType(TDesignProperty &p, const QString &typeName, const PendingClass &pending);
    void computeAll(TDesignClass &cls, QSet<const TDesignClass *> &done);

    TDesignRegistry &FRegistry;
    QList<PendingClass> FPending;
    QString FContext;
};

// The declaration texts (designclasses_*.cpp) and the tables taken from the run-time wrappers
// (designtypes.cpp).
namespace designdata {
void registerRuntimeTables(TDesignRegistryBuilder &builder);
const char *typeTables();
const char *baseClasses();
const char *standardClasses();
const char *additionalClasses();
const char *win32Classes();
const char *reportAndDataClasses();
const char *dialogClasses();
const char *chartClasses();
const char *paletteTable();
} // namespace designdata
