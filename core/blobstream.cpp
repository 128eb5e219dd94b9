#include "core/blobstream.h"

#include "core/mconnect.h"
#include "core/prompts.h"

QByteArray BlobTypeName(int kind)
{
    static const char *const names[] = {"Blob", "Memo", "Bitmap", "Ole", "FmtMemo", "MetaFile", "FRC", "VCL"};
    if (kind < 0 || kind >= int(sizeof names / sizeof names[0]))
        kind = 0;
    return QByteArray(names[kind]);
}

int BlobKindOfField(TFieldType type)
{
    switch (type) {
    case ftMemo:
        return bkMemo;
    case ftGraphic:
        return bkBitmap;
    case ftFmtMemo:
        return bkFmtMemo;
    case ftParadoxOle:
    case ftDBaseOle:
        return bkOle;
    default:
        return bkBlob;
    }
}

TBlobStream::TBlobStream(TField *field, TBlobStreamMode mode, int blobId, int kind, quint32 rowId, bool hasRow,
                         bool inserting)
    : FField(field), FMode(mode), FBlobId(blobId), FKind(kind), FRowId(rowId), FHasRow(hasRow),
      FInserting(inserting)
{
    open(QIODevice::ReadWrite);
}

TBlobStream::~TBlobStream()
{
    if (!pendingWrite())
        return;
    try {
        Commit();
    } catch (const KorvelError &e) {
        // The new content is lost with the stream; the user must at least hear that the BLOB
        // on the server was not changed.
        MessageDlgCentered(e.message(), mtError, mbOK);
    } catch (...) {
        MessageDlgCentered(QStringLiteral("The BLOB of field '%1' could not be written.").arg(FField->FieldName()),
                           mtError, mbOK);
    }
}

TMCacheDataSet *TBlobStream::dataSet() const
{
    return FField ? dynamic_cast<TMCacheDataSet *>(FField->DataSet()) : nullptr;
}

bool TBlobStream::pendingWrite() const
{
    const TMCacheDataSet *ds = dataSet();
    return FHasRow && FMode != bmRead && FModified && ds && ds->CacheConnect() && !ds->Designing();
}

qint64 TBlobStream::writeData(const char *data, qint64 length)
{
    FModified = true;
    return QBuffer::writeData(data, length);
}

bool TBlobStream::Commit()
{
    if (!pendingWrite())
        return false;
    TMCacheDataSet *ds = dataSet();
    TMConnect *connection = ds->CacheConnect();
    if (FBlobId == 0) {
        const int id = connection->CreateBlob(BlobTypeName(FKind));
        if (id <= 0)
            throw EBlobWriteError(QStringLiteral("Cannot create a BLOB for field '%1'.").arg(FField->FieldName()));
        FBlobId = id;
        ds->StoreBlobId(this);
    }
    const qint64 position = pos();
    const int result = connection->WriteBlob(FBlobId, this);
    seek(qMin(position, size()));
    if (result == -1)
        throw EBlobWriteError(QStringLiteral("BLOB %1 of field '%2' is locked by another process; "
                                             "its new content was not written.")
                                  .arg(FBlobId)
                                  .arg(FField->FieldName()));
    FModified = false;
    return true;
}
