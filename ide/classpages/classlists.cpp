// The index, foreign key, SQL trigger and projection lists of the class sheets: filling them,
// New, Edit and Delete with the member dialogs, moving triggers, the Class menu's New items, and
// undoing a deletion from these lists.

#include "ide/classpages/classpages.h"

#include "ide/classdialogs/foreignkeyedit.h"
#include "ide/classdialogs/indexform.h"
#include "ide/classdialogs/projectionsform.h"
#include "ide/classdialogs/sqltriggerform.h"

#include "core/errors.h"
#include "core/prompts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <variant>

namespace classlists_p {
namespace {

template <typename T>
T *recordOf(QTreeWidgetItem *row)
{
    return row ? static_cast<T *>(row->data(0, Qt::UserRole).value<void *>()) : nullptr;
}

QTreeWidgetItem *appendRow(QTreeWidget *list, const QStringList &texts, void *record)
{
    auto *row = new QTreeWidgetItem(list, texts);
    row->setData(0, Qt::UserRole, QVariant::fromValue(record));
    return row;
}

QWidget *listSheet(QTreeWidget *&list, const char *name, const QStringList &columns, QList<QToolButton *> buttons)
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    list = new QTreeWidget;
    list->setObjectName(QString::fromLatin1(name));
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setColumnWidth(0, 200);
    layout->addWidget(list, 1);
    auto *column = new QVBoxLayout;
    for (QToolButton *b : buttons) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column->addWidget(b);
    }
    column->addStretch();
    layout->addLayout(column);
    return page;
}

} // namespace
} // namespace classlists_p

QWidget *TClassEditorPages::buildIndexSheet()
{
    QWidget *page = classlists_p::listSheet(
        IndicesList, "IndicesList", {QStringLiteral("Name"), QStringLiteral("Definition")},
        {button(nullptr, "NewIndexSB", QStringLiteral("New Index"), &TClassEditorPages::NewIndex),
         button(nullptr, "EditIndexSB", QStringLiteral("Edit Index"), &TClassEditorPages::EditIndex),
         button(nullptr, "DelIndexSB", QStringLiteral("Delete Index"), &TClassEditorPages::DeleteIndex)});
    connect(IndicesList, &QTreeWidget::itemDoubleClicked, this, [this] { EditIndex(); });
    return page;
}

QWidget *TClassEditorPages::buildForeignKeySheet()
{
    QWidget *page = classlists_p::listSheet(
        ForeignKeysList, "ForeignKeysList", {QStringLiteral("Name"), QStringLiteral("Properties")},
        {button(nullptr, "NewForeignKeySB", QStringLiteral("New Foreign Key"), &TClassEditorPages::NewForeignKey),
         button(nullptr, "EditForeignKeySB", QStringLiteral("Edit Foreign Key"), &TClassEditorPages::EditForeignKey),
         button(nullptr, "DelForeignKeySB", QStringLiteral("Delete Foreign Key"),
                &TClassEditorPages::DeleteForeignKey)});
    connect(ForeignKeysList, &QTreeWidget::itemDoubleClicked, this, [this] { EditForeignKey(); });
    return page;
}

QWidget *TClassEditorPages::buildProjectionSheet()
{
    return classlists_p::listSheet(
        lvProjections, "lvProjections", {QStringLiteral("Name"), QStringLiteral("Type")},
        {button(nullptr, "snNewProjection", QStringLiteral("New Projection"), &TClassEditorPages::NewProjection),
         button(nullptr, "sbEditProjection", QStringLiteral("Edit Projection"), &TClassEditorPages::EditProjection),
         button(nullptr, "sbDeleteProjection", QStringLiteral("Delete Projection"),
                &TClassEditorPages::DeleteProjection)});
}

void TClassEditorPages::fillIndices(TCacheClass &cls)
{
    IndicesList->clear();
    for (TCacheIndex &index : cls.Indices)
        classlists_p::appendRow(IndicesList, {index.Name, index.Properties}, &index);
}

void TClassEditorPages::fillForeignKeys(TCacheClass &cls)
{
    ForeignKeysList->clear();
    for (TForeignKey &key : cls.ForeignKeys)
        classlists_p::appendRow(ForeignKeysList, {key.Name, key.Properties}, &key);
}

