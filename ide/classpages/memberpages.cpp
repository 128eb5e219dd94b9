// The member pages: property (Basic and SQL, with the type parameters and their overrides),
// method (Basic and Code with the prototype), parameter and query (Basic and Query Text), their
// fills and write-backs, and the Query Wizard command.

#include "ide/classpages/classpages.h"

#include "ide/classdialogs/overrideform.h"
#include "ide/classdialogs/querycomposition.h"
#include "ide/classdialogs/querywizardform.h"
#include "ide/classdialogs/udltextsform.h"

#include "core/classnames.h"
#include "core/errors.h"
#include "core/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSet>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace memberpages_p {
namespace {

// The separator line between the data types and the other classes of a type list.
const QString &typeSeparator()
{
    // Built once and shared, as each type list gets the same line.
    static const QString separator = QStringLiteral("--------------------");
    return separator;
}

// A number edit's value: 0 for a text that is no whole number.
int numberOf(const QString &text)
{
    // " 12 " gives 12, while "1.5", an empty text and 3000000000, which does not fit an int, give
    // 0.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString packageOf(const QString &className)
{
    // "A.B.C" gives "A.B". A name without a dot has no package and gives an empty string.
    const int dot = int(className.lastIndexOf(QLatin1Char('.')));
    return dot < 0 ? QString() : className.left(dot);
}

// The value of the "name=value" entry of that name; found reports whether there is one.
QString entryValue(const QStringList &entries, const QString &name, bool *found = nullptr)
{
    // The first entry of that name wins. It is split at its first equals sign, so "ROWSPEC=a=b"
    // yields "a=b". An entry without an equals sign is a name with an empty value; found tells
    // that apart from a missing entry.
    for (const QString &entry : entries) {
        const int eq = int(entry.indexOf(QLatin1Char('=')));
        const QString key = eq < 0 ? entry : entry.left(eq);
        if (key == name) {
            if (found)
                *found = true;
            return eq < 0 ? QString() : entry.mid(eq + 1);
        }
    }
    if (found)
        *found = false;
    return QString();
}

// Sets an entry as a name=value list does: an empty value removes an existing entry.
void setEntryValue(QStringList &entries, const QString &name, const QString &value)
{
    // An existing entry is changed at its place, so the order of the others stays. The return
    // right after removeAt matters too, since the index and the entry reference are no longer
    // valid by then.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString &entry = entries.at(i);
        const int eq = int(entry.indexOf(QLatin1Char('=')));
        if ((eq < 0 ? entry : entry.left(eq)) == name) {
            if (value.isEmpty())
                entries.removeAt(i);
            else
                entries[i] = name + QLatin1Char('=') + value;
            return;
        }
    }
    entries.append(name + QLatin1Char('=') + value);
}

// Data kept in column 0 of the ParamsView rows: whether the value is an override, the declared
// default to go back to, and what the override dialog needs to build its editor.
constexpr int OverriddenRole = Qt::UserRole + 1;
constexpr int DefaultRole = Qt::UserRole + 2;
constexpr int FlagsRole = Qt::UserRole + 3;
constexpr int ConstraintRole = Qt::UserRole + 4;
constexpr int TypeRole = Qt::UserRole + 5;

// Keeps the flag and the bold font in step. savePropertyPage goes by the flag, so a row must be
// switched here and not by its font alone.
void markRow(QTreeWidgetItem *row, bool overridden)
{
    row->setData(0, OverriddenRole, overridden);
    QFont font = row->font(0);
    font.setBold(overridden);
    row->setFont(0, font);
    row->setFont(1, font);
}

} // namespace
} // namespace memberpages_p

// Parameters offered for a property whatever its type is. fillPropertyParameters puts them after
// the type's own parameters, which win when both have the same name.
const QList<TCacheParameter> &TClassEditorPages::StandardPropertyParameters()
{
    // Built at the first call and then shared by reference. The constraint of an ENUM row lists
    // its values separated by commas, and both texts are later handed to the override dialog.
    static const QList<TCacheParameter> table = [] {
        const struct {
            const char *name, *defaultValue, *flags, *constraint;
        } rows[] = {
            {"CAPTION", "", "", ""},
            {"POPSPEC", "", "", ""},
            {"XMLCHOICELIST", "", "", ""},
            {"XMLIO", "", "ENUM", "INOUT,IN,OUT"},
            {"XMLITEMNAME", "", "", ""},
            {"XMLKEYNAME", "", "", ""},
            {"XMLNAME", "", "", ""},
            {"XMLPROJECTION", "", "ENUM", "NONE,ANY,ATTRIBUTE,CONTENT,ELEMENT,ELEMENTREF,WRAPPED,COLLECTION"},
            {"XMLREFERENCE", "", "ENUM", "SUMMARY,COMPLETE,ID,OID"},
            {"XMLTYPECONSTRAINT", "", "ENUM", "EXPLICIT,CHOICE,SUBSTITUTIoNGROUP"},
            {"XSDTYPE", "string", "", ""},
            {"EXTERNALSQLNAME", "", "", ""},
            {"JAVATYPE", "", "", ""},
        };
        QList<TCacheParameter> list;
        for (const auto &row : rows) {
            TCacheParameter parameter = TCacheParameter::New(QString::fromLatin1(row.name), QString());
            parameter.Default = QString::fromLatin1(row.defaultValue);
            parameter.Flags = QString::fromLatin1(row.flags);
            parameter.Constraint = QString::fromLatin1(row.constraint);
            list.append(parameter);
        }
        return list;
    }();
    return table;
}

// ---- Building ----------------------------------------------------------------------------------------

namespace memberpages_p {
namespace {

// Creates the named controls of the member pages. The object name is the one under which a control
// can be found, and watch is applied to each control whose edits count as changes to the page.
// Controls start without a parent; the layout they are added to gives them one.
struct Builder {
    TClassEditorPages &pages;
    std::function<void(QWidget *)> watch;

