#include "testsupport.h"

#include <memory>

namespace {

// Records kept as "~"-delimited texts and produced by a query function of the master's values,
// as the server query data sets keep theirs: the framework's store and field hooks are all
// such a data set needs.
class TextRowsDataSet : public TDataSet {
public:
    std::function<QStringList(const QVariantList &masterValues)> query;
    int queryRuns = 0;
    QStringList rows;
    ~TextRowsDataSet() override { closeBeforeDestruction(); }

protected:
    void InternalOpen() override { runQuery(); }
    void InternalClose() override { rows.clear(); }
    void InternalRefresh() override { runQuery(); }
    int storeRecordCount() const override { return static_cast<int>(rows.size()); }
    void storeFetch(int index, TRecordBuffer &buffer) const override
    {
        for (const QString &piece : rows[index].split(QLatin1Char('~')))
            buffer.values.append(piece);
    }
    TBookmark storeBookmark(int index) const override { return QByteArray::number(index); }
    int storeIndexOfBookmark(const TBookmark &bookmark) const override
    {
        bool ok = false;
        const int i = bookmark.toInt(&ok);
        return ok && i >= 0 && i < rows.size() ? i : -1;
    }
    void storeUpdate(int index, const TRecordBuffer &buffer) override
    {
        QStringList pieces;
        for (const QVariant &v : buffer.values)
            pieces.append(v.toString());
        rows[index] = pieces.join(QLatin1Char('~'));
    }
    int storeInsert(int, const TRecordBuffer &buffer) override
    {
        rows.append(QString());
        storeUpdate(static_cast<int>(rows.size()) - 1, buffer);
        return static_cast<int>(rows.size()) - 1;
    }
    void storeDelete(int index) override { rows.removeAt(index); }
    // A field reads its piece in its own type; conversion errors reach the reader.
    QVariant GetFieldData(const TField *field, const TRecordBuffer &buffer) const override
    {
        return fieldValueFromText(field->DataType(), buffer.values.value(field->FieldNo() - 1).toString(),
                                  field->FieldName());
    }
    void SetFieldData(const TField *field, TRecordBuffer &buffer, const QVariant &native) override
    {
        while (buffer.values.size() < field->FieldNo())
            buffer.values.append(QString());
        buffer.values[field->FieldNo() - 1] = fieldValueToText(field->DataType(), native);
    }

private:
    void runQuery()
    {
        ++queryRuns;
        QVariantList values;
        const bool haveMaster = masterValues(&values);
        rows = query && (haveMaster || !MasterSource()) ? query(values) : QStringList();
    }
};

struct Orders {
    KMemoryDataSet orders;
    TDataSource ordersSource{&orders};
    KMemoryDataSet lines;
    TDataSource linesSource{&lines};
    RecordingLink linesLink;
    Orders()
    {
        orders.FieldDefs().Add(QStringLiteral("OrderID"), ftInteger);
        for (int i = 1; i <= 3; ++i)
            orders.AppendRow({i});
        lines.FieldDefs().Add(QStringLiteral("Order"), ftInteger);
        lines.FieldDefs().Add(QStringLiteral("Item"), ftString);
        lines.AppendRow({1, QStringLiteral("1a")});
        lines.AppendRow({2, QStringLiteral("2a")});
        lines.AppendRow({1, QStringLiteral("1b")});
        lines.AppendRow({3, QStringLiteral("3a")});
        lines.SetMasterSource(&ordersSource);
        lines.SetMasterFields(QStringLiteral("OrderID"));
        lines.SetDetailFields(QStringLiteral("Order"));
        linesLink.SetDataSource(&linesSource);
        orders.Open();
        lines.Open();
        linesLink.events.clear();
    }
    QStringList items()
    {
        QStringList result;
        TField *item = lines.FieldByName(QStringLiteral("Item"));
        for (lines.First(); !lines.Eof(); lines.Next())
            result << item->AsString();
        lines.First();
        return result;
    }
};

TEST(MasterDetail, DetailShowsTheMastersRecordsAndFollowsItsScrolling)
{
    Orders o;
    EXPECT_EQ(o.items(), (QStringList{QStringLiteral("1a"), QStringLiteral("1b")}));
    o.linesLink.events.clear();
    o.orders.Next();
    EXPECT_EQ(o.linesLink.events.count(QStringLiteral("changed")), 1);
    EXPECT_EQ(o.lines.RecordCount(), 1);
    EXPECT_EQ(o.items(), QStringList{QStringLiteral("2a")});

    // A new detail record belongs to the master's record.
    o.lines.Append();
    EXPECT_EQ(o.lines.FieldByName(QStringLiteral("Order"))->AsInteger(), 2);
    o.lines.FieldByName(QStringLiteral("Item"))->SetAsString(QStringLiteral("2b"));
    o.lines.Post();
    EXPECT_EQ(o.items(), (QStringList{QStringLiteral("2a"), QStringLiteral("2b")}));

    // A pending detail edit is posted before the range moves.
    o.lines.Edit();
    o.lines.FieldByName(QStringLiteral("Item"))->SetAsString(QStringLiteral("2A"));
    o.orders.Last();
    EXPECT_EQ(o.lines.State(), dsBrowse);
    EXPECT_EQ(o.items(), QStringList{QStringLiteral("3a")});
    o.orders.Prior();
    EXPECT_EQ(o.items(), (QStringList{QStringLiteral("2A"), QStringLiteral("2b")}));

    // No master record, no detail records.
    o.orders.Close();
    EXPECT_TRUE(o.lines.IsEmpty());
    o.orders.Open();
    EXPECT_EQ(o.items(), (QStringList{QStringLiteral("1a"), QStringLiteral("1b")}));

    // Unlinked, the detail shows everything.
    o.lines.SetMasterSource(nullptr);
    EXPECT_EQ(o.lines.RecordCount(), 5);
}

TEST(MasterDetail, CyclesOfMastersAreRefused)
{
    Orders o;
    EXPECT_THROW(o.orders.SetMasterSource(&o.linesSource), EDatabaseError);
    EXPECT_EQ(o.orders.MasterSource(), nullptr);
    EXPECT_THROW(o.lines.SetMasterSource(&o.linesSource), EDatabaseError);
    EXPECT_EQ(o.lines.MasterSource(), &o.ordersSource);
    // Pointing the master's own source at the detail would close the ring too.
    EXPECT_THROW(o.ordersSource.SetDataSet(&o.lines), EDatabaseError);
    EXPECT_EQ(o.ordersSource.DataSet(), &o.orders);
}

TEST(MasterDetail, QueryDataSetRunsItsQueryWithTheMastersValues)
{
    KMemoryDataSet master;
    master.FieldDefs().Add(QStringLiteral("Code"), ftString);
    master.AppendRow({QStringLiteral("A")});
    master.AppendRow({QStringLiteral("B")});
    TDataSource masterSource(&master);

    TextRowsDataSet detail;
    detail.FieldDefs().Add(QStringLiteral("Name"), ftString);
    detail.FieldDefs().Add(QStringLiteral("Qty"), ftInteger);
    detail.FieldDefs().Add(QStringLiteral("When"), ftDateTime);
    QList<QVariantList> asked;
    detail.query = [&asked](const QVariantList &values) {
        asked.append(values);
        const QString code = values.value(0).toString();
        return QStringList{code + QStringLiteral("1~10~61000,3600"), code + QStringLiteral("2~x~")};
    };
    detail.SetMasterSource(&masterSource);
    detail.SetMasterFields(QStringLiteral("Code"));
    master.Open();
    detail.Open();
    EXPECT_EQ(detail.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("A1"));
    EXPECT_EQ(detail.FieldByName(QStringLiteral("Qty"))->AsInteger(), 10);
    EXPECT_EQ(detail.FieldByName(QStringLiteral("When"))->AsString(), QStringLiteral("61000,3600"));
    master.Next();
    EXPECT_EQ(asked, (QList<QVariantList>{{QStringLiteral("A")}, {QStringLiteral("B")}}));
    EXPECT_EQ(detail.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("B1"));
    // A piece that is no number reaches the reader as a conversion error.
    detail.Next();
    EXPECT_THROW(detail.FieldByName(QStringLiteral("Qty"))->AsInteger(), EConvertError);
    // Written values go back into the row text in their data form.
    detail.Edit();
    detail.FieldByName(QStringLiteral("Qty"))->SetAsInteger(7);
    detail.FieldByName(QStringLiteral("When"))->SetAsDateTime(36526.5);
    detail.Post();
    EXPECT_EQ(detail.rows.at(1), QStringLiteral("B2~7~58074,43200"));
    // Writing the master's field during its edit does not re-run the query; posting it does.
    const int runs = detail.queryRuns;
    master.Edit();
    master.FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("C"));
    EXPECT_EQ(detail.queryRuns, runs);
    master.Post();
    EXPECT_EQ(detail.queryRuns, runs + 1);
    EXPECT_EQ(asked.last(), QVariantList{QStringLiteral("C")});
}

