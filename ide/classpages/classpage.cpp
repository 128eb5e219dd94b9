// The class page: the Basic and SQL sheets that edit the class keywords, renaming the class,
// the trigger order and the current storage written back with it, and the compile-after and
// import pickers.

#include "ide/classpages/classpages.h"
#include "ide/classmodel/classkeywords.h"

#include "ide/classeditor/duallistdialog.h"
#include "ide/classeditor/hourglass.h"

#include "core/classnames.h"
#include "core/errors.h"
#include "core/finally.h"
#include "core/horolog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace classpage_p {
namespace {

// Both type combos on the SQL sheet fill from this one list, built on the first call and returned
// by reference. The combos are not editable, so a stored type outside the list, even one that
// differs only in case such as "integer", selects nothing. It is still kept on saving, because an
// untouched control is not written back.
const QStringList &clientTypes()
{
    static const QStringList types = {
        QStringLiteral("BINARY"),   QStringLiteral("BINARYSTREAM"), QStringLiteral("BOOLEAN"),
        QStringLiteral("CHARACTERSTREAM"), QStringLiteral("CURRENCY"), QStringLiteral("DATE"),
        QStringLiteral("DOUBLE"),   QStringLiteral("HANDLE"),       QStringLiteral("INTEGER"),
        QStringLiteral("LIST"),     QStringLiteral("LONGVARCHAR"),  QStringLiteral("NUMERIC"),
        QStringLiteral("STATUS"),   QStringLiteral("TIME"),         QStringLiteral("TIMESTAMP"),
        QStringLiteral("VARCHAR")};
    return types;
}


// Blank input returns an empty string before any conversion, so a class without a recorded time
// shows an empty field.
QString horologText(const QString &horolog)
{
    if (horolog.trimmed().isEmpty())
        return QString();
    return QtFromDateTime(HorologTextToDateTime(horolog)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace
} // namespace classpage_p

// The edit gets no parent here; the layout it is added to takes it over once that layout belongs
// to a widget. The object name is also how the control can be found later. watch() makes typing in
// the field mark the pages as modified.
QLineEdit *TClassEditorPages::newEdit(const char *name)
{
    auto *e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    watch(e);
    return e;
}

// Creates the controls without values; loadClassPage fills them each time a class is shown. The
// form layout has no parent until it joins the page's column layout at the end, and at that point
// its widgets become children of the page.
QWidget *TClassEditorPages::buildClassBasic()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout;
    const auto edit = [this](const char *name) { return newEdit(name); };
    CNameEdit = edit("CNameEdit");
    form->addRow(QStringLiteral("Class Name:"), CNameEdit);
    SuperEdit = edit("SuperEdit");
    auto *superRow = new QHBoxLayout;
    superRow->addWidget(SuperEdit);
    auto *superButton = new QToolButton;
    superButton->setObjectName(QStringLiteral("sbSuper"));
    superButton->setText(QStringLiteral("..."));
    // The selector receives the present text and its answer replaces it. SuperEdit is watched, so
    // a different answer counts as an edit, while an identical one raises no textChanged signal
    // and changes nothing.
    connect(superButton, &QToolButton::clicked, this,
            [this] { SuperEdit->setText(FWorkspace.SelectSuperclasses(SuperEdit->text())); });
    superRow->addWidget(superButton);
    form->addRow(QStringLiteral("Super classes:"), superRow);
    CodeIncEdit = edit("CodeIncEdit");
    form->addRow(QStringLiteral("Code includes (.INC files):"), CodeIncEdit);
    GenIncEdit = edit("GenIncEdit");
    form->addRow(QStringLiteral("Generators includes (.INC files):"), GenIncEdit);
    CompileAfterEdit = edit("CompileAfterEdit");
    auto *afterRow = new QHBoxLayout;
    afterRow->addWidget(CompileAfterEdit);
    // button() catches the errors of the method it runs, so PickCompileAfter may throw to refuse a
    // change and the user sees the message.
    afterRow->addWidget(button(page, "btnCompileAfter", QStringLiteral("..."), &TClassEditorPages::PickCompileAfter));
    form->addRow(QStringLiteral("Compile after:"), afterRow);
    CDescriptionMemo = new QPlainTextEdit;
    CDescriptionMemo->setObjectName(QStringLiteral("CDescriptionMemo"));
    CDescriptionMemo->setMinimumHeight(60);
    watch(CDescriptionMemo);
    form->addRow(QStringLiteral("Description:"), CDescriptionMemo);
    // The list starts empty because its items depend on the server version; FillKeywordLists adds
    // them. Until then setCheck finds no item and does nothing, so the keyword lists have to be
    // filled before a class is loaded.
    ClassChecks = new QListWidget;
    ClassChecks->setObjectName(QStringLiteral("ClassChecks"));
    watch(ClassChecks);

    // Holds the fields that need API version 42 or later. FillKeywordLists shows or hides the
    // panel as a whole, and the load and save methods test the same version, so a field moved in
    // or out of the panel must move in those too.
    Panel26 = new QWidget;
    Panel26->setObjectName(QStringLiteral("Panel26"));
    auto *extra = new QFormLayout(Panel26);
    extra->setContentsMargins(0, 0, 0, 0);
    edImport = edit("edImport");
    auto *importRow = new QHBoxLayout;
    importRow->addWidget(edImport);
    importRow->addWidget(button(page, "sbImport", QStringLiteral("..."), &TClassEditorPages::PickImport));
    extra->addRow(QStringLiteral("Import:"), importRow);
    // The items go in before watch() connects the signals. Adding the first item to an empty combo
    // selects it, and with the opposite order that selection would already report a change.
    const auto combo = [this](const char *name, const QStringList &items, bool editable = false) {
        auto *c = new QComboBox;
        c->setObjectName(QString::fromLatin1(name));
        c->addItems(items);
        c->setEditable(editable);
        watch(c);
        return c;
    };
    cbClassLanguage = combo("cbClassLanguage", {QStringLiteral("cache"), QStringLiteral("basic")});
    extra->addRow(QStringLiteral("Language:"), cbClassLanguage);
    cbClassSoapBodyUse = combo("cbClassSoapBodyUse", {QStringLiteral("literal"), QStringLiteral("encoded")});
    extra->addRow(QStringLiteral("Soap Body Use:"), cbClassSoapBodyUse);
    cbClassSoapBindingStyle = combo("cbClassSoapBindingStyle", {QStringLiteral("document"), QStringLiteral("rpc")});
    extra->addRow(QStringLiteral("Soap Binding Style:"), cbClassSoapBindingStyle);
    // The two time fields bypass newEdit on purpose of their use: they are display only, so they
    // are neither watched nor remembered, and saveClassPage does not read them.
    edTimeCreated = new QLineEdit;
    edTimeCreated->setObjectName(QStringLiteral("edTimeCreated"));
    edTimeCreated->setReadOnly(true);
    extra->addRow(QStringLiteral("Time Created:"), edTimeCreated);
    edTimeChanged = new QLineEdit;
    edTimeChanged->setObjectName(QStringLiteral("edTimeChanged"));
    edTimeChanged->setReadOnly(true);
    extra->addRow(QStringLiteral("Time Changed:"), edTimeChanged);

    treeHierarchy = new QTreeWidget;
    treeHierarchy->setObjectName(QStringLiteral("treeHierarchy"));
    treeHierarchy->setHeaderHidden(true);
    connect(treeHierarchy, &QTreeWidget::itemDoubleClicked, this,
            [this] { FWorkspace.treeHierarchyDblClick(treeHierarchy); });

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Characteristics:")));
    right->addWidget(ClassChecks);
    right->addWidget(Panel26);
    right->addWidget(new QLabel(QStringLiteral("Hierarchy:")));
    right->addWidget(treeHierarchy, 1);
    auto *columns = new QHBoxLayout(page);
    columns->addLayout(form, 3);
    columns->addLayout(right, 2);
    return page;
}

QWidget *TClassEditorPages::buildClassSQL()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    const auto edit = [this](const char *name) { return newEdit(name); };
    edtTableName = edit("edtTableName");
    form->addRow(QStringLiteral("SQL Table Name (optional):"), edtTableName);
    edtTableOwner = edit("edtTableOwner");
    form->addRow(QStringLiteral("Table Owner (optional):"), edtTableOwner);
    edtRecordName = edit("edtRecordName");
    form->addRow(QStringLiteral("ID Record Name:"), edtRecordName);
    cbInternalID = new QCheckBox(QStringLiteral("Internal ID of SQL record"));
    cbInternalID->setObjectName(QStringLiteral("cbInternalID"));
    watch(cbInternalID);
    form->addRow(QString(), cbInternalID);
    cbAllowDDL = new QCheckBox(QStringLiteral("Allow work with DDL"));
    cbAllowDDL->setObjectName(QStringLiteral("cbAllowDDL"));
    watch(cbAllowDDL);
    form->addRow(QString(), cbAllowDDL);
    layout->addLayout(form);