    QLineEdit *edit(const char *name)
    {
        auto *e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        watch(e);
        return e;
    }
    QComboBox *combo(const char *name, const QStringList &items, bool editable)
    {
        auto *c = new QComboBox;
        c->setObjectName(QString::fromLatin1(name));
        // The items go in before watch is applied, so the first fill is not seen as an edit.
        c->addItems(items);
        c->setEditable(editable);
        // Keeps Enter from adding the typed text to the list of choices.
        if (editable)
            c->setInsertPolicy(QComboBox::NoInsert);
        watch(c);
        return c;
    }
    // A type-ahead combo: editable, completing typed text from its items, eight rows shown.
    QComboBox *typeAhead(const char *name)
    {
        // Has to be editable: Qt gives a combo box its completer along with the line edit, and the
        // calls below use completer() without a check.
        QComboBox *c = combo(name, {}, true);
        c->setMaxVisibleItems(8);
        c->completer()->setCompletionMode(QCompleter::InlineCompletion);
        c->completer()->setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }
    QPlainTextEdit *memo(const char *name)
    {
        auto *m = new QPlainTextEdit;
        m->setObjectName(QString::fromLatin1(name));
        m->setMinimumHeight(50);
        // Descriptions are a few lines; the lists beside them get the room.
        m->setMaximumHeight(96);
        watch(m);
        return m;
    }
    // Starts without items; the load methods set them up through setCheck, since some of them
    // depend on the API version.
    QListWidget *checks(const char *name)
    {
        auto *l = new QListWidget;
        l->setObjectName(QString::fromLatin1(name));
        watch(l);
        return l;
    }
    QCheckBox *box(const char *name, const char *caption)
    {
        auto *b = new QCheckBox(QString::fromLatin1(caption));
        b->setObjectName(QString::fromLatin1(name));
        watch(b);
        return b;
    }
    // Returns the panel and hands its form back through the reference. The panel has no margins,
    // so its rows line up with those of the form around it.
    static QWidget *panel(const char *name, QFormLayout *&form)
    {
        auto *p = new QWidget;
        p->setObjectName(QString::fromLatin1(name));
        form = new QFormLayout(p);
        form->setContentsMargins(0, 0, 0, 0);
        return p;
    }
    static QHBoxLayout *withButton(QWidget *edit, QToolButton *button)
    {
        auto *row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(button);
        return row;
    }
    QToolButton *dots(const char *name, std::function<void()> run)
    {
        auto *b = new QToolButton;
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QStringLiteral("..."));
        // The lambda holds its own copy of run and nothing of the Builder, which is a local of the
        // build method and gone when the button is clicked. A KorvelError is shown here because
        // exceptions must not pass through a Qt slot.
        QObject::connect(b, &QToolButton::clicked, &pages, [run] {
            try {
                run();
            } catch (const KorvelError &e) {
                userPrompts()->message(e.message(), mtError, mbOK, QString());
            }
        });
        return b;
    }
};

} // namespace
} // namespace memberpages_p

QWidget *TClassEditorPages::buildPropertyBasic()
{
    // watch is passed on as a function, so the Builder needs no access to the pages' other
    // members.
    memberpages_p::Builder b{*this, [this](QWidget *w) { watch(w); }};
    auto *page = new QWidget;
    auto *form = new QFormLayout;
    PNameEdit = b.edit("PNameEdit");
    form->addRow(QStringLiteral("Property Name:"), PNameEdit);
    TypeCB = b.typeAhead("TypeCB");
    connect(TypeCB, &QComboBox::currentTextChanged, this, [this](const QString &type) {
        // While a page is filled, loadPropertyPage sets these states itself from the property.
        if (FFilling)
            return;
        // The three controls are enabled first and RelationshipControlsEnabled then decides for
        // the new type. Without the reset, a control turned off for the previous type could stay
        // off.
        cbRelationship->setEnabled(true);
        cmbCardinality->setEnabled(true);
        cmbInverse->setEnabled(true);
        FWorkspace.RelationshipControlsEnabled(type, {cbRelationship, cmbCardinality, cmbInverse});
        // Evaluated last, because it reads the state just set: a checked relationship box blocks
        // the collection choice as long as the box itself is enabled.
        CollectionCB->setEnabled(!(cbRelationship->isChecked() && cbRelationship->isEnabled()));
    });
    form->addRow(QStringLiteral("Type:"), TypeCB);
    // The item index is the stored Collection value: choosing "List" writes 3. The order of the
    // items must therefore not change, and a new item must match the numbering of the collection
    // kinds.
    CollectionCB = b.combo("CollectionCB",
                           {QStringLiteral("Array"), QStringLiteral("Binary Stream"), QStringLiteral("Character Stream"),
                            QStringLiteral("List"), QStringLiteral("Single Value")},
                           false);
    form->addRow(QStringLiteral("Collection:"), CollectionCB);
    InitValueEdit = b.edit("InitValueEdit");
    form->addRow(QStringLiteral("Initial value expression:"), InitValueEdit);
    ParamsView = new QTreeWidget;
    ParamsView->setObjectName(QStringLiteral("ParamsView"));
    ParamsView->setHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Value")});
    ParamsView->setRootIsDecorated(false);
    ParamsView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ParamsView->setToolTip(QStringLiteral("Double click a parameter to override its value (overridden values are bold)"));
    // ParamsView is not watched, so EditPropertyParameter has to report its changes itself.
    connect(ParamsView, &QTreeWidget::itemDoubleClicked, this, [this] {
        try {
            EditPropertyParameter();
        } catch (const KorvelError &e) {
            userPrompts()->message(e.message(), mtError, mbOK, QString());
        }
    });
    form->addRow(QStringLiteral("Property parameters:"), ParamsView);
    DescriptionMemo = b.memo("DescriptionMemo");
    form->addRow(QStringLiteral("Property Description:"), DescriptionMemo);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Characteristics:")));
    ChracteristicsLB = b.checks("ChracteristicsLB");
    right->addWidget(ChracteristicsLB);
    auto *relationship = new QGroupBox(QStringLiteral("Relationship"));
    relationship->setObjectName(QStringLiteral("RelationshipGroup"));
    RelationshipGroup = relationship;
    QFormLayout *relForm = new QFormLayout(relationship);
    cbRelationship = b.box("cbRelationship", "Relationship");
    // A relationship and a collection exclude each other. During a fill, loadPropertyPage sets the
    // state.
    connect(cbRelationship, &QCheckBox::toggled, this, [this](bool on) {
        if (!FFilling)
            CollectionCB->setEnabled(!on);
    });
    relForm->addRow(cbRelationship);
    cmbCardinality = b.combo("cmbCardinality",
                             {QStringLiteral("one"), QStringLiteral("many"), QStringLiteral("parent"),
                              QStringLiteral("children")},
                             false);
    relForm->addRow(QStringLiteral("Cardinality:"), cmbCardinality);
    // Editable with an empty list, so the inverse is typed in as text.
    cmbInverse = b.combo("cmbInverse", {}, true);
    relForm->addRow(QStringLiteral("Inverse:"), cmbInverse);
    right->addWidget(relationship);
    QFormLayout *extra = nullptr;
    Panel25 = memberpages_p::Builder::panel("Panel25", extra);
    // Created without the Builder because it must not be watched: it shows whether there are
    // texts, and its own text is never written back.
    edPropUDLTexts = new QLineEdit;
    edPropUDLTexts->setObjectName(QStringLiteral("edPropUDLTexts"));
    edPropUDLTexts->setReadOnly(true);
    extra->addRow(QStringLiteral("UDLTexts:"),
                  memberpages_p::Builder::withButton(edPropUDLTexts, b.dots("sbPropULDTexts", [this] {
                      EditPropertyUDLTexts();
                  })));
    edPropSequenceNumber = b.edit("edPropSequenceNumber");
    extra->addRow(QStringLiteral("Sequence Number:"), edPropSequenceNumber);
    right->addWidget(Panel25);
    right->addStretch();

    auto *columns = new QHBoxLayout(page);
    columns->addLayout(form, 3);
    columns->addLayout(right, 2);
    return page;
}

