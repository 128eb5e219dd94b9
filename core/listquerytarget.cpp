#include "core/listquerytarget.h"

#include "core/listquery.h"

bool ListQueryTarget::isQueryActive() const { return FListQuery.Active(); }

void ListQueryTarget::setQueryActive(bool active) { FListQuery.SetActive(active); }

void ListQueryTarget::clearFieldDefinitions() { FListQuery.FieldDefs().Clear(); }

void ListQueryTarget::addStringFieldDefinition(const QString &name)
{
    FListQuery.FieldDefs().Add(name, ftString);
}

void ListQueryTarget::setSelectQueryText(const QString &text) { FListQuery.CacheQueries().SetSelectQuery(text); }

void ListQueryTarget::moveToFirstRow() { FListQuery.First(); }

void PrepareClassQueryList(TMListQuery &listQuery, TMConnect *connection)
{
    listQuery.SetCacheConnect(connection);
    listQuery.SetDelimiter(QStringLiteral("~"));
    TMQueries queries;
    const QString nothing = QStringLiteral(" q \"\"");
    queries.SetSelectQuery(nothing);
    queries.SetCreateQuery(nothing);
    queries.SetUpdateQuery(nothing);
    queries.SetDeleteQuery(nothing);
    listQuery.SetCacheQueries(queries);
}
