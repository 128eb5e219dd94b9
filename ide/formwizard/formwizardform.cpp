/*
 * Runs a dialog that turns a chosen data class into the text of a form plus its load and save
 * code. The Next button drives the steps in order: chooseClasses fills the property tree,
 * collectFields turns ticked leaves into the shared FFields list, takeOrder sorts that list, and
 * Page5 edits its entries in place through FEdited. Finish hands FFields and the Page6 options to
 * a builder and leaves the results in Design, LoadCode and SaveCode. Page5's list rows hold raw
 * pointers to entries owned by FFields, so they must be refilled after FFields is rebuilt.
 */
#include "ide/formwizard/formwizardform.h"

#include "core/errors.h"
#include "core/prompts.h"
#include "core/vregistry.h"
#include "platform/designer/formtext.h"
#include "platform/vcl/vclcolors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace wizardform_p {
namespace {

// Data roles stored in column 0 of the tree nodes. A placeholder carries just RoleDummy, so its
// RoleState reads as 0, which is none of the three real states, and the tree walks can pass over
// it.
enum NodeRole {
    RoleName = Qt::UserRole + 1, // the property's name
    RoleType,                    // its type class
    RoleCollection,              // its collection kind
    RoleCaption,                 // its CAPTION parameter ("" without one)
    RoleDummy,                   // the placeholder child of an object not expanded yet
    RoleState                    // 1 unchecked, 2 checked, 3 partly checked
};

// Text of the placeholder only. Code recognises a placeholder by RoleDummy, so a real property
// with this name would not be mistaken for one.
const char *const kDummyText = "Temporary Empty Property";

// The colours the label colour box offers.
const char *const kLabelColors[] = {"clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple", "clTeal", "clGray",
                                    "clSilver", "clRed", "clLime", "clYellow", "clBlue", "clFuchsia", "clAqua", "clWhite",
                                    "clWindowText", "clBtnText", "clHighlight", "clGrayText"};

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // The dialog has a fixed size, so long instructions must wrap instead of widening the page.
    label->setWordWrap(true);
    return label;
}

bool isDummy(const QTreeWidgetItem *node) { return node && node->data(0, RoleDummy).toBool(); }

// A node that still holds only its placeholder, or no children at all.
bool hasRealChildren(const QTreeWidgetItem *node)
{
    // Both of those cases give false here. Testing child 0 is enough because treePropsExpanding
    // removes the placeholder before it adds real nodes, so the two kinds never sit side by side.
    return node->childCount() > 0 && !isDummy(node->child(0));
}

bool isCollectionNode(const QTreeWidgetItem *node)
{
    const int kind = node->data(0, RoleCollection).toInt();
    return kind == ckArray || kind == ckList;
}

// The path of a node from an ancestor (exclusive) down to it: names joined by ".".
QString pathBelow(const QTreeWidgetItem *node, const QTreeWidgetItem *ancestor)
{
    // The walk goes upwards, so each name is put in front. For City under Home under the root the
    // list grows from "City" to "Home, City" and the result is "Home.City". The test on parent()
    // keeps the top-level root, which has no RoleName, out of the path even when the ancestor is
    // never met.
    QStringList names;
    for (const QTreeWidgetItem *n = node; n && n != ancestor && n->parent(); n = n->parent())
        names.prepend(n->data(0, RoleName).toString());
    return names.join(QLatin1Char('.'));
}

// The next node in display order after node's subtree (its next sibling or an ancestor's).
QTreeWidgetItem *nextAfterSubtree(QTreeWidgetItem *node)
{
    // Climbs until some level has a following sibling. From the last child of the second of three
    // nodes, the first round finds no sibling, the second moves up and returns the third node.
    // Null means the walk has reached the end of the tree.
    for (QTreeWidgetItem *n = node; n && n->parent(); n = n->parent()) {
        QTreeWidgetItem *parent = n->parent();
        const int index = parent->indexOfChild(n);
        if (index + 1 < parent->childCount())
            return parent->child(index + 1);
    }
    return nullptr;
}

// One step of a depth-first walk, parent before children. Placeholders are visited too, so callers
// have to skip them themselves.
QTreeWidgetItem *nextInOrder(QTreeWidgetItem *node)
{
    if (node->childCount() > 0)
        return node->child(0);
    return nextAfterSubtree(node);
}

// Builds a fresh entry from a tree node. A group stands for a whole collection and is named after
// its property; any other entry gets a dotted path relative to "from", which is the root for plain
// fields and the collection node for a group's sub-fields.
std::shared_ptr<TPropData> entryFor(const QTreeWidgetItem *node, const QTreeWidgetItem *from, bool group)
{
    auto entry = std::make_shared<TPropData>();
    entry->PropertyName = node->data(0, RoleName).toString();
    if (group) {
        entry->IsGroup = true;
        // The bare name is already the full path, because addPropertyNodes creates collection
        // nodes only directly under the root.
        entry->Path = entry->PropertyName;
        entry->DisplayName = entry->PropertyName;
        return entry;
    }
    entry->Path = pathBelow(node, from);
    entry->Collection = quint8(node->data(0, RoleCollection).toInt());
    const QString caption = node->data(0, RoleCaption).toString();
    // A caption from the property's parameters wins as the display name; without one the path is
    // shown, for example "Home.City".
    entry->DisplayName = caption.isEmpty() ? entry->Path : caption;
    return entry;
}

// Button handlers raise to refuse; the user sees the message and the page stays.
template <typename F>
void runGuarded(F &&handler)
{
    try {
        handler();
    } catch (...) {
        // Exceptions that ShowKnownError does not recognise go on unchanged, so unexpected
        // failures are not swallowed.
        if (!ShowKnownError(std::current_exception()))
            throw;
    }
}

} // namespace
} // namespace wizardform_p

// The host is kept by reference and used until Finish, so it must outlive the dialog.
TFormWizardForm::TFormWizardForm(IFormWizardHost &host, QWidget *parent) : QDialog(parent), FHost(host)
{
    setObjectName(QStringLiteral("WizardForm"));
    setWindowTitle(QStringLiteral("Form Wizard"));
    buildPages();
    setFixedSize(564, 352);
}

TFormWizardForm::~TFormWizardForm() = default;