QWidget *TClassEditorPages::buildPropertySQL()
{
    memberpages_p::Builder b{*this, [this](QWidget *w) { watch(w); }};
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    edtSQLFieldName = b.edit("edtSQLFieldName");
    form->addRow(QStringLiteral("Name for SQL Field (optional):"), edtSQLFieldName);
    edtColumnNumber = b.edit("edtColumnNumber");
    form->addRow(QStringLiteral("Column Number (optional):"), edtColumnNumber);
    cbSQLListType = b.combo("cbSQLListType", {QStringLiteral("list"), QStringLiteral("delimited"),
                                              QStringLiteral("subnode")},
                            false);
    // The delimiter applies to the "delimited" type alone. The signal comes just when the text
    // changes, so loadPropertyPage sets the same state once more for a property with the same list
    // type as the one before.
    connect(cbSQLListType, &QComboBox::currentTextChanged, this,
            [this](const QString &type) { edtSQLListDelimiter->setEnabled(type == QLatin1String("delimited")); });
    form->addRow(QStringLiteral("SQL List Type:"), cbSQLListType);
    edtSQLListDelimiter = b.edit("edtSQLListDelimiter");
    form->addRow(QStringLiteral("SQL List Delimiter:"), edtSQLListDelimiter);
    cbSQLComputed = b.box("cbSQLComputed", "SQL Computed field");
    form->addRow(QString(), cbSQLComputed);
    memoCFCode = newCodeEditor("memoCFCode", QStringLiteral("cache"));
    memoCFCode->setMinimumHeight(80);
    form->addRow(QStringLiteral("Computed field code:"), memoCFCode);
    layout->addLayout(form, 1);
    QFormLayout *extra = nullptr;
    Panel19 = memberpages_p::Builder::panel("Panel19", extra);
    cbSQLCollation = b.combo("cbSQLCollation",
                             {QStringLiteral("ALPHAUP"), QStringLiteral("PLUS"), QStringLiteral("MINUS"),
                              QStringLiteral("SPACE"), QStringLiteral("EXACT"), QStringLiteral("UPPER")},
                             false);
    extra->addRow(QStringLiteral("SQL Collation:"), cbSQLCollation);
    edtSQLComputeOnChange = b.edit("edtSQLComputeOnChange");
    extra->addRow(QStringLiteral("SQL Compute on Change:"),
                  memberpages_p::Builder::withButton(edtSQLComputeOnChange, b.dots("sbSQLComputeOnChange", [this] {
                      FWorkspace.PickProperties(edtSQLComputeOnChange);
                  })));
    edtPropClientName = b.edit("edtPropClientName");
    extra->addRow(QStringLiteral("Client Name:"), edtPropClientName);
    layout->addWidget(Panel19);
    return page;
}

QWidget *TClassEditorPages::buildMethodBasic()
{
    memberpages_p::Builder b{*this, [this](QWidget *w) { watch(w); }};
    auto *page = new QWidget;
    auto *form = new QFormLayout;
    MNameEdit = b.edit("MNameEdit");
    form->addRow(QStringLiteral("Method Name:"), MNameEdit);
    ReturnTypeCB = b.typeAhead("ReturnTypeCB");
    form->addRow(QStringLiteral("Return type:"), ReturnTypeCB);
    ParamsEdit = b.edit("ParamsEdit");
    form->addRow(QStringLiteral("Method Parameters (delimited with commas):"), ParamsEdit);
    // Not editable, and empty at this point. loadMethodPage shows a mode missing from the list
    // through the placeholder text.
    CodeModeCB = b.combo("CodeModeCB", {}, false);
    form->addRow(QStringLiteral("Code Mode:"), CodeModeCB);
    MDescriptionMemo = b.memo("MDescriptionMemo");
    form->addRow(QStringLiteral("Description:"), MDescriptionMemo);
    QFormLayout *lang = nullptr;
    pnlLanguagePlace = memberpages_p::Builder::panel("pnlLanguagePlace", lang);
    cbMethodLang = b.combo("cbMethodLang", {QStringLiteral("cache"), QStringLiteral("basic")}, false);
    // Switches the editor to the chosen language at once. The connection is made after the combo
    // has its items, so the first item becoming current does not reach a CodeEditor that may not
    // exist yet.
    connect(cbMethodLang, &QComboBox::currentTextChanged, this,
            [this](const QString &language) { Workbench().CodeEditors().SetLanguage(CodeEditor, language); });
    lang->addRow(QStringLiteral("Language:"), cbMethodLang);
    form->addRow(pnlLanguagePlace);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Characteristics:")));
    ChecksLB = b.checks("ChecksLB");
    right->addWidget(ChecksLB);
    QFormLayout *extra = nullptr;
    Panel11 = memberpages_p::Builder::panel("Panel11", extra);
    edtGenerateAfter = b.edit("edtGenerateAfter");
    // Both pickers fill the edit they are given, so the same command serves Generate After and
    // Place After.
    extra->addRow(QStringLiteral("Generate After:"),
                  memberpages_p::Builder::withButton(
                      edtGenerateAfter, b.dots("sbGenerateAfter", [this] { FWorkspace.PickMethods(edtGenerateAfter); })));
    edtPlaceAfter = b.edit("edtPlaceAfter");
    extra->addRow(QStringLiteral("Place After:"),
                  memberpages_p::Builder::withButton(
                      edtPlaceAfter, b.dots("sbPlaceAfter", [this] { FWorkspace.PickMethods(edtPlaceAfter); })));
    edtSQLName = b.edit("edtSQLName");
    extra->addRow(QStringLiteral("SQL Name:"), edtSQLName);
    edClientName = b.edit("edClientName");
    extra->addRow(QStringLiteral("Client Name:"), edClientName);
    edPublicList = b.edit("edPublicList");
    extra->addRow(QStringLiteral("Public List:"), edPublicList);
    edSoapBindingStyle = b.combo("edSoapBindingStyle", {QStringLiteral("document"), QStringLiteral("rpc")}, false);
    extra->addRow(QStringLiteral("Soap Binding Style:"), edSoapBindingStyle);
    edSoapBodyUse = b.combo("edSoapBodyUse", {QStringLiteral("literal"), QStringLiteral("encoded")}, false);
    extra->addRow(QStringLiteral("Soap Body Use:"), edSoapBodyUse);
    edSequenceNumber = b.edit("edSequenceNumber");
    extra->addRow(QStringLiteral("Sequence Number:"), edSequenceNumber);
    right->addWidget(Panel11);
    right->addStretch();

    auto *columns = new QHBoxLayout(page);
    columns->addLayout(form, 3);
    columns->addLayout(right, 2);
    return page;
}