    // As with Panel26 on the Basic sheet, everything in this panel needs API version 42 and is
    // hidden together on older servers.
    Panel15 = new QWidget;
    Panel15->setObjectName(QStringLiteral("Panel15"));
    auto *extra = new QFormLayout(Panel15);
    extra->setContentsMargins(0, 0, 0, 0);
    const auto combo = [this](const char *name) {
        auto *c = new QComboBox;
        c->setObjectName(QString::fromLatin1(name));
        c->addItems(classpage_p::clientTypes());
        watch(c);
        return c;
    };
    cbClientDataType = combo("cbClientDataType");
    extra->addRow(QStringLiteral("Client Data Type:"), cbClientDataType);
    cbClassODBCType = combo("cbClassODBCType");
    extra->addRow(QStringLiteral("ODBC Type:"), cbClassODBCType);
    edtClassSQLRoutinePrefix = edit("edtClassSQLRoutinePrefix");
    extra->addRow(QStringLiteral("SQL Routine Prefix:"), edtClassSQLRoutinePrefix);
    // The view query lives in a code editor from the workbench's factory. newCodeEditor registers
    // it in FEditors, which lets setText, textOf and SetReadOnly treat it like the plain fields.
    edtClassViewQuery = newCodeEditor("edtClassViewQuery", QStringLiteral("sql"));
    edtClassViewQuery->setMinimumHeight(60);
    extra->addRow(QStringLiteral("View Query:"), edtClassViewQuery);
    layout->addWidget(Panel15);

