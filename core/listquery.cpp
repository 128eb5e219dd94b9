#include "core/listquery.h"

#include "core/mconnect.h"

namespace {

// Installs a handler for the connection's groups for one request and puts the previous one
// back afterwards, so no handler outlives the request (or the data set it belongs to).
class GroupReadScope {
public:
    GroupReadScope(TMConnect &connection, TMConnect::TMConnectGroupRead handler)
        : FConnection(connection), FSaved(std::move(connection.OnGroupRead))
    {
        FConnection.OnGroupRead = std::move(handler);
    }
    ~GroupReadScope() { FConnection.OnGroupRead = std::move(FSaved); }
    GroupReadScope(const GroupReadScope &) = delete;
    GroupReadScope &operator=(const GroupReadScope &) = delete;

private:
    TMConnect &FConnection;
    TMConnect::TMConnectGroupRead FSaved;
};

} // namespace

TMListQuery::TMListQuery() = default;

TMListQuery::~TMListQuery()
{
    closeBeforeDestruction();
}

void TMListQuery::SetDelimiter(const QString &text)
{
    if (!text.isEmpty())
        FDelimiter = static_cast<char>(text.at(0).unicode() & 0xFF);
}

void TMListQuery::CheckConnection()
{
    TMConnect *connection = CacheConnect();
    if (!connection)
        throw EMListQueryError(QStringLiteral("CacheConnect property is absent"));
    if (!connection->Active())
        connection->SetActive(true);
    if (!connection->Active())
        throw EMListQueryError(QStringLiteral("Cannot activate CacheConnect property"));
}

void TMListQuery::AppendRow(TMConnect *, const QByteArray &group, bool &)
{
    AddRow(group, FDelimiter);
}

void TMListQuery::ReplaceCurrentRow(TMConnect *, const QByteArray &group, bool &)
{
    if (!FNewRecord)
        return;
    FNewRecord->values.clear();
    const QByteArrayList pieces = group.isEmpty() ? QByteArrayList() : group.split(FDelimiter);
    for (const QByteArray &piece : pieces)
        FNewRecord->values.append(QVariant(piece));
}

void TMListQuery::runWithHandler(int kind, void (TMListQuery::*handler)(TMConnect *, const QByteArray &, bool &))
{
    GroupReadScope scope(*CacheConnect(), [this, handler](TMConnect *sender, const QByteArray &group, bool &go) {
        (this->*handler)(sender, group, go);
    });
    RunQuery(kind);
}

void TMListQuery::select()
{
    beginFill();
    try {
        runWithHandler(qkSelect, &TMListQuery::AppendRow);
    } catch (...) {
        endFill();
        // A failed open or refresh keeps no half of the rows.
        ClearRows();
        throw;
    }
    endFill();
}

void TMListQuery::InternalOpen()
{
    ClearRows();
    if (Designing())
        return;
    CheckConnection();
    select();
}

void TMListQuery::InternalClose()
{
    ClearRows();
}

void TMListQuery::InternalRefresh()
{
    if (Designing())
        return;
    CheckConnection();
    beginFill();
    ClearRows();
    endFill();
    select();
}

void TMListQuery::InternalPost(const TRecordBuffer &, bool)
{
    FNewRecordOnServer = false;
    if (Designing())
        return;
    CheckConnection();
    RunQuery(qkUpdate);
}

void TMListQuery::InternalDelete(int)
{
    if (Designing())
        return;
    CheckConnection();
    RunQuery(qkDelete);
}

void TMListQuery::NewRecordHook(TRecordBuffer &buffer)
{
    if (Designing())
        return;
    CheckConnection();
    FNewRecord = &buffer;
    try {
        runWithHandler(qkCreate, &TMListQuery::ReplaceCurrentRow);
    } catch (...) {
        FNewRecord = nullptr;
        throw;
    }
    FNewRecord = nullptr;
    FNewRecordOnServer = true;
}