// Creates the widgets of every page once; later steps only fill them. The order of the blocks
// matters, since pageChanged takes the first index as the start and the last one as the end of the
// wizard.
void TFormWizardForm::buildPages()
{
    using namespace wizardform_p;
    using wizardform_p::runGuarded;
    auto *outer = new QVBoxLayout(this);
    NB = new QStackedWidget(this);
    NB->setObjectName(QStringLiteral("NB"));
    outer->addWidget(NB, 1);

    auto page = [this](const char *name) {
        auto *w = new QWidget(NB);
        // The object name is the page's key: ShowPage looks pages up by it, and the Back and Next
        // handlers branch on it. There is no Page2, which btnBackClick allows for.
        w->setObjectName(QLatin1String(name));
        NB->addWidget(w);
        return w;
    };

    // Page1: the data class and the new class's name.
    {
        QWidget *p = page("Page1");
        auto *l = new QVBoxLayout(p);
        l->addWidget(caption(QStringLiteral("Welcome to Form Wizard! This wizard will help you to create form, that will display "
                                            "data from class objects, using your preferences and options."), p));
        l->addWidget(caption(QStringLiteral("To start with form creation select class and click Next button. Then follow wizard hints."), p));
        l->addSpacing(12);
        l->addWidget(caption(QStringLiteral("Select class, which objects you want to display:"), p));
        cmbClassname = new QComboBox(p);
        cmbClassname->setObjectName(QStringLiteral("cmbClassname"));
        l->addWidget(cmbClassname);
        l->addWidget(caption(QStringLiteral("Enter the name of new class (class, that will be created by Form Wizard):"), p));
        edtFormClassName = new QLineEdit(p);
        edtFormClassName->setObjectName(QStringLiteral("edtFormClassName"));
        l->addWidget(edtFormClassName);
        l->addStretch(1);
    }
    // Page3: the property tree.
    {
        QWidget *p = page("Page3");
        auto *l = new QVBoxLayout(p);
        l->addWidget(caption(QStringLiteral("Check fields you want to display in your form:"), p));
        treeProps = new QTreeWidget(p);
        treeProps->setObjectName(QStringLiteral("treeProps"));
        treeProps->setHeaderHidden(true);
        // Mouse presses arrive at the viewport and key presses at the tree itself, so both need
        // the filter. It routes ticking through ToggleNode, which keeps parents and children
        // consistent.
        treeProps->viewport()->installEventFilter(this);
        treeProps->installEventFilter(this);
        // Children are loaded when a node is first opened, not when the tree is built.
        connect(treeProps, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *n) { treePropsExpanding(n); });
        l->addWidget(treeProps, 1);
    }
    // Page4: the order of the fields.
    {
        QWidget *p = page("Page4");
        auto *l = new QVBoxLayout(p);
        l->addWidget(caption(QStringLiteral("Select order of fields as they will appear on form:"), p));
        auto *row = new QHBoxLayout;
        // Builds one column of two arrow buttons and hands them back through the reference
        // parameters, so that the same code sets up the members for both lists.
        auto arrows = [p](QToolButton *&up, QToolButton *&down, const char *upName, const char *downName) {
            auto *column = new QVBoxLayout;
            up = new QToolButton(p);
            up->setObjectName(QLatin1String(upName));
            up->setArrowType(Qt::UpArrow);
            down = new QToolButton(p);
            down->setObjectName(QLatin1String(downName));
            down->setArrowType(Qt::DownArrow);
            column->addWidget(up);
            column->addWidget(down);
            column->addStretch(1);
            return column;
        };
        lbFields = new QListWidget(p);
        lbFields->setObjectName(QStringLiteral("lbFields"));
        row->addWidget(lbFields, 1);
        row->addLayout(arrows(sbFieldUp, sbFieldDown, "sbFieldUp", "sbFieldDown"));
        pnlArray = new QWidget(p);
        pnlArray->setObjectName(QStringLiteral("pnlArray"));
        auto *arrayRow = new QHBoxLayout(pnlArray);
        arrayRow->setContentsMargins(0, 0, 0, 0);
        lbArrayFields = new QListWidget(pnlArray);
        lbArrayFields->setObjectName(QStringLiteral("lbArrayFields"));
        arrayRow->addWidget(lbArrayFields, 1);
        arrayRow->addLayout(arrows(sbArrayFieldUp, sbArrayFieldDown, "sbArrayFieldUp", "sbArrayFieldDown"));
        // Stays hidden until lbFieldsClick finds a group selected.
        pnlArray->hide();
        row->addWidget(pnlArray, 1);
        l->addLayout(row, 1);
        // This signal also fires when code changes the current row, not just on a click, which is
        // why swapRows blocks signals while it moves items.
        connect(lbFields, &QListWidget::currentRowChanged, this, [this] { lbFieldsClick(); });
        connect(sbFieldUp, &QToolButton::clicked, this, [this] { sbFieldUpClick(); });
        connect(sbFieldDown, &QToolButton::clicked, this, [this] { sbFieldDownClick(); });
        connect(sbArrayFieldUp, &QToolButton::clicked, this, [this] { sbArrayFieldUpClick(); });
        connect(sbArrayFieldDown, &QToolButton::clicked, this, [this] { sbArrayFieldDownClick(); });
    }
    // Page5: each field's appearance.
    {
        QWidget *p = page("Page5");
        auto *l = new QVBoxLayout(p);
        l->addWidget(caption(QStringLiteral("Select appearance of corresponding controls on the form:"), p));
        auto *row = new QHBoxLayout;
        lbDFields = new QListWidget(p);
        lbDFields->setObjectName(QStringLiteral("lbDFields"));
        lbDArrayFields = new QListWidget(p);
        lbDArrayFields->setObjectName(QStringLiteral("lbDArrayFields"));
        // Shown by lbDFieldsClick when the selected field is a group with sub-fields.
        lbDArrayFields->hide();
        row->addWidget(lbDFields, 1);
        row->addWidget(lbDArrayFields, 1);
        auto *edits = new QVBoxLayout;
        auto *names = new QHBoxLayout;
        names->addWidget(new QLabel(QStringLiteral("Display name:"), p));
        edtDFieldname = new QLineEdit(p);
        edtDFieldname->setObjectName(QStringLiteral("edtDFieldname"));
        names->addWidget(edtDFieldname, 1);
        names->addWidget(new QLabel(QStringLiteral("Display width:"), p));
        edtDFieldWidth = new QLineEdit(p);
        edtDFieldWidth->setObjectName(QStringLiteral("edtDFieldWidth"));
        edtDFieldWidth->setMaximumWidth(50);
        names->addWidget(edtDFieldWidth);
        edits->addLayout(names);
        cbIsReference = new QCheckBox(QStringLiteral("Current value is reference"), p);
        cbIsReference->setObjectName(QStringLiteral("cbIsReference"));
        edits->addWidget(cbIsReference);
        auto *reference = new QGroupBox(QStringLiteral(" Reference options "), p);
        auto *refGrid = new QHBoxLayout(reference);
        lblDRClassname = new QLabel(QStringLiteral("Classname:"), reference);
        cmbDRClassname = new QComboBox(reference);
        cmbDRClassname->setObjectName(QStringLiteral("cmbDRClassname"));
        lblDRFieldname = new QLabel(QStringLiteral("Field:"), reference);
        cmbDRFieldname = new QComboBox(reference);
        cmbDRFieldname->setObjectName(QStringLiteral("cmbDRFieldname"));
        refGrid->addWidget(lblDRClassname);
        refGrid->addWidget(cmbDRClassname, 1);
        refGrid->addWidget(lblDRFieldname);
        refGrid->addWidget(cmbDRFieldname, 1);
        edits->addWidget(reference);
        auto *lookup = new QGroupBox(QStringLiteral(" Lookup options "), p);
        auto *lookupRow = new QHBoxLayout(lookup);
        cbIsLookup = new QCheckBox(QStringLiteral("Current field is lookup"), lookup);
        cbIsLookup->setObjectName(QStringLiteral("cbIsLookup"));
        btnLookupOptions = new QPushButton(QStringLiteral("Lookup Options..."), lookup);
        btnLookupOptions->setObjectName(QStringLiteral("btnLookupOptions"));
        lookupRow->addWidget(cbIsLookup, 1);
        lookupRow->addWidget(btnLookupOptions);
        edits->addWidget(lookup);
        edits->addStretch(1);
        auto *right = new QWidget(p);
        right->setLayout(edits);
        right->setMinimumWidth(300);
        row->addWidget(right, 2);
        l->addLayout(row, 1);
        connect(lbDFields, &QListWidget::currentRowChanged, this, [this] { lbDFieldsClick(); });
        connect(lbDArrayFields, &QListWidget::currentRowChanged, this, [this] { lbDArrayFieldsClick(); });
        // textEdited, clicked and activated are emitted for user actions only, unlike textChanged
        // or toggled. Filling the controls in editEntry therefore does not write the values back
        // into the entry.
        connect(edtDFieldname, &QLineEdit::textEdited, this, [this] { edtDFieldnameChange(); });
        connect(edtDFieldWidth, &QLineEdit::textEdited, this, [this] { edtDFieldWidthChange(); });
        connect(cbIsReference, &QCheckBox::clicked, this, [this] { cbIsReferenceClick(); });
        connect(cmbDRClassname, &QComboBox::activated, this, [this] { cmbDRClassnameChange(true); });
        connect(cmbDRFieldname, &QComboBox::activated, this, [this] { cmbDRFieldnameChange(); });
        connect(cbIsLookup, &QCheckBox::clicked, this, [this] { cbIsLookupClick(); });
        connect(btnLookupOptions, &QPushButton::clicked, this, [this] { btnLookupOptionsClick(); });
    }
    // Page6: the layout options.
    {
        QWidget *p = page("Page6");
        auto *l = new QVBoxLayout(p);
        l->addWidget(caption(QStringLiteral("Select options for generating form controls:"), p));
        auto *top = new QHBoxLayout;
        // Makes a titled box with two exclusive choices; the buttons are returned through ra and
        // rb. Being children of the same box makes them exclude each other without affecting the
        // other pair.
        auto radios = [p](const char *title, const char *name, const QString &a, const QString &b, QRadioButton *&ra,
                          QRadioButton *&rb) {
            auto *box = new QGroupBox(QLatin1String(title), p);
            box->setObjectName(QLatin1String(name));
            auto *v = new QVBoxLayout(box);
            ra = new QRadioButton(a, box);
            rb = new QRadioButton(b, box);
            v->addWidget(ra);
            v->addWidget(rb);
            return box;
        };
        top->addWidget(radios(" Labels ", "rgLabelPosition", QStringLiteral("Left side of edit control"),
                              QStringLiteral("Top side of edit control"), rbLabelLeft, rbLabelTop));
        top->addWidget(radios(" Fields ", "rgFieldsPlacement", QStringLiteral("Horizontally"), QStringLiteral("Vertically"),
                              rbFieldsHorizontal, rbFieldsVertical));
        auto *general = new QGroupBox(QStringLiteral(" General "), p);
        auto *g = new QGridLayout(general);
        cmbLabelColor = new QComboBox(general);
        cmbLabelColor->setObjectName(QStringLiteral("cmbLabelColor"));
        for (const char *name : kLabelColors) {
            vcl::TColor color = 0;
            // System colours such as clBtnText are turned into a visible colour through the
            // dialog's palette, while the item keeps the unresolved value as its data. loadOptions
            // and PageOptions work with that value and not with the text.
            vcl::IdentToColor(QByteArrayView(name), &color);
            QPixmap swatch(12, 12);
            swatch.fill(vcl::ColorToQColor(color, palette()));
            // mid(2) drops the "cl" prefix, so "clMaroon" is listed as "Maroon".
            cmbLabelColor->addItem(QIcon(swatch), QString::fromLatin1(name).mid(2), int(color));
        }
        cmbListControl = new QComboBox(general);
        cmbListControl->setObjectName(QStringLiteral("cmbListControl"));
        // The position in this box is the stored option value: 0 is ButtonGrid and 1 is ListView.
        // The position boxes below follow the same rule, so their items must not be reordered
        // without converting saved settings.
        cmbListControl->addItems({QStringLiteral("ButtonGrid"), QStringLiteral("ListView")});
        g->addWidget(new QLabel(QStringLiteral("Label color:"), general), 0, 0);
        g->addWidget(cmbLabelColor, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("List Control:"), general), 1, 0);
        g->addWidget(cmbListControl, 1, 1);
        top->addWidget(general);
        l->addLayout(top);
        auto *bottom = new QHBoxLayout;
        auto *listButtons = new QGroupBox(QStringLiteral(" List Buttons "), p);
        auto *lg = new QGridLayout(listButtons);
        edtListButtonCaption = new QLineEdit(listButtons);
        edtListButtonCaption->setObjectName(QStringLiteral("edtListButtonCaption"));
        cmbLBVPos = new QComboBox(listButtons);
        cmbLBVPos->setObjectName(QStringLiteral("cmbLBVPos"));
        cmbLBVPos->addItems({QStringLiteral("Bottom"), QStringLiteral("Top")});
        cmbLBHPos = new QComboBox(listButtons);
        cmbLBHPos->setObjectName(QStringLiteral("cmbLBHPos"));
        cmbLBHPos->addItems({QStringLiteral("Left"), QStringLiteral("Right")});
        lg->addWidget(new QLabel(QStringLiteral("Captions"), listButtons), 0, 0);
        lg->addWidget(edtListButtonCaption, 0, 1);
        lg->addWidget(new QLabel(QStringLiteral("Vertical position"), listButtons), 1, 0);
        lg->addWidget(cmbLBVPos, 1, 1);
        lg->addWidget(new QLabel(QStringLiteral("Horizontal position"), listButtons), 2, 0);
        lg->addWidget(cmbLBHPos, 2, 1);
        bottom->addWidget(listButtons);
        auto *formButtons = new QGroupBox(QStringLiteral(" Form Buttons "), p);
        auto *fg = new QGridLayout(formButtons);
        edtFormButtons = new QLineEdit(formButtons);
        edtFormButtons->setObjectName(QStringLiteral("edtFormButtons"));
        cmbFBPos = new QComboBox(formButtons);
        cmbFBPos->setObjectName(QStringLiteral("cmbFBPos"));
        cmbFBPos->addItems({QStringLiteral("Bottom"), QStringLiteral("Right")});
        fg->addWidget(new QLabel(QStringLiteral("Captions"), formButtons), 0, 0);
        fg->addWidget(edtFormButtons, 0, 1);
        fg->addWidget(new QLabel(QStringLiteral("Postion"), formButtons), 1, 0);
        fg->addWidget(cmbFBPos, 1, 1);
        fg->setRowStretch(2, 1);
        bottom->addWidget(formButtons);
        l->addLayout(bottom);
        cbBooleanFields = new QCheckBox(p);
        cbBooleanFields->setObjectName(QStringLiteral("cbBooleanFields"));
        // Never shown, but it still carries the setting: loadOptions puts the saved value in and
        // PageOptions reads it back, so Finish does not lose it.
        cbBooleanFields->hide();
        l->addStretch(1);
    }
    // Page7: the end.
    {
        QWidget *p = page("Page7");
        auto *l = new QVBoxLayout(p);
        auto *title = caption(QStringLiteral("Congratulations!"), p);
        QFont bold = title->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.3);
        title->setFont(bold);
        l->addWidget(title);
        l->addWidget(caption(QStringLiteral("You've done everything, that is necessary to create form. Press Finish button and "
                                            "corresponding class will be created."), p));
        l->addStretch(1);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnBack = new QPushButton(QStringLiteral("<< &Back"), this);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnNext = new QPushButton(QStringLiteral("&Next >>"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    for (QPushButton *b : {btnBack, btnNext, btnCancel, btnHelp})
        buttons->addWidget(b);
    outer->addLayout(buttons);
    connect(btnBack, &QPushButton::clicked, this, [this] { btnBackClick(); });
    // chooseClasses raises to refuse bad input, so Next has to run guarded; an exception must not
    // escape into Qt's event loop.
    connect(btnNext, &QPushButton::clicked, this, [this] { runGuarded([this] { btnNextClick(); }); });
    // One button serves as Cancel and as Finish. The test has to match the one in pageChanged that
    // sets its text, or the label and the action would differ.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        if (NB->currentIndex() == NB->count() - 1)
            runGuarded([this] { Finish(); });
        else
            btnCancelClick();
    });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
}