void TClassEditorPages::fillTriggers(TCacheClass &cls)
{
    listTriggers->clear();
    FTriggersMoved = false;
    // Listed in the order they fire: by their Order, those without one after, as the class
    // holds them.
    QList<TCacheTrigger *> triggers;
    for (TCacheTrigger &trigger : cls.Triggers)
        triggers.append(&trigger);
    const auto rank = [](const TCacheTrigger *t) {
        bool ok = false;
        const int order = t->Order.trimmed().toInt(&ok);
        return ok ? order : std::numeric_limits<int>::max();
    };
    std::stable_sort(triggers.begin(), triggers.end(),
                     [&rank](const TCacheTrigger *a, const TCacheTrigger *b) { return rank(a) < rank(b); });
    for (TCacheTrigger *trigger : std::as_const(triggers))
        classlists_p::appendRow(listTriggers, {trigger->Name, trigger->Event, trigger->Time}, trigger);
}

void TClassEditorPages::fillProjections(TCacheClass &cls)
{
    lvProjections->clear();
    for (TCacheProjection &projection : cls.Projections)
        classlists_p::appendRow(lvProjections, {projection.Name, projection.Type}, &projection);
}

// ---- Indices ---------------------------------------------------------------------------------------------

void TClassEditorPages::NewIndex()
{
    TCacheClass *cls = currentClass();
    if (!cls)
        return;
    const QString name =
        FirstFreeName(QStringLiteral("NewIndex%d"), [&](const QString &n) { return FindIndex(*this, *cls, n); });
    if (name.isEmpty())
        return;
    TCacheIndex *index = cls->AddIndex(name);
    TIndexForm dialog(*this, Workbench().MainWindow());
    dialog.LoadIndex(index);
    dialog.SetClass(cls);
    if (!RunDialog(dialog)) {
        cls->Indices.Delete(cls->Indices.IndexOf(index));
        return;
    }
    IndicesList->setCurrentItem(classlists_p::appendRow(IndicesList, {index->Name, QString()}, index));
    classModified();
}

void TClassEditorPages::EditIndex()
{
    TCacheClass *cls = currentClass();
    QTreeWidgetItem *row = IndicesList->currentItem();
    auto *index = classlists_p::recordOf<TCacheIndex>(row);
    if (!cls || !index)
        return;
    const int position = IndicesList->indexOfTopLevelItem(row);
    TIndexForm dialog(*this, Workbench().MainWindow());
    dialog.LoadIndex(index);
    dialog.SetClass(cls);
    if (!RunDialog(dialog) || readOnlyNow())
        return;
    fillIndices(*cls);
    IndicesList->setCurrentItem(IndicesList->topLevelItem(position));
    classModified();
}

void TClassEditorPages::DeleteIndex()
{
    TCacheClass *cls = currentClass();
    QTreeWidgetItem *row = IndicesList->currentItem();
    auto *index = classlists_p::recordOf<TCacheIndex>(row);
    if (!cls || !index)
        return;
    const int position = cls->Indices.IndexOf(index);
    FListDeletions.push_back(std::make_unique<TListDeletion>(TListDeletion{cls, position, cls->Undo().Count(), *index}));
    cls->Indices.Delete(position);
    delete row;
    classModified();
    FWorkspace.UpdateUndoState();
    if (QAction *undo = Workbench().Command(QStringLiteral("miUndo")))
        undo->setEnabled(true);
}

// ---- Foreign keys ----------------------------------------------------------------------------------------

void TClassEditorPages::NewForeignKey()
{
    TCacheClass *cls = currentClass();
    if (!cls)
        return;
    const QString name = FirstFreeName(QStringLiteral("NewForeignKey%d"),
                                       [&](const QString &n) { return FindForeignKey(*this, *cls, n); });
    if (name.isEmpty())
        return;
    TForeignKey *key = cls->AddForeignKey(name);
    TForeignKeyEdit dialog(*this, &Workbench().Server().Connection(), Workbench().MainWindow());
    dialog.LoadForeignKey(cls, *key);
    if (!RunDialog(dialog)) {
        cls->ForeignKeys.Delete(cls->ForeignKeys.IndexOf(key));
        return;
    }
    dialog.StoreForeignKey(*key);
    ForeignKeysList->setCurrentItem(classlists_p::appendRow(ForeignKeysList, {key->Name, key->Properties}, key));
    classModified();
}

