#pragma once
// A feeder in memory for the engine's data set: rows of value texts, answered in event mode
// (OnFirst/OnNext/OnPrior load the row, OnCheckEOF tells the end) or in row mode (OnNextRow and
// OnPriorRow hand whole $LIST rows over). It logs every event it is asked, and records every
// notification that reaches a link on a data source showing the data set.

#include "runtime/data/fdataset/fdataset.h"

#include "core/cachelist.h"

#include <QBuffer>
#include <QImage>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace datatest {

class Feeder {
public:
    std::vector<QStringList> rows;
    int at = -1;         // the feeder's row; rows.size() once past the end
    QStringList log;     // the events asked, in order
    bool allowEdit = true;
    bool allowPost = true;
    bool allowCancel = true;

    // Event mode, or row mode with rowMode set.
    void attach(TFDataSet &ds, bool rowMode = false)
    {
        ds.OnFirst = [this](TFDataSet &d) { log << QStringLiteral("First"); at = 0; load(d); };
        ds.OnNext = [this](TFDataSet &d) { log << QStringLiteral("Next"); ++at; load(d); };
        ds.OnPrior = [this](TFDataSet &d) { log << QStringLiteral("Prior"); at = std::max(at - 1, 0); load(d); };
        ds.OnOpen = [this](TFDataSet &) { log << QStringLiteral("Open"); };
        ds.OnClose = [this](TFDataSet &) { log << QStringLiteral("Close"); };
        ds.OnCheckEOF = [this](TFDataSet &, bool &eof) {
            log << QStringLiteral("CheckEOF");
            eof = at >= int(rows.size()) || at < 0;
        };
        ds.OnEdit = [this](TFDataSet &, bool &complete) { log << QStringLiteral("Edit"); complete = allowEdit; };
        ds.OnPost = [this](TFDataSet &, bool &complete) { log << QStringLiteral("Post"); complete = allowPost; };
        ds.OnCancel = [this](TFDataSet &, bool &complete) { log << QStringLiteral("Cancel"); complete = allowCancel; };
        if (rowMode) {
            ds.OnRowMode = [](TFDataSet &) { return true; };
            ds.OnNextRow = [this](TFDataSet &, bool &eof, QByteArray &row) {
                log << QStringLiteral("NextRow");
                // At the end the feeder stays on its last row, as a server cursor does.
                if (at + 1 >= int(rows.size())) {
                    eof = true;
                    return;
                }
                row = encode(rows[size_t(++at)]);
            };
            ds.OnPriorRow = [this](TFDataSet &, bool &bof, QByteArray &row) {
                log << QStringLiteral("PriorRow");
                if (at <= 0) {
                    bof = true;
                    return;
                }
                row = encode(rows[size_t(--at)]);
                bof = at == 0;
            };
        }
    }

    static QByteArray encode(const QStringList &values)
    {
        std::vector<TCacheList::Value> items(values.begin(), values.end());
        return TCacheList::Build(items);
    }

    QStringList takeLog() { return std::exchange(log, {}); }

private:
    void load(TFDataSet &ds)
    {
        if (at < 0 || at >= int(rows.size()))
            return;
        const QStringList &row = rows[size_t(at)];
        for (int i = 0; i < ds.Fields().Count(); ++i)
            ds.SetFieldValue(ds.Fields().GetField(i), i < row.size() ? row[i] : QString());
    }
};

// Everything that reaches one link of a data source, as "code:info" texts.
class Listener {
public:
    explicit Listener(TFDataSource &source)
    {
        link.OnNotify = [this](TFDataLink &, int code, qintptr info) {
            if (code != fdeUpdateRecord)
                heard << QStringLiteral("%1:%2").arg(code).arg(qint64(info));
        };
        link.OnDataSourceDestroyed = [this](TFDataLink &) { gone = true; };
        link.SetDataSource(&source);
    }
    QStringList take() { return std::exchange(heard, {}); }

    TFDataLink link;
    QStringList heard;
    bool gone = false;
};

// A data set with string fields of these names.
inline void defineFields(TFDataSet &ds, const QStringList &names, TFieldType type = ftString)
{
    for (const QString &name : names) {
        TFFieldDef &def = ds.FieldDefs().Add();
        def.SetFieldName(name);
        def.SetFieldType(type);
    }
}

// An open data set of one blob field, Photo, holding a red bitmap of 4 x 3 pixels; the data its
// write handler is given are kept in `writes`.
struct PictureDataSet {
    PictureDataSet()
    {
        defineFields(ds, {QStringLiteral("Photo")}, ftBlob);
        QImage stored(4, 3, QImage::Format_RGB32);
        stored.fill(Qt::red);
        QBuffer buffer(&storedBytes);
        buffer.open(QIODevice::WriteOnly);
        stored.save(&buffer, "BMP");
        ds.OnReadBlob = [this](TFDataSet &, const QString &, QByteArray &data) { data = storedBytes; };
        ds.OnWriteBlob = [this](TFDataSet &, const QString &, const QByteArray &data) { writes << data; };
        ds.OnEdit = [](TFDataSet &, bool &complete) { complete = true; };
        ds.OnPost = [](TFDataSet &, bool &complete) { complete = true; };
        ds.OnFirst = [](TFDataSet &d) { d.SetFieldValue(d.Fields().GetField(0), QStringLiteral("9")); };
        source.SetDataSet(&ds);
        ds.Open();
    }

    TRDataSet ds;
    TFDataSource source;
    QByteArray storedBytes;
    QList<QByteArray> writes;
};

} // namespace datatest