// ---- Showing and navigation -------------------------------------------------------------------------

void TFormWizardForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Restarts the wizard on Page1 with class lists and options read afresh from the host. It runs
// from showEvent, so the host must be able to answer as soon as the dialog is shown.
void TFormWizardForm::FormShow()
{
    FVisibleClasses.clear();
    FDataTypeClasses.clear();
    for (const TWizardClassRow &row : FHost.ClassRows()) {
        // A hidden class is left out of both lists, so isDataTypeClass does not see it either.
        if (row.Hidden)
            continue;
        FVisibleClasses.append(row.Name);
        if (row.DataType)
            FDataTypeClasses.append(row.Name);
    }
    // Added by hand so that a property of this type counts as a simple value whatever the host
    // lists.
    FDataTypeClasses.append(QStringLiteral("%CacheString"));
    cmbClassname->clear();
    cmbClassname->addItems(FVisibleClasses);
    // A combo box selects its first item when it is filled. Clearing the selection makes the user
    // choose, and chooseClasses refuses to go on while the index is below 0.
    cmbClassname->setCurrentIndex(-1);
    loadOptions();
    ShowPage(QStringLiteral("Page1"));
    edtFormClassName->setFocus();
}

QString TFormWizardForm::CurrentPageName() const
{
    return NB->currentWidget() ? NB->currentWidget()->objectName() : QString();
}

