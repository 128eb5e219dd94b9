#pragma once
// The report engine reads the engine's data sets through this binding: TFDataSetSource offers a
// TFDataSet to the engine as a TfrDataSource, and the Report... functions are the binding's
// single steps. Bookmarks are the data set's record-number texts, passed through unchanged.

#include "platform/report/reportdata.h"
#include "runtime/data/fdataset/fdataset.h"

#include <QPointer>

class QObject;

// True when the field exists and its type is one of the blob types (15 to 21 and 30).
bool ReportFieldIsBlob(const TFField *field);
// A stream target gets the field's data (and is rewound); a picture view takes them as its
// picture; any other target is left alone.
void ReportAssignBlob(const TFField *field, QObject *target);
// The data set's field names; false with the reason in *error when it could not give them (the
// list keeps what it got).
bool ReportGetFieldNames(const TFDataSet &dataSet, QStringList &names, QString *error);
QString ReportGetBookmark(TFDataSet &dataSet);
void ReportGotoBookmark(TFDataSet &dataSet, const QString &bookmark);
void ReportFreeBookmark(TFDataSet &dataSet, const QString &bookmark);
// True when the two bookmarks name the same record: the record numbers are compared, so a range
// that ends at the current record ends there and not at once.
bool ReportBookmarksEqual(TFDataSet &dataSet, const QString &a, const QString &b);

class TFDataSetSource : public TfrDataSource {
public:
    explicit TFDataSetSource(TFDataSet *dataSet) : FDataSet(dataSet) {}
    TFDataSet *DataSet() const { return FDataSet.data(); }

    // Opens an inactive data set (its fields are built then), so a detail that follows its master
    // is open when the master moves; Finish closes only what Init opened.
    void Init() override;
    void Finish() override;
    void First() override;
    void Next() override;
    void Prior() override;
    bool Eof() override;
    bool HasField(const QString &name) const override;
    QString DisplayText(const QString &field) const override;
    bool IsNull(const QString &field) const override;
    bool IsBlob(const QString &field) const override;
    QByteArray BlobData(const QString &field) const override;
    bool GetFieldNames(QStringList &names, QString *error) const override;
    QString GetBookmark() override;
    void GotoBookmark(const QString &bookmark) override;
    void FreeBookmark(const QString &bookmark) override;
    bool BookmarksEqual(const QString &a, const QString &b) override;

private:
    // The data set; EReportError when it has gone.
    TFDataSet &ds() const;
    QPointer<TFDataSet> FDataSet;
    bool FOpenedHere = false;
};
