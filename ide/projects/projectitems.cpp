// The project editor's pages: the settings page bound to the open project, the item lists and the
// commands that add and remove items, pictures, string tables, and the hook and pre/post routines.

#include "ide/projects/projectpages.h"
#include "ide/projects/projecttree.h"
#include "ide/projects/projectworkspace.h"

#include "core/classnames.h"
#include "core/errors.h"
#include "core/hookroutine.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/vregistry.h"
#include "ide/interchange/project.h"
#include "ide/picker/cachedialog.h"
#include "ide/sources/codeeditor.h"
#include "ide/sources/routinestore.h"
#include "ide/sources/routineworkspace.h"
#include "ide/classmodel/cachecsp.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QTreeWidget>

namespace projectitems_p {
namespace {

// The labels a hook routine must have before HasHookLabels accepts it. Each is compared with the
// start of a line, so their order here and in the routine does not matter.
const char *const kHookLabels[] = {"PostRead", "PreRead", "PreSave", "PostSave", "PostModify", "PostClose"};

// The text is both shown and compared: fillItemCombo puts it in the first row, and fieldOfCombo
// turns it back into an empty project field. Both sides take it from here so that they cannot
// drift apart.
QString noneEntry()
{
    return QStringLiteral("(None)");
}

// Converts a combo's choice to the form the project stores, where no choice is an empty string.
// "(None)" gives an empty string, "app.ico" gives "app.ico", and a combo with nothing selected
// gives an empty string as well.
QString fieldOfCombo(const QComboBox *combo)
{
    return combo->currentText() == noneEntry() ? QString() : combo->currentText();
}

// Maps a routine's extension to the index of its tree picture. The comparison is case-sensitive,
// so "Main.MAC" gives 10 while "Main.mac" gives -1. AddItems reads -1 as "add no tree node", so a
// new routine kind needs its picture here first.
int routineImage(const QString &name)
{
    if (name.endsWith(QLatin1String(".INT")))
        return 17;
    if (name.endsWith(QLatin1String(".BAS")))
        return 16;
    if (name.endsWith(QLatin1String(".MAC")))
        return 10;
    return -1;
}

// The line of a string table whose identifier is id; -1 when none. Identifiers compare without
// regard to case when caseless is set.
int lineOfId(const QStringList &strings, const QString &id, bool caseless)
{
    for (int i = 0; i < strings.size(); ++i) {
        // The identifier ends at the first '='. "Title=a=b" has the identifier "Title", and a line
        // without '=' is an identifier as a whole.
        const QString lineId = strings[i].section(QLatin1Char('='), 0, 0);
        if (caseless ? lineId.compare(id, Qt::CaseInsensitive) == 0 : lineId == id)
            return i;
    }
    return -1;
}

// The counterpart of the identifier cut in lineOfId: everything after the first '=', so
// "Title=a=b" gives "a=b". A line ending in '=' and a line without one both give an empty string.
QString valueOfLine(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// Finds the "class=variable" entry of a class in the project's AutoList, or -1. Class names
// compare with regard to case, and the first match wins, so callers that remove one entry rely on
// a class being listed once.
int autoListIndex(const QStringList &list, const QString &cls)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].section(QLatin1Char('='), 0, 0) == cls)
            return i;
    }
    return -1;
}

} // namespace
} // namespace projectitems_p

// Wires the page's controls to their handlers; a second call would connect them twice and run each
// handler twice per action. The choice of signal matters: textChanged also fires when code calls
// setText, so those handlers need the FFilling check, while activated and clicked come from the
// user and stay silent when code selects a row or sets a box.
void TProjectWorkspace::connectPages()
{
    TProjectEditor *e = nbProject;
    connect(e->edtProjectName, &QLineEdit::textChanged, this, [this] { edtProjectNameChange(); });
    connect(e->edtTitle, &QLineEdit::textChanged, this, [this] { edtTitleChange(); });
    connect(e->edtHelpFile, &QLineEdit::textChanged, this, [this] { edtHelpFileChange(); });
    connect(e->sbSelectHelpFile, &QToolButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(nbProject, QStringLiteral("Select help file"),
                                                          nbProject->edtHelpFile->text());
        // Cancelling the file dialog gives an empty name, and the old path stays. Otherwise
        // setText fires textChanged, and edtHelpFileChange stores the path and marks the project,
        // so nothing is written to the project here.
        if (!file.isEmpty())
            nbProject->edtHelpFile->setText(file);
    });
    connect(e->edtLogoTime, &QLineEdit::textChanged, this, [this] { edtLogoTimeChange(); });
    connect(e->cmbMainIcon, &QComboBox::activated, this, [this] { cmbMainIconChange(); });
    connect(e->cmbDefLocale, &QComboBox::activated, this, [this] { cmbDefLocaleChange(); });
    connect(e->cmbLogoImage, &QComboBox::activated, this, [this] { cmbLogoImageChange(); });
    connect(e->cmbMainForm, &QComboBox::activated, this, [this] { cmbMainFormChange(); });
    connect(e->cbSingleInstance, &QCheckBox::clicked, this, [this] { cbSingleInstanceClick(); });
    connect(e->sbRight, &QToolButton::clicked, this, [this] { sbRightClick(); });
    connect(e->sbLeft, &QToolButton::clicked, this, [this] { sbLeftClick(); });
    connect(e->lwAutoCreate, &QTreeWidget::itemDoubleClicked, this, [this] { lwAutoCreateDblClick(); });
    connect(e->sbNewForm, &QPushButton::clicked, this, [this] { sbNewFormClick(); });
    connect(e->sbDeleteForm, &QPushButton::clicked, this, [this] { sbDeleteFormClick(); });
    connect(e->sbCreateNewPrePostRoutine, &QToolButton::clicked, this, [this] { CreateProjectRoutine(false); });
    connect(e->sbCreateNewHookRoutine, &QToolButton::clicked, this, [this] { CreateProjectRoutine(true); });
    connect(e->sbSelectPrePost, &QToolButton::clicked, this, [this] { SelectProjectRoutine(false); });
    connect(e->sbSelectHookRoutine, &QToolButton::clicked, this, [this] { SelectProjectRoutine(true); });
    connect(e->sbEditPrePost, &QToolButton::clicked, this, [this] { EditProjectRoutine(false); });
    connect(e->sbEditHookRoutine, &QToolButton::clicked, this, [this] { EditProjectRoutine(true); });
    connect(e->edtPrepostRoutine, &QComboBox::activated, this, [this] { edtPrepostRoutineClick(); });
    connect(e->edtHookRoutine, &QComboBox::activated, this, [this] { edtHookRoutineClick(); });
    connect(e->sbNewImage, &QToolButton::clicked, this, [this] { sbNewImageClick(); });
    connect(e->sbDeleteImage, &QToolButton::clicked, this, [this] { sbDeleteImageClick(); });
    connect(e->listImages, &QListWidget::currentItemChanged, this, [this] { listImagesChange(); });
    // The box just shows or hides the preview label. The picture keeps being updated by
    // listImagesChange while hidden, so it is current when the label is shown again.
    connect(e->cbPreview, &QCheckBox::toggled, e->imgPreview, &QLabel::setVisible);
    connect(e->cmbLocales, &QComboBox::activated, this, [this] { cmbLocalesChange(); });
    connect(e->sbNewLocale, &QToolButton::clicked, this, [this] { sbNewLocaleClick(); });
    connect(e->sbDeleteLocale, &QToolButton::clicked, this, [this] { sbDeleteLocaleClick(); });
    connect(e->sbNewString, &QToolButton::clicked, this, [this] { sbNewStringClick(); });
    connect(e->sbDeleteString, &QToolButton::clicked, this, [this] { sbDeleteStringClick(); });
    connect(e->lstResStrings, &QTreeWidget::itemDoubleClicked, this, [this] { lstResStringsDblClick(); });
    const auto openListed = [this](QListWidgetItem *item) { openRoutine(item->text()); };
    connect(e->listIncludes, &QListWidget::itemDoubleClicked, this, openListed);
    connect(e->listRoutines, &QListWidget::itemDoubleClicked, this, openListed);
    connect(e->listGlobals, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        FWorkbench.SetCurrentBrowserTab(TBrowserTab::Globals);
        if (OpenGlobal)
            OpenGlobal(item->text());
    });
    connect(e->listCSP, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        TCSPItem *csp = FProject ? FProject->FindCSP(item->text()) : nullptr;
        // The page is opened by name and folder together. The browser tab is switched inside this
        // check, so an entry that cannot be opened leaves the user where he was.
        if (csp && OpenCSP && !csp->Name.isEmpty() && !csp->Folder.isEmpty()) {
            FWorkbench.SetCurrentBrowserTab(TBrowserTab::CSP);
            OpenCSP(csp->Name, csp->Folder);
        }
    });
    connect(e->listClasses, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        // A class is opened through its tree node, because treeProjectDblClick takes no argument:
        // the node has to be made current before the handler is called.
        if (QTreeWidgetItem *node = treeProject->FindProjectNode(ProjectNode::Class, item->text())) {
            treeProject->setCurrentItem(node);
            treeProjectDblClick();
        } else {
            throw EDravexUserError(QStringLiteral("Class '%1' not found").arg(item->text()));
        }
    });
}