// Switches to the page with the given object name. An unknown name leaves the current page in
// place, and the buttons are refreshed either way.
void TFormWizardForm::ShowPage(const QString &name)
{
    if (QWidget *page = NB->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly))
        NB->setCurrentWidget(page);
    pageChanged();
}

// Brings the buttons in line with the page. With six pages the last index is 5: there Next is
// disabled, Cancel reads Finish, and the default button moves so that Enter finishes the wizard.
void TFormWizardForm::pageChanged()
{
    const int index = NB->currentIndex();
    const bool last = index == NB->count() - 1;
    btnBack->setEnabled(index > 0);
    btnNext->setEnabled(!last);
    btnCancel->setText(last ? QStringLiteral("Finish") : QStringLiteral("Cancel"));
    btnNext->setDefault(!last);
    btnCancel->setDefault(last);
}

void TFormWizardForm::btnBackClick()
{
    const QString page = CurrentPageName();
    // The numbering has a gap after Page1, so counting down from 3 would ask for a page that does
    // not exist.
    if (page == QLatin1String("Page3")) {
        ShowPage(QStringLiteral("Page1"));
        return;
    }
    // The page number is the last character of the name: "Page7" gives 7 and leads to Page6. Page
    // names must therefore keep a single digit at the end.
    const int digit = page.right(1).toInt();
    if (digit > 1)
        ShowPage(QStringLiteral("Page%1").arg(digit - 1));
}

// Moves on from the current page. The first three steps do work and may stay where they are, by
// raising or by showing a message; they call ShowPage themselves once they succeed. Page7 has no
// branch because Next is disabled there.
void TFormWizardForm::btnNextClick()
{
    const QString page = CurrentPageName();
    if (page == QLatin1String("Page1"))
        chooseClasses();
    else if (page == QLatin1String("Page3"))
        collectFields();
    else if (page == QLatin1String("Page4"))
        takeOrder();
    else if (page == QLatin1String("Page5"))
        ShowPage(QStringLiteral("Page6"));
    else if (page == QLatin1String("Page6"))
        ShowPage(QStringLiteral("Page7"));
}

