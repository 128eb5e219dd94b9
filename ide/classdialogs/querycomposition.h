#pragma once
// The text of a query the query wizard composes: the select list, the row specification and
// CONTAINID from the chosen columns, the WHERE text from the condition rows, the ORDER BY text
// from the order rows, and the query record made of them. Kept apart from the wizard's window so
// that what a query reads like can be checked without one.

#include "core/memberrecords.h"

#include <QList>
#include <QString>
#include <QStringList>

// One result column: its path text (Company->Name, Home_City, Name) and the record of the
// property at the end of the path.
struct TQueryColumn {
    QString Text;
    const TCacheProperty *Property = nullptr;
};

// One WHERE row: "AND", "OR" or empty (first row), field, operator symbol, expression.
struct TQueryCondition {
    QString Connective;
    QString Field;
    QString Symbol;
    QString Expression;
};

// One ORDER BY row: field and "Ascending" or "Descending".
struct TQueryOrder {
    QString Field;
    QString Direction;
};

// The operator choices of the wizard's condition combo, and the symbol each writes.
const QStringList &ConditionOperatorNames();
// The symbol of the choice at index; "=" for an index outside the table, so a row always
// carries an operator.
QString ConditionOperatorSymbol(int index);

// The choices of the expression combo: ":" and the name before the first ':' of each piece of the
// formal specification cut at ','. Pieces are not trimmed.
QStringList ParameterExpressions(const QString &formalSpec);

QString ComposeSelectList(const QList<TQueryColumn> &columns);
// "Name:Type" of every column's property, joined by ",".
QString ComposeRowSpec(const QList<TQueryColumn> &columns);
// True when one column reads exactly "ID".
bool ComposeContainsId(const QList<TQueryColumn> &columns);
// (Age > :a)AND(Name %STARTSWITH :n)
QString ComposeWhere(const QList<TQueryCondition> &conditions);
// A ,B DESC
QString ComposeOrderBy(const QList<TQueryOrder> &orders);
// SELECT, FROM (the class name's last '.' piece), then WHERE and ORDER BY when there are rows;
// every line ends in CR LF.
QString ComposeSqlQuery(const QString &className, const QList<TQueryColumn> &columns,
                        const QList<TQueryCondition> &conditions, const QList<TQueryOrder> &orders);

// What the wizard's answers make of a new query record.
struct TQueryWizardAnswers {
    QString FormalSpec;
    QString Description;
    QList<TQueryColumn> Columns;
    QList<TQueryCondition> Conditions;
    QList<TQueryOrder> Orders;
};

// Fills the query: Type "%SQLQuery" in the server version's spelling, FormalSpec, Description,
// the CONTAINID and ROWSPEC parameters appended, SqlQuery.
void ComposeQuery(TCacheQuery &query, const QString &className, const TQueryWizardAnswers &answers,
                  int serverMajorVersion);
