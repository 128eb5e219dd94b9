#pragma once
// The list query as the object holder's target: the holder talks to an interface so that it
// does not depend on the data-set framework; this adapter puts a TMListQuery behind it.
//
//   TMListQuery CLQ;  ListQueryTarget target(CLQ);  holder.SetCacheListQuery(&target);

#include "core/objectholder.h"

class TMConnect;
class TMListQuery;

// Readies a list query on the connection for the class queries an object holder runs into it:
// delimiter "~" and queries that do nothing, since the holder puts its own select text and
// columns in place for every query it runs.
void PrepareClassQueryList(TMListQuery &listQuery, TMConnect *connection);

class ListQueryTarget final : public IClassQueryTarget {
public:
    explicit ListQueryTarget(TMListQuery &listQuery) : FListQuery(listQuery) {}

    TMListQuery &listQuery() const { return FListQuery; }

    bool isQueryActive() const override;
    void setQueryActive(bool active) override;
    void clearFieldDefinitions() override;
    void addStringFieldDefinition(const QString &name) override;
    void setSelectQueryText(const QString &text) override;
    void moveToFirstRow() override;

private:
    TMListQuery &FListQuery;
};
