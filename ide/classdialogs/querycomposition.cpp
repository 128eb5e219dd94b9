#include "ide/classdialogs/querycomposition.h"

#include "core/classnames.h"

#include <QRegularExpression>

const QStringList &ConditionOperatorNames()
{
    static const QStringList names = {
        QStringLiteral("equals"),       QStringLiteral("not equals"),
        QStringLiteral("less than"),    QStringLiteral("less than or equal"),
        QStringLiteral("greater than"), QStringLiteral("greater than or equal"),
        QStringLiteral("starts with"),
    };
    return names;
}

QString ConditionOperatorSymbol(int index)
{
    static const QStringList symbols = {
        QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),           QStringLiteral("<="),
        QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("%STARTSWITH"),
    };
    return index >= 0 && index < symbols.size() ? symbols.at(index) : symbols.first();
}

QStringList ParameterExpressions(const QString &formalSpec)
{
    QStringList result;
    if (formalSpec.isEmpty())
        return result;
    const QStringList pieces = formalSpec.split(QLatin1Char(','));
    for (const QString &piece : pieces)
        result << QLatin1Char(':') + piece.section(QLatin1Char(':'), 0, 0);
    return result;
}

QString ComposeSelectList(const QList<TQueryColumn> &columns)
{
    QStringList texts;
    for (const TQueryColumn &column : columns)
        texts << column.Text;
    return texts.join(QLatin1Char(','));
}

QString ComposeRowSpec(const QList<TQueryColumn> &columns)
{
    QStringList items;
    for (const TQueryColumn &column : columns) {
        // A column always carries its record; should one come without, its path's last name
        // still gives the column a name rather than an empty item.
        if (column.Property)
            items << QStringLiteral("%1:%2").arg(column.Property->Name, column.Property->Type);
        else
            items << QStringLiteral("%1:").arg(column.Text.section(QRegularExpression(QStringLiteral("->|_")), -1));
    }
    return items.join(QLatin1Char(','));
}

bool ComposeContainsId(const QList<TQueryColumn> &columns)
{
    for (const TQueryColumn &column : columns) {
        if (column.Text == QLatin1String("ID"))
            return true;
    }
    return false;
}

QString ComposeWhere(const QList<TQueryCondition> &conditions)
{
    QString text;
    for (int i = 0; i < conditions.size(); ++i) {
        const TQueryCondition &row = conditions.at(i);
        if (i > 0)
            text += row.Connective;
        text += QStringLiteral("(%1 %2 %3)").arg(row.Field, row.Symbol, row.Expression);
    }
    return text;
}

QString ComposeOrderBy(const QList<TQueryOrder> &orders)
{
    QStringList items;
    for (const TQueryOrder &row : orders)
        items << (row.Direction == QLatin1String("Ascending") ? row.Field : row.Field + QStringLiteral(" DESC"));
    return items.join(QStringLiteral(" ,"));
}

QString ComposeSqlQuery(const QString &className, const QList<TQueryColumn> &columns,
                        const QList<TQueryCondition> &conditions, const QList<TQueryOrder> &orders)
{
    const QString crlf = QStringLiteral("\r\n");
    QString sql = QStringLiteral("SELECT %1").arg(ComposeSelectList(columns)) + crlf;
    sql += QStringLiteral("FROM %1").arg(className.section(QLatin1Char('.'), -1)) + crlf;
    if (!conditions.isEmpty())
        sql += QStringLiteral("WHERE %1").arg(ComposeWhere(conditions)) + crlf;
    if (!orders.isEmpty())
        sql += QStringLiteral("ORDER BY %1").arg(ComposeOrderBy(orders)) + crlf;
    return sql;
}

void ComposeQuery(TCacheQuery &query, const QString &className, const TQueryWizardAnswers &answers,
                  int serverMajorVersion)
{
    query.Type = ClassNameForServer(QStringLiteral("%SQLQuery"), serverMajorVersion);
    query.FormalSpec = answers.FormalSpec;
    query.Description = answers.Description;
    query.Parameters << QStringLiteral("%1=%2").arg(QStringLiteral("CONTAINID"),
                                                    ComposeContainsId(answers.Columns) ? QStringLiteral("1")
                                                                                       : QStringLiteral("0"));
    query.Parameters << QStringLiteral("%1=%2").arg(QStringLiteral("ROWSPEC"), ComposeRowSpec(answers.Columns));
    query.SqlQuery = ComposeSqlQuery(className, answers.Columns, answers.Conditions, answers.Orders);
}
