#pragma once
// TMListQuery: the concrete data set over server query texts. Opening runs its Select query and
// makes one row of every group the server sends back (the last group is the query function's
// quit value and is dropped); inserting runs its Create query and takes the row the server
// sends as the new record; posting runs its Update query, deleting its Delete query.
//
// While its own Select or Create request runs it is the connection's OnGroupRead handler; the
// handler in place before is put back when the request ends, also when it fails.

#include "core/cachedataset.h"

class TMListQuery : public TMCacheDataSet {
public:
    TMListQuery();
    ~TMListQuery() override;

    // One character; writing a text takes its first character, the empty text changes nothing.
    char Delimiter() const { return FDelimiter; }
    void SetDelimiter(const QString &text);

    // Makes sure the connection is set and active: EMListQueryError "CacheConnect property is
    // absent" or "Cannot activate CacheConnect property" before any request is sent.
    void CheckConnection();

    // OnGroupRead handlers while the Select and the Create query run.
    void AppendRow(TMConnect *sender, const QByteArray &group, bool &continueReading);
    void ReplaceCurrentRow(TMConnect *sender, const QByteArray &group, bool &continueReading);

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalRefresh() override;
    void InternalPost(const TRecordBuffer &buffer, bool inserting) override;
    void InternalDelete(int index) override;
    void NewRecordHook(TRecordBuffer &buffer) override;

private:
    void runWithHandler(int kind, void (TMListQuery::*handler)(TMConnect *, const QByteArray &, bool &));
    void select();

    char FDelimiter = '~';
    TRecordBuffer *FNewRecord = nullptr;
};
