#include "ide/shell/terminallines.h"

TTerminalLines::Change TTerminalLines::Feed(const QString &piece)
{
    Change change;
    qsizetype i = 0;
    // The LF of a CR LF whose CR ended the previous piece.
    if (FAfterCR && piece.startsWith(QLatin1Char('\n')))
        i = 1;
    FAfterCR = false;
    QString *open = FLineOpen ? &change.appendToLast : nullptr;
    while (i < piece.size()) {
        qsizetype end = i;
        while (end < piece.size() && piece.at(end) != QLatin1Char('\r') && piece.at(end) != QLatin1Char('\n'))
            ++end;
        if (end > i) {
            if (!open) {
                change.newLines.append(QString());
                open = &change.newLines.last();
            }
            open->append(piece.mid(i, end - i));
        }
        if (end >= piece.size()) {
            i = end;
            break;
        }
        // A line end: CR LF, CR or LF.
        qsizetype next = end + 1;
        if (piece.at(end) == QLatin1Char('\r')) {
            if (next < piece.size() && piece.at(next) == QLatin1Char('\n'))
                ++next;
            else if (next == piece.size())
                FAfterCR = true;
        }
        if (open)
            open = nullptr;
        else if (end != 0)
            change.newLines.append(QString()); // an empty line between two line ends
        i = next;
    }
    FLineOpen = open != nullptr;
    return change;
}

void TTerminalLines::Reset()
{
    FLineOpen = false;
    FAfterCR = false;
}