void TFormWizardForm::btnCancelClick()
{
    if (ConfirmYesNo(QStringLiteral("Are you sure you want to exit Form Wizard?"), QStringLiteral("Form Wizard")))
        reject();
}

void TFormWizardForm::btnHelpClick()
{
    const QString topic = QCoreApplication::applicationDirPath() + QStringLiteral("/Documentation/1089.htm");
    // Without the help file on disk the button does nothing.
    if (QFileInfo::exists(topic))
        QDesktopServices::openUrl(QUrl::fromLocalFile(topic));
}

// ---- Page1 -------------------------------------------------------------------------------------------------

void TFormWizardForm::chooseClasses()
{
    const QString formClass = edtFormClassName->text().trimmed();
    if (formClass.isEmpty())
        throw EDravexUserError(QStringLiteral("Form class name must be specified!"));
    if (FHost.ClassExists(formClass))
        throw EDravexUserError(QStringLiteral("Class with the same name is already exist!"));
    if (cmbClassname->currentIndex() < 0 || cmbClassname->currentText().isEmpty())
        throw EDravexUserError(QStringLiteral("Class name must be specified!"));
    // Stored only after the three checks, so a refused name does not replace an earlier accepted
    // one.
    FormClassName = formClass;
    DataClassName = cmbClassname->currentText();

    // Clearing deletes the old nodes, FRoot among them, so FRoot has to be replaced at once.
    treeProps->clear();
    FRoot = new QTreeWidgetItem(treeProps, {QStringLiteral("Properties")});
    FRoot->setData(0, wizardform_p::RoleState, int(NodeUnchecked));
    FRoot->setCheckState(0, Qt::Unchecked);
    addPropertyNodes(FRoot, DataClassName, false);
    // Expanding emits itemExpanded, but treePropsExpanding returns at once because the root's
    // first child is a real node.
    FRoot->setExpanded(true);
    if (FRoot->childCount() == 0) {
        InfoMessage(QStringLiteral("Class %1 has no properties to use in Form Wizard.").arg(DataClassName));
        cmbClassname->setFocus();
        return;
    }
    ShowPage(QStringLiteral("Page3"));
}

// ---- Page3: the property tree ------------------------------------------------------------------------------

void TFormWizardForm::addPropertyNodes(QTreeWidgetItem *parent, const QString &className, bool embedded)
{
    using namespace wizardform_p;
    for (TCacheProperty *property : FHost.Properties(className)) {
        // Names that start with "%" are system properties and are not offered.
        if (property->Name.startsWith(QLatin1Char('%')))
            continue;
        if (property->Collection == ckBinaryStream || property->Collection == ckCharacterStream)
            continue;
        const bool many = property->Collection == ckArray || property->Collection == ckList;
        if (embedded && many)
            continue;
        // Gives text such as "Orders {Array}" for display. RoleName keeps the plain name, since
        // paths are built from it.
        const QString text = many ? QStringLiteral("%1 {%2}").arg(property->Name, property->Collection == ckArray
                                                                                    ? QStringLiteral("Array")
                                                                                    : QStringLiteral("List"))
                                  : property->Name;
        auto *node = new QTreeWidgetItem(parent, {text});
        node->setData(0, RoleName, property->Name);
        node->setData(0, RoleType, property->Type);
        node->setData(0, RoleCollection, int(property->Collection));
        QString captionText;
        for (const QString &parameter : property->Parameters) {
            // The name is compared without regard to case, and everything after the first "=" is
            // kept, so "caption=a=b" yields "a=b". If the parameter occurs twice, the later one
            // wins.
            if (parameter.section(QLatin1Char('='), 0, 0).compare(QLatin1String("CAPTION"), Qt::CaseInsensitive) == 0)
                captionText = parameter.section(QLatin1Char('='), 1);
        }
        node->setData(0, RoleCaption, captionText);
        node->setData(0, RoleState, int(NodeUnchecked));
        node->setCheckState(0, Qt::Unchecked);
        QString type = property->Type;
        if (type == QLatin1String("%CacheString") || type == QLatin1String("%Library.CacheString"))
            type = QStringLiteral("%String");
        // An object property gets a placeholder child, which makes the tree show an expander
        // without loading the class yet. Loading on demand also keeps classes that refer to each
        // other, or to themselves, from recursing without end.
        if (!type.isEmpty() && FHost.ClassExists(type) && !isDataTypeClass(type)) {
            auto *dummy = new QTreeWidgetItem(node, {QLatin1String(kDummyText)});
            dummy->setData(0, RoleDummy, true);
        }
    }
}

// Swaps the placeholder for the real properties the first time a node is opened. Later openings
// find a real first child and return, so ticks already set survive closing and reopening.
void TFormWizardForm::treePropsExpanding(QTreeWidgetItem *node)
{
    using namespace wizardform_p;
    if (!node || node->childCount() == 0 || !isDummy(node->child(0)))
        return;
    // takeChild only detaches the item, so it has to be deleted here. If the class turns out to
    // have no usable properties, the node is left without children and behaves like a simple field
    // that can be ticked.
    delete node->takeChild(0);
    QString type = node->data(0, RoleType).toString();
    if (type == QLatin1String("%CacheString"))
        type = QStringLiteral("%String");
    addPropertyNodes(node, type, true);
}

bool TFormWizardForm::isDataTypeClass(const QString &name) const
{
    // The server lists "%Library.String" where a property says "%String", and the other way round.
    if (FDataTypeClasses.contains(name))
        return true;
    // Position 9 is just past "%Library.", so "%Library.String" is looked up as "%String". The
    // line below does the reverse.
    if (name.startsWith(QLatin1String("%Library.")))
        return FDataTypeClasses.contains(QLatin1Char('%') + name.mid(9));
    return name.startsWith(QLatin1Char('%')) && FDataTypeClasses.contains(QStringLiteral("%Library.") + name.mid(1));
}

// Returns 0 for null and for a placeholder, as neither has a stored state.
int TFormWizardForm::NodeState(const QTreeWidgetItem *node)
{
    return node ? node->data(0, wizardform_p::RoleState).toInt() : 0;
}

