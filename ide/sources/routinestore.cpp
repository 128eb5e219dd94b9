/*
 * Turns routine names and lines into server commands. A name is split into bare name, global and
 * extension and then checked before the helpers quote it into a node reference. CopyRoutine is
 * built from the other steps: lock, read, write the target, kill the source, unlock. The names
 * locked on the way travel in the list `taken`, which keeps them apart from locks the life cycle
 * already held, and unlockRoutines releases just those.
 */
#include "ide/sources/routinestore.h"

#include "ide/lifecycle/objectlifecycle.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/routinelines.h"
#include "core/servertext.h"

namespace routinestore_p {
namespace {

constexpr int kMaxBareName = 255;

QByteArray quoted(const QString &text) { return '"' + toServer(DoubleQuotes(text)) + '"'; }

// "^rMAC("NAME"" without the closing parenthesis, for the nodes below the name.
QByteArray sourcePrefix(const TRoutineName &parts) { return '^' + toServer(parts.Global) + '(' + quoted(parts.Bare); }

// Unlike the source node, this key holds the extension, so the .INT and .BAS of one name have an
// index entry each while they share one source node.
QByteArray indexNode(const TRoutineName &parts)
{
    return "^rINDEX(" + quoted(parts.Bare) + ',' + quoted(parts.Extension) + ')';
}

bool isBareName(const QString &bare)
{
    if (bare.isEmpty() || bare.size() > kMaxBareName || bare.endsWith(QLatin1Char('.')))
        return false;
    // "%ABC.1" passes; "1ABC" and "A%B" fail. The comparison is against ASCII ranges, so an
    // accented letter fails too, as do quotes and parentheses that would change the command around
    // the name.
    for (qsizetype i = 0; i < bare.size(); ++i) {
        const QChar c = bare.at(i);
        const bool letter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (i == 0 ? !(letter || c == QLatin1Char('%')) : !(letter || digit || c == QLatin1Char('.')))
            return false;
    }
    return true;
}

} // namespace
} // namespace routinestore_p

bool TRoutineStore::SplitRoutineName(const QString &name, TRoutineName &parts)
{
    // The last dot counts: "A.B.MAC" gives the bare name "A.B" and the extension "MAC".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Reset first, so a refused name leaves empty parts even when the caller passes a used
    // structure.
    parts = TRoutineName();
    if (dot < 0)
        return false;
    const QString ext = name.mid(dot + 1);
    if (ext == QLatin1String("INC"))
        parts.Global = QStringLiteral("rINC");
    else if (ext == QLatin1String("MAC"))
        parts.Global = QStringLiteral("rMAC");
    else if (ext == QLatin1String("INT") || ext == QLatin1String("BAS"))
        parts.Global = QStringLiteral("ROUTINE");
    else
        return false;
    parts.Bare = name.left(dot);
    parts.Extension = ext;
    return true;
}

bool TRoutineStore::IsValidRoutineName(const QString &name)
{
    TRoutineName parts;
    return SplitRoutineName(name, parts) && routinestore_p::isBareName(parts.Bare);
}

bool TRoutineStore::RoutineExists(TMConnect &connection, const QString &name)
{
    TRoutineName parts;
    if (!SplitRoutineName(name, parts) || !routinestore_p::isBareName(parts.Bare))
        return false;
    // $d answers 0 only for a node with neither a value nor descendants; a routine that has just
    // line nodes answers 10 and counts as existing. Because of the shared node, "X.INT" also
    // exists when X holds Basic source.
    return connection.Eval("$d(" + routinestore_p::sourcePrefix(parts) + "))") != "0";
}

int TRoutineStore::TextLength(const QStringList &lines)
{
    int length = 0;
    // The lines "AB" and "" give (2 + 2) + (0 + 2) = 6.
    for (const QString &line : lines)
        length += int(line.size()) + 2;
    return length;
}

TRoutineStore::TRoutineStore(TMConnect &connection, std::function<int()> serverVersion, TObjectLifecycle *lifecycle)
    : FConnection(connection), FServerVersion(std::move(serverVersion)), FLifecycle(lifecycle)
{
}

QStringList TRoutineStore::ReadRoutine(const QString &name)
{
    if (!IsValidRoutineName(name))
        throw EDravexUserError(QStringLiteral("Unknown routine extension: %1").arg(name));
    QStringList lines;
    LoadRoutineLines(&FConnection, name, lines);
    return lines;
}

