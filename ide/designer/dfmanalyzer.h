#pragma once
// TDFMAnalyzer: turns a form design into the server code that builds the form at run time.
//
// A form class keeps its design (the design text) in its DesignDefinition methods; at run time
// nothing reads that text. The generated members do the work: Initialization creates the form
// object and every component through the server's %TM classes, sets their properties with
// SetMultiProperty and binds their events; %OnNew runs it; LoadResources reads the binary data
// of the design (pictures, image lists, the form's icon, report templates) back from the stored
// DesignDefinition into the form object's Resources; Destroy removes those resources again.
//
//     TDFMAnalyzer a(cls.DesignBytes(), true, optimized);
//     a.GenerateFormCode(cls, false);   // cls now holds the generated members
//
// One analyser serves one design and one operation. It reads the whole design and checks every
// value before it changes anything: a design naming an unknown class, a picture of an unknown
// kind, or a value that would not be a plain literal or name in server code is refused with
// EDravexUserError (or the registry's EDesignRegistryError) and the class is left as it was.

#include "ide/classmodel/cacheclass.h"
#include "ide/designer/designregistry.h"
#include "core/classnames.h" // IsServerClassName

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

struct TDFMWarning {
    QString Text;
    QString MethodName; // the method the warning is about ("Initialization")
};

class TDFMAnalyzer {
public:
    // Reads the whole stream from position 0; a binary form resource (isText false) is converted
    // to design text first. Raises EFormStreamError for a binary form that cannot be read.
    TDFMAnalyzer(QIODevice *design, bool isText, bool optimized);
    TDFMAnalyzer(const QByteArray &design, bool isText, bool optimized);
    ~TDFMAnalyzer();
    TDFMAnalyzer(const TDFMAnalyzer &) = delete;
    TDFMAnalyzer &operator=(const TDFMAnalyzer &) = delete;

    // Rewrites the generated members of the class. With warn (the form wizard and the imports)
    // identifier values of integer properties are listed in Warnings() and missing event methods
    // are created; without it (saving from the designer) existing event methods get their
    // argument header refreshed.
    void GenerateFormCode(TCacheClass &cls, bool warn);
    // The older layout, whose binary properties name resources of the class: rebuilds the design
    // with the data in place (hex blocks), leaves it in the class's design stream and in
    // DesignDefinition, and clears the resources. A resource the design names but the class
    // lacks raises EDravexUserError before anything changes.
    void BuildDesignDefinition(TCacheClass &cls);
    // The ReportForm values (without their quotes) of the report components, in design order.
    void ListReportForms(QStringList &list) const;
    // The class the design's first line names (the text after its first ": ").
    QString GetFormClassName() const;

    // Splits a method whose code is longer than MethodPartLimit characters (each line counted
    // with its CR LF) into continuation methods Name1, Name2 ..., chaining each part to the next
    // with " d ..Name<n>(args)" and " q".
    static void SplitLongMethod(TCacheClass &cls, TCacheMethod *method, const QString &args);
    static constexpr qint64 MethodPartLimit = 10024000;

    const QList<TDFMWarning> &Warnings() const { return FWarnings; }
    const QStringList &Lines() const { return FLines; }
    bool Optimized() const { return FOptimized; }

private:
    struct Walk;
    QStringList FLines;
    bool FOptimized = false;
    QList<TDFMWarning> FWarnings;
};

// The code of LoadResources for the class's resources: each resource's hex text is read from the
// stored design (positions as the analyser recorded them) and turned back into bytes. Positions
// past the first design method are read from the continuation method that holds them.
QStringList LoadResourcesCode(const TCacheClass &cls, const QStringList &designLines, const QString &qualifiedClassName);

// The KorvelDesignVersion property ("3") that marks a class as holding a current design; added
// when missing, never changed.
void EnsureDesignVersionProperty(TCacheClass &cls);

// ---- Event methods ----------------------------------------------------------------------------

// Inserts the generated header of an event method at the top of code: the Args format line, the
// new line and the unpacking lines of the event's parameters, and " ;Beginning of user code".
// Answers the parameter names joined by ",".
QString BuildArgsUnpacking(const TDesignEventType &event, QStringList &code);
// Finds or adds the method Name, sets its formal spec "Args:%String" and gives it the generated
// header, " ;End of user code", the line that sends changed arguments back and " q". Raises
// EDravexUserError for a name that is no method name.
TCacheMethod *CreateEventMethod(TCacheClass &cls, const QString &name, const TDesignEventType &event);
// Replaces the generated header of an existing event method (every line up to the user-code
// start) by a fresh one; the developer's code stays. False when the method has no user-code
// start.
bool RefreshEventMethodHeader(TCacheMethod &method, const TDesignEventType &event);

// ---- Checks on names that go into server code ---------------------------------------------------

// An identifier of the design language: a letter or "_", then letters, digits and "_".
bool IsDesignIdentifier(const QString &text);
// A method or property name of a server class: an optional "%", a letter, letters and digits.
bool IsServerMemberName(const QString &text);
