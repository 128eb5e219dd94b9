#include <gtest/gtest.h>

#include "core/cachepiece.h"

#include <vector>

namespace {

QByteArrayList piecesOf(const TCachePiece &piece)
{
    QByteArrayList pieces;
    for (int i = 0; i < piece.Count(); ++i)
        pieces.append(piece.Piece(i));
    return pieces;
}

TEST(CachePiece, Cutting)
{
    const struct {
        const char *text;
        char delimiter;
        QByteArrayList pieces;
    } cases[] = {
        {"", ':', {}},
        {"abc", ':', {"abc"}},
        {"a:b", ':', {"a", "b"}},
        {"a:", ':', {"a", ""}},
        {":", ':', {"", ""}},
        {"::x", ':', {"", "", "x"}},
        {"7~1024~name:with:colons", '~', {"7", "1024", "name:with:colons"}},
        {"Cache 2008.1 (Build 400)", ' ', {"Cache", "2008.1", "(Build", "400)"}},
    };
    for (const auto &c : cases) {
        const TCachePiece piece(c.text, c.delimiter);
        EXPECT_EQ(piece.Count(), c.pieces.size()) << c.text;
        EXPECT_EQ(piecesOf(piece), c.pieces) << c.text;
        // Beyond either end is empty.
        EXPECT_EQ(piece.Piece(piece.Count()), QByteArray()) << c.text;
        EXPECT_EQ(piece.Piece(7), QByteArray()) << c.text;
        EXPECT_EQ(piece.Piece(-1), QByteArray()) << c.text;
    }
    // The delimiter byte may be any byte, NUL included.
    const TCachePiece nul(QByteArray("a\0b", 3), '\0');
    EXPECT_EQ(piecesOf(nul), QByteArrayList({"a", "b"}));
}

TEST(CachePiece, SetPieceReplacesOrGrows)
{
    const struct {
        const char *text;
        int index;
        const char *value;
        QByteArrayList pieces;
    } cases[] = {
        {"a", 3, "x", {"a", "", "", "x"}},
        {"a:b", 0, "z", {"z", "b"}},
        {"a:b", 1, "", {"a", ""}},
        {"a:b", 2, "c", {"a", "b", "c"}},
        {"", 0, "q", {"q"}},
        {"", 2, "q", {"", "", "q"}},
        {"a:b", -1, "q", {"a", "b"}},
    };
    for (const auto &c : cases) {
        TCachePiece piece(c.text, ':');
        piece.SetPiece(c.index, c.value);
        EXPECT_EQ(piecesOf(piece), c.pieces) << c.text << " @" << c.index;
    }
}

} // namespace
