#pragma once
// A data source over rows held in the test: the smallest honest data set for the engine. A
// detail table names its master and the key columns: it walks only the rows whose key equals the
// master's current key, as a data set following its master does.

#include "platform/report/reportdata.h"

#include <QList>
#include <QStringList>

#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

class TableSource : public TfrDataSource {
public:
    TableSource(QStringList fields, QList<QStringList> rows) : FFields(std::move(fields)), FRows(std::move(rows)) {}

    void follow(TableSource *master, const QString &masterKey, const QString &ownKey)
    {
        FMaster = master;
        FMasterKey = masterKey;
        FOwnKey = ownKey;
    }

    int inits = 0, finishes = 0, freed = 0;
    // The record the cursor stands on before a report starts (for ranges at the current record).
    void moveTo(int index) { FPos = index; }
    int position() const { return FPos; }

    void Init() override { ++inits; }
    void Finish() override { ++finishes; }
    void First() override
    {
        FPos = -1;
        Next();
    }
    void Next() override
    {
        ++FPos;
        while (FPos < FRows.size() && !matches(FPos))
            ++FPos;
    }
    void Prior() override
    {
        --FPos;
        while (FPos >= 0 && !matches(FPos))
            --FPos;
    }
    bool Eof() override { return FPos < 0 || FPos >= FRows.size(); }

    bool HasField(const QString &name) const override { return column(name) >= 0; }
    QString DisplayText(const QString &field) const override
    {
        const int c = column(field);
        return c < 0 || FPos < 0 || FPos >= FRows.size() ? QString() : FRows[FPos].value(c);
    }
    bool IsNull(const QString &field) const override { return DisplayText(field).isEmpty(); }
    bool IsBlob(const QString &field) const override { return field.startsWith(QLatin1String("Pic")); }
    QByteArray BlobData(const QString &field) const override
    {
        return QByteArray::fromBase64(DisplayText(field).toLatin1());
    }
    bool GetFieldNames(QStringList &names, QString *) const override
    {
        names = FFields;
        return true;
    }
    QString GetBookmark() override { return QString::number(FPos); }
    void GotoBookmark(const QString &bookmark) override { FPos = bookmark.toInt(); }
    void FreeBookmark(const QString &) override { ++freed; }
    bool BookmarksEqual(const QString &a, const QString &b) override { return a.toInt() == b.toInt(); }

private:
    int column(const QString &name) const
    {
        for (int i = 0; i < FFields.size(); ++i)
            if (FFields[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    bool matches(int index) const
    {
        return !FMaster || FRows[index].value(column(FOwnKey)) == FMaster->DisplayText(FMasterKey);
    }

    QStringList FFields;
    QList<QStringList> FRows;
    int FPos = -1;
    TableSource *FMaster = nullptr;
    QString FMasterKey, FOwnKey;
};
