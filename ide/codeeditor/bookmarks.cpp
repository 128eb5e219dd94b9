/*
 * Keeps all bookmarks in one list where a number occurs at most once, whether it belongs to a
 * method or a tab. Both setters build a complete record and hand it to set(), which replaces the
 * record of that number or appends it, so setting 3 in a tab takes it away from a method.
 * Changed() is emitted once the list is up to date. Tab records are also dropped when their tab is
 * destroyed.
 */
#include "ide/codeeditor/bookmarks.h"

#include <algorithm>

void TGlobalBookmarksInfo::set(const TGlobalBookmark &bookmark)
{
    for (TGlobalBookmark &b : FList) {
        if (b.Number == bookmark.Number) {
            b = bookmark;
            Q_EMIT Changed(bookmark.Number);
            return;
        }
    }
    FList.append(bookmark);
    Q_EMIT Changed(bookmark.Number);
}

void TGlobalBookmarksInfo::SetNodeBookmark(int number, const QString &method, int column, int line)
{
    TGlobalBookmark b;
    b.Number = number;
    b.OwnerKind = 0;
    b.Method = method;
    b.Column = column;
    b.Line = line;
    set(b);
}

void TGlobalBookmarksInfo::SetTabBookmark(int number, QObject *tab, int column, int line)
{
    if (!tab)
        return;
    TGlobalBookmark b;
    b.Number = number;
    b.OwnerKind = 1;
    b.Tab = tab;
    b.Column = column;
    b.Line = line;
    // A closed tab takes its bookmarks with it.
    connect(tab, &QObject::destroyed, this, &TGlobalBookmarksInfo::ownerDestroyed, Qt::UniqueConnection);
    set(b);
}

void TGlobalBookmarksInfo::RemoveBookmark(int number)
{
    for (qsizetype i = 0; i < FList.size(); ++i) {
        if (FList.at(i).Number == number) {
            FList.removeAt(i);
            Q_EMIT Changed(number);
            return;
        }
    }
}

QList<TGlobalBookmark> TGlobalBookmarksInfo::GetNodeBookmarks(const QString &method) const
{
    QList<TGlobalBookmark> list;
    for (const TGlobalBookmark &b : FList)
        if (b.OwnerKind == 0 && b.Method == method)
            list.append(b);
    return list;
}

QList<TGlobalBookmark> TGlobalBookmarksInfo::GetTabBookmarks(const QObject *tab) const
{
    QList<TGlobalBookmark> list;
    // Without the check on tab, a null argument would match records whose tab is already gone.
    for (const TGlobalBookmark &b : FList)
        if (b.OwnerKind == 1 && tab && b.Tab == tab)
            list.append(b);
    return list;
}

void TGlobalBookmarksInfo::RemoveNodeBookmarks(const QString &method)
{
    // Runs backwards so that removeAt() shifts only entries already visited. The number is copied
    // first, because the record no longer exists when the signal is sent.
    for (qsizetype i = FList.size() - 1; i >= 0; --i) {
        if (FList.at(i).OwnerKind == 0 && FList.at(i).Method == method) {
            const int n = FList.at(i).Number;
            FList.removeAt(i);
            Q_EMIT Changed(n);
        }
    }
}

void TGlobalBookmarksInfo::AddGlobalBookmarks(QList<TGlobalBookmark> &list) const
{
    for (const TGlobalBookmark &b : FList) {
        const bool held = std::any_of(list.begin(), list.end(), [&](const TGlobalBookmark &x) { return x.Number == b.Number; });
        if (!held)
            list.append(b);
    }
}

bool TGlobalBookmarksInfo::FindBookmark(int number, TGlobalBookmark &bookmark) const
{
    for (const TGlobalBookmark &b : FList) {
        // A record whose tab is gone counts as not found.
        if (b.Number == number && (b.OwnerKind == 0 || !b.Tab.isNull())) {
            bookmark = b;
            return true;
        }
    }
    return false;
}

// Alters the line without emitting Changed(), and does nothing for an unset number.
void TGlobalBookmarksInfo::MoveBookmark(int number, int line)
{
    for (TGlobalBookmark &b : FList)
        if (b.Number == number)
            b.Line = line;
}

QSet<int> TGlobalBookmarksInfo::Numbers() const
{
    QSet<int> numbers;
    for (const TGlobalBookmark &b : FList)
        if (b.OwnerKind == 0 || !b.Tab.isNull())
            numbers.insert(b.Number);
    return numbers;
}

void TGlobalBookmarksInfo::ownerDestroyed(QObject *gone)
{
    for (qsizetype i = FList.size() - 1; i >= 0; --i) {
        // Qt clears a QPointer before it emits destroyed(), so the null test is what normally
        // finds the records.
        if (FList.at(i).OwnerKind == 1 && (FList.at(i).Tab.isNull() || FList.at(i).Tab == gone)) {
            const int n = FList.at(i).Number;
            FList.removeAt(i);
            Q_EMIT Changed(n);
        }
    }
}