void TClassEditorPages::EditForeignKey()
{
    TCacheClass *cls = currentClass();
    QTreeWidgetItem *row = ForeignKeysList->currentItem();
    auto *key = classlists_p::recordOf<TForeignKey>(row);
    if (!cls || !key)
        return;
    TForeignKeyEdit dialog(*this, &Workbench().Server().Connection(), Workbench().MainWindow());
    if (auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("ForeignKeyNameEdit")))
        name->setReadOnly(true);
    dialog.LoadForeignKey(cls, *key);
    if (!RunDialog(dialog) || readOnlyNow())
        return;
    dialog.StoreForeignKey(*key);
    row->setText(1, key->Properties);
    classModified();
}

void TClassEditorPages::DeleteForeignKey()
{
    TCacheClass *cls = currentClass();
    QTreeWidgetItem *row = ForeignKeysList->currentItem();
    auto *key = classlists_p::recordOf<TForeignKey>(row);
    if (!cls || !key)
        return;
    const int position = cls->ForeignKeys.IndexOf(key);
    FListDeletions.push_back(std::make_unique<TListDeletion>(TListDeletion{cls, position, cls->Undo().Count(), *key}));
    cls->ForeignKeys.Delete(position);
    delete row;
    classModified();
    if (QAction *undo = Workbench().Command(QStringLiteral("miUndo")))
        undo->setEnabled(true);
}

// ---- Triggers --------------------------------------------------------------------------------------------

void TClassEditorPages::NewTrigger()
{
    TCacheClass *cls = currentClass();
    if (!cls)
        return;
    TClassCache &cache = FWorkspace.Cache();
    const QString name =
        FirstFreeName(QStringLiteral("NewTrigger%d"), [&](const QString &n) { return cache.FindTrigger(*cls, n); });
    if (name.isEmpty())
        return;
    TCacheTrigger trigger = TCacheTrigger::New(name, cls->ClassName());
    TSQLTriggerForm dialog(Workbench().MainWindow());
    dialog.LoadTrigger(&trigger);
    if (!RunDialog(dialog))
        return;
    if (cache.FindTrigger(*cls, trigger.Name))
        throw EDravexUserError(QStringLiteral("SQL Trigger with the same name already exists!"));
    TCacheTrigger *added = cls->Triggers.Add(trigger);
    listTriggers->setCurrentItem(
        classlists_p::appendRow(listTriggers, {added->Name, added->Event, added->Time}, added));
    // The class gained a member: it is modified now, not only once the pages are applied.
    classModified();
}

void TClassEditorPages::EditTrigger()
{
    QTreeWidgetItem *row = listTriggers->currentItem();
    auto *trigger = classlists_p::recordOf<TCacheTrigger>(row);
    if (!trigger)
        return;
    TSQLTriggerForm dialog(Workbench().MainWindow());
    dialog.LoadTrigger(trigger);
    if (!RunDialog(dialog) || readOnlyNow())
        return;
    row->setText(0, trigger->Name);
    row->setText(1, trigger->Event);
    row->setText(2, trigger->Time);
    classModified();
}

void TClassEditorPages::DeleteTrigger()
{
    TCacheClass *cls = currentClass();
    QTreeWidgetItem *row = listTriggers->currentItem();
    auto *trigger = classlists_p::recordOf<TCacheTrigger>(row);
    if (!cls || !trigger)
        return;
    const int position = cls->Triggers.IndexOf(trigger);
    if (position < 0)
        return;
    FListDeletions.push_back(
        std::make_unique<TListDeletion>(TListDeletion{cls, position, cls->Undo().Count(), *trigger}));
    cls->Triggers.Delete(position);
    delete row;
    classModified();
    if (QAction *undo = Workbench().Command(QStringLiteral("miUndo")))
        undo->setEnabled(true);
}

void TClassEditorPages::MoveTrigger(int delta)
{
    QTreeWidgetItem *row = listTriggers->currentItem();
    if (!row)
        return;
    const int from = listTriggers->indexOfTopLevelItem(row);
    const int to = from + delta;
    if (to < 0 || to >= listTriggers->topLevelItemCount())
        return;
    listTriggers->takeTopLevelItem(from);
    listTriggers->insertTopLevelItem(to, row);
    listTriggers->setCurrentItem(row);
    FTriggersMoved = true;
    ValueChanged();
}

