#pragma once
// The expression before the caret, split at its dots, and the server class it stands for,
// worked out from the lines above it; and the routine-label parsing that completion, hints and
// the label box share.

#include <QString>
#include <QStringList>

class TClassMemberProvider;

namespace insight {

// The end marker of every segment list.
inline const QString kEndMarker = QStringLiteral("MApplication");

bool IsIdentChar(QChar c);
bool IsLabelChar(QChar c);

// ObjectScript: ".." reads as "%this."; quotes are dropped. With inCall the scan starts before
// the "(" that opens the argument list the caret is in.
void ScanExpression(const QString &text, QStringList &segments, QString &expression, bool inCall);
// Basic: strings are kept whole; a comment before the caret gives nothing.
void ScanBasicExpression(const QString &text, QStringList &segments, QString &expression, bool inCall);

struct TInferContext {
    QStringList Segments;
    QStringList Lines;      // where assignments are looked for
    QString FormalSpec;     // the arguments of the method or label the caret is in
    bool MethodEditor = false;
    QString CurrentClass;   // the class shown in the class editor
    QStringList ClassList;  // for $SYSTEM
    bool ClassMethodsOnly = false;
    // Results.
    QString ClassName;
    int ResolvedCount = 0;
    QString ArgumentList;
    // Why a class could not be opened, when that stopped the walk.
    QString Error;
};

bool InferClass(TClassMemberProvider &provider, TInferContext &context);
bool InferBasicClass(TClassMemberProvider &provider, TInferContext &context);

// The position of the ")" that closes the "(" at position; -1 when none.
int FindClosingParen(const QString &text, int position);
QString LineLabel(const QString &line);
void CollectLabels(const QStringList &lines, QStringList &target);
bool ParseLabelLine(const QString &line, QString &name, QString &arguments);
// "name=arguments" per label line, sorted.
QStringList BuildLabelTable(const QStringList &lines);
bool FindLabelArguments(const QStringList &lines, QString name, QString &arguments);
QString EnclosingLabelArguments(const QStringList &lines, int lineIndex);
QString IncludeListOfText(const QStringList &lines);

} // namespace insight