QWidget *TClassEditorPages::buildMethodCode()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    lblPrototype = new QLabel;
    lblPrototype->setObjectName(QStringLiteral("lblPrototype"));
    // The prototype can be marked and copied, though not edited.
    lblPrototype->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = lblPrototype->font();
    bold.setBold(true);
    lblPrototype->setFont(bold);
    layout->addWidget(lblPrototype);
    CodeEditor = newCodeEditor("CodeEditor", QStringLiteral("cache"));
    layout->addWidget(CodeEditor, 1);
    return page;
}

QWidget *TClassEditorPages::buildParameter()
{
    memberpages_p::Builder b{*this, [this](QWidget *w) { watch(w); }};
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    ParamNameEdit = b.edit("ParamNameEdit");
    form->addRow(QStringLiteral("Parameter Name:"), ParamNameEdit);
    ValueEdit = b.edit("ValueEdit");
    form->addRow(QStringLiteral("Value:"), ValueEdit);
    FinalCB = b.box("FinalCB", "Final");
    form->addRow(QString(), FinalCB);
    ParamDMemo = b.memo("ParamDMemo");
    form->addRow(QStringLiteral("Description:"), ParamDMemo);
    layout->addLayout(form);
    QFormLayout *flags = nullptr;
    Panel20 = memberpages_p::Builder::panel("Panel20", flags);
    // Editable, like the type below it: the items are suggestions, and other values can be typed.
    cbParamFlags = b.combo("cbParamFlags",
                           {QStringLiteral("LIST"), QStringLiteral("EDIT"), QStringLiteral("ENUM"),
                            QStringLiteral("EMPTY"), QStringLiteral("SYSENUM")},
                           true);
    flags->addRow(QStringLiteral("Flags:"), cbParamFlags);
    cbParamType = b.combo("cbParamType",
                          {QStringLiteral("STRING"), QStringLiteral("TEXT"), QStringLiteral("BOOLEAN"),
                           QStringLiteral("INTEGER"), QStringLiteral("COSIDENTIFIER"), QStringLiteral("SQLIDENTIFIER"),
                           QStringLiteral("CLASSNAME"), QStringLiteral("COSEXPRESSION"), QStringLiteral("COSCODE"),
                           QStringLiteral("SQL")},
                          true);
    flags->addRow(QStringLiteral("Type:"), cbParamType);
    layout->addWidget(Panel20);
    QFormLayout *sequence = nullptr;
    Panel32 = memberpages_p::Builder::panel("Panel32", sequence);
    edParamSequenceNumber = b.edit("edParamSequenceNumber");
    sequence->addRow(QStringLiteral("Sequence Number:"), edParamSequenceNumber);
    edtParamConstraint = b.edit("edtParamConstraint");
    sequence->addRow(QStringLiteral("Constraint:"), edtParamConstraint);
    layout->addWidget(Panel32);
    layout->addStretch();
    return page;
}

QWidget *TClassEditorPages::buildQueryBasic()
{
    memberpages_p::Builder b{*this, [this](QWidget *w) { watch(w); }};
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    QNameEdit = b.edit("QNameEdit");
    form->addRow(QStringLiteral("Query Name:"), QNameEdit);
    QParamsEdit = b.edit("QParamsEdit");
    form->addRow(QStringLiteral("Parameters:"), QParamsEdit);
    QueryTypeCB = b.typeAhead("QueryTypeCB");
    form->addRow(QStringLiteral("Query Type:"), QueryTypeCB);
    IDColumnEdit = b.edit("IDColumnEdit");
    form->addRow(QStringLiteral("ID Column Index:"), IDColumnEdit);
    RowSpecEdit = b.edit("RowSpecEdit");
    form->addRow(QStringLiteral("Row Specification:"), RowSpecEdit);
    QDescription = b.memo("QDescription");
    form->addRow(QStringLiteral("Description:"), QDescription);
    layout->addLayout(form);
    ProjectionGroup = new QGroupBox(QStringLiteral("Projection"));
    ProjectionGroup->setObjectName(QStringLiteral("ProjectionGroup"));
    auto *projection = new QFormLayout(ProjectionGroup);
    SQLViewCB = b.box("SQLViewCB", "SQL View");
    SQLViewEdit = b.edit("SQLViewEdit");
    // The check box takes the label's place in the row, so the name edit stands beside the option
    // it belongs to.
    projection->addRow(SQLViewCB, SQLViewEdit);
    SQLStoredProcCB = b.box("SQLStoredProcCB", "SQL Stored Procedure");
    edtQuerySQLName = b.edit("edtQuerySQLName");
    projection->addRow(SQLStoredProcCB, edtQuerySQLName);
    layout->addWidget(ProjectionGroup);
    layout->addStretch();
    return page;
}

QWidget *TClassEditorPages::buildQueryText()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    // The query text is SQL, so its editor does not follow the language chosen for methods.
    QueryEditor = newCodeEditor("QueryEditor", QStringLiteral("sql"));
    layout->addWidget(QueryEditor);
    return page;
}

// Offers the data types first, then the separator, then the sorted names of the cached classes, so
// a data type appears in both parts. Clearing and filling changes the combo's current text, which
// is why callers set the type afterwards and not before.
void TClassEditorPages::fillTypeList(QComboBox *combo)
{
    QStringList datatypes;
    QStringList all = FWorkspace.Cache().ClassNames();
    for (TCacheClass *cls : FWorkspace.Cache().Classes()) {
        if (cls->Datatype)
            datatypes.append(cls->ClassName());
    }
    datatypes.sort();
    all.sort();
    combo->clear();
    combo->addItems(datatypes);
    combo->addItem(memberpages_p::typeSeparator());
    combo->addItems(all);
}

// ---- Property ---------------------------------------------------------------------------------------