// Selects the row with exactly this text, letter case included. findText gives -1 for a missing
// text, and setCurrentIndex(-1) then leaves nothing selected, so a project field that names a
// vanished item does not show some other item instead.
void TProjectWorkspace::selectComboText(QComboBox *combo, const QString &text)
{
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Fills a combo with "(None)" followed by the names and selects the stored one. With no names the
// combo stays empty, without even the "(None)" row, and selected is ignored. For names {"a.ico",
// "b.ico"} and selected "b.ico", row 2 becomes current.
void TProjectWorkspace::fillItemCombo(QComboBox *combo, const QStringList &names, const QString &selected)
{
    combo->clear();
    if (names.isEmpty())
        return;
    combo->addItem(projectitems_p::noneEntry());
    combo->addItems(names);
    if (selected.isEmpty())
        combo->setCurrentIndex(0);
    else
        selectComboText(combo, selected);
}

// Filters the class tree again when the "ClassExplorer" setting of the "Project" section is on.
// Called after the project's list of classes has changed, so that the filter works from the new
// list.
void TProjectWorkspace::reapplyClassFilter()
{
    if (FWorkbench.Server().Settings().Get(QStringLiteral("Project"), QStringLiteral("ClassExplorer")).toBool())
        FWorkbench.ClassWorkspace().ApplyClassTreeFilter(QString(), true);
}

// ---- Settings page ----------------------------------------------------------------------------------------

void TProjectWorkspace::FillProjectSettingsPage()
{
    TKorvelProject *p = FProject.get();
    if (!p)
        return;
    TProjectEditor *e = nbProject;
    // Filling writes nothing back: the controls only mirror the project.
    const bool wasFilling = FFilling;
    FFilling = true;
    e->edtProjectName->setText(p->Name);
    FillProjectRoutineCombo(e->edtPrepostRoutine);
    // The list has to be filled before the selection: FillProjectRoutineCombo restores the text
    // the combo showed before, which may belong to the project opened earlier, and this line
    // replaces it with the routine of the current one.
    selectComboText(e->edtPrepostRoutine, p->PrePostRoutine);
    FillProjectRoutineCombo(e->edtHookRoutine);
    selectComboText(e->edtHookRoutine, p->HookRoutine);
    e->edtTitle->setText(p->Title);
    e->edtHelpFile->setText(p->HelpFile);
    QStringList icons, images, locales;
    for (int i = 0; i < p->Icons.Count(); ++i)
        icons << p->Icons[i].Name;
    for (int i = 0; i < p->Images.Count(); ++i)
        images << p->Images[i].Name;
    for (int i = 0; i < p->StringTables.Count(); ++i)
        locales << p->StringTables[i].Locale;
    fillItemCombo(e->cmbMainIcon, icons, p->Icon);
    fillItemCombo(e->cmbLogoImage, images, p->LogoImage);
    e->edtLogoTime->setText(QString::number(p->LogoTime));
    fillItemCombo(e->cmbDefLocale, locales, p->Locale);
    e->cbSingleInstance->setChecked(p->SingleInstance);
    e->lbAllForms->clear();
    e->cmbMainForm->clear();
    for (int i = 0; i < p->Forms.Count(); ++i) {
        // Forms holds plain classes as well as form classes. Those that IsFormClass accepts are
        // offered here; listClasses shows both kinds with different pictures.
        if (IsFormClass(p->Forms[i].Name)) {
            e->lbAllForms->addItem(p->Forms[i].Name);
            e->cmbMainForm->addItem(p->Forms[i].Name);
        }
    }
    // The stored name goes through ClassNameForServer first because selectComboText needs an exact
    // match with the names just added. A spelling that differs from them would leave the combo
    // without a selection.
    selectComboText(e->cmbMainForm, ClassNameForServer(p->MainForm, FWorkbench.Server().ServerVersion()));
    e->lwAutoCreate->clear();
    // Each AutoList entry becomes a row of two columns: "App.Main=main" shows "App.Main" and
    // "main", and "App.Main=" shows an empty variable.
    for (const QString &entry : std::as_const(p->AutoList))
        new QTreeWidgetItem(e->lwAutoCreate, {entry.section(QLatin1Char('='), 0, 0), projectitems_p::valueOfLine(entry)});
    if (e->lwAutoCreate->topLevelItemCount() > 0)
        e->lwAutoCreate->setCurrentItem(e->lwAutoCreate->topLevelItem(0));
    e->imgPreview->clear();
    FFilling = wasFilling;
}

// Guard and change mark in one step for handlers that just store a field. It returns false when
// nothing may be written; on true the project is already marked modified, and the caller must go
// on to store the value.
bool TProjectWorkspace::beginFieldWrite()
{
    // Filling the page writes nothing back; a user's edit is a change of the project.
    if (FFilling || !FProject)
        return false;
    MarkProjectModified();
    return true;
}

void TProjectWorkspace::edtProjectNameChange()
{
    if (FFilling || !FProject)
        return;
    // The root node is found by the project's old name, so this has to happen before Name is
    // overwritten. The handler runs on each keystroke and changes node and field together, which
    // lets the next keystroke find the node again. It cannot use beginFieldWrite, as that would
    // mark the project even when no root is found.
    QTreeWidgetItem *root = treeProject->FindNextProjectNode(ProjectNode::Root, FProject->Name, nullptr);
    if (!root)
        return;
    root->setText(0, nbProject->edtProjectName->text());
    FProject->Name = nbProject->edtProjectName->text();
    MarkProjectModified();
}

void TProjectWorkspace::edtTitleChange()
{
    if (!beginFieldWrite())
        return;
    FProject->Title = nbProject->edtTitle->text();
}

void TProjectWorkspace::edtHelpFileChange()
{
    if (!beginFieldWrite())
        return;
    FProject->HelpFile = nbProject->edtHelpFile->text();
}

void TProjectWorkspace::cmbMainIconChange()
{
    if (!beginFieldWrite())
        return;
    // The first row's "(None)" must not reach the project as an icon name; fieldOfCombo stores it
    // as an empty string.
    FProject->Icon = projectitems_p::fieldOfCombo(nbProject->cmbMainIcon);
}

void TProjectWorkspace::cmbDefLocaleChange()
{
    if (!beginFieldWrite())
        return;
    FProject->Locale = projectitems_p::fieldOfCombo(nbProject->cmbDefLocale);
}

void TProjectWorkspace::cmbLogoImageChange()
{
    if (!beginFieldWrite())
        return;
    FProject->LogoImage = projectitems_p::fieldOfCombo(nbProject->cmbLogoImage);
}

void TProjectWorkspace::edtLogoTimeChange()
{
    if (!beginFieldWrite())
        return;
    bool ok = false;
    const int value = nbProject->edtLogoTime->text().toInt(&ok);
    // Text that is not a whole number is stored as -1: "250" gives 250, while an empty field or
    // "2s" gives -1. The edit field is left as typed, so a half-finished entry is not disturbed.
    FProject->LogoTime = ok ? value : -1;
}

void TProjectWorkspace::cbSingleInstanceClick()
{
    if (!beginFieldWrite())
        return;
    FProject->SingleInstance = nbProject->cbSingleInstance->isChecked();
}

void TProjectWorkspace::cmbMainFormChange()
{
    if (!beginFieldWrite())
        return;
    // This combo has no "(None)" row, as FillProjectSettingsPage adds just the form classes, so
    // its text is stored without going through fieldOfCombo.
    FProject->MainForm = nbProject->cmbMainForm->currentText();
}

// Copies the forms selected in the left list to the auto-create list. Page rows and AutoList
// entries are added in pairs, since the other handlers later match them by class name.
void TProjectWorkspace::sbRightClick()
{
    if (!FProject)
        return;
    QTreeWidget *rows = nbProject->lwAutoCreate;
    for (int i = 0; i < nbProject->lbAllForms->count(); ++i) {
        QListWidgetItem *entry = nbProject->lbAllForms->item(i);
        if (!entry->isSelected())
            continue;
        const QString cls = entry->text();
        bool listed = false;
        // Duplicates are looked for in the rows on the page, and a class already listed is passed
        // over without a message. The loop ends as soon as listed turns true.
        for (int r = 0; r < rows->topLevelItemCount() && !listed; ++r)
            listed = rows->topLevelItem(r)->text(0) == cls;
        if (listed)
            continue;
        new QTreeWidgetItem(rows, {cls, QString()});
        // The variable starts out empty, so "App.Main" is stored as "App.Main=". The user names it
        // later by double-clicking the row, and lwAutoCreateDblClick finds the entry by the part
        // before '='.
        FProject->AutoList.append(QStringLiteral("%1=%2").arg(cls, QString()));
        rows->setCurrentItem(rows->topLevelItem(rows->topLevelItemCount() - 1));
        MarkProjectModified();
    }
}

void TProjectWorkspace::sbLeftClick()
{
    if (!FProject)
        return;
    QTreeWidget *rows = nbProject->lwAutoCreate;
    for (int r = rows->topLevelItemCount() - 1; r >= 0; --r) {
        QTreeWidgetItem *row = rows->topLevelItem(r);
        if (!row->isSelected())
            continue;
        // The entry is looked up by class name instead of by row number, so the order of AutoList
        // and that of the rows need not agree. The lookup must come before the row is deleted, as
        // it reads the row's text.
        const int at = projectitems_p::autoListIndex(FProject->AutoList, row->text(0));
        if (at >= 0)
            FProject->AutoList.removeAt(at);
        delete row;
        if (rows->topLevelItemCount() > 0)
            rows->setCurrentItem(rows->topLevelItem(rows->topLevelItemCount() - 1));
        MarkProjectModified();
    }
}

// Edits the variable name of the current auto-create row, and keeps the row and its AutoList entry
// in step. A row without an entry (at is -1) is treated as new and gets one appended.
void TProjectWorkspace::lwAutoCreateDblClick()
{
    QTreeWidgetItem *row = nbProject->lwAutoCreate->currentItem();
    if (!row || !FProject)
        return;
    QString value = row->text(1);
    if (!InputQuery(QStringLiteral("Input variable name"), QStringLiteral("Variable name (oref) for ") + row->text(0), value))
        return;
    row->setText(1, value);
    const QString cls = row->text(0);
    const int at = projectitems_p::autoListIndex(FProject->AutoList, cls);
    const QString old = at >= 0 ? projectitems_p::valueOfLine(FProject->AutoList[at]) : QString();
    // Confirming the same text is no change, so the project is not marked. This also covers a new
    // entry "App.Main=" confirmed with an empty variable: old and new are both empty, and the
    // class stays listed. Emptying "App.Main=main", by contrast, goes on to the removal below.
    if (at >= 0 && old == value)
        return;
    // An emptied variable takes the class out of the list and the row with it: a row that is
    // no longer in the project must not stay on the page.
    if (value.isEmpty()) {
        if (at >= 0)
            FProject->AutoList.removeAt(at);
        delete row;
    } else if (at >= 0) {
        FProject->AutoList[at] = cls + QLatin1Char('=') + value;
    } else {
        FProject->AutoList.append(cls + QLatin1Char('=') + value);
    }
    MarkProjectModified();
}

// ---- Item lists -------------------------------------------------------------------------------------------

void TProjectWorkspace::FillProjectImageList()
{
    // Images and icons share one list, images first. A row carries just the name and not which of
    // the two it is, so listImagesChange and sbDeleteImageClick search the images and then the
    // icons; AddPictureFile keeps names unique across both.
    nbProject->listImages->clear();
    if (!FProject)
        return;
    for (int i = 0; i < FProject->Images.Count(); ++i)
        nbProject->listImages->addItem(new QListWidgetItem(ProjectTreeIcon(6), FProject->Images[i].Name));
    for (int i = 0; i < FProject->Icons.Count(); ++i)
        nbProject->listImages->addItem(new QListWidgetItem(ProjectTreeIcon(6), FProject->Icons[i].Name));
}

void TProjectWorkspace::FillProjectClassList()
{
    nbProject->listClasses->clear();
    // The project is tested in the loop condition, after the list was cleared, so without a
    // project the list ends up empty instead of keeping the rows of the last one.
    for (int i = 0; FProject && i < FProject->Forms.Count(); ++i) {
        const QString &name = FProject->Forms[i].Name;
        nbProject->listClasses->addItem(new QListWidgetItem(ProjectTreeIcon(IsFormClass(name) ? 2 : 3), name));
    }
}

void TProjectWorkspace::FillProjectIncludeList()
{
    nbProject->listIncludes->clear();
    for (int i = 0; FProject && i < FProject->Includes.Count(); ++i)
        nbProject->listIncludes->addItem(new QListWidgetItem(ProjectTreeIcon(9), FProject->Includes[i].Name));
}

void TProjectWorkspace::FillProjectRoutineList()
{
    nbProject->listRoutines->clear();
    for (int i = 0; FProject && i < FProject->Routines.Count(); ++i) {
        const QString &name = FProject->Routines[i].Name;
        nbProject->listRoutines->addItem(new QListWidgetItem(ProjectTreeIcon(projectitems_p::routineImage(name)), name));
    }
}

void TProjectWorkspace::FillProjectCSPList()
{
    nbProject->listCSP->clear();
    for (int i = 0; FProject && i < FProject->CSPPages.Count(); ++i)
        nbProject->listCSP->addItem(new QListWidgetItem(ProjectTreeIcon(11), FProject->CSPPages[i].Name));
}

void TProjectWorkspace::FillProjectGlobalList()
{
    nbProject->listGlobals->clear();
    for (int i = 0; FProject && i < FProject->Globals.Count(); ++i)
        nbProject->listGlobals->addItem(new QListWidgetItem(ProjectTreeIcon(12), FProject->Globals[i].Name));
}

// Deletes the tree node with this kind and caption, and does nothing when the tree has none.
// Callers can therefore use it for items that were added to the project without a node.
void TProjectWorkspace::removeTreeNode(int kind, const QString &caption)
{
    if (QTreeWidgetItem *node = treeProject->FindProjectNode(kind, caption))
        treeProject->DeleteNode(node);
}

// ---- Classes ------------------------------------------------------------------------------------------

void TProjectWorkspace::pmiAddClassClick()
{
    // A current tree item is required here, unlike in sbNewFormClick, because placement 0 makes
    // AddClassToProject choose the class's folder from the selection.
    if (!FProject || !treeProject->currentItem())
        return;
    TCacheOpenDialog picker(FWorkbench.MainWindow());
    picker.SetCaption(QStringLiteral("Add Classes"));
    picker.SetFilter(QStringLiteral("Class Definitions (*.cls)|*.cls"));
    picker.SetFilterIndex(1);
    picker.SetDoNotDisplayNonNamspaceItems(true);
    picker.SetMultiSelect(true);
    if (!pick(picker))
        return;
    if (picker.Files().isEmpty()) {
        InfoMessage(QStringLiteral("No Files Selected"));
        return;
    }
    for (QString name : picker.Files()) {
        // The project stores class names without the extension, so "App.Main.CLS" becomes
        // "App.Main". The loop variable is a copy because it is changed in place.
        name.remove(QRegularExpression(QStringLiteral("\\.cls"), QRegularExpression::CaseInsensitiveOption));
        AddClassToProject(name, 0);
    }
    FillProjectClassList();
}

void TProjectWorkspace::sbNewFormClick()
{
    if (!FProject)
        return;
    TCacheOpenDialog picker(FWorkbench.MainWindow());
    picker.SetCaption(QStringLiteral("Add Classes"));
    picker.SetOKCaption(QStringLiteral("Add"));
    picker.SetFilter(QStringLiteral("Class Definitions (*.cls)|*.cls"));
    picker.SetFilterIndex(1);
    picker.SetMultiSelect(true);
    if (!pick(picker))
        return;
    for (QString name : picker.Files()) {
        name.remove(QRegularExpression(QStringLiteral("\\.cls"), QRegularExpression::CaseInsensitiveOption));
        AddClassToProject(name, 1);
    }
}

// Adds a class to the project, the form lists when it is a form class, and the tree. Placement 1
// puts the node under the Classes node; other values derive the place from the tree's selection. A
// class already in the project brings a message and changes nothing.
void TProjectWorkspace::AddClassToProject(const QString &name, int placement)
{
    if (!FProject || name.isEmpty())
        return;
    if (FProject->IndexOfForm(name) >= 0) {
        userPrompts()->message(QStringLiteral("Class '%1' is already in project").arg(name), mtCustom, mbOK, QString());
        return;
    }
    // The item is a reference into Forms and is completed step by step: the name here, the folder
    // once the selection is known. Its address then goes to the tree node, so the node refers to
    // the project's own item.
    TFormItem &item = FProject->Forms.Add();
    item.Name = name;
    const bool form = IsFormClass(name);
    if (form) {
        FFilling = true;
        nbProject->lbAllForms->addItem(name);
        nbProject->cmbMainForm->addItem(name);
        // A count of 1 right after adding means this is the sole form in the combo, so it becomes
        // the main form without being asked for. With a second form the count is 2 and MainForm
        // stays as it was.
        if (nbProject->cmbMainForm->count() == 1) {
            nbProject->cmbMainForm->setCurrentIndex(0);
            FProject->MainForm = name;
        }
        FFilling = false;
    }
    QTreeWidgetItem *selected = treeProject->currentItem();
    QTreeWidgetItem *parent = nullptr;
    if (placement == 1) {
        parent = treeProject->ClassesNode();
    } else {
        // A folder node takes the class into that folder, and the Classes node takes it without a
        // folder. On a class node the new class becomes its sibling and shares its folder: beside
        // a class in folder "Forms" it gets "Forms" too. For other nodes parent stays null and no
        // node is added.
        switch (TProjectTree::NodeKind(selected)) {
        case ProjectNode::Folder:
            item.Folder = TProjectTree::FolderPath(selected);
            parent = selected;
            break;
        case ProjectNode::Classes: parent = selected; break;
        case ProjectNode::Class:
            if (const auto *other = TProjectTree::NodeItem<TFormItem>(selected))
                item.Folder = other->Folder;
            parent = selected->parent();
            break;
        default: break;
        }
    }
    if (parent)
        treeProject->AddProjectTreeNode(parent, ProjectNode::Class, name, form ? 2 : 3, &item);
    // The filter is applied last, when both the project's list and the tree already contain the
    // class.
    reapplyClassFilter();
    MarkProjectModified();
}

void TProjectWorkspace::pmiDeleteClassClick()
{
    QTreeWidgetItem *node = treeProject->currentItem();
    if (!FProject || TProjectTree::NodeKind(node) != ProjectNode::Class)
        return;
    const QString name = node->text(0);
    // The index is looked up before anything is changed, so the exception below leaves project and
    // tree untouched. The name was copied from the node because it is still needed while the node
    // is on its way out.
    const int at = FProject->IndexOfForm(name);
    if (at < 0)
        throw EDravexUserError(QStringLiteral("Can't find class in project"));
    const int autoAt = projectitems_p::autoListIndex(FProject->AutoList, name);
    if (autoAt >= 0)
        FProject->AutoList.removeAt(autoAt);
    // The node was created with the address of the form item, so it is removed while that item
    // still exists. The index stays valid up to Forms.Delete, as nothing in between changes Forms.
    treeProject->DeleteNode(node);
    FProject->Forms.Delete(at);
    reapplyClassFilter();
    MarkProjectModified();
}

void TProjectWorkspace::sbDeleteFormClick()
{
    if (!FProject)
        return;
    QListWidget *forms = nbProject->lbAllForms;
    // Walks from the last row to the first: taking out row i shifts just the rows below it, which
    // have been visited. Counting upwards would skip the row after each deleted one.
    for (int i = forms->count() - 1; i >= 0; --i) {
        if (!forms->item(i)->isSelected())
            continue;
        const QString name = forms->item(i)->text();
        const int at = FProject->IndexOfForm(name);
        if (at < 0)
            throw EDravexUserError(QStringLiteral("Can't find class in project"));
        for (int r = 0; r < nbProject->lwAutoCreate->topLevelItemCount(); ++r) {
            if (nbProject->lwAutoCreate->topLevelItem(r)->text(0) == name) {
                delete nbProject->lwAutoCreate->topLevelItem(r);
                break;
            }
        }
        FFilling = true;
        const int comboAt = nbProject->cmbMainForm->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (comboAt >= 0)
            nbProject->cmbMainForm->removeItem(comboAt);
        // takeItem hands the row over to the caller, so it has to be deleted here. The name was
        // copied before, since the row's text goes with it.
        delete forms->takeItem(i);
        // Deleting the main form leaves the project without one, unless a single form remains,
        // which then takes its place. With forms A, B and C and A as main, deleting A clears
        // MainForm; with just A and B, deleting A makes B the main form.
        if (FProject->MainForm == name) {
            FProject->MainForm.clear();
            nbProject->cmbMainForm->setCurrentIndex(-1);
        }
        if (nbProject->cmbMainForm->count() == 1) {
            nbProject->cmbMainForm->setCurrentIndex(0);
            FProject->MainForm = nbProject->cmbMainForm->currentText();
        }
        FFilling = false;
        removeTreeNode(ProjectNode::Class, name);
        FProject->Forms.Delete(at);
        const int autoAt = projectitems_p::autoListIndex(FProject->AutoList, name);
        if (autoAt >= 0)
            FProject->AutoList.removeAt(autoAt);
        reapplyClassFilter();
        MarkProjectModified();
    }
}

// ---- Includes, routines, globals, CSP pages -----------------------------------------------------------

void TProjectWorkspace::pmiAddIncludeClick()
{
    if (!FProject)
        return;
    TCacheOpenDialog picker(FWorkbench.MainWindow());
    picker.SetCaption(QStringLiteral("Add Include"));
    picker.SetFilter(QStringLiteral("Include File (*.INC)|*.INC"));
    picker.SetFilterIndex(1);
    picker.SetDoNotDisplayNonNamspaceItems(true);
    picker.SetMultiSelect(true);
    if (pick(picker))
        AddItems(ProjectNode::Includes, picker.Files());
}

void TProjectWorkspace::pmiAddRoutineClick()
{
    if (!FProject)
        return;
    TCacheOpenDialog picker(FWorkbench.MainWindow());
    picker.SetCaption(QStringLiteral("Add Routines"));
    // Each filter is a description and a pattern list, separated by '|', which makes four filters
    // here.
    picker.SetFilter(QStringLiteral("Macro routines (*.MAC)|*.MAC|Intermediate routines (*.INT)|*.INT|Basic routines "
                                    "(*.BAS)|*.BAS|All routines (*.INT, *.MAC,  *.BAS)|*.INT, *.MAC, *.BAS"));
    // The index counts from 1, so 4 preselects "All routines" and the user sees the three routine
    // kinds together at first.
    picker.SetFilterIndex(4);
    picker.SetDoNotDisplayNonNamspaceItems(true);
    picker.SetMultiSelect(true);
    if (pick(picker))
        AddItems(ProjectNode::Routines, picker.Files());
}

void TProjectWorkspace::pmiAddGlobalClick()
{
    if (!FProject)
        return;
    TCacheOpenDialog picker(FWorkbench.MainWindow());
    picker.SetCaption(QStringLiteral("Add Globals"));
    picker.SetFilter(QStringLiteral("Global Node (*.glb)|*.glb"));
    picker.SetFilterIndex(1);
    picker.SetDoNotDisplayNonNamspaceItems(true);
    picker.SetMultiSelect(true);
    if (pick(picker))
        AddItems(ProjectNode::Globals, picker.Files());
}

void TProjectWorkspace::pmiAddCSPClick()
{
    if (!FProject || !ClassMode)
        return;
    TCacheOpenDialog picker(FWorkbench.MainWindow());
    picker.SetCaption(QStringLiteral("Add Cache Server Pages"));
    picker.SetFilter(QStringLiteral("Cache Server Pages (*.csp, *.csr)|*.csp, *.csr"));
    picker.SetFilterIndex(1);
    picker.SetDoNotDisplayNonNamspaceItems(true);
    picker.SetMultiSelect(true);
    if (pick(picker))
        AddItems(ProjectNode::CSPPages, picker.Files());
}

// The common path by which includes, routines, globals and CSP pages enter the project, for the
// add commands and for AddSourceToProject. A name already present is passed over without a
// message, and the project is marked just when an item is really added.
void TProjectWorkspace::AddItems(int sectionKind, const QStringList &names)
{
    if (!FProject)
        return;
    if (names.isEmpty()) {
        InfoMessage(QStringLiteral("No Files Selected"));
        return;
    }
    // The section node may be missing. The items then still join the project and the page's list,
    // just without a tree node.
    QTreeWidgetItem *section = treeProject->FindProjectNode(sectionKind);
    const auto refill = [this, sectionKind] {
        switch (sectionKind) {
        case ProjectNode::Includes: FillProjectIncludeList(); break;
        case ProjectNode::Routines: FillProjectRoutineList(); break;
        case ProjectNode::Globals: FillProjectGlobalList(); break;
        case ProjectNode::CSPPages: FillProjectCSPList(); break;
        default: break;
        }
    };
    // The destructor refills the page's list when the function ends, also when the loop is left by
    // an exception. The list then shows the items added before the failure instead of falling
    // behind the project.
    struct Refill {
        std::function<void()> f;
        ~Refill() { f(); }
    } refillAtEnd{refill};
    for (QString name : names) {
        if (name.isEmpty())
            continue;
        switch (sectionKind) {
        case ProjectNode::Includes:
            // This break leaves the switch and not the loop, so one duplicate does not stop the
            // names after it.
            if (FProject->FindInclude(name))
                break;
            {
                TRoutineItem &item = FProject->AddInclude(name);
                if (section)
                    treeProject->AddProjectTreeNode(section, ProjectNode::Include, name, 9, &item);
                MarkProjectModified();
            }
            break;
        case ProjectNode::Routines:
            if (FProject->FindRoutine(name))
                break;
            {
                TRoutineItem &item = FProject->AddRoutine(name);
                const int image = projectitems_p::routineImage(name);
                // A routine with another extension has no picture (-1) and gets no tree node, yet
                // it has already joined the project and the list is refilled with it.
                if (section && image >= 0)
                    treeProject->AddProjectTreeNode(section, ProjectNode::Routine, name, image, &item);
                MarkProjectModified();
            }
            break;
        case ProjectNode::Globals: {
            name.remove(QRegularExpression(QStringLiteral("\\.glb"), QRegularExpression::CaseInsensitiveOption));
            // After the extension is cut, nothing or a lone "^" may be left, which names no
            // global. Otherwise the caret is added when missing: "Data.glb" and "^Data" both
            // become "^Data". The duplicate search has to come after this, or the two spellings
            // would be stored as two globals.
            if (name.isEmpty() || name == QLatin1String("^"))
                break;
            if (!name.startsWith(QLatin1Char('^')))
                name.prepend(QLatin1Char('^'));
            if (FProject->FindGlobal(name))
                break;
            TGlobalItem &item = FProject->AddGlobal(name);
            if (section)
                treeProject->AddProjectTreeNode(section, ProjectNode::Global, name, 12, &item);
            MarkProjectModified();
            break;
        }
        case ProjectNode::CSPPages: {
            if (FProject->FindCSP(name))
                break;
            TCSPItem &item = FProject->AddCSP(name);
            // The page's folder is looked up by its URL over the connection. It is needed later: a
            // double click in listCSP opens a page just when both name and folder are filled.
            item.Folder = TCacheCSP::GetFileNameByUrl(&connection(), name);
            if (section)
                treeProject->AddProjectTreeNode(section, ProjectNode::CSPPage, name, 11, &item);
            MarkProjectModified();
            break;
        }
        default: break;
        }
    }
}

// Adds one source by way of AddItems, which returns nothing, so success is read from the item
// count before and after. A name the project already has leaves the count as it was and gives
// false, as does a name AddItems passes over.
bool TProjectWorkspace::AddSourceToProject(TProjectSourceKind kind, const QString &name, const QString &fileName)
{
    if (!FProject || name.isEmpty())
        return false;
    const auto count = [this] {
        return FProject->Routines.Count() + FProject->Includes.Count() + FProject->Globals.Count()
               + FProject->CSPPages.Count();
    };
    const auto before = count();
    switch (kind) {
    case TProjectSourceKind::Routine:
        // Includes and routines arrive as the same kind and are told apart by the extension, in
        // any letter case: "Defs.inc" goes to the includes, and other names to the routines.
        AddItems(name.endsWith(QLatin1String(".INC"), Qt::CaseInsensitive) ? ProjectNode::Includes : ProjectNode::Routines,
                 {name});
        break;
    case TProjectSourceKind::Global: AddItems(ProjectNode::Globals, {name}); break;
    case TProjectSourceKind::CSP:
        // A project kept in globals has no place for CSP pages (the add command refuses them too).
        if (!ClassMode)
            return false;
        AddItems(ProjectNode::CSPPages, {name});
        // A file name given by the caller takes precedence over the folder AddItems looked up by
        // URL. The page is searched again because AddItems does not hand back the item.
        if (TCSPItem *item = FProject->FindCSP(name); item && !fileName.isEmpty())
            item->Folder = fileName;
        break;
    }
    return count() != before;
}

void TProjectWorkspace::pmiDeleteProjectItemClick()
{
    QTreeWidgetItem *node = treeProject->currentItem();
    if (!FProject || !node)
        return;
    const QString name = node->text(0);
    switch (TProjectTree::NodeKind(node)) {
    // Classes and folders have their own delete commands, which do the whole job, hence return
    // instead of break: the shared ending below must not delete a node a second time.
    case ProjectNode::Class: pmiDeleteClassClick(); return;
    case ProjectNode::Folder: pmiDeleteFolderClick(); return;
    case ProjectNode::Routine:
        // Both questions come before the first change, so No to either leaves the project as it
        // is. A routine that is pre/post and hook routine at once is asked about twice. After
        // removal the matching fields are cleared, so that they do not name a routine the project
        // no longer lists.
        if (FProject->PrePostRoutine == name
            && !ConfirmYesNo(QStringLiteral("Selected routine is pre-post routine of current project.\r\nDeleting will "
                                            "remove it from project and reset pre-post\r\nfield value. Proceed with delete?")))
            return;
        if (FProject->HookRoutine == name
            && !ConfirmYesNo(QStringLiteral("Selected routine is hook routine of current project.\r\nDeleting will remove "
                                            "it from project and reset hook\r\nfield value. Proceed with delete?")))
            return;
        FProject->RemoveRoutine(name);
        if (FProject->PrePostRoutine == name)
            FProject->PrePostRoutine.clear();
        if (FProject->HookRoutine == name)
            FProject->HookRoutine.clear();
        break;
    case ProjectNode::Include: FProject->RemoveInclude(name); break;
    case ProjectNode::CSPPage: FProject->RemoveCSP(name); break;
    case ProjectNode::Global: FProject->RemoveGlobal(name); break;
    default: return;
    }
    treeProject->DeleteNode(node);
    // The project no longer lists the item: that is a change to be saved.
    MarkProjectModified();
}

// ---- Images and icons ---------------------------------------------------------------------------------

void TProjectWorkspace::sbNewImageClick()
{
    if (!FProject)
        return;
    TPictureEditDialog dialog(FWorkbench.MainWindow());
    if (RunDialog(dialog) != QDialog::Accepted || dialog.LoadedFile.isEmpty())
        return;
    AddPictureFile(dialog.LoadedFile);
}

// Reads a picture file, converts it and stores it under its file name as an image or an icon.
// Returns false when there is no project or the user declines to overwrite, and throws for
// pictures it cannot read or does not take.
bool TProjectWorkspace::AddPictureFile(const QString &fileName)
{
    if (!FProject)
        return false;
    QImageReader reader(fileName);
    const QByteArray format = reader.format().toLower();
    const QImage picture = reader.read();
    if (picture.isNull())
        throw EDravexUserError(QStringLiteral("Unknown image format"));
    const bool icon = format == "ico" || format == "cur";
    // The reader may understand more formats than these, depending on the installed plugins. A
    // picture that was read without trouble is still refused when its format is not in the list.
    // Cursor files count as icons and are written as "ico".
    if (!icon && format != "bmp" && format != "jpeg" && format != "jpg" && format != "gif" && format != "png")
        throw EDravexUserError(QStringLiteral("Unknown image format"));
    // Pictures live in the project as Windows bitmaps or icons, the forms at run time read them so.
    QByteArray bytes;
    {
        // The inner block ends writer and buffer before the bytes are used further on.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, icon ? "ico" : "bmp");
        if (!writer.write(picture))
            throw EDravexUserError(QStringLiteral("Unknown image format"));
    }
    // Only the name without its directory is kept, so files called "logo.png" from two directories
    // count as the same picture. The extension stays although the content was converted:
    // "logo.png" holds bitmap data from here on.
    const QString name = QFileInfo(fileName).fileName();
    TImageItem *existing = FProject->FindImage(name);
    if (!existing)
        existing = FProject->FindIcon(name);
    if (existing) {
        if (!ConfirmYesNo(QStringLiteral("Picture with the same name\r\nis already exist. Overwrite it?"),
                          QStringLiteral("Korvel Studio")))
            return false;
        MarkProjectModified();
        // Overwriting replaces just the bytes; the list row and tree node stay, as the name is
        // unchanged. listImagesChange is called by hand because the current row does not change
        // and so gives no signal.
        existing->setBytes(bytes);
        listImagesChange();
        return true;
    }
    MarkProjectModified();
    TImageItem &item = icon ? FProject->AddIcon(name) : FProject->AddImage(name);
    item.setBytes(bytes);
    if (QTreeWidgetItem *section = treeProject->FindProjectNode(icon ? ProjectNode::Icons : ProjectNode::Images))
        treeProject->AddProjectTreeNode(section, icon ? ProjectNode::Icon : ProjectNode::Image, name, 6, &item);
    auto *entry = new QListWidgetItem(ProjectTreeIcon(6), name);
    nbProject->listImages->addItem(entry);
    // Making the row current fires currentItemChanged, and listImagesChange then looks the picture
    // up by name and draws it. The item must therefore be in the project with its bytes set before
    // this line.
    nbProject->listImages->setCurrentItem(entry);
    return true;
}

void TProjectWorkspace::sbDeleteImageClick()
{
    QListWidgetItem *entry = nbProject->listImages->currentItem();
    if (!FProject || !entry)
        return;
    MarkProjectModified();
    // The preview is emptied before the row is deleted, since deleting it can make a neighbour
    // current and so draw that one's picture. Clearing afterwards would wipe it.
    nbProject->imgPreview->clear();
    const QString name = entry->text();
    int at = FProject->IndexOfImage(name);
    const bool image = at >= 0;
    if (!image)
        at = FProject->IndexOfIcon(name);
    if (at < 0)
        return;
    // The name was copied above because the row's text is gone after this. The index into Images
    // or Icons was also found beforehand and stays valid until the item is deleted below.
    delete entry;
    removeTreeNode(image ? ProjectNode::Image : ProjectNode::Icon, name);
    if (image)
        FProject->Images.Delete(at);
    else
        FProject->Icons.Delete(at);
    // A setting that named the picture would point at nothing once it is gone.
    if (FProject->Icon == name)
        FProject->Icon.clear();
    if (FProject->LogoImage == name)
        FProject->LogoImage.clear();
}

void TProjectWorkspace::listImagesChange()
{
    QListWidgetItem *entry = nbProject->listImages->currentItem();
    if (!FProject || !entry)
        return;
    TImageItem *item = FProject->FindImage(entry->text());
    const bool image = item != nullptr;
    if (!item)
        item = FProject->FindIcon(entry->text());
    if (!item)
        return;
    QImage picture;
    // The format follows from where the item was found and not from the extension in its name,
    // because AddPictureFile stores images as BMP and icons as ICO. "logo.png" is thus decoded as
    // a bitmap.
    if (!picture.loadFromData(item->bytes(), image ? "BMP" : "ICO"))
        return;
    nbProject->imgPreview->setPixmap(QPixmap::fromImage(picture));
}

// ---- String tables ----------------------------------------------------------------------------------

void TProjectWorkspace::FillProjectLocales()
{
    nbProject->cmbLocales->clear();
    nbProject->lstResStrings->clear();
    if (!FProject)
        return;
    for (int i = 0; i < FProject->StringTables.Count(); ++i)
        nbProject->cmbLocales->addItem(FProject->StringTables[i].Locale);
    if (nbProject->cmbLocales->count() > 0) {
        nbProject->cmbLocales->setCurrentIndex(0);
        // Setting the index in code does not fire activated, so cmbLocalesChange does not run and
        // the table has to be shown explicitly. The same holds wherever this combo's index is set
        // below.
        ShowStringTable(nbProject->cmbLocales->currentText());
    }
}

void TProjectWorkspace::ShowStringTable(const QString &locale)
{
    nbProject->lstResStrings->clear();
    if (!FProject)
        return;
    // A locale without a table, including the empty text of an empty combo, leaves the list
    // cleared.
    const int at = FProject->IndexOfStringTable(locale);
    if (at < 0)
        return;
    for (const QString &line : std::as_const(FProject->StringTables[at].Strings))
        new QTreeWidgetItem(nbProject->lstResStrings, {line.section(QLatin1Char('='), 0, 0), projectitems_p::valueOfLine(line)});
}

void TProjectWorkspace::cmbLocalesChange()
{
    ShowStringTable(nbProject->cmbLocales->currentText());
}

void TProjectWorkspace::sbNewLocaleClick()
{
    if (!FProject)
        return;
    // The dialog object is kept and used again, so the last locale name has to be cleared before
    // it is shown.
    FNewLocale->edtLocaleName->clear();
    if (RunDialog(*FNewLocale) != QDialog::Accepted)
        return;
    const QString locale = FNewLocale->edtLocaleName->text();
    // MatchFixedString compares without regard to case, so "EN" is turned down when "en" exists.
    // An empty or known locale ends the command without a message.
    if (locale.isEmpty() || nbProject->cmbLocales->findText(locale, Qt::MatchFixedString) >= 0)
        return;
    TStringTableItem &table = FProject->StringTables.Add();
    table.Locale = locale;
    nbProject->cmbLocales->addItem(locale);
    nbProject->cmbLocales->setCurrentIndex(nbProject->cmbLocales->count() - 1);
    ShowStringTable(locale);
    if (QTreeWidgetItem *section = treeProject->FindProjectNode(ProjectNode::StringTables)) {
        QTreeWidgetItem *node = treeProject->AddProjectTreeNode(section, ProjectNode::StringTable, locale, 8, &table);
        treeProject->setCurrentItem(node);
    } else {
        MarkProjectModified();
    }
}

void TProjectWorkspace::sbDeleteLocaleClick()
{
    if (!FProject || nbProject->cmbLocales->currentIndex() < 0)
        return;
    // The locale is copied before its row is removed, because after that currentText belongs to
    // another row. The rest of the method finds the node and the table by this copy.
    const QString locale = nbProject->cmbLocales->currentText();
    nbProject->cmbLocales->removeItem(nbProject->cmbLocales->currentIndex());
    const int at = FProject->IndexOfStringTable(locale);
    removeTreeNode(ProjectNode::StringTable, locale);
    if (at >= 0)
        FProject->StringTables.Delete(at);
    // The table is gone from the project: saving must know.
    MarkProjectModified();
    if (nbProject->cmbLocales->count() > 0) {
        nbProject->cmbLocales->setCurrentIndex(0);
        if (QTreeWidgetItem *node = treeProject->FindProjectNode(ProjectNode::StringTable, nbProject->cmbLocales->currentText()))
            treeProject->setCurrentItem(node);
        ShowStringTable(nbProject->cmbLocales->currentText());
    } else {
        nbProject->lstResStrings->clear();
    }
}

void TProjectWorkspace::sbNewStringClick()
{
    if (!FProject || nbProject->cmbLocales->currentIndex() < 0)
        return;
    const int at = FProject->IndexOfStringTable(nbProject->cmbLocales->currentText());
    if (at < 0)
        return;
    FStringResource->edtId->clear();
    FStringResource->edtValue->clear();
    if (RunDialog(*FStringResource) != QDialog::Accepted)
        return;
    const QString id = FStringResource->edtId->text();
    QStringList &strings = FProject->StringTables[at].Strings;
    // Identifiers must differ by more than letter case within a table: with "Ok" present, "OK" is
    // refused. The check comes before the append, so the exception leaves table and list
    // unchanged.
    if (projectitems_p::lineOfId(strings, id, true) >= 0)
        throw EDravexUserError(QStringLiteral("Resource with such ID already exists!"));
    // Both placeholders are filled in a single pass, so a "%2" typed as part of the identifier is
    // kept as text.
    strings.append(QStringLiteral("%1=%2").arg(id, FStringResource->edtValue->text()));
    auto *row = new QTreeWidgetItem(nbProject->lstResStrings, {id, FStringResource->edtValue->text()});
    nbProject->lstResStrings->setCurrentItem(row);
    MarkProjectModified();
}

void TProjectWorkspace::lstResStringsDblClick()
{
    QTreeWidgetItem *row = nbProject->lstResStrings->currentItem();
    if (!FProject || !row)
        return;
    const int at = FProject->IndexOfStringTable(nbProject->cmbLocales->currentText());
    if (at < 0)
        return;
    FStringResource->edtId->setText(row->text(0));
    FStringResource->edtValue->setText(row->text(1));
    if (RunDialog(*FStringResource) != QDialog::Accepted)
        return;
    const QString id = FStringResource->edtId->text();
    QStringList &strings = FProject->StringTables[at].Strings;
    // Any other line with that identifier, in any letter case, blocks the change.
    for (int i = 0; i < strings.size(); ++i) {
        const QString lineId = strings[i].section(QLatin1Char('='), 0, 0);
        // The edited line itself is skipped by its exact old identifier. Without that, confirming
        // the dialog with the identifier unchanged would collide with itself and the value could
        // not be edited.
        if (lineId != row->text(0) && lineId.compare(id, Qt::CaseInsensitive) == 0)
            throw EDravexUserError(QStringLiteral("Resource with such ID already exists!"));
    }
    // The loop skips the line's own identifier, so a change of letter case alone is caught here:
    // "ok" to "OK" is refused, "ok" to "ok" passes, and "ok" to "yes" passes if no other line has
    // it.
    if (id != row->text(0) && id.compare(row->text(0), Qt::CaseInsensitive) == 0)
        throw EDravexUserError(QStringLiteral("Resource with such ID already exists!"));
    // The line is found by the old identifier, which the row still shows, so this has to run
    // before the row gets its new text. The case-sensitive search hits exactly the line the row
    // was made from.
    const int line = projectitems_p::lineOfId(strings, row->text(0), false);
    if (line >= 0)
        strings[line] = id + QLatin1Char('=') + FStringResource->edtValue->text();
    row->setText(0, id);
    row->setText(1, FStringResource->edtValue->text());
    MarkProjectModified();
}

void TProjectWorkspace::sbDeleteStringClick()
{
    QTreeWidgetItem *row = nbProject->lstResStrings->currentItem();
    if (!FProject || !row)
        return;
    const int at = FProject->IndexOfStringTable(nbProject->cmbLocales->currentText());
    if (at >= 0) {
        QStringList &strings = FProject->StringTables[at].Strings;
        // The row's text is the key to the stored line, so the line is removed before the row is
        // deleted.
        const int line = projectitems_p::lineOfId(strings, row->text(0), false);
        if (line >= 0)
            strings.removeAt(line);
    }
    delete row;
    MarkProjectModified();
}

// ---- Hook and pre/post routines -----------------------------------------------------------------------

QString TProjectWorkspace::PrePostTemplate()
{
    // Each of the four labels gets a body that quits with 0. The space before "q" is needed,
    // because ObjectScript takes text in the first column as a label. CreateProjectRoutine splits
    // the text at "\r\n", so the separators must stay in that form.
    return QStringLiteral("PreImport(ProjectName)\r\n q 0\r\nPostImport(ProjectName)\r\n q 0\r\nPreExport(ProjectName)\r\n q "
                          "0\r\nPostExport(ProjectName)\r\n q 0");
}

// True when each hook label starts at least one line. Comparing the start lets a label carry its
// parameters, as in "PreSave(obj)"; an indented or differently cased label does not count.
bool TProjectWorkspace::HasHookLabels(const QStringList &lines)
{
    for (const char *label : projectitems_p::kHookLabels) {
        bool found = false;
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String(label))) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

// Loads the routine's text and checks it for the hook labels. There are two kinds of failure for
// callers to handle: a name that cannot be split throws, while a text that cannot be loaded, or
// absent routine editors, gives false.
bool TProjectWorkspace::IsValidHookRoutine(const QString &name)
{
    TRoutineName parts;
    if (!TRoutineStore::SplitRoutineName(name, parts))
        throw EDravexUserError(QStringLiteral("Unknown routine extension: %1").arg(name));
    QStringList lines;
    if (!RoutineEditors || !RoutineEditors->LoadRoutineText(name, lines))
        return false;
    return HasHookLabels(lines);
}

void TProjectWorkspace::FillProjectRoutineCombo(QComboBox *combo)
{
    // The shown text is saved before clear() wipes it and selected again after the refill, so the
    // choice survives when that routine is still in the project. If it is gone, nothing is
    // selected. The empty first row stands for no routine.
    const QString shown = combo->currentText();
    combo->clear();
    combo->addItem(QString());
    for (int i = 0; FProject && i < FProject->Routines.Count(); ++i)
        combo->addItem(FProject->Routines[i].Name);
    selectComboText(combo, shown);
}

// Adds a routine or include to the project and under its section node, and does nothing when the
// name is already there, so callers need not check first.
void TProjectWorkspace::addRoutineItem(const QString &name, bool include)
{
    if (include ? FProject->FindInclude(name) : FProject->FindRoutine(name))
        return;
    TRoutineItem &item = include ? FProject->AddInclude(name) : FProject->AddRoutine(name);
    const int kind = include ? ProjectNode::Includes : ProjectNode::Routines;
    if (QTreeWidgetItem *section = treeProject->FindProjectNode(kind))
        treeProject->AddProjectTreeNode(section, include ? ProjectNode::Include : ProjectNode::Routine, name, include ? 9 : 10,
                                        &item);
    else
        MarkProjectModified();
}

void TProjectWorkspace::CreateProjectRoutine(bool hook)
{
    if (!FProject)
        return;
    TCacheSaveDialog picker(FWorkbench.MainWindow());
    picker.SetCaption(QStringLiteral("Create routine"));
    picker.SetOKCaption(QStringLiteral("OK"));
    picker.SetFilter(QStringLiteral("Macro routines (*.MAC)|*.MAC|Include  files (*.INC)|*.INC"));
    picker.SetFilterIndex(1);
    QComboBox *combo = hook ? nbProject->edtHookRoutine : nbProject->edtPrepostRoutine;
    picker.SetFileName(combo->currentText());
    if (!pick(picker) || picker.FileName().isEmpty())
        return;
    const QString name = picker.FileName();
    // The new text goes to the server first, over the old routine in one write: a failure on
    // the way leaves the old routine where it was rather than no routine at all.
    const QString text = hook ? HookRoutineTemplate() : PrePostTemplate();
    TRoutineStore store(connection(), [this] { return FWorkbench.Server().ServerVersion(); }, nullptr);
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // A template ending in a line break leaves an empty last part after the split, which is
    // dropped so that the routine does not end with a blank line. PrePostTemplate has no final
    // break and gives exactly 8 lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // The routine workspace's own store is used when there is one; the local store serves when the
    // project runs without routine editors. The project is changed after this write, so an
    // exception here leaves it as it was.
    if (RoutineEditors)
        RoutineEditors->Store().WriteRoutine(name, lines);
    else
        store.WriteRoutine(name, lines);
    if (!FProject->FindRoutine(name)) {
        addRoutineItem(name, false);
    }
    // The routine has to be in the project by now, since the combo is filled from the project's
    // routines and could not select the name otherwise. Selecting it in code does not fire
    // activated, so the field is set directly on the following lines.
    FillProjectRoutineCombo(combo);
    selectComboText(combo, name);
    (hook ? FProject->HookRoutine : FProject->PrePostRoutine) = name;
    MarkProjectModified();
    if (RoutineEditors) {
        FWorkbench.SetCurrentBrowserTab(TBrowserTab::Routines);
        RoutineEditors->OpenRoutineTab(name, true);
        if (!RoutineEditors->FindListItem(name))
            RoutineEditors->AddRoutineListItem(name);
    }
}

void TProjectWorkspace::SelectProjectRoutine(bool hook)
{
    if (!FProject)
        return;
    TCacheOpenDialog picker(FWorkbench.MainWindow());
    picker.SetCaption(QStringLiteral("Open routine"));
    picker.SetOKCaption(QStringLiteral("Open"));
    picker.SetFilter(QStringLiteral("Macro routines (*.MAC)|*.MAC|Include  files (*.INC)|*.INC"));
    picker.SetFilterIndex(1);
    picker.SetMultiSelect(false);
    QComboBox *combo = hook ? nbProject->edtHookRoutine : nbProject->edtPrepostRoutine;
    picker.SetFileName(combo->currentText());
    if (!pick(picker) || picker.FileName().isEmpty())
        return;
    const QString name = picker.FileName();
    // A hook routine is checked before it enters the project, so a refused one leaves no trace.
    // Pre/post routines are taken without a check of their labels.
    if (hook && !IsValidHookRoutine(name)) {
        InfoMessage(QStringLiteral("This routine is not valid hook routine"));
        return;
    }
    addRoutineItem(name, false);
    FillProjectRoutineCombo(combo);
    selectComboText(combo, name);
    QString &field = hook ? FProject->HookRoutine : FProject->PrePostRoutine;
    // Picking the routine that is already set leaves the field alone and does not mark the project
    // for it.
    if (field != name) {
        field = name;
        MarkProjectModified();
    }
}

void TProjectWorkspace::EditProjectRoutine(bool hook)
{
    const QString name = (hook ? nbProject->edtHookRoutine : nbProject->edtPrepostRoutine)->currentText();
    if (!name.isEmpty())
        openRoutine(name);
}

void TProjectWorkspace::edtPrepostRoutineClick()
{
    if (!FProject)
        return;
    const QString text = nbProject->edtPrepostRoutine->currentText();
    // activated also fires when the user picks the row that is already current; this keeps such a
    // pick from marking the project as modified.
    if (text == FProject->PrePostRoutine)
        return;
    FProject->PrePostRoutine = text;
    MarkProjectModified();
}

void TProjectWorkspace::edtHookRoutineClick()
{
    if (!FProject)
        return;
    const QString text = nbProject->edtHookRoutine->currentText();
    if (text == FProject->HookRoutine)
        return;
    // The combo already shows the new choice while the project still has the old one. When the
    // check refuses the routine or throws, the combo is set back so that the two agree again; an
    // exception is passed on afterwards, so the caller still learns the cause.
    try {
        if (IsValidHookRoutine(text)) {
            FProject->HookRoutine = text;
            MarkProjectModified();
            return;
        }
    } catch (...) {
        selectComboText(nbProject->edtHookRoutine, FProject->HookRoutine);
        throw;
    }
    InfoMessage(QStringLiteral("This routine is not valid hook routine"));
    selectComboText(nbProject->edtHookRoutine, FProject->HookRoutine);
}
