#include "runtime/reports/reportbinding.h"

#include "platform/report/reportobjects.h"
#include "runtime/data/fdataset/fvalues.h"

#include <QBuffer>

bool ReportFieldIsBlob(const TFField *field)
{
    if (!field)
        return false;
    const int type = int(field->GetFieldType());
    return (type >= 15 && type <= 21) || type == 30;
}

void ReportAssignBlob(const TFField *field, QObject *target)
{
    const auto *blob = dynamic_cast<const TFBlobField *>(field);
    if (!blob || !target)
        return;
    if (auto *picture = qobject_cast<TfrPictureView *>(target)) {
        picture->Picture = blob->CachedData();
    } else if (auto *stream = qobject_cast<QIODevice *>(target)) {
        blob->CopyTo(*stream);
        stream->seek(0);
    }
}

bool ReportGetFieldNames(const TFDataSet &dataSet, QStringList &names, QString *error)
{
    try {
        dataSet.GetFieldNames(names);
        return true;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
}

QString ReportGetBookmark(TFDataSet &dataSet)
{
    return dataSet.GetBookmark();
}

void ReportGotoBookmark(TFDataSet &dataSet, const QString &bookmark)
{
    dataSet.GotoBookmark(bookmark);
}

void ReportFreeBookmark(TFDataSet &dataSet, const QString &bookmark)
{
    dataSet.FreeBookmark(bookmark);
}

bool ReportBookmarksEqual(TFDataSet &, const QString &a, const QString &b)
{
    // Bookmarks are record numbers, so they are compared here rather than through the data set's
    // comparison event, which a server-fed data set answers with 0 for any two ("" and "0" both
    // name the first record).
    return fvalue::strToIntDef(a, 0) == fvalue::strToIntDef(b, 0);
}

// ---- The data set as a report data source ---------------------------------------------------------

TFDataSet &TFDataSetSource::ds() const
{
    if (!FDataSet)
        throw EReportError(QStringLiteral("The report's data set no longer exists"));
    return *FDataSet;
}

void TFDataSetSource::Init()
{
    if (!ds().Active()) {
        ds().Open();
        FOpenedHere = true;
    }
}

void TFDataSetSource::Finish()
{
    // Only a data set the report opened is finished (closed): closing a client data set drops its
    // rows, and the form that filled it still shows them (and a second pass still needs them).
    if (FDataSet && FOpenedHere)
        FDataSet->Finish();
    FOpenedHere = false;
}

void TFDataSetSource::First()
{
    ds().First();
}

void TFDataSetSource::Next()
{
    ds().Next();
}

void TFDataSetSource::Prior()
{
    ds().Prior();
}

bool TFDataSetSource::Eof()
{
    return !FDataSet || FDataSet->Eof();
}

bool TFDataSetSource::HasField(const QString &name) const
{
    return FDataSet && FDataSet->FieldByName(name);
}

QString TFDataSetSource::DisplayText(const QString &field) const
{
    const TFField *f = FDataSet ? FDataSet->FieldByName(field) : nullptr;
    return f ? f->GetDisplayText() : QString();
}

bool TFDataSetSource::IsNull(const QString &field) const
{
    const TFField *f = FDataSet ? FDataSet->FieldByName(field) : nullptr;
    return !f || f->IsNull();
}

bool TFDataSetSource::IsBlob(const QString &field) const
{
    return ReportFieldIsBlob(FDataSet ? FDataSet->FieldByName(field) : nullptr);
}

QByteArray TFDataSetSource::BlobData(const QString &field) const
{
    const auto *blob = dynamic_cast<const TFBlobField *>(FDataSet ? FDataSet->FieldByName(field) : nullptr);
    return blob ? blob->CachedData() : QByteArray();
}

bool TFDataSetSource::GetFieldNames(QStringList &names, QString *error) const
{
    if (!FDataSet) {
        if (error)
            *error = QStringLiteral("The report's data set no longer exists");
        return false;
    }
    return ReportGetFieldNames(*FDataSet, names, error);
}

QString TFDataSetSource::GetBookmark()
{
    return ReportGetBookmark(ds());
}

void TFDataSetSource::GotoBookmark(const QString &bookmark)
{
    ReportGotoBookmark(ds(), bookmark);
}

void TFDataSetSource::FreeBookmark(const QString &bookmark)
{
    if (FDataSet)
        ReportFreeBookmark(*FDataSet, bookmark);
}

bool TFDataSetSource::BookmarksEqual(const QString &a, const QString &b)
{
    return ReportBookmarksEqual(ds(), a, b);
}