void TClassEditorPages::loadPropertyPage(TClassNodeData &data)
{
    // An inherited property names the class it comes from. Its short type name has to be qualified
    // with that class's package, not with the package of the class on display.
    const TCacheProperty &p = *NodeProperty(data);
    const QString package = memberpages_p::packageOf(p.ClassName.isEmpty() ? data.Class->ClassName() : p.ClassName);
    fillTypeList(TypeCB);
    // The combo shows the qualified name while the property may hold a shorter one.
    // savePropertyPage writes the type back just when it was changed, so opening and saving a page
    // does not alter the stored spelling.
    setText(TypeCB, QualifyClassName(p.Type, serverVersion(), package));
    setText(PNameEdit, p.Name);
    // A value beyond the known collection kinds shows as no choice. It survives saving, because
    // savePropertyPage ignores index -1.
    CollectionCB->setCurrentIndex(p.Collection <= ckNone ? p.Collection : -1);
    // The index was set directly, so the shown state is recorded by hand for the later changed
    // test; setText does not come into play for this control.
    remember(CollectionCB);
    setText(InitValueEdit, p.InitialExpression);
    // Forgets the states shown for the previous property. checkChanged would otherwise compare
    // this property's boxes with those.
    FShownChecks.remove(ChracteristicsLB);
    setCheck(ChracteristicsLB, QStringLiteral("Private"), p.Private);
    setCheck(ChracteristicsLB, QStringLiteral("Calculated"), p.Calculated);
    setCheck(ChracteristicsLB, QStringLiteral("Required"), p.Required);
    setCheck(ChracteristicsLB, QStringLiteral("Final"), p.Final);
    setCheck(ChracteristicsLB, QStringLiteral("Multi Dimensional"), p.MultiDimensional);
    setCheck(ChracteristicsLB, QStringLiteral("Transient"), p.Transient);
    cbRelationship->setChecked(p.Relationship);
    setText(cmbCardinality, p.Cardinality);
    setText(cmbInverse, p.Inverse);
    setText(DescriptionMemo, p.Description);
    setText(edtSQLFieldName, p.SqlFieldName);
    setText(edtColumnNumber, p.SqlColumnNumber);
    setText(cbSQLListType, p.SqlListType);
    edtSQLListDelimiter->setEnabled(p.SqlListType == QLatin1String("delimited"));
    setText(edtSQLListDelimiter, p.SqlListDelimiter);
    cbSQLComputed->setChecked(p.SqlComputed);
    setText(memoCFCode, p.SqlComputeCode);
    setText(edtPropClientName, p.ClientName);

    // The controls may still be disabled from the property shown before, so they are all enabled
    // before the type decides.
    for (QWidget *control : QList<QWidget *>{cbRelationship, cmbCardinality, cmbInverse})
        control->setEnabled(true);
    FWorkspace.RelationshipControlsEnabled(p.Type, {cbRelationship, cmbCardinality, cmbInverse});
    CollectionCB->setEnabled(!p.Relationship);

    // Reset for each property: while it is false, savePropertyPage leaves the stored overrides
    // alone.
    FParamsEdited = false;
    if (!p.Type.isEmpty())
        fillPropertyParameters(*NodeProperty(data));
    else
        ParamsView->clear();

    // These fields are shown from API version 42 on, and savePropertyPage uses the same limit, so
    // that controls without loaded content are not written back.
    if (apiVersion() >= 42) {
        setText(cbSQLCollation, p.SqlCollation);
        setText(edtSQLComputeOnChange, p.SqlComputeOnChange);
        setCheck(ChracteristicsLB, QStringLiteral("Not Inheritable"), p.NotInheritable);
        setCheck(ChracteristicsLB, QStringLiteral("ReadOnly"), p.ReadOnly);
        setText(edPropSequenceNumber, QString::number(p.SequenceNumber));
        edPropUDLTexts->setText(p.UDLTexts.isEmpty() ? QStringLiteral("[None]") : QStringLiteral("[UDLTexts]"));
    }
}

// Builds the list in two passes. First come the parameters that the type declares and the standard
// ones, with their defaults; then the property's own overrides are laid over the matching rows.
// The property itself is not changed.
void TClassEditorPages::fillPropertyParameters(TCacheProperty &property)
{
    using namespace memberpages_p;
    ParamsView->clear();
    const QString owner = property.ClassName.isEmpty() ? FWorkspace.CurrentClassName() : property.ClassName;
    const QString typeName = QualifyClassName(property.Type, serverVersion(), packageOf(owner));
    QList<TCacheParameter> declared;
    try {
        // A class can be in the cache by name without its members. It is then opened from the
        // server and looked up again, because its parameters are needed here.
        if (!FWorkspace.Cache().FindClass(typeName) || !FWorkspace.Cache().FindClass(typeName)->Loaded)
            FWorkspace.OpenServerClass(typeName, true);
        TCacheClass *type = FWorkspace.Cache().FindClass(typeName);
        if (!type)
            throw EDravexUserError(QStringLiteral("Class '%1' not found").arg(typeName));
        for (const TCacheParameter &parameter : type->Parameters)
            declared.append(parameter);
    } catch (const KorvelError &e) {
        // The list stays empty when the type cannot be read. The stored overrides are not lost by
        // that: there is no row to edit, so FParamsEdited stays false and saving skips them.
        userPrompts()->message(e.message(), mtError, mbOK, Workbench().MainWindow()->windowTitle());
        return;
    }
    declared.append(StandardPropertyParameters());
    QSet<QString> names;
    for (const TCacheParameter &parameter : std::as_const(declared)) {
        // The first declaration of a name wins. If the type declares XSDTYPE with the default
        // "decimal", its row shows "decimal" and the standard entry with "string" is skipped.
        if (names.contains(parameter.Name))
            continue;
        names.insert(parameter.Name);
        auto *row = new QTreeWidgetItem(ParamsView, {parameter.Name, parameter.Default});
        // The default is kept beside the visible value, because the override below replaces the
        // text and the user can later go back to the default.
        row->setData(0, DefaultRole, parameter.Default);
        row->setData(0, FlagsRole, parameter.Flags);
        row->setData(0, ConstraintRole, parameter.Constraint);
        row->setData(0, TypeRole, parameter.Type);
        markRow(row, false);
    }
    for (const QString &entry : std::as_const(property.Parameters)) {
        const int eq = int(entry.indexOf(QLatin1Char('=')));
        const QString name = eq < 0 ? entry : entry.left(eq);
        // Split at the first equals sign: "PATTERN=a=b" is the parameter PATTERN with the value
        // "a=b".
        const QString value = eq < 0 ? QString() : entry.mid(eq + 1);
        QTreeWidgetItem *row = nullptr;
        for (int i = 0; i < ParamsView->topLevelItemCount() && !row; ++i) {
            if (ParamsView->topLevelItem(i)->text(0) == name)
                row = ParamsView->topLevelItem(i);
        }
        if (!row) {
            // The type no longer declares it: the override stays, shown and reported, so that
            // nothing is lost when the page is written back.
            row = new QTreeWidgetItem(ParamsView, {name, value});
            row->setToolTip(0, QStringLiteral("Not a parameter of %1").arg(typeName));
            row->setForeground(0, QBrush(Qt::red));
            Workbench().Output().AddMessage(
                QStringLiteral("Property '%1': parameter %2 is not a parameter of type %3; its value is kept.")
                    .arg(property.Name, name, typeName));
        }
        row->setText(1, value);
        markRow(row, true);
    }
    // Sorted at the end, so overrides the type does not declare stand among the others. Since
    // savePropertyPage reads the rows from top to bottom, edited overrides are stored in this
    // order.
    ParamsView->sortItems(0, Qt::AscendingOrder);
}

// Chooses the kind of editor for a value from the parameter's declared type. Below API version 42,
// and for type names not listed here, the value is edited as a plain string.
int TClassEditorPages::ParameterValueKind(const TCacheParameter &parameter)
{
    if (apiVersion() < 42)
        return pvkString;
    const QString &type = parameter.Type;
    if (type == QLatin1String("TEXT"))
        return pvkText;
    if (type == QLatin1String("BOOLEAN"))
        return pvkBoolean;
    if (type == QLatin1String("INTEGER"))
        return pvkInteger;
    if (type == QLatin1String("NUMBER"))
        return pvkNumber;
    if (type == QLatin1String("COSCODE") || type == QLatin1String("CODE"))
        return pvkCode;
    if (type == QLatin1String("SQL"))
        return pvkSQL;
    return pvkString;
}

