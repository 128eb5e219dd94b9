#pragma once
// How server terminal output becomes lines of the Messages list. Output arrives in pieces as the
// socket receives them, so a piece may end in the middle of a line, or between the CR and the LF
// of a line end; a line left open continues with the next piece, and a line end split across two
// pieces counts once. A line end at the very start of a piece only ends the line before it (the
// server's way of starting a new line), so it never adds an empty line of its own; every other
// text, even a single character, is shown.

#include <QString>
#include <QStringList>

class TTerminalLines {
public:
    // What one piece changes: text added to the end of the last line, then whole new lines.
    struct Change {
        QString appendToLast;
        QStringList newLines;
    };

    Change Feed(const QString &piece);
    // Something else was written to the list (or it was emptied): the next piece starts a line.
    void Reset();
    bool LineOpen() const { return FLineOpen; }

private:
    bool FLineOpen = false;
    bool FAfterCR = false;
};
