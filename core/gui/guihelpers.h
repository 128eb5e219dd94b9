#pragma once
// The shared helpers that need widgets: the shell's default action, bitmaps from the program's
// resources, the focused control, copying a list to the clipboard, and switching whole groups of
// controls on or off.

#include "core/prompts.h"

#include <QList>
#include <QPixmap>
#include <QString>
#include <QUrl>

class QAbstractItemView;
class QObject;
class QWidget;

// What ShellOpen hands to the desktop: an address with a scheme ("http://...", "mailto:...") as
// it is, anything else as a local file or program path.
QUrl shellOpenUrl(const QString &target);
// The desktop's default action on a file, program or address; false when there is none.
bool ShellOpen(const QString &target);

// A bitmap from the program's resources: a full resource path (":/...") as given, any other name
// as ":/bitmaps/<name>" (programs list their bitmaps under that prefix with the name as alias).
// A missing or unreadable resource gives an empty (null) pixmap.
QPixmap LoadBitmapResource(const QString &name);

// The widget that has the keyboard focus in this application, or none.
QWidget *FocusedControl();

// The rows of a list (a QTreeWidget, QTableWidget or any item view): each row's caption and then
// each further column, every one followed by a tab, the row followed by CR LF.
QString listViewText(const QAbstractItemView *view);
// listViewText put on the clipboard.
void CopyListViewToClipboard(const QAbstractItemView *view);

// Sets the "enabled" property of each object in turn; null entries are skipped. Stops at the
// first object without such a property and answers false then.
bool SetControlsEnabled(const QList<QObject *> &objects, bool value);
// For each object: its "readOnly" property when it has one, otherwise "enabled" set to the
// opposite of value. Null entries are skipped.
void SetControlsReadOnly(const QList<QObject *> &objects, bool value);