void TClassEditorPages::EditPropertyParameter()
{
    using namespace memberpages_p;
    QTreeWidgetItem *row = ParamsView->currentItem();
    if (!row)
        return;
    // Checked before the dialog opens, so nobody fills in a value that cannot be kept. The double
    // click handler shows the message.
    if (readOnlyNow())
        throw EDravexUserError(QStringLiteral("Class \"%1\" is read-only: the value was not changed.")
                                   .arg(FWorkspace.CurrentClassName()));
    TOverrideForm dialog(Workbench().MainWindow());
    dialog.setWindowTitle(QStringLiteral("Value of '%1'").arg(row->text(0)));
    // ParameterValueKind looks at the type alone, so a record with nothing else set is enough.
    TCacheParameter parameter;
    parameter.Type = row->data(0, TypeRole).toString();
    dialog.BuildOverrideEditor(ParameterValueKind(parameter), row->data(0, FlagsRole).toString(),
                               row->data(0, ConstraintRole).toString());
    dialog.SetValue(row->text(1));
    dialog.SetOverridden(row->data(0, OverriddenRole).toBool());
    // A cancelled dialog leaves the row, the change mark and FParamsEdited as they were.
    if (!RunDialog(dialog))
        return;
    ValueChanged();
    // From here on the rows are the truth for this property: savePropertyPage will replace the
    // stored list with them.
    FParamsEdited = true;
    if (dialog.OverrideCB()->isChecked()) {
        row->setText(1, dialog.GetValue());
        markRow(row, true);
    } else {
        // Giving up an override shows the declared default again. A row the type does not declare
        // has no default, so it becomes empty, and as it is no longer marked it is left out when
        // the page is saved.
        row->setText(1, row->data(0, DefaultRole).toString());
        markRow(row, false);
    }
}

void TClassEditorPages::EditPropertyUDLTexts()
{
    TClassTreeNode *node = FShownNode;
    // The button works on the property shown at the moment, and just if it belongs to the class
    // itself.
    if (!node || node->Kind() != NodeKind::Property || node->Data.Inherited)
        return;
    TUDLTextsForm dialog(Workbench().MainWindow());
    dialog.LoadTexts(NodeProperty(node->Data)->UDLTexts);
    RunDialog(dialog);
    ValueChanged();
    edPropUDLTexts->setText(NodeProperty(node->Data)->UDLTexts.isEmpty() ? QStringLiteral("[None]")
                                                                         : QStringLiteral("[UDLTexts]"));
}

// Writes the page into the property. The order matters: the name check, then the designer, then
// the undo record, then the fields, and last the end of the rename record. Fields are written when
// their control was changed, so values that a control cannot show exactly are kept.
void TClassEditorPages::savePropertyPage(TCacheClass &cls, TCacheProperty &p)
{
    using namespace memberpages_p;
    const QString newName = PNameEdit->text();
    if (!p.Name.isEmpty() && newName != p.Name) {
        // Thrown before anything is written, so a refused name leaves the property and the undo
        // list as they were. An unchanged name skips the test, as it would find the property
        // itself.
        if (FWorkspace.Cache().FindProperty(cls, newName))
            throw EDravexUserError(QStringLiteral("Property with the same name already exists!"));
        // In a form class a property can belong to a control of the designer. The control is
        // renamed and the design stored in the class while the property still has its old name.
        if (cls.IsFormClass()) {
            Workbench().Design().RenameControl(p.Name, newName);
            FWorkspace.DesignerHost().SaveDesignerIntoClass(cls);
        }
    }
    const QString oldName = p.Name;
    // Must run before the first field is written, or the undo entry would record values already
    // changed.
    recordChange(cls, p, newName);
    p.Name = newName;
    if (changed(TypeCB))
        p.SetType(TypeCB->currentText());
    // -1 means that no listed collection is chosen; the cast to quint8 would turn it into 255.
    if (changed(CollectionCB) && CollectionCB->currentIndex() >= 0)
        p.Collection = quint8(CollectionCB->currentIndex());
    const auto text = [this](QWidget *control, QString &field) {
        if (changed(control))
            field = textOf(control);
    };
    // Writes a flag just when its box differs from what was shown. The item text is the key and
    // has to match the text used in loadPropertyPage exactly.
    const auto flag = [this](const char *item, bool &field) {
        if (checkChanged(ChracteristicsLB, QString::fromLatin1(item)))
            field = check(ChracteristicsLB, QString::fromLatin1(item), field);
    };
    text(InitValueEdit, p.InitialExpression);
    flag("Private", p.Private);
    flag("Calculated", p.Calculated);
    flag("Required", p.Required);
    flag("Final", p.Final);
    flag("Multi Dimensional", p.MultiDimensional);
    flag("Transient", p.Transient);
    p.Relationship = cbRelationship->isChecked();
    text(cmbCardinality, p.Cardinality);
    text(cmbInverse, p.Inverse);
    text(DescriptionMemo, p.Description);
    text(edtSQLFieldName, p.SqlFieldName);
    text(edtColumnNumber, p.SqlColumnNumber);
    text(cbSQLListType, p.SqlListType);
    text(edtSQLListDelimiter, p.SqlListDelimiter);
    p.SqlComputed = cbSQLComputed->isChecked();
    text(memoCFCode, p.SqlComputeCode);
    if (FParamsEdited) {
        // The list is built anew from the marked rows. With MAXLEN set to 80 and all others at
        // their defaults, the result is the single entry "MAXLEN=80". Rows at their default are
        // left out, so the property goes on following its type.
        p.Parameters.clear();
        for (int i = 0; i < ParamsView->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = ParamsView->topLevelItem(i);
            if (row->data(0, OverriddenRole).toBool())
                p.Parameters.append(row->text(0) + QLatin1Char('=') + row->text(1));
        }
    }
    if (apiVersion() >= 42) {
        text(cbSQLCollation, p.SqlCollation);
        text(edtSQLComputeOnChange, p.SqlComputeOnChange);
        text(edtPropClientName, p.ClientName);
        flag("Not Inheritable", p.NotInheritable);
        flag("ReadOnly", p.ReadOnly);
        if (changed(edPropSequenceNumber))
            p.SequenceNumber = numberOf(edPropSequenceNumber->text());
    }
    // Comes after the last field, and takes the old name from the local copy, since p.Name was
    // overwritten long before.
    recordRenameAdded(cls, p, oldName);
}

// ---- Method -----------------------------------------------------------------------------------------

