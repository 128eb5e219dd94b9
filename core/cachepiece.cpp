#include "core/cachepiece.h"

TCachePiece::TCachePiece(const QByteArray &text, char delimiter) : FDelimiter(delimiter)
{
    if (!text.isEmpty())
        FPieces = text.split(delimiter);
}

QByteArray TCachePiece::Piece(int i) const
{
    return i >= 0 && i < FPieces.size() ? FPieces.at(i) : QByteArray();
}

void TCachePiece::SetPiece(int i, const QByteArray &text)
{
    if (i < 0)
        return;
    if (i < FPieces.size()) {
        FPieces[i] = text;
        return;
    }
    while (FPieces.size() < i)
        FPieces.append(QByteArray());
    FPieces.append(text);
}
