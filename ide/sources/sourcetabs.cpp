#include "ide/sources/sourcetabs.h"

#include "ide/sources/codeeditor.h"

#include <QTabWidget>
#include <QTimer>

namespace sourcetabs_p {
namespace {

const char *const kSheetTag = "sheetTag";
const char *const kTimeStamp = "timeStamp";
const QString kMark = QStringLiteral(" *");

} // namespace
} // namespace sourcetabs_p

TSourceTabs::TSourceTabs(QTabWidget *tabs) : FTabWidget(tabs)
{
    // The current index changes whenever the first tab opens or the last one closes.
    auto update = [tabs] {
        const bool none = tabs->count() == 0;
        tabs->setTabPosition(none ? QTabWidget::North : QTabWidget::South);
        tabs->setDocumentMode(none);
    };
    update();
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, update);
}

QString TSourceTabs::StripModifiedMark(const QString &caption)
{
    return QString(caption).remove(sourcetabs_p::kMark);
}

TCodeEditor *TSourceTabs::TabEditor(int index) const
{
    return index < 0 ? nullptr : qobject_cast<TCodeEditor *>(FTabWidget->widget(index));
}

TCodeEditor *TSourceTabs::ActiveEditor() const { return TabEditor(FTabWidget->currentIndex()); }

int TSourceTabs::TabIndexOf(const QString &name) const
{
    for (int i = 0; i < FTabWidget->count(); ++i) {
        if (TabName(i) == name)
            return i;
    }
    return -1;
}

QString TSourceTabs::TabName(int index) const { return StripModifiedMark(FTabWidget->tabText(index)); }

int TSourceTabs::SheetTag(const TCodeEditor *editor)
{
    return editor ? editor->property(sourcetabs_p::kSheetTag).toInt() : 0;
}

void TSourceTabs::SetSheetTag(TCodeEditor *editor, int tag)
{
    if (editor)
        editor->setProperty(sourcetabs_p::kSheetTag, tag);
}

bool TSourceTabs::TabModified(int index) const { return SheetTag(TabEditor(index)) == 1; }

void TSourceTabs::SetTabModified(int index, bool on)
{
    SetSheetTag(TabEditor(index), on ? 1 : 0);
    SetModifiedMark(index, on);
}

void TSourceTabs::SetModifiedMark(int index, bool on)
{
    const QString name = TabName(index);
    FTabWidget->setTabText(index, on ? name + sourcetabs_p::kMark : name);
}

bool TSourceTabs::CloseAllWith(const std::function<bool()> &closeActive)
{
    while (FTabWidget->count() > 0) {
        FTabWidget->setCurrentIndex(0);
        QWidget *first = FTabWidget->widget(0);
        closeActive();
        if (FTabWidget->count() > 0 && FTabWidget->widget(0) == first)
            break;
    }
    return FTabWidget->count() == 0;
}

void TSourceTabs::SetObjectReadOnly(const QString &name, quint8, bool readOnly)
{
    if (TCodeEditor *editor = TabEditor(TabIndexOf(name)))
        editor->setReadOnly(readOnly);
}

void TSourceTabs::UndoWithoutChangeEvent()
{
    // Asked from inside the editor's change notification, where the editor takes no further
    // change: the undo runs as soon as the notification is over.
    if (TCodeEditor *editor = ActiveEditor())
        QTimer::singleShot(0, editor, [editor] { editor->UndoQuietly(); });
}

QString TSourceTabs::StoredTimeStamp(const QString &name, quint8)
{
    const TCodeEditor *editor = TabEditor(TabIndexOf(name));
    return editor ? editor->property(sourcetabs_p::kTimeStamp).toString() : QString();
}

void TSourceTabs::StoreTimeStamp(const QString &name, quint8, const QString &stamp)
{
    if (TCodeEditor *editor = TabEditor(TabIndexOf(name)))
        editor->setProperty(sourcetabs_p::kTimeStamp, stamp);
}
