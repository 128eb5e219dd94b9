#pragma once
// The ten program-wide bookmarks (0 to 9): each number is set at most once, in a method of a
// class (named by class and method, so that a reloaded class never leaves a bookmark pointing
// at freed data) or in the editor of a routine or CSP tab (watched, so that closing the tab
// drops its bookmarks).

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

struct TGlobalBookmark {
    int Number = 0;
    int OwnerKind = 0;     // 0 a method, 1 an editor tab
    QString Method;        // "Class:Method" for a method
    QPointer<QObject> Tab; // the tab's editor page
    int Column = 1;        // from 1
    int Line = 1;          // from 1
};

class TGlobalBookmarksInfo : public QObject {
    Q_OBJECT
public:
    static QString MethodKey(const QString &className, const QString &methodName)
    {
        return className + QLatin1Char(':') + methodName;
    }

    void SetNodeBookmark(int number, const QString &method, int column, int line);
    void SetTabBookmark(int number, QObject *tab, int column, int line);
    void RemoveBookmark(int number);
    QList<TGlobalBookmark> GetNodeBookmarks(const QString &method) const;
    QList<TGlobalBookmark> GetTabBookmarks(const QObject *tab) const;
    // A method left the class: its bookmarks go.
    void RemoveNodeBookmarks(const QString &method);
    // Appends the records whose number the list does not hold yet.
    void AddGlobalBookmarks(QList<TGlobalBookmark> &list) const;
    bool FindBookmark(int number, TGlobalBookmark &bookmark) const;
    // The line of a record follows the editor's mark when the text above it changes.
    void MoveBookmark(int number, int line);
    QSet<int> Numbers() const;
    int Count() const { return int(FList.size()); }

Q_SIGNALS:
    // A number was set, moved to another owner or removed.
    void Changed(int number);

private:
    void ownerDestroyed(QObject *gone);
    void set(const TGlobalBookmark &bookmark);
    QList<TGlobalBookmark> FList;
};