void TClassEditorPages::showMethodPrototype(const TCacheMethod &m)
{
    QString text;
    if (!m.ReturnType.trimmed().isEmpty())
        text = ClassNameForServer(m.ReturnType, serverVersion()) + QLatin1Char(' ');
    // An inherited method is shown with the class it comes from, an own one without a recorded
    // class with the current class.
    const QString owner = m.ClassName.isEmpty() ? FWorkspace.CurrentClassName() : m.ClassName;
    text += ClassNameForServer(owner, serverVersion()) + QLatin1Char('.') + m.Name + QLatin1Char('(') + m.FormalSpec
        + QLatin1Char(')');
    lblPrototype->setText(text);
}

void TClassEditorPages::loadMethodPage(TClassNodeData &data)
{
    const TCacheMethod &m = *NodeMethod(data);
    // As for properties, a short return type is qualified with the package of the class that
    // declares the method.
    const QString package = memberpages_p::packageOf(m.ClassName.isEmpty() ? data.Class->ClassName() : m.ClassName);
    fillTypeList(ReturnTypeCB);
    setText(MNameEdit, m.Name);
    setText(ReturnTypeCB, QualifyClassName(m.ReturnType, serverVersion(), package));
    setText(MDescriptionMemo, m.Description);
    setText(ParamsEdit, m.FormalSpec);
    setText(CodeModeCB, m.CodeMode);
    // A code mode the list does not offer is shown as what it is; it stays unless another is
    // chosen.
    CodeModeCB->setPlaceholderText(CodeModeCB->currentIndex() < 0
                                       ? QStringLiteral("unknown: %1").arg(m.CodeMode)
                                       : QString());
    // The editor lets go of the last method's bookmarks before its text is replaced, so that
    // they keep their lines.
    Workbench().CodeEditors().SetBookmarkOwner(CodeEditor, QString(), QString());
    // One line of the implementation is one line in the editor; saveMethodPage splits at the same
    // character.
    setText(CodeEditor, m.Implementation.join(QLatin1Char('\n')));
    // The new owner is set after the text, so the method's bookmarks are applied to its own lines
    // and not to those of the method before.
    Workbench().CodeEditors().SetBookmarkOwner(CodeEditor, data.Class->ClassName(), m.Name);
    FShownChecks.remove(ChecksLB);
    setCheck(ChecksLB, QStringLiteral("Private"), m.Private);
    setCheck(ChecksLB, QStringLiteral("Final"), m.Final);
    setCheck(ChecksLB, QStringLiteral("Class Method"), m.ClassMethod);
    // One box stands for two stored flags and is checked if either is set. Saving brings them
    // together again from API version 42 on.
    setCheck(ChecksLB, QStringLiteral("SQL Stored Procedure"), m.SQLProc || m.SqlProc);
    showMethodPrototype(m);
    if (apiVersion() >= 42) {
        setText(cbMethodLang, m.Language);
        setText(edSoapBindingStyle, m.SoapBindingStyle);
        setText(edSoapBodyUse, m.SoapBodyUse);
        setText(edtSQLName, m.SqlName);
        setText(edtGenerateAfter, m.GenerateAfter);
        setText(edtPlaceAfter, m.PlaceAfter);
        setText(edClientName, m.ClientName);
        setText(edPublicList, m.PublicList);
        setText(edSequenceNumber, QString::number(m.SequenceNumber));
        setCheck(ChecksLB, QStringLiteral("Not For Property"), m.NotForProperty);
        setCheck(ChecksLB, QStringLiteral("Not Inheritable"), m.NotInheritable);
        setCheck(ChecksLB, QStringLiteral("Web Method"), m.WebMethod);
        setCheck(ChecksLB, QStringLiteral("Abstract Method"), m.Abstract);
        // Anything but On appears unchecked. The box alone cannot tell the other states apart, so
        // saveMethodPage writes it back just after a real change.
        setCheck(ChecksLB, QStringLiteral("Procedure Block"), m.ProcedureBlock == TOptionalFlag::On);
        setCheck(ChecksLB, QStringLiteral("Server Only"), m.ServerOnly);
    }
    // Set directly, because the combo's signal comes just when its text changes and would be
    // missing between two methods of the same language. Anything except "basic" is treated as
    // "cache".
    Workbench().CodeEditors().SetLanguage(
        CodeEditor, cbMethodLang->currentText() == QLatin1String("basic") ? QStringLiteral("basic")
                                                                          : QStringLiteral("cache"));
}

// Follows the same order as savePropertyPage: checks and designer first, then the undo record, the
// changed fields and the end of the rename record.
void TClassEditorPages::saveMethodPage(TCacheClass &cls, TCacheMethod &m)
{
    using namespace memberpages_p;
    const QString newName = MNameEdit->text();
    if (!m.Name.isEmpty() && newName != m.Name) {
        if (FWorkspace.Cache().FindMethod(cls, newName))
            throw EDravexUserError(QStringLiteral("Method with the same name already exists!"));
        // In a form class a method can be tied to the design as well, so the new name is passed on
        // and the design stored before the method itself is renamed.
        if (cls.IsFormClass()) {
            Workbench().Design().RenameControl(m.Name, newName);
            FWorkspace.DesignerHost().SaveDesignerIntoClass(cls);
        }
    }
    const QString oldName = m.Name;
    // Has to come before the name and the other fields change, as the undo entry needs the old
    // state.
    recordChange(cls, m, newName);
    m.Name = newName;
    const auto text = [this](QWidget *control, QString &field) {
        if (changed(control))
            field = textOf(control);
    };
    const auto flag = [this](const char *item, bool &field) {
        if (checkChanged(ChecksLB, QString::fromLatin1(item)))
            field = check(ChecksLB, QString::fromLatin1(item), field);
    };
    if (changed(ReturnTypeCB))
        m.SetReturnType(ReturnTypeCB->currentText());
    text(MDescriptionMemo, m.Description);
    text(ParamsEdit, m.FormalSpec);
    // A mode outside the list is shown as a placeholder with index -1. Skipping that index keeps
    // the stored mode instead of replacing it with an empty text.
    if (changed(CodeModeCB) && CodeModeCB->currentIndex() >= 0)
        m.CodeMode = CodeModeCB->currentText();
    if (changed(CodeEditor)) {
        const QString code = textOf(CodeEditor);
        // Splitting an empty text would give one empty line, so a method without code gets an
        // empty list.
        m.Implementation = code.isEmpty() ? QStringList() : code.split(QLatin1Char('\n'));
    }
    flag("Private", m.Private);
    flag("Final", m.Final);
    flag("Class Method", m.ClassMethod);
    // The shared box may be checked because of either flag. Writing after a change alone keeps a
    // method that has just one of them set as it is.
    if (checkChanged(ChecksLB, QStringLiteral("SQL Stored Procedure"))) {
        m.SQLProc = check(ChecksLB, QStringLiteral("SQL Stored Procedure"), m.SQLProc);
        if (apiVersion() >= 42)
            m.SqlProc = m.SQLProc;
    }
    if (apiVersion() >= 42) {
        text(cbMethodLang, m.Language);
        text(edSoapBindingStyle, m.SoapBindingStyle);
        text(edSoapBodyUse, m.SoapBodyUse);
        text(edtSQLName, m.SqlName);
        text(edtGenerateAfter, m.GenerateAfter);
        text(edtPlaceAfter, m.PlaceAfter);
        text(edClientName, m.ClientName);
        text(edPublicList, m.PublicList);
        if (changed(edSequenceNumber))
            m.SequenceNumber = numberOf(edSequenceNumber->text());
        flag("Not For Property", m.NotForProperty);
        flag("Not Inheritable", m.NotInheritable);
        flag("Web Method", m.WebMethod);
        flag("Abstract Method", m.Abstract);
        flag("Server Only", m.ServerOnly);
        // Written just after the box was changed. An unconditional write would turn any stored
        // state other than On into the plain unchecked one.
        if (checkChanged(ChecksLB, QStringLiteral("Procedure Block")))
            m.ProcedureBlock = OptionalFlag(check(ChecksLB, QStringLiteral("Procedure Block"), false));
    }
    recordRenameAdded(cls, m, oldName);
}