// Sets a node and everything loaded below it. The requested state is passed on to the children
// even when a node itself stays unticked, and the tree may need recompute afterwards, because
// unopened objects refuse the tick.
void TFormWizardForm::setSubtreeState(QTreeWidgetItem *node, int state)
{
    using namespace wizardform_p;
    // A node that still holds only its placeholder is never ticked.
    const bool closed = node->childCount() > 0 && isDummy(node->child(0));
    // Ticking an unopened object would select fields the user has not seen and collectFields could
    // not list.
    const int own = closed && state == NodeChecked ? int(NodeUnchecked) : state;
    node->setData(0, RoleState, own);
    node->setCheckState(0, own == NodeChecked ? Qt::Checked : own == NodePartly ? Qt::PartiallyChecked : Qt::Unchecked);
    for (int i = 0; i < node->childCount(); ++i) {
        if (!isDummy(node->child(i)))
            setSubtreeState(node->child(i), state);
    }
}

// Derives a node's state from its direct children: all ticked gives ticked, all unticked gives
// unticked, anything else partly ticked. A partly ticked child counts on both sides, so it makes
// its parent partly ticked as well.
void TFormWizardForm::recompute(QTreeWidgetItem *node)
{
    using namespace wizardform_p;
    bool anyOn = false;
    bool anyOff = false;
    for (int i = 0; i < node->childCount(); ++i) {
        const QTreeWidgetItem *child = node->child(i);
        if (isDummy(child))
            continue;
        const int state = NodeState(child);
        anyOn = anyOn || state == NodeChecked || state == NodePartly;
        anyOff = anyOff || state == NodeUnchecked || state == NodePartly;
    }
    // With no real children there is nothing to derive from, so a leaf keeps the state it was just
    // given.
    if (!anyOn && !anyOff)
        return;
    const int state = !anyOn ? NodeUnchecked : !anyOff ? NodeChecked : NodePartly;
    node->setData(0, RoleState, state);
    node->setCheckState(0, state == NodeChecked ? Qt::Checked : state == NodePartly ? Qt::PartiallyChecked : Qt::Unchecked);
}

// Handles a tick by mouse or Space. An unticked node is ticked with its subtree; a ticked or
// partly ticked one is cleared. The root and placeholders cannot be toggled.
void TFormWizardForm::ToggleNode(QTreeWidgetItem *node)
{
    using namespace wizardform_p;
    if (!node || node == FRoot || isDummy(node))
        return;
    const int state = NodeState(node);
    if (state == NodeUnchecked) {
        if (node->childCount() > 0 && isDummy(node->child(0)))
            return; // an object is expanded before it can be ticked
        setSubtreeState(node, NodeChecked);
        // Corrects the node after the downward pass: an object with one plain field and one
        // unopened object ends up partly ticked, since the latter stayed unticked.
        recompute(node);
    } else {
        setSubtreeState(node, NodeUnchecked);
    }
    // Has to go from the bottom up, because each parent is derived from the states of its
    // children.
    for (QTreeWidgetItem *up = node->parent(); up && up != FRoot; up = up->parent())
        recompute(up);
}

