#pragma once
// Fixtures shared by the data-set tests: a small memory data set, a link that writes down every
// notification it gets, and a recorder for the data set's own events.

#include "core/dataset/datasource.h"
#include "core/dataset/memorydataset.h"

#include <gtest/gtest.h>

#include <QStringList>

// Records (ID integer, Name string, Price float); row i (1-based) is (i, "Item<i>", i * 1.5).
inline void defineItems(KMemoryDataSet &ds, int rows)
{
    ds.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    ds.FieldDefs().Add(QStringLiteral("Name"), ftString, 30);
    ds.FieldDefs().Add(QStringLiteral("Price"), ftFloat);
    for (int i = 1; i <= rows; ++i)
        ds.AppendRow({i, QStringLiteral("Item%1").arg(i), i * 1.5});
}

// The IDs of the visible records, walked from First to Eof; the cursor ends at Eof.
inline QList<int> walkIds(TDataSet &ds)
{
    QList<int> ids;
    ds.First();
    while (!ds.Eof()) {
        ids.append(ds.FieldByName(QStringLiteral("ID"))->AsInteger());
        ds.Next();
    }
    return ids;
}

class RecordingLink : public TDataLink {
public:
    QStringList events;
    void DataEvent(TDataEvent event, qintptr info) override { TDataLink::DataEvent(event, info); }

protected:
    void ActiveChanged() override { events << QStringLiteral("active:%1").arg(Active()); }
    void RecordChanged(TField *field) override
    {
        events << (field ? QStringLiteral("field:") + field->FieldName() : QStringLiteral("record"));
    }
    void DataSetChanged() override { events << QStringLiteral("changed"); }
    void DataSetScrolled(int distance) override { events << QStringLiteral("scrolled:%1").arg(distance); }
    void LayoutChanged() override { events << QStringLiteral("layout"); }
    void EditingChanged() override { events << QStringLiteral("editing:%1").arg(Editing()); }
    void UpdateData() override { events << QStringLiteral("update"); }
    void CheckBrowseMode() override { events << QStringLiteral("check"); }
    void DataSourceDestroyed() override { events << QStringLiteral("destroyed"); }
};

// Hooks every Before*/After* event of a data set and writes its name down.
inline void recordEvents(TDataSet &ds, QStringList &log)
{
    auto veto = [&log](const char *name) {
        return [&log, name](TDataSet &, bool &) { log << QLatin1String(name); };
    };
    auto after = [&log](const char *name) { return [&log, name](TDataSet &) { log << QLatin1String(name); }; };
    ds.BeforeOpen = veto("BeforeOpen");
    ds.BeforeClose = veto("BeforeClose");
    ds.BeforeInsert = veto("BeforeInsert");
    ds.BeforeEdit = veto("BeforeEdit");
    ds.BeforePost = veto("BeforePost");
    ds.BeforeCancel = veto("BeforeCancel");
    ds.BeforeDelete = veto("BeforeDelete");
    ds.BeforeScroll = veto("BeforeScroll");
    ds.AfterOpen = after("AfterOpen");
    ds.AfterClose = after("AfterClose");
    ds.AfterInsert = after("AfterInsert");
    ds.AfterEdit = after("AfterEdit");
    ds.AfterPost = after("AfterPost");
    ds.AfterCancel = after("AfterCancel");
    ds.AfterDelete = after("AfterDelete");
    ds.AfterScroll = after("AfterScroll");
    ds.OnNewRecord = after("OnNewRecord");
}

// Pretty-printing for failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << l.join(QLatin1Char('|')).toStdString(); }
