// The Storage sheet: the class type, the storage the class uses, the storages grid (named and
// typed in place) and the New, Delete and Edit Storage buttons with their dialogs. The grid and
// the buttons change the class at once; the class type and the current storage are written with
// the class page.

#include "ide/classpages/classpages.h"

#include "ide/classdialogs/sqlstorageform.h"
#include "ide/classdialogs/storageform.h"

#include "core/classnames.h"
#include "core/errors.h"
#include "core/finally.h"
#include "core/prompts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the sheet and keeps its grid, its current-storage list and the class's Storages in step.
// loadStoragePage fills both widgets from the class, so grid row i stands for storage i, and the
// edit, delete and dialog handlers turn a row straight into an index on that basis. FFilling marks
// changes made by code, which the grid's handler must not take for edits. NewStorage and
// DeleteStorage change the class, reload the whole page and then put back the choices the user has
// not yet saved.
QWidget *TClassEditorPages::buildStorage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    rgClassType = new QComboBox;
    rgClassType->setObjectName(QStringLiteral("rgClassType"));
    watch(rgClassType);
    form->addRow(QStringLiteral("Class Type:"), rgClassType);
    cmbStorage = new QComboBox;
    cmbStorage->setObjectName(QStringLiteral("cmbStorage"));
    watch(cmbStorage);
    form->addRow(QStringLiteral("Current Storage:"), cmbStorage);
    layout->addLayout(form);
    auto *group = new QGroupBox(QStringLiteral("Storages:"));
    auto *row = new QHBoxLayout(group);
    grdStorages = new QTableWidget(0, 2);
    grdStorages->setObjectName(QStringLiteral("grdStorages"));
    grdStorages->setHorizontalHeaderLabels({QStringLiteral("Storage Name"), QStringLiteral("Storage Type")});
    grdStorages->horizontalHeader()->resizeSection(0, 160);
    grdStorages->horizontalHeader()->setStretchLastSection(true);
    grdStorages->verticalHeader()->hide();
    grdStorages->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdStorages->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(grdStorages, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // itemChanged also fires when code sets a cell, so without this test filling the grid or
        // reverting a cell would run the edit checks again.
        if (FFilling)
            return;
        // A refused edit arrives here as an exception and is turned into a message, because Qt
        // does not support exceptions that leave a slot.
        try {
            StorageCellEdited(item->row(), item->column(), item->text());
        } catch (const KorvelError &e) {
            userPrompts()->message(e.message(), mtError, mbOK, QString());
        }
    });
    row->addWidget(grdStorages, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(button(group, "sbStorageNew", QStringLiteral("New Storage"), &TClassEditorPages::NewStorage));
    buttons->addWidget(
        button(group, "sbStorageDelete", QStringLiteral("Delete Storage"), &TClassEditorPages::DeleteStorage));
    buttons->addWidget(button(group, "sbStorageEdit", QStringLiteral("Edit Storage"), &TClassEditorPages::EditStorage));
    buttons->addStretch();
    for (int i = 0; i < buttons->count(); ++i) {
        // The stretch added last is also a layout item but has no widget, so widget() is null for
        // it.
        if (QWidget *w = buttons->itemAt(i)->widget())
            w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    row->addLayout(buttons);
    layout->addWidget(group, 1);
    return page;
}

void TClassEditorPages::loadStoragePage(TCacheClass &cls)
{
    // The old value is restored rather than plain false, so a caller that is itself filling keeps
    // its flag after this returns.
    const bool filling = FFilling;
    FFilling = true;
    TFinally done([this, filling] { FFilling = filling; });
    // The flags are tested in order and the first one set decides: a class that is both Serial and
    // Persistent gets index 1. A View class below API 42 stays at 0.
    int type = 0;
    if (cls.Serial)
        type = 1;
    else if (cls.Persistent)
        type = 2;
    else if (cls.Datatype)
        type = 3;
    else if (cls.View && apiVersion() >= 42)
        type = 4;
    // The list may hold fewer items than the index needs. With four items, index 4 falls back to
    // 0.
    rgClassType->setCurrentIndex(type < rgClassType->count() ? type : 0);
    FShownClassType = rgClassType->currentText();
    cmbStorage->clear();
    grdStorages->setRowCount(cls.Storages.Count());
    for (int i = 0; i < cls.Storages.Count(); ++i) {
        const TStorageDefinition *storage = cls.Storages.GetItem(i);
        cmbStorage->addItem(storage->Name);
        grdStorages->setItem(i, 0, new QTableWidgetItem(storage->Name));
        grdStorages->setItem(i, 1, new QTableWidgetItem(storage->Type));
    }
    grdStorages->setEditTriggers(cls.Storages.isEmpty() ? QAbstractItemView::NoEditTriggers
                                                        : QAbstractItemView::DoubleClicked
                                                              | QAbstractItemView::EditKeyPressed
                                                              | QAbstractItemView::AnyKeyPressed);
    // A lone storage is selected even if StorageStrategy is empty or names another one. Otherwise
    // the name must match including case, and findText gives -1 for no match, which leaves nothing
    // selected.
    if (cmbStorage->count() == 1)
        cmbStorage->setCurrentIndex(0);
    else
        cmbStorage->setCurrentIndex(cmbStorage->findText(cls.StorageStrategy, Qt::MatchExactly | Qt::MatchCaseSensitive));
    remember(cmbStorage);
}

// Goes by the class type chosen on the page, not by the class's flags, so an unsaved change of
// type counts at once. Any choice other than "persistent" gets the serial state names.
QStringList TClassEditorPages::StorageTypeChoices()
{
    QStringList names = rgClassType->currentText() == QLatin1String("persistent")
                            ? FWorkspace.Cache().StorageClassNames.Names()
                            : FWorkspace.Cache().SerialStateClassNames.Names();
    names.removeDuplicates();
    return names;
}

// Column 0 renames the storage and the other column changes its type. A refused edit first puts
// the old text back in the cell and then throws, so grid and class agree by the time the message
// appears.
void TClassEditorPages::StorageCellEdited(int row, int column, const QString &text)
{
    TCacheClass *cls = currentClass();
    if (!cls || row < 0 || row >= cls->Storages.Count())
        return;
    TStorageDefinition *storage = cls->Storages.GetItem(row);
    // Setting the text fires itemChanged again, so the flag is raised around it. The grid's
    // handler comes here only with the flag down, so lowering it restores its state.
    const auto revert = [this, row, column](const QString &old) {
        FFilling = true;
        grdStorages->item(row, column)->setText(old);
        FFilling = false;
    };
    if (column == 0) {
        // The storage's own row is skipped, so a rename that changes only case, such as "default"
        // to "Default", gets through.
        for (int i = 0; i < cls->Storages.Count(); ++i) {
            if (i != row && cls->Storages.GetItem(i)->Name.compare(text, Qt::CaseInsensitive) == 0) {
                revert(storage->Name);
                throw EDravexUserError(QStringLiteral("Storage with the same name already exists!"));
            }
        }
        if (text == storage->Name)
            return;
        // The list is searched by the old name, so this has to come before storage->Name is
        // overwritten.
        const int index = cmbStorage->findText(storage->Name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        const bool wasCurrent = index >= 0 && index == cmbStorage->currentIndex();
        if (index >= 0) {
            cmbStorage->setItemText(index, text);
            cmbStorage->setCurrentIndex(index);
        }
        // The class keeps using the storage under its new name.
        if (wasCurrent && shown(cmbStorage) == storage->Name)
            ValueChanged();
        storage->Name = text;
        FWorkspace.MarkClassModified(currentClassNode(), true);
        return;
    }
    const QString classType = rgClassType->currentText();
    // Other class types have no check here and accept whatever type is typed.
    if (classType == QLatin1String("persistent") || classType == QLatin1String("serial")) {
        if (!StorageTypeChoices().contains(text)) {
            revert(storage->Type);
            throw EDravexUserError(QStringLiteral("\"%1\" is not a storage type of a %2 class.").arg(text, classType));
        }
    }
    if (text == storage->Type)
        return;
    // A storage with none of these definitions has nothing to lose, so its type changes without a
    // question.
    const bool hasDefinitions =
        !storage->DataDefinitions.isEmpty() || !storage->IndexDefinitions.isEmpty() || !storage->SQLMaps.isEmpty();
    if (hasDefinitions
        && !ConfirmYesNo(QStringLiteral("Changing storage type will remove all\r\nstorage information. Continue anyway?"))) {
        revert(storage->Type);
        return;
    }
    // These three lists are emptied with the change of type, while the storage's name and its
    // data, id, index and stream locations stay.
    storage->Type = text;
    storage->SQLMaps.Clear();
    storage->DataDefinitions.Clear();
    storage->IndexDefinitions.Clear();
    FWorkspace.MarkClassModified(currentClassNode(), true);
}

void TClassEditorPages::NewStorage()
{
    TCacheClass *cls = currentClass();
    if (!cls)
        return;
    // Read before the new storage is added, as it decides the name. The first one is "Default".
    // With "Default" and "newstorage1" present, NewStorage1 counts as taken whatever its case, and
    // the new one becomes NewStorage2.
    const bool first = cls->Storages.isEmpty();
    QString name = QStringLiteral("Default");
    if (!first) {
        name = FirstFreeName(QStringLiteral("NewStorage%d"), [cls](const QString &candidate) {
            for (int i = 0; i < cls->Storages.Count(); ++i) {
                if (cls->Storages.GetItem(i)->Name.compare(candidate, Qt::CaseInsensitive) == 0)
                    return true;
            }
            return false;
        });
        if (name.isEmpty())
            name = QStringLiteral("NewStorage1001");
    }
    TStorageDefinition *storage = cls->Storages.Add();
    storage->Name = name;
    storage->ClassName = cls->ClassName();
    storage->Type = ClassNameForServer(QStringLiteral("%CacheStorage"), serverVersion());
    const QString c = FWorkspace.CurrentClassName();
    const int api = apiVersion();
    // For class Shop.Order the data and id share ^Shop.OrderD and the index gets ^Shop.OrderI.
    // Below API 42 they are ^ooShop.OrderD and ^ooShop.OrderI.
    const QString prefix = api >= 42 ? QStringLiteral("^") : QStringLiteral("^oo");
    storage->DataLocation = prefix + c + QLatin1Char('D');
    storage->IdLocation = prefix + c + QLatin1Char('D');
    storage->IndexLocation = prefix + c + QLatin1Char('I');
    storage->StreamLocation = api >= 50 ? QStringLiteral("^") + c + QLatin1Char('S') : QString();
    // The grid and the storage list follow; what the user chose as class type and current
    // storage stays chosen.
    const QString classType = rgClassType->currentText();
    // Taken before the reload, which overwrites the widgets and also the values they are compared
    // with.
    const QString current = cmbStorage->currentText();
    const QString shownStorage = shown(cmbStorage);
    const QString shownType = FShownClassType;
    loadStoragePage(*cls);
    // loadStoragePage has put the flag back on return, so it is raised again while the choices are
    // restored.
    FFilling = true;
    rgClassType->setCurrentText(classType);
    cmbStorage->setCurrentIndex(cmbStorage->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (cls->Storages.Count() == 1)
        cmbStorage->setCurrentIndex(0);
    FFilling = false;
    // The reload remembered its own selection as the starting value. Putting the earlier one back
    // lets the first storage, which takes the list from empty to "Default", count as a change
    // still to be written.
    FShown.insert(cmbStorage, shownStorage);
    FShownClassType = shownType;
    if (changed(cmbStorage))
        FPagesModified = true;
    FWorkspace.MarkClassModified(currentClassNode(), true);
}

// Only the class type is carried over the reload. The current storage is chosen afresh from the
// class, since the deleted one may have been selected.
void TClassEditorPages::DeleteStorage()
{
    TCacheClass *cls = currentClass();
    if (!cls || cls->Storages.isEmpty())
        return;
    // currentRow is -1 when no row is current, and the first storage is then taken.
    const int row = grdStorages->currentRow() < 0 ? 0 : grdStorages->currentRow();
    if (row >= cls->Storages.Count() || !ConfirmYesNo(QStringLiteral("Delete current storage?")))
        return;
    cls->Storages.Delete(row);
    const QString classType = rgClassType->currentText();
    const QString shownType = FShownClassType;
    loadStoragePage(*cls);
    FFilling = true;
    rgClassType->setCurrentText(classType);
    FFilling = false;
    FShownClassType = shownType;
    classModified();
}

// The storage's type picks the dialog. A type that is none of the three tested here opens nothing
// and leaves the class alone.
void TClassEditorPages::EditStorage()
{
    TCacheClass *cls = currentClass();
    if (!cls || cls->Storages.isEmpty())
        return;
    const int row = grdStorages->currentRow() < 0 ? 0 : grdStorages->currentRow();
    if (row >= cls->Storages.Count())
        return;
    TStorageDefinition *storage = cls->Storages.GetItem(row);
    const int version = serverVersion();
    // This type and the names it is compared with go through the same conversion for the server,
    // so both sides have the same form.
    const QString type = ClassNameForServer(storage->Type, version);
    QStringList properties;
    // The dialogs get each property as "Name=collection", and names starting with % are left out.
    for (const TCacheProperty *property : FWorkspace.Cache().ListClassMembers<TCacheProperty>(cls->ClassName(), true)) {
        if (!property->Name.startsWith(QLatin1Char('%')))
            properties.append(property->Name + QLatin1Char('=') + CollectionName(property->Collection));
    }
    if (type == ClassNameForServer(QStringLiteral("%CacheStorage"), version)
        || type == ClassNameForServer(QStringLiteral("%CacheSerialState"), version)) {
        TStorageForm dialog(Workbench().MainWindow());
        dialog.ClassProperties = properties;
        // True for %CacheStorage only, so a serial state storage opens the same dialog with this
        // turned off.
        dialog.EnableSingleProperties(type == ClassNameForServer(QStringLiteral("%CacheStorage"), version));
        dialog.LoadStorage(storage);
        if (RunDialog(dialog) && !readOnlyNow())
            classModified();
    } else if (type == ClassNameForServer(QStringLiteral("%CacheSQLStorage"), version)) {
        TSQLStorageForm dialog(Workbench().MainWindow());
        dialog.ClassProperties = properties;
        QStringList types = FWorkspace.Cache().StorageClassNames.Names();
        types.removeDuplicates();
        dialog.StorageTypes = types;
        dialog.SetServerVersion(apiVersion());
        dialog.LoadStorage(storage);
        if (RunDialog(dialog))
            classModified();
    }
}
