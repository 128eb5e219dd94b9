#pragma once
// Routine sources in the server's routine globals: writing an editor's lines, the routine index
// of newer servers, existence, deleting, copying and renaming.
//
// Layout below the source global of the routine's kind (^rINC, ^rMAC, ^ROUTINE for .INT and
// .BAS), first subscript the bare name: (0,0) the line count n, (0,i) line i with tabs as
// blanks, (0) the $H of the write, ("LANG") 9 for Basic and 0 otherwise, ("0","SIZE") for Basic
// the whole text's length with CR LF counted as two. Servers above major version 4 also keep
// ^rINDEX(bare name, extension without its dot) = $lb($zdt($h,3), length).
//
// Writes never lose a routine half-way: the new lines travel into a server local first and
// replace the old ones (trimming what lies beyond the new count) in one command; a copy or
// rename writes the whole target before the source goes. Copy, rename and delete respect the routine lock of another user.

#include <QString>
#include <QStringList>

#include <functional>

class TMConnect;
class TObjectLifecycle;

struct TRoutineName {
    QString Bare;       // the name before the last "."
    QString Global;     // "rINC", "rMAC" or "ROUTINE"; "" for an unknown extension
    QString Extension;  // "INC", "INT", "MAC" or "BAS" (without the dot); "" when unknown
};

class TRoutineStore {
public:
    // Splits "NAME.EXT" (extension compared case-sensitively). False for an unknown extension.
    static bool SplitRoutineName(const QString &name, TRoutineName &parts);
    // A name with one of the four extensions whose bare name the server takes as a routine name
    // (a letter or "%", then letters, digits and dots; at most 255 characters). Only such names
    // are placed into server commands.
    static bool IsValidRoutineName(const QString &name);
    // The name exists: a valid routine name whose source node is defined.
    static bool RoutineExists(TMConnect &connection, const QString &name);
    // The whole text's length as stored in SIZE and the index: every line followed by CR LF.
    static int TextLength(const QStringList &lines);

    // lifecycle: the locks this program holds (may be null: then every lock is another's).
    TRoutineStore(TMConnect &connection, std::function<int()> serverVersion, TObjectLifecycle *lifecycle);

    // Writes the lines as the routine's source. Raises EDravexUserError for an invalid name;
    // server errors pass on as exceptions, leaving at worst the new lines over the old ones.
    void WriteRoutine(const QString &name, const QStringList &lines);
    // Kills the source and the index entry (never the object code). Refused (false with error)
    // when another user holds the routine's lock.
    bool DeleteRoutine(const QString &name, QString &error);
    // Copies from's source (or sourceLines) to to (with SIZE and index), then with deleteOld
    // removes from's. Refuses an existing target unless replace (the user agreed to write over
    // it), a locked source or target and invalid names; every failure answers false with the
    // error text, leaving the source, and a replaced target, as they were.
    bool CopyRoutine(const QString &from, const QString &to, bool deleteOld, QString &error,
                     const QStringList *sourceLines = nullptr, bool replace = false);

    // The routine's lines as stored (no life-cycle events).
    QStringList ReadRoutine(const QString &name);

private:
    // Takes the lock of each name not yet held here; false (and nothing kept) when another user
    // has one. The locks taken are added to taken.
    bool lockRoutines(const QStringList &names, QStringList &taken, QString &error);
    void unlockRoutines(const QStringList &taken);
    void killSource(const TRoutineName &parts);

    TMConnect &FConnection;
    std::function<int()> FServerVersion;
    TObjectLifecycle *FLifecycle;
};