// ---- Parameter --------------------------------------------------------------------------------------

void TClassEditorPages::loadParameterPage(TClassNodeData &data)
{
    const TCacheParameter &p = *NodeParameter(data);
    setText(ParamNameEdit, p.Name);
    setText(ValueEdit, p.Default);
    FinalCB->setChecked(p.Final);
    setText(ParamDMemo, p.Description);
    setText(cbParamFlags, p.Flags);
    setText(cbParamType, p.Type);
    setText(edtParamConstraint, p.Constraint);
    if (apiVersion() >= 42)
        setText(edParamSequenceNumber, QString::number(p.SequenceNumber));
}

void TClassEditorPages::saveParameterPage(TCacheClass &cls, TCacheParameter &p)
{
    const QString newName = ParamNameEdit->text();
    // Looks for the name in the class itself, where the property and method pages ask the cache.
    // The test comes before the undo record, so a refused name leaves nothing to take back.
    if (!p.Name.isEmpty() && newName != p.Name && cls.FindParameter(newName))
        throw EDravexUserError(QStringLiteral("Parameter with the same name already exists!"));
    const QString oldName = p.Name;
    // Records the old state before the name, the final flag and the other fields are overwritten.
    recordChange(cls, p, newName);
    p.Name = newName;
    p.Final = FinalCB->isChecked();
    const auto text = [this](QWidget *control, QString &field) {
        if (changed(control))
            field = textOf(control);
    };
    text(ValueEdit, p.Default);
    text(ParamDMemo, p.Description);
    text(edtParamConstraint, p.Constraint);
    text(cbParamFlags, p.Flags);
    text(cbParamType, p.Type);
    if (apiVersion() >= 42 && changed(edParamSequenceNumber))
        p.SequenceNumber = memberpages_p::numberOf(edParamSequenceNumber->text());
    // The old name comes from the local copy, as the parameter already carries the new one.
    recordRenameAdded(cls, p, oldName);
}

// ---- Query --------------------------------------------------------------------------------------------

void TClassEditorPages::loadQueryPage(TClassNodeData &data)
{
    const TCacheQuery &q = *NodeQuery(data);
    QueryTypeCB->clear();
    QStringList types = FWorkspace.Cache().QueryClassNames.Names();
    types.removeDuplicates();
    QueryTypeCB->addItems(types);
    setText(QueryTypeCB, q.Type);
    setText(QNameEdit, q.Name);
    setText(QParamsEdit, q.FormalSpec);
    // ID column and row specification are no fields of their own but entries in the query's
    // parameter list. From "CONTAINID=1" the edit gets "1"; without the entry it stays empty.
    setText(IDColumnEdit, memberpages_p::entryValue(q.Parameters, QStringLiteral("CONTAINID")));
    setText(RowSpecEdit, memberpages_p::entryValue(q.Parameters, QStringLiteral("ROWSPEC")));
    setText(QDescription, q.Description);
    SQLViewCB->setChecked(q.SqlView);
    setText(SQLViewEdit, q.SqlViewName);
    SQLStoredProcCB->setChecked(q.SqlProc);
    setText(QueryEditor, q.SqlQuery);
    if (apiVersion() >= 42)
        setText(edtQuerySQLName, q.SqlName);
}

void TClassEditorPages::saveQueryPage(TCacheClass &cls, TCacheQuery &q)
{
    const QString newName = QNameEdit->text();
    // The own name is excepted from the test, which would otherwise find the query being saved. A
    // refused name throws before the undo record is made.
    if (!q.Name.isEmpty() && newName != q.Name && cls.FindQuery(newName))
        throw EDravexUserError(QStringLiteral("Query with the same name already exists!"));
    const QString oldName = q.Name;
    recordChange(cls, q, newName);
    q.Name = newName;
    const auto text = [this](QWidget *control, QString &field) {
        if (changed(control))
            field = textOf(control);
    };
    text(QParamsEdit, q.FormalSpec);
    text(QueryTypeCB, q.Type);
    // Each of the two entries is written just when its edit was changed, so other entries of the
    // list, and their order, are left alone.
    if (changed(IDColumnEdit))
        memberpages_p::setEntryValue(q.Parameters, QStringLiteral("CONTAINID"), IDColumnEdit->text());
    if (changed(RowSpecEdit))
        memberpages_p::setEntryValue(q.Parameters, QStringLiteral("ROWSPEC"), RowSpecEdit->text());
    text(QDescription, q.Description);
    q.SqlView = SQLViewCB->isChecked();
    text(SQLViewEdit, q.SqlViewName);
    q.SqlProc = SQLStoredProcCB->isChecked();
    text(QueryEditor, q.SqlQuery);
    if (apiVersion() >= 42)
        text(edtQuerySQLName, q.SqlName);
    // Ends the record begun by recordChange, after the last field has its new value.
    recordRenameAdded(cls, q, oldName);
}

// Adds a query from the wizard's answers. Nothing is changed before the dialog has been accepted
// and the name found free, so both a cancel and a refusal leave the class as it was.
void TClassEditorPages::QueryWizard()
{
    TCacheClass *cls = currentClass();
    if (!cls)
        return;
    TQueryWizardForm wizard(*this, Workbench().MainWindow());
    wizard.Prepare(FWorkspace.CurrentClassName());
    if (!RunDialog(wizard))
        return;
    const QString name = wizard.QueryName();
    if (FWorkspace.Cache().FindQuery(*cls, name))
        throw EDravexUserError(QStringLiteral("Query with the same name already exists!"));
    // Added without sorting the tree. If the wizard returns an empty name, AddMember picks the
    // next free default one.
    TClassTreeNode *node = AddMember(NodeKind::Query, cls, name, true);
    ComposeQuery(*NodeQuery(node->Data), cls->ClassName(), wizard.Answers(), serverVersion());
    FWorkspace.MarkClassModified(currentClassNode(), true);
    // Selected last, so the page that opens shows the composed query and not the bare new member.
    FWorkspace.ClassTree->SelectNode(node);
}
