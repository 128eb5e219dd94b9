#include "core/gui/guihelpers.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QMetaProperty>
#include <QWidget>

QUrl shellOpenUrl(const QString &target)
{
    // A scheme of one letter is a drive ("C:\..."), not an address.
    const QUrl url(target, QUrl::StrictMode);
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    return QUrl::fromLocalFile(target);
}

bool ShellOpen(const QString &target)
{
    return QDesktopServices::openUrl(shellOpenUrl(target));
}

QPixmap LoadBitmapResource(const QString &name)
{
    if (name.isEmpty())
        return QPixmap();
    const QString path = name.startsWith(QLatin1Char(':')) ? name : QStringLiteral(":/bitmaps/") + name;
    QPixmap pixmap;
    if (!QFile::exists(path) || !pixmap.load(path))
        return QPixmap();
    return pixmap;
}

QWidget *FocusedControl()
{
    return QApplication::focusWidget();
}

QString listViewText(const QAbstractItemView *view)
{
    QString text;
    const QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model)
        return text;
    const QModelIndex root = view->rootIndex();
    const int rows = model->rowCount(root);
    const int columns = model->columnCount(root);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            text += model->index(row, column, root).data(Qt::DisplayRole).toString();
            text += QLatin1Char('\t');
        }
        text += QLatin1String("\r\n");
    }
    return text;
}

void CopyListViewToClipboard(const QAbstractItemView *view)
{
    QGuiApplication::clipboard()->setText(listViewText(view));
}

namespace {

// Only declared properties count: setProperty on an unknown name would quietly add a dynamic one.
bool hasProperty(const QObject *object, const char *name)
{
    return object->metaObject()->indexOfProperty(name) >= 0;
}

} // namespace

bool SetControlsEnabled(const QList<QObject *> &objects, bool value)
{
    for (QObject *object : objects) {
        if (!object)
            continue;
        if (!hasProperty(object, "enabled"))
            return false;
        object->setProperty("enabled", value);
    }
    return true;
}

void SetControlsReadOnly(const QList<QObject *> &objects, bool value)
{
    for (QObject *object : objects) {
        if (!object)
            continue;
        if (hasProperty(object, "readOnly"))
            object->setProperty("readOnly", value);
        else if (hasProperty(object, "enabled"))
            object->setProperty("enabled", !value);
    }
}
