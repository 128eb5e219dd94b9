#pragma once
// TCachePiece: a text cut at one delimiter byte, the client's counterpart of the server's $PIECE
// (reply headers at ":", version strings at a blank, BLOB headers at "~", data-set rows at their
// delimiter). Pieces are numbered from 0. The text is server bytes; convert with fromServer().

#include <QByteArray>
#include <QByteArrayList>

class TCachePiece {
public:
    // Cuts `text` at every `delimiter`. The empty text has no pieces; otherwise the text after
    // the last delimiter is always a piece, possibly empty ("a:" is "a" and "").
    TCachePiece(const QByteArray &text, char delimiter);

    // Piece i; the empty text when i lies outside 0..Count()-1.
    QByteArray Piece(int i) const;
    // Replaces piece i; past the end, empty pieces fill the gap so the text lands at i.
    // A negative index changes nothing.
    void SetPiece(int i, const QByteArray &text);
    int Count() const { return int(FPieces.size()); }

    char Delimiter() const { return FDelimiter; }

private:
    char FDelimiter;
    QByteArrayList FPieces;
};