bool TFormWizardForm::eventFilter(QObject *watched, QEvent *event)
{
    if (treeProps && watched == treeProps->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        QTreeWidgetItem *node = treeProps->itemAt(mouse->position().toPoint());
        if (node) {
            // The check image sits at the left of the item's cell.
            const QRect cell = treeProps->visualItemRect(node);
            // Presses within the indicator's width plus 6 pixels count as a tick; with a 13 pixel
            // indicator that is the first 19 pixels of the cell. Presses further right go on to
            // the tree for normal selection.
            const int box = style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6;
            if (mouse->position().x() < cell.left() + box) {
                ToggleNode(node);
                return true;
            }
        }
    }
    if (treeProps && watched == treeProps && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        // The key is consumed even when nothing can be toggled, so the tree does not handle Space
        // in its own way. A missing current item is passed as null, which ToggleNode ignores.
        ToggleNode(treeProps->currentItem());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Walks the tree in display order and turns the ticks into FFields. A ticked leaf becomes a field,
// a ticked or partly ticked collection becomes one group with its ticked leaves, and object nodes
// contribute only through their leaves. Entries are always new, so order and appearance set in an
// earlier pass are dropped.
void TFormWizardForm::collectFields()
{
    using namespace wizardform_p;
    FFields.clear();
    // Clearing FFields can free the entry being edited, so the pointer to it must go too.
    FEdited = nullptr;
    QTreeWidgetItem *node = FRoot && FRoot->childCount() > 0 ? FRoot->child(0) : nullptr;
    while (node) {
        const int state = NodeState(node);
        if ((state == NodeChecked || state == NodePartly) && isCollectionNode(node)) {
            auto group = entryFor(node, FRoot, true);
            // The first node behind the collection, or null at the end of the tree. It bounds the
            // inner loop and is where the outer walk resumes, so sub-fields are not added a second
            // time as plain fields.
            QTreeWidgetItem *end = nextAfterSubtree(node);
            for (QTreeWidgetItem *sub = node->childCount() ? node->child(0) : nullptr; sub && sub != end; sub = nextInOrder(sub)) {
                // Sub-field paths are relative to the collection: City in Address below Orders
                // becomes "Address.City". A collection of simple values has no children and gives
                // a group with no sub-fields.
                if (!isDummy(sub) && NodeState(sub) == NodeChecked && !hasRealChildren(sub))
                    group->SubFields.append(entryFor(sub, node, false));
            }
            FFields.append(group);
            node = end;
            continue;
        }
        if (state == NodeChecked && !isDummy(node) && !hasRealChildren(node))
            FFields.append(entryFor(node, FRoot, false));
        node = nextInOrder(node);
    }
    if (FFields.isEmpty()) {
        InfoMessage(QStringLiteral("No selected properties!"));
        treeProps->setFocus();
        return;
    }
    lbFields->clear();
    for (const auto &field : FFields)
        lbFields->addItem(field->Path);
    pnlArray->hide();
    ShowPage(QStringLiteral("Page4"));
}

// ---- Page4: order -------------------------------------------------------------------------------------------

TPropData *TFormWizardForm::entryOf(const QListWidget *list, int row) const
{
    if (row < 0 || row >= list->count())
        return nullptr;
    return static_cast<TPropData *>(list->item(row)->data(Qt::UserRole).value<void *>());
}

void TFormWizardForm::swapRows(QListWidget *list, int row, int other)
{
    if (row < 0 || other < 0 || row >= list->count() || other >= list->count())
        return;
    // The moved item stays current, so reacting to the row changes in between would only refill
    // the sub-field list for passing selections.
    const QSignalBlocker block(list);
    // The higher row is taken first so that the lower index stays valid, and the lower one is put
    // back first for the same reason. For rows 1 and 2, the item from 2 goes in at 1 and then the
    // item from 1 at 2.
    QListWidgetItem *a = list->takeItem(std::max(row, other));
    QListWidgetItem *b = list->takeItem(std::min(row, other));
    list->insertItem(std::min(row, other), a);
    list->insertItem(std::max(row, other), b);
    list->setCurrentRow(other);
}

void TFormWizardForm::lbFieldsClick()
{
    const int row = lbFields->currentRow();
    TPropData *entry = nullptr;
    // Matched by path and not by row, because moving rows on this page reorders lbFields while
    // FFields keeps its old order until takeOrder runs.
    for (const auto &field : FFields) {
        if (row >= 0 && field->Path == lbFields->item(row)->text())
            entry = field.get();
    }
    if (entry && entry->IsGroup) {
        lbArrayFields->clear();
        for (const auto &sub : entry->SubFields)
            lbArrayFields->addItem(sub->Path);
        pnlArray->show();
    } else {
        pnlArray->hide();
    }
}

void TFormWizardForm::sbFieldUpClick()
{
    const int row = lbFields->currentRow();
    if (row > 0)
        swapRows(lbFields, row, row - 1);
}

void TFormWizardForm::sbFieldDownClick()
{
    const int row = lbFields->currentRow();
    if (row >= 0 && row + 1 < lbFields->count())
        swapRows(lbFields, row, row + 1);
}

namespace wizardform_p {
namespace {

// Finds the group shown in a row of lbFields, or null when that row is a plain field, so the
// sub-field arrows act on groups alone.
TPropData *groupNamed(const TPropDataList &fields, const QString &path)
{
    for (const auto &field : fields) {
        if (field->IsGroup && field->Path == path)
            return field.get();
    }
    return nullptr;
}

} // namespace
} // namespace wizardform_p

void TFormWizardForm::sbArrayFieldUpClick()
{
    TPropData *group = lbFields->currentItem() ? wizardform_p::groupNamed(FFields, lbFields->currentItem()->text()) : nullptr;
    const int row = lbArrayFields->currentRow();
    if (!group || row <= 0)
        return;
    // Sub-fields are reordered in the entry at once, unlike the top-level fields. The list was
    // filled in the order of SubFields, so the same row numbers fit both as long as the two swaps
    // stay together.
    group->SubFields.swapItemsAt(row, row - 1);
    swapRows(lbArrayFields, row, row - 1);
}

void TFormWizardForm::sbArrayFieldDownClick()
{
    TPropData *group = lbFields->currentItem() ? wizardform_p::groupNamed(FFields, lbFields->currentItem()->text()) : nullptr;
    const int row = lbArrayFields->currentRow();
    if (!group || row < 0 || row + 1 >= lbArrayFields->count())
        return;
    group->SubFields.swapItemsAt(row, row + 1);
    swapRows(lbArrayFields, row, row + 1);
}

// Applies the order of lbFields to FFields and prepares Page5. The same entries are kept and only
// rearranged, so appearance settings survive going back to Page4 and forward again.
void TFormWizardForm::takeOrder()
{
    TPropDataList ordered;
    for (int i = 0; i < lbFields->count(); ++i) {
        for (const auto &field : FFields) {
            if (field->Path == lbFields->item(i)->text())
                ordered.append(field);
        }
    }
    FFields = ordered;
    {
        // The old rows may point to entries that collectFields has freed. Without the blocker, row
        // changes during clear() could make lbDFieldsClick follow those pointers.
        const QSignalBlocker block(lbDFields);
        lbDFields->clear();
        for (const auto &field : FFields) {
            auto *item = new QListWidgetItem(field->Path, lbDFields);
            item->setData(Qt::UserRole, QVariant::fromValue<void *>(field.get()));
        }
    }
    {
        const QSignalBlocker block(cmbDRClassname);
        cmbDRClassname->clear();
        cmbDRClassname->addItems(FVisibleClasses);
    }
    lbDFields->setCurrentRow(0);
    // Loads the editor for the first field without relying on setCurrentRow having signalled a
    // change.
    lbDFieldsClick();
    ShowPage(QStringLiteral("Page5"));
}

// ---- Page5: appearance ---------------------------------------------------------------------------------------

void TFormWizardForm::lbDFieldsClick()
{
    TPropData *entry = entryOf(lbDFields, lbDFields->currentRow());
    if (entry && entry->IsGroup && !entry->SubFields.isEmpty()) {
        {
            // Rows of the previously selected group are removed here, and their signals would load
            // sub-fields nobody selected.
            const QSignalBlocker block(lbDArrayFields);
            lbDArrayFields->clear();
            for (const auto &sub : entry->SubFields) {
                auto *item = new QListWidgetItem(sub->Path, lbDArrayFields);
                item->setData(Qt::UserRole, QVariant::fromValue<void *>(sub.get()));
            }
        }
        lbDArrayFields->show();
        lbDArrayFields->setCurrentRow(0);
        editEntry(entryOf(lbDArrayFields, 0));
        return;
    }
    lbDArrayFields->hide();
    editEntry(entry);
}

void TFormWizardForm::lbDArrayFieldsClick()
{
    if (lbDArrayFields->isVisible() || lbDArrayFields->count() > 0)
        editEntry(entryOf(lbDArrayFields, lbDArrayFields->currentRow()));
}

// Loads an entry into the controls and makes it the target of the change handlers; null empties
// the controls.
void TFormWizardForm::editEntry(TPropData *entry)
{
    // Must come before cmbDRClassnameChange below, which reads the saved reference field from
    // FEdited.
    FEdited = entry;
    FLoadingEntry = true;
    const bool on = entry != nullptr;
    edtDFieldname->setText(on ? entry->DisplayName : QString());
    edtDFieldWidth->setText(on ? QString::number(entry->DisplayWidth) : QString());
    cbIsReference->setChecked(on && entry->IsReference);
    cmbDRClassname->setCurrentIndex(on ? cmbDRClassname->findText(entry->RefClassName) : -1);
    // Passing false refills the field list and selects the saved field; true would erase the
    // stored reference field.
    cmbDRClassnameChange(false);
    cbIsLookup->setChecked(on && entry->IsLookup);
    FLoadingEntry = false;
    const bool reference = cbIsReference->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{cmbDRClassname, cmbDRFieldname, lblDRClassname, lblDRFieldname})
        w->setEnabled(reference);
    btnLookupOptions->setEnabled(cbIsLookup->isChecked());
}

void TFormWizardForm::cbIsReferenceClick()
{
    if (FEdited && !FLoadingEntry)
        FEdited->IsReference = cbIsReference->isChecked();
    const bool reference = cbIsReference->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{cmbDRClassname, cmbDRFieldname, lblDRClassname, lblDRFieldname})
        w->setEnabled(reference);
}