    auto *triggers = new QGroupBox(QStringLiteral("Defined SQL Triggers:"));
    auto *triggerLayout = new QHBoxLayout(triggers);
    listTriggers = new QTreeWidget;
    listTriggers->setObjectName(QStringLiteral("listTriggers"));
    listTriggers->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Event"), QStringLiteral("Time")});
    listTriggers->setRootIsDecorated(false);
    connect(listTriggers, &QTreeWidget::itemDoubleClicked, this, [this] { EditTrigger(); });
    triggerLayout->addWidget(listTriggers, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(button(triggers, "sbNew", QStringLiteral("New SQL Trigger"), &TClassEditorPages::NewTrigger));
    buttons->addWidget(button(triggers, "sbEdit", QStringLiteral("Edit SQL Trigger"), &TClassEditorPages::EditTrigger));
    buttons->addWidget(
        button(triggers, "sbDelete", QStringLiteral("Delete SQL Trigger"), &TClassEditorPages::DeleteTrigger));
    // Up and Down are built by hand because button() accepts only methods without parameters,
    // while MoveTrigger needs a direction: -1 moves towards the top of the list, 1 towards the
    // bottom.
    auto *up = new QToolButton;
    up->setObjectName(QStringLiteral("sbUp"));
    up->setText(QStringLiteral("Move Up"));
    connect(up, &QToolButton::clicked, this, [this] { MoveTrigger(-1); });
    auto *down = new QToolButton;
    down->setObjectName(QStringLiteral("sbDown"));
    down->setText(QStringLiteral("Move Down"));
    connect(down, &QToolButton::clicked, this, [this] { MoveTrigger(1); });
    buttons->addWidget(up);
    buttons->addWidget(down);
    buttons->addStretch();
    // Gives the buttons one common width. The stretch added last is a layout item without a
    // widget, so widget() returns null for it and the test skips it.
    for (int i = 0; i < buttons->count(); ++i) {
        if (QWidget *w = buttons->itemAt(i)->widget())
            w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    triggerLayout->addLayout(buttons);
    layout->addWidget(triggers, 1);
    return page;
}

// Runs inside ShowNodeInPages, which silences change signals while the controls are filled.
// setText and setCheck also remember what each control shows; saveClassPage later compares against
// that, so a field filled by other means needs its own rule for saving.
void TClassEditorPages::loadClassPage(TClassTreeNode *node)
{
    TCacheClass &cls = *node->Class();
    const bool api42 = apiVersion() >= 42;
    setText(CNameEdit, cls.ClassName());
    setText(SuperEdit, cls.Super);
    setText(CodeIncEdit, cls.IncludeCode);
    setText(GenIncEdit, cls.IncludeGenerator);
    setText(CompileAfterEdit, cls.CompileAfter);
    setText(CDescriptionMemo, cls.Description);
    // Forgets the ticks remembered for the class shown before. Otherwise an item that is not set
    // below would be compared with another class's value.
    FShownChecks.remove(ClassChecks);
    setCheck(ClassChecks, QStringLiteral("Abstract"), cls.Abstract);
    setCheck(ClassChecks, QStringLiteral("Datatype"), cls.Datatype);
    setCheck(ClassChecks, QStringLiteral("Final"), cls.Final);
    setCheck(ClassChecks, QStringLiteral("System"), cls.System);
    setCheck(ClassChecks, QStringLiteral("Hidden"), cls.Hidden);
    setText(edtTableName, cls.SqlTableName);
    setText(edtTableOwner, cls.Owner);
    setText(edtRecordName, cls.SqlRowIdName);
    // These two boxes are set directly and nothing is remembered for them, which is why
    // saveClassPage writes both back without asking whether they changed.
    cbInternalID->setChecked(cls.SqlRowIdPrivate);
    cbAllowDDL->setChecked(cls.DdlAllowed);
    if (api42) {
        setCheck(ClassChecks, QStringLiteral("Dynamic"), cls.Dynamic);
        setCheck(ClassChecks, QStringLiteral("No Context"), cls.NoContext);
        // The keyword has more than two states but the tick has two, so any value other than On
        // appears unticked. The remembered tick lets the save leave the stored state alone unless
        // the user toggles the item.
        setCheck(ClassChecks, QStringLiteral("Procedure Block"), cls.ProcedureBlock == TOptionalFlag::On);
        setText(edImport, cls.Import);
        setText(cbClassLanguage, cls.Language);
        setText(cbClassSoapBodyUse, cls.SoapBodyUse);
        setText(cbClassSoapBindingStyle, cls.SoapBindingStyle);
        edTimeCreated->setText(classpage_p::horologText(cls.TimeCreated));
        edTimeChanged->setText(classpage_p::horologText(cls.TimeChanged));
        setText(cbClientDataType, cls.ClientDataType);
        setText(cbClassODBCType, cls.OdbcType);
        setText(edtClassSQLRoutinePrefix, cls.SqlRoutinePrefix);
        setText(edtClassViewQuery, cls.ViewQuery);
    }
    fillTriggers(cls);
    fillIndices(cls);
    loadStoragePage(cls);
    fillForeignKeys(cls);
    if (apiVersion() >= 50)
        fillProjections(cls);
    {
        THourglass wait;
        FWorkspace.BuildHierarchy(treeHierarchy, cls.ClassName());
    }
}

// The order matters: check the new name, record undo, rename, then write the fields. Both name
// errors are thrown before anything is touched, so a refused rename leaves the class, the cache
// and the tree as they were and the edits on the pages.
void TClassEditorPages::saveClassPage(TClassTreeNode *node)
{
    TCacheClass &cls = *node->Class();
    // ValueChanged ignores signals while this flag is set. The earlier value is put back rather
    // than false, so a caller that had already set it keeps its protection, also when an exception
    // leaves the method.
    const bool updating = FWorkspace.UpdatingPages();
    FWorkspace.SetUpdatingPages(true);
    TFinally restore([this, updating] { FWorkspace.SetUpdatingPages(updating); });

    const QString newName = ClassNameForServer(CNameEdit->text().trimmed(), serverVersion());
    // Both conditions are needed. changed() keeps an untouched name from being renamed just
    // because ClassNameForServer returns another form of it, and the comparison drops edits that
    // come to nothing, such as an added space that trimmed() removes.
    const bool rename = changed(CNameEdit) && newName != cls.ClassName();
    if (rename) {
        if (!IsValidClassName(newName))
            throw EDravexUserError(QStringLiteral("\"%1\" is not valid Cache' class name").arg(newName));
        if (FWorkspace.Cache().FindClass(newName))
            throw EDravexUserError(QStringLiteral("Class with the same name is already exist!"));
    }
    // Must come after the name checks and before the first write: a refused name then leaves no
    // undo entry, and the entry is made from the class with its old name and values.
    cls.Undo().Push(uaChanged, cls);
    if (rename) {
        // The old name is saved first because the rename replaces it, while the form list and the
        // tree still need it. The form list is keyed by name, so the entry is swapped there, which
        // moves it to the end. The cache is renamed before the tree node is told.
        const QString oldName = cls.ClassName();
        TClassNameList &forms = FWorkspace.Cache().FormClassNames;
        if (cls.IsFormClass() && forms.contains(oldName)) {
            forms.removeOne(oldName);
            forms.append(newName);
        }
        FWorkspace.Cache().RenameClassInCache(cls, newName);
        FWorkspace.ClassTree->ClassNodeRenamed(node, oldName);
    }
    // Writes a field only if its control differs from what it showed after loading. This protects
    // values a control cannot reproduce: a description with CR LF line ends reads back from the
    // memo with LF alone, and an unlisted keyword leaves a combo empty. Neither is altered unless
    // the user edits the control.
    const auto text = [this](QWidget *control, QString &field) {
        if (changed(control))
            field = textOf(control);
    };
    text(SuperEdit, cls.Super);
    text(CodeIncEdit, cls.IncludeCode);
    text(GenIncEdit, cls.IncludeGenerator);
    text(CompileAfterEdit, cls.CompileAfter);
    text(CDescriptionMemo, cls.Description);
    text(edtTableName, cls.SqlTableName);
    text(edtTableOwner, cls.Owner);
    text(edtRecordName, cls.SqlRowIdName);
    cls.SqlRowIdPrivate = cbInternalID->isChecked();
    cls.DdlAllowed = cbAllowDDL->isChecked();
    // The index follows the item order set in FillKeywordLists: none 0, serial 1, persistent 2,
    // datatype 3, view 4. Choosing persistent gives index 2, so Persistent becomes true and the
    // other three false; none clears all four. If the selection is the one shown, the flags stay
    // untouched.
    if (rgClassType->currentText() != FShownClassType) {
        const int type = rgClassType->currentIndex();
        cls.Serial = type == 1;
        cls.Persistent = type == 2;
        cls.Datatype = type == 3;
        cls.View = type == 4;
    }
    const auto flag = [this](const char *item, bool &field) {
        if (checkChanged(ClassChecks, QString::fromLatin1(item)))
            field = check(ClassChecks, QString::fromLatin1(item), field);
    };
    flag("Abstract", cls.Abstract);
    // Datatype can be set by the type selector above and by this tick. The tick is applied later,
    // so it wins if the user changed both, and an unchanged tick leaves the selector's result in
    // place.
    flag("Datatype", cls.Datatype);
    flag("Final", cls.Final);
    flag("System", cls.System);
    flag("Hidden", cls.Hidden);
    if (apiVersion() >= 42) {
        text(edImport, cls.Import);
        text(cbClassLanguage, cls.Language);
        text(cbClassSoapBodyUse, cls.SoapBodyUse);
        text(cbClassSoapBindingStyle, cls.SoapBindingStyle);
        text(cbClientDataType, cls.ClientDataType);
        text(cbClassODBCType, cls.OdbcType);
        text(edtClassSQLRoutinePrefix, cls.SqlRoutinePrefix);
        text(edtClassViewQuery, cls.ViewQuery);
        flag("Dynamic", cls.Dynamic);
        flag("No Context", cls.NoContext);
        // Written only on a toggle. Writing it each time would turn a state that merely shows as
        // unticked into an explicit one.
        if (checkChanged(ClassChecks, QStringLiteral("Procedure Block")))
            cls.ProcedureBlock = OptionalFlag(check(ClassChecks, QStringLiteral("Procedure Block"), false));
    }
    // The order the trigger list shows is the order the triggers fire in.
    if (FTriggersMoved) {
        // Rows are numbered from 1, so three triggers get the orders "1", "2" and "3" from top to
        // bottom, whatever they held before. Without a move the stored orders stay as they are,
        // gaps included.
        for (int i = 0; i < listTriggers->topLevelItemCount(); ++i) {
            // The row carries its trigger as an untyped pointer in the user role of column 0. The
            // cast is right only if the row was filled with a TCacheTrigger pointer; a row without
            // one yields null and is skipped, though it still uses up a number.
            auto *trigger = static_cast<TCacheTrigger *>(
                listTriggers->topLevelItem(i)->data(0, Qt::UserRole).value<void *>());
            if (trigger)
                trigger->Order = QString::number(i + 1);
        }
        FTriggersMoved = false;
    }
    if (changed(cmbStorage))
        cls.StorageStrategy = cmbStorage->currentText();
}

// ---- Pickers ---------------------------------------------------------------------------------------

void TClassEditorPages::pickList(QLineEdit *edit, const QString &title, const QStringList &available,
                                 const QStringList &chosen)
{
    TDualListDialog dialog(Workbench().MainWindow());
    dialog.SetTitle(title);
    dialog.SetList1(available);
    dialog.SetList2(chosen);
    if (!RunDualList(dialog))
        return;
    // The test comes after the dialog, so the lists of a read-only class can still be opened and
    // looked at; only accepting them is refused. The edit has not been touched when this throws.
    if (readOnlyNow())
        throw EDravexUserError(QStringLiteral("Class \"%1\" is read-only: the list was not changed.")
                                   .arg(FWorkspace.CurrentClassName()));
    // The items are joined without spaces, so A and B become "A,B". If the text is the same as
    // before, setText sends no signal, yet the call below still marks the pages as modified.
    edit->setText(dialog.List2().join(QLatin1Char(',')));
    // A picked value counts as an edit just as a typed one does.
    ValueChanged();
}

// Offers the cached class names that are not in the field yet. Names already in the field are
// passed on as they are, so one that the cache does not hold survives the dialog.
void TClassEditorPages::PickCompileAfter()
{
    const QStringList chosen = CommaItems(CompileAfterEdit->text());
    QStringList available;
    for (const QString &name : FWorkspace.Cache().ClassNames()) {
        if (!chosen.contains(name))
            available.append(name);
    }
    pickList(CompileAfterEdit, QStringLiteral("Select classes"), available, chosen);
}

// There is no list of packages to ask for, so they are derived from the class names: the package
// is all that stands before the last dot. "A.B.C" gives "A.B", not "A", and a name without a dot
// belongs to no package and is skipped.
void TClassEditorPages::PickImport()
{
    const QStringList chosen = CommaItems(edImport->text());
    QStringList available;
    for (const QString &name : FWorkspace.Cache().ClassNames()) {
        const int dot = int(name.lastIndexOf(QLatin1Char('.')));
        if (dot < 0)
            continue;
        const QString package = name.left(dot);
        // Many classes share a package, so the second test keeps it from being listed once per
        // class; the first leaves out what is already chosen.
        if (!chosen.contains(package) && !available.contains(package))
            available.append(package);
    }
    pickList(edImport, QStringLiteral("Select packages"), available, chosen);
}
