#pragma once
// TBlobStream: the content of one BLOB field of a server query data set, held in memory. The
// field's piece keeps only the BLOB's number; the content lives in the server's BLOB store. A
// stream opened for reading is filled from the server when it is made; a stream that was
// written to goes back to the server when it is committed (a new BLOB of the field's kind is
// created first when the record had none, and its number stored in the record). A stream refers
// to its field: release it before its data set closes.

#include "core/cachedataset.h"

#include <QBuffer>

// The kinds the server's BLOB store is told when a BLOB is created.
enum TBlobKind { bkBlob, bkMemo, bkBitmap, bkOle, bkFmtMemo, bkMetaFile, bkFRC, bkVCL };

// "Blob", "Memo", "Bitmap", "Ole", "FmtMemo", "MetaFile", "FRC", "VCL"; "Blob" out of range.
QByteArray BlobTypeName(int kind);
// Memo 1, graphic 2, formatted memo 4, the OLE types 3, everything else 0.
int BlobKindOfField(TFieldType type);

// A write-back that failed: the server's BLOB stays as it was.
class EBlobWriteError : public KorvelError {
public:
    using KorvelError::KorvelError;
};

class TBlobStream : public QBuffer {
public:
    // Opened (in memory) at once. rowId 0: the stream belongs to no stored row; inserting: it
    // belongs to the record being inserted.
    TBlobStream(TField *field, TBlobStreamMode mode, int blobId, int kind, quint32 rowId, bool hasRow,
                bool inserting);
    // Commits a pending write-back. A failure cannot leave a destructor, so it is reported to
    // the user (error message box through the prompts) instead.
    ~TBlobStream() override;

    TField *Field() const { return FField; }
    TBlobStreamMode Mode() const { return FMode; }
    int BlobId() const { return FBlobId; }
    int Kind() const { return FKind; }
    bool HasRow() const { return FHasRow; }
    bool Modified() const { return FModified; }

    // Writes the content back when there is something to write: the stream has a row, was
    // opened for writing, was written to, and its data set has a connection. Raises
    // EBlobWriteError when the server's BLOB is locked by another process (or cannot be
    // created), and the connection's errors; the stream stays pending and may be committed
    // again. Returns whether anything was written.
    bool Commit();
    // Whether Commit would write.
    bool pendingWrite() const;

protected:
    qint64 writeData(const char *data, qint64 length) override;

private:
    friend class TMCacheDataSet;
    TMCacheDataSet *dataSet() const;

    TField *FField;
    TBlobStreamMode FMode;
    int FBlobId;
    int FKind;
    quint32 FRowId;
    bool FHasRow;
    bool FInserting;
    bool FModified = false;
};