void TRoutineStore::WriteRoutine(const QString &name, const QStringList &lines)
{
    TRoutineName parts;
    if (!SplitRoutineName(name, parts) || !routinestore_p::isBareName(parts.Bare))
        throw EDravexUserError(QStringLiteral("Invalid routine name: %1").arg(name));
    const QByteArray prefix = routinestore_p::sourcePrefix(parts);
    // The new text is gathered in a server local first and goes into the routine in one command
    // that also trims the old lines beyond the new count: a failure while the lines travel
    // leaves the stored routine exactly as it was.
    const QByteArray buffer = QByteArrayLiteral("%krvS");
    try {
        // Lines left in the local by an earlier write would be merged into this routine along with
        // the new ones.
        FConnection.KillLocal(buffer);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Subscripts start at 1 because 0 takes the line count. A tab becomes exactly one
            // blank, so TextLength over the unchanged lines still gives the stored length.
            FConnection.SetLocal(buffer + '(' + QByteArray::number(i + 1) + ')',
                                 toServer(QString(lines.at(i)).replace(QLatin1Char('\t'), QLatin1Char(' '))));
        }
        const QByteArray count = QByteArray::number(lines.size());
        // The merge adds and overwrites but removes nothing, hence the loop after it. With 3 new
        // lines over 5 old ones, nodes 1 to 3 are replaced, $O from 3 finds 4 and then 5, both are
        // killed, and the empty answer ends the loop.
        FConnection.Execute("s " + buffer + "(0)=" + count + " m " + prefix + ",0)=" + buffer + " s %krvL=" + count
                            + " f  s %krvL=$O(" + prefix + ",0,%krvL)) q:%krvL=\"\"  k " + prefix + ",0,%krvL)");
    } catch (...) {
        try {
            FConnection.KillLocal(buffer);
        } catch (...) {
            // The first error is the one that counts.
        }
        throw;
    }
    FConnection.KillLocal(buffer);
    FConnection.KillLocal("%krvL");
    FConnection.Execute("s " + prefix + ",0)=$H");
    const QByteArray length = QByteArray::number(TextLength(lines));
    // LANG is written for every kind: after a rename from .BAS to .INT the shared node would
    // otherwise still say 9 and be listed as Basic.
    if (parts.Extension == QLatin1String("BAS")) {
        FConnection.Execute("s " + prefix + ",\"LANG\")=9");
        FConnection.Execute("s " + prefix + ",\"0\",\"SIZE\")=" + length);
    } else {
        FConnection.Execute("s " + prefix + ",\"LANG\")=0");
    }
    if (FServerVersion() > 4)
        FConnection.Execute("s " + routinestore_p::indexNode(parts) + "=$lb($zdt($h,3)," + length + ')');
}

bool TRoutineStore::lockRoutines(const QStringList &names, QStringList &taken, QString &error)
{
    for (const QString &name : names) {
        const quint8 kind = RoutineObjectKind(name);
        // A lock held before this call is not added to taken, so the unlock at the end leaves it
        // with the life cycle.
        if (FLifecycle && FLifecycle->HoldsServerLock(name, kind))
            continue;
        // All or none: when the second of two names is refused, the first is released again before
        // returning.
        if (FConnection.Eval("##class(%Routine).LockRoutine(" + routinestore_p::quoted(name) + ",1)") != "1") {
            unlockRoutines(taken);
            taken.clear();
            error = QStringLiteral("Routine \"%1\" is being edited by another user.").arg(name);
            return false;
        }
        taken.append(name);
    }
    return true;
}

void TRoutineStore::unlockRoutines(const QStringList &taken)
{
    for (const QString &name : taken)
        FConnection.Execute("d ##class(%Routine).LockRoutine(" + routinestore_p::quoted(name) + ",0)");
}

void TRoutineStore::killSource(const TRoutineName &parts)
{
    FConnection.KillLocal(routinestore_p::sourcePrefix(parts) + ')');
    if (FServerVersion() > 4)
        FConnection.KillLocal(routinestore_p::indexNode(parts));
}

bool TRoutineStore::DeleteRoutine(const QString &name, QString &error)
{
    TRoutineName parts;
    if (!SplitRoutineName(name, parts) || !routinestore_p::isBareName(parts.Bare)) {
        error = QStringLiteral("Unknown routine format %1").arg(name);
        return false;
    }
    QStringList taken;
    try {
        if (!lockRoutines({name}, taken, error))
            return false;
        // Deleting a routine that does not exist counts as success.
        if (RoutineExists(FConnection, name))
            killSource(parts);
        unlockRoutines(taken);
    } catch (const KorvelError &e) {
        error = e.message();
        return false;
    }
    return true;
}

bool TRoutineStore::CopyRoutine(const QString &from, const QString &to, bool deleteOld, QString &error,
                                const QStringList *sourceLines, bool replace)
{
    TRoutineName source;
    TRoutineName target;
    if (!SplitRoutineName(from, source) || !routinestore_p::isBareName(source.Bare)) {
        error = QStringLiteral("Unknown routine format %1").arg(from);
        return false;
    }
    if (!SplitRoutineName(to, target) || !routinestore_p::isBareName(target.Bare)) {
        error = QStringLiteral("Unknown routine format %1").arg(to);
        return false;
    }
    // .INT and .BAS of one name share their node: a rename between them relabels the source.
    const bool sameNode = source.Global == target.Global && source.Bare == target.Bare;
    QStringList taken;
    bool targetWritten = false;
    try {
        // For a shared node the check would find the source itself, so it is left out.
        const bool targetExists = !sameNode && RoutineExists(FConnection, to);
        // Copying A.INT to A.BAS without deleteOld is refused, since one node cannot hold both.
        if (from == to || (sameNode && !deleteOld) || (targetExists && !replace)) {
            error = QStringLiteral("Routine \"%1\" already exists.").arg(to);
            return false;
        }
        if (!lockRoutines(deleteOld ? QStringList{from, to} : QStringList{to}, taken, error))
            return false;
        const QStringList lines = sourceLines ? *sourceLines : ReadRoutine(from);
        // A target written over keeps its old lines until the new ones are complete; only a
        // new one is taken away again after a failure.
        targetWritten = !sameNode && !targetExists;
        WriteRoutine(to, lines);
        // From here on the target is whole; it stays whatever happens to the source.
        targetWritten = false;
        if (deleteOld) {
            // The shared node now holds the new text, so killing the source would destroy the
            // target; just the index entry under the old extension goes.
            if (sameNode) {
                if (FServerVersion() > 4)
                    FConnection.KillLocal(routinestore_p::indexNode(source));
            } else {
                killSource(source);
            }
        }
        unlockRoutines(taken);
    } catch (const KorvelError &e) {
        error = e.message();
        // A target that did not exist before goes again, so a failed copy leaves nothing half.
        try {
            if (targetWritten)
                killSource(target);
            unlockRoutines(taken);
        } catch (const KorvelError &) {
            // The first error is the one reported.
        }
        return false;
    }
    return true;
}