// Lists the fields that can be shown for the chosen class: properties that are not collections and
// are untyped or of a data type. With byUser set, the choice is also stored in the entry.
void TFormWizardForm::cmbDRClassnameChange(bool byUser)
{
    const QString cls = cmbDRClassname->currentText();
    {
        const QSignalBlocker block(cmbDRFieldname);
        cmbDRFieldname->clear();
        if (!cls.isEmpty() && cmbDRClassname->currentIndex() >= 0) {
            for (TCacheProperty *property : FHost.Properties(cls)) {
                if (property->Name.startsWith(QLatin1Char('%')) || property->Collection != ckNone)
                    continue;
                if (!property->Type.isEmpty() && !isDataTypeClass(property->Type))
                    continue;
                cmbDRFieldname->addItem(property->Name);
            }
        }
    }
    if (!FEdited)
        return;
    if (byUser) {
        FEdited->RefClassName = cmbDRClassname->currentIndex() >= 0 ? cls : QString();
        // The old field belonged to the class chosen before, so it is dropped and the user has to
        // pick a new one.
        FEdited->RefFieldName.clear();
    }
    // A saved field that the class no longer offers gives -1 and leaves the box without a
    // selection; the entry itself is not changed.
    cmbDRFieldname->setCurrentIndex(cmbDRFieldname->findText(FEdited->RefFieldName));
}

void TFormWizardForm::cmbDRFieldnameChange()
{
    if (FEdited && !FLoadingEntry)
        FEdited->RefFieldName = cmbDRFieldname->currentText();
}

void TFormWizardForm::edtDFieldnameChange()
{
    if (FEdited && !FLoadingEntry)
        FEdited->DisplayName = edtDFieldname->text();
}

void TFormWizardForm::edtDFieldWidthChange()
{
    if (!FEdited || FLoadingEntry)
        return;
    bool ok = false;
    const int width = edtDFieldWidth->text().trimmed().toInt(&ok);
    // Text that is not a whole number falls back to 121: "80" stores 80, while "8x" or an empty
    // box stores 121. The box keeps the typed text until the entry is loaded again.
    FEdited->DisplayWidth = ok ? width : 121;
}

void TFormWizardForm::cbIsLookupClick()
{
    if (FEdited && !FLoadingEntry)
        FEdited->IsLookup = cbIsLookup->isChecked();
    btnLookupOptions->setEnabled(cbIsLookup->isChecked());
}

void TFormWizardForm::btnLookupOptionsClick()
{
    if (!FEdited || !RunLookupOptions)
        return;
    // The callback gets a copy, and the entry is assigned only when it returns true, so a
    // cancelled run keeps the earlier lookup. Without a callback the button has no effect.
    TWizardQuery query = FEdited->Lookup;
    if (RunLookupOptions(query))
        FEdited->Lookup = query;
}

// ---- Page6 and Finish ----------------------------------------------------------------------------------------

void TFormWizardForm::loadOptions()
{
    TWizardOptions o;
    o.Load(FHost.Settings());
    (o.LabelPlacement == 1 ? rbLabelTop : rbLabelLeft)->setChecked(true);
    (o.FieldsPlacement == 0 ? rbFieldsHorizontal : rbFieldsVertical)->setChecked(true);
    const int colour = cmbLabelColor->findData(o.LabelColor);
    // A saved colour outside the fixed list gets an item of its own, so it is not lost on the next
    // save. The text is eight hex digits with leading zeros: 0x123456 becomes "$00123456".
    if (colour < 0)
        cmbLabelColor->addItem(QStringLiteral("$%1").arg(quint32(o.LabelColor), 8, 16, QLatin1Char('0')), o.LabelColor);
    cmbLabelColor->setCurrentIndex(cmbLabelColor->findData(o.LabelColor));
    cmbListControl->setCurrentIndex(o.ListControl == 0 ? 0 : 1);
    edtListButtonCaption->setText(o.LBCaptions);
    cmbLBVPos->setCurrentIndex(o.LBVPosition == 1 ? 1 : 0);
    cmbLBHPos->setCurrentIndex(o.LBHPosition == 0 ? 0 : 1);
    edtFormButtons->setText(o.MBCaptions);
    cmbFBPos->setCurrentIndex(o.MBPosition == 1 ? 1 : 0);
    cbBooleanFields->setChecked(o.BooleanFields);
}

// The counterpart of loadOptions: the two must use the same numbers for each choice, or a setting
// would change just by opening and finishing the wizard.
TWizardOptions TFormWizardForm::PageOptions() const
{
    TWizardOptions o;
    o.LabelPlacement = rbLabelTop->isChecked() ? 1 : 0;
    o.FieldsPlacement = rbFieldsHorizontal->isChecked() ? 0 : 1;
    o.LabelColor = cmbLabelColor->currentData().toInt();
    o.ListControl = cmbListControl->currentIndex();
    o.LBCaptions = edtListButtonCaption->text();
    o.LBVPosition = cmbLBVPos->currentIndex();
    o.LBHPosition = cmbLBHPos->currentIndex();
    o.MBCaptions = edtFormButtons->text();
    o.MBPosition = cmbFBPos->currentIndex();
    o.BooleanFields = cbBooleanFields->isChecked();
    return o;
}

// Saves the options, builds the form and closes the dialog with acceptance. If the build raises,
// accept is not reached; runGuarded shows the message and the wizard stays on its last page.
void TFormWizardForm::Finish()
{
    const TWizardOptions options = PageOptions();
    // Done before the build, so the chosen options are kept even when the build fails.
    options.Save(FHost.Settings());
    // Emptied first so that a failed build does not leave the text of an earlier one behind.
    Design.clear();
    const TFontWizardMetrics fontMetrics(font());
    // Supplied metrics take precedence over those of the dialog's font. The cast gives both
    // branches the same reference type, and fontMetrics is declared before the builder so that it
    // outlives it.
    TWizardBuilder builder(Metrics ? *Metrics : static_cast<const IWizardMetrics &>(fontMetrics), options);
    const FormObject form = builder.BuildForm(FFields, FormClassName);
    Design = writeFormText(form);
    LoadCode = builder.LoadCode();
    SaveCode = builder.SaveCode();
    accept();
}