TEST(MasterDetail, DisabledControlsHearNothingUntilOneChangeAtTheEnd)
{
    Orders o;
    RecordingLink ordersLink;
    ordersLink.SetDataSource(&o.ordersSource);
    ordersLink.events.clear();
    o.orders.DisableControls();
    o.orders.DisableControls();
    EXPECT_TRUE(o.orders.ControlsDisabled());
    o.orders.Next();
    o.orders.Next();
    o.orders.Edit();
    o.orders.Cancel();
    EXPECT_EQ(ordersLink.events, QStringList());
    EXPECT_EQ(o.linesLink.events, QStringList());
    // The detail has not moved either.
    EXPECT_EQ(o.lines.FieldByName(QStringLiteral("Item"))->AsString(), QStringLiteral("1a"));
    o.orders.EnableControls();
    EXPECT_EQ(ordersLink.events, QStringList());
    o.orders.EnableControls();
    EXPECT_FALSE(o.orders.ControlsDisabled());
    EXPECT_EQ(ordersLink.events, QStringList{QStringLiteral("changed")});
    EXPECT_EQ(o.lines.FieldByName(QStringLiteral("Item"))->AsString(), QStringLiteral("3a"));

    // A state change meanwhile is reported first; a closed data set gets no DataSetChanged.
    ordersLink.events.clear();
    o.orders.DisableControls();
    o.orders.Close();
    o.orders.EnableControls();
    EXPECT_EQ(ordersLink.events, QStringList{QStringLiteral("active:0")});
    EXPECT_TRUE(o.lines.IsEmpty());
}

TEST(MasterDetail, DestroyedSourcesAndDataSetsAreForgotten)
{
    auto master = std::make_unique<KMemoryDataSet>();
    defineItems(*master, 2);
    auto source = std::make_unique<TDataSource>(master.get());
    RecordingLink link;
    link.SetDataSource(source.get());
    KMemoryDataSet detail;
    defineItems(detail, 2);
    detail.SetMasterSource(source.get());
    master->Open();
    detail.Open();
    link.events.clear();

    master.reset();
    EXPECT_EQ(source->DataSet(), nullptr);
    EXPECT_EQ(link.events, QStringList{QStringLiteral("active:0")});
    EXPECT_FALSE(link.Active());

    source.reset();
    EXPECT_EQ(link.DataSource(), nullptr);
    EXPECT_EQ(link.events.last(), QStringLiteral("destroyed"));
    EXPECT_EQ(detail.MasterSource(), nullptr);
    detail.First(); // still usable
    EXPECT_TRUE(detail.Active());
}

} // namespace
