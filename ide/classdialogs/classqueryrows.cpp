#include "ide/classdialogs/classqueryrows.h"

#include "core/listquery.h"
#include "core/listquerytarget.h"
#include "core/mconnect.h"
#include "core/objectholder.h"
#include "core/servertext.h"

TClassQueryRows RunClassQueryRows(TMConnect &connection, const QString &className, const QString &queryName,
                                  const QVariantList &args)
{
    TMListQuery listQuery;
    listQuery.SetName(QStringLiteral("CLQLocal"));
    PrepareClassQueryList(listQuery, &connection);
    ListQueryTarget target(listQuery);
    TMObjectHolder holder;
    holder.SetCacheConnect(&connection);
    holder.SetCacheListQuery(&target);
    holder.RunClassQuery(className, queryName, args);

    TClassQueryRows result;
    listQuery.GetFieldNames(result.Columns);
    for (int i = 0; i < listQuery.RowCount(); ++i) {
        QStringList row;
        for (const QByteArray &piece : listQuery.RowPieces(i))
            row << fromServer(piece);
        while (row.size() < result.Columns.size())
            row << QString();
        result.Rows.append(row);
    }
    listQuery.Close();
    return result;
}