// ---- Projections -----------------------------------------------------------------------------------------

void TClassEditorPages::NewProjection()
{
    TCacheClass *cls = currentClass();
    if (!cls)
        return;
    const QString name = FirstFreeName(QStringLiteral("NewProjection%d"),
                                       [cls](const QString &n) { return cls->IndexOfProjection(n) >= 0; });
    if (name.isEmpty())
        return;
    TCacheProjection *projection = cls->AddProjection(name);
    IServerServices &server = Workbench().Server();
    TProjectionsForm dialog(&server.Connection(),
                            [&server](QStringList &list, const QString &c) { server.CollectDerivedClasses(list, c); },
                            Workbench().MainWindow());
    dialog.LoadProjection(projection);
    if (!RunDialog(dialog)) {
        cls->Projections.Delete(cls->Projections.IndexOf(projection));
        return;
    }
    lvProjections->setCurrentItem(
        classlists_p::appendRow(lvProjections, {projection->Name, projection->Type}, projection));
    classModified();
}

void TClassEditorPages::EditProjection()
{
    QTreeWidgetItem *row = lvProjections->currentItem();
    auto *projection = classlists_p::recordOf<TCacheProjection>(row);
    if (!projection)
        return;
    IServerServices &server = Workbench().Server();
    TProjectionsForm dialog(&server.Connection(),
                            [&server](QStringList &list, const QString &c) { server.CollectDerivedClasses(list, c); },
                            Workbench().MainWindow());
    if (auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("edName")))
        name->setReadOnly(true);
    dialog.LoadProjection(projection);
    if (!RunDialog(dialog) || readOnlyNow() || !dialog.Modified())
        return;
    row->setText(1, projection->Type);
    classModified();
}

void TClassEditorPages::DeleteProjection()
{
    TCacheClass *cls = currentClass();
    QTreeWidgetItem *row = lvProjections->currentItem();
    auto *projection = classlists_p::recordOf<TCacheProjection>(row);
    if (!cls || !projection)
        return;
    const int position = cls->Projections.IndexOf(projection);
    FListDeletions.push_back(
        std::make_unique<TListDeletion>(TListDeletion{cls, position, cls->Undo().Count(), *projection}));
    cls->Projections.Delete(position);
    delete row;
    classModified();
    if (QAction *undo = Workbench().Command(QStringLiteral("miUndo")))
        undo->setEnabled(true);
}

bool TClassEditorPages::UndoListDeletion(TCacheClass &cls)
{
    for (auto it = FListDeletions.rbegin(); it != FListDeletions.rend(); ++it) {
        TListDeletion &deletion = **it;
        if (deletion.Class != &cls)
            continue;
        // A later change of the class's members or keywords is undone first.
        if (deletion.UndoCount != cls.Undo().Count())
            return false;
        std::visit(
            [&cls, &deletion](const auto &record) {
                using T = std::decay_t<decltype(record)>;
                if constexpr (std::is_same_v<T, TCacheIndex>)
                    cls.Indices.Insert(deletion.Position, record);
                else if constexpr (std::is_same_v<T, TForeignKey>)
                    cls.ForeignKeys.Insert(deletion.Position, record);
                else if constexpr (std::is_same_v<T, TCacheTrigger>)
                    cls.Triggers.Insert(deletion.Position, record);
                else
                    cls.Projections.Insert(deletion.Position, record);
            },
            deletion.Record);
        FListDeletions.erase(std::next(it).base());
        return true;
    }
    return false;
}

void TClassEditorPages::ClassMenuNew(const QString &sheet, bool classesTab, void (TClassEditorPages::*run)())
{
    TClassTreeNode *node = currentClassNode();
    if (!node)
        return;
    if (FWorkspace.ClassTree->SelectedNode() != node)
        FWorkspace.ClassTree->SelectNode(node);
    else
        FWorkspace.ClassTreeChange(node);
    Workbench().SetCurrentEditorSheet(sheet);
    if (classesTab)
        Workbench().SetCurrentBrowserTab(TBrowserTab::Classes);
    (this->*run)();
}
