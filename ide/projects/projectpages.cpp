/*
 * Builds the widgets of the project editor and of three small dialogs, and leaves the handling of
 * the editor's controls to the code that uses them. The TProjectEditor constructor runs one
 * builder per page, with listPage shared by the five plain lists; the builders create the
 * controls, store them in public member pointers and give them object names. Pages are found,
 * shown and reported by object name, not by index. The dialogs carry their own rules for closing:
 * the string form wants an identifier, and the picture form wants a file that decodes. Their
 * results stay in public fields.
 */
#include "ide/projects/projectpages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace projectpages_p {
namespace {

// The parent must not be null: its style supplies the icon, and it owns the new button. The name
// has to be plain Latin-1, since it becomes the object name through fromLatin1.
QToolButton *toolButton(QWidget *parent, const char *name, QStyle::StandardPixmap picture, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(parent->style()->standardIcon(picture));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}

// Returns the pointer it was given, with its exact type, so a control can be created, named and
// stored in its member in one expression.
template <class W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A routine list with its three buttons in one row.
QWidget *routineRow(QWidget *parent, QComboBox *list, QToolButton *create, QToolButton *select, QToolButton *edit)
{
    // The controls come in as children of the group box; adding them to this layout makes the row
    // their parent, so they are hidden, shown and destroyed with it. Only the list has a stretch
    // factor, so it takes the spare width while the buttons keep their size.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(list, 1);
    layout->addWidget(create);
    layout->addWidget(select);
    layout->addWidget(edit);
    return row;
}

} // namespace
} // namespace projectpages_p

// The order of these calls fixes the stack indexes, from Page1 at 0 to Page8 at 7, and the first
// page added becomes the current one. The control pointers have no initial values in the class, so
// they may be used only after the builders have run.
TProjectEditor::TProjectEditor(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("nbProject"));
    addWidget(settingsPage());
    addWidget(imagesPage());
    addWidget(stringsPage());
    addWidget(listPage(QStringLiteral("Page4"), QStringLiteral("List of Classes, included into this project:"), listClasses,
                       QStringLiteral("listClasses")));
    addWidget(listPage(QStringLiteral("Page5"), QStringLiteral("List of INC files, included into this project:"),
                       listIncludes, QStringLiteral("listIncludes")));
    addWidget(listPage(QStringLiteral("Page6"), QStringLiteral("List of INT, MAC and BAS files, included into this project:"),
                       listRoutines, QStringLiteral("listRoutines")));
    addWidget(listPage(QStringLiteral("Page7"), QStringLiteral("List of CSP pages, included into this project:"), listCSP,
                       QStringLiteral("listCSP")));
    addWidget(listPage(QStringLiteral("Page8"), QStringLiteral("List of globals, included into this project:"), listGlobals,
                       QStringLiteral("listGlobals")));
}

// The pages are direct children of the stack, so the search stops at that level and cannot return
// a control inside a page that happens to have the same name. The result is null when no page
// matches.
QWidget *TProjectEditor::Page(const QString &name) const
{
    return findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
}

void TProjectEditor::ShowPage(const QString &name)
{
    // An unknown name leaves the current page as it is; nothing reports the miss, so a caller that
    // needs to know must ask Page or CurrentPageName.
    if (QWidget *page = Page(name))
        setCurrentWidget(page);
}

QString TProjectEditor::CurrentPageName() const
{
    // The string is empty only when the stack has no current page; otherwise it is a name that
    // ShowPage accepts.
    return currentWidget() ? currentWidget()->objectName() : QString();
}

// Stacks three group boxes from top to bottom. The controls are created first and placed in rows
// afterwards, so the creation order says nothing about the order on screen.
QWidget *TProjectEditor::settingsPage()
{
    using namespace projectpages_p;
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("Page1"));
    auto *outer = new QVBoxLayout(page);

    auto *project = new QGroupBox(QStringLiteral(" Project settings "), page);
    auto *projectForm = new QFormLayout(project);
    edtProjectName = named(new QLineEdit(project), "edtProjectName");
    // Despite the edt prefix this is a combo box, and so is the hook routine below. Neither is
    // made editable here, so a value has to be among the items before it can be shown as the
    // current one.
    edtPrepostRoutine = named(new QComboBox(project), "edtPrepostRoutine");
    edtHookRoutine = named(new QComboBox(project), "edtHookRoutine");
    const QString createHint = QStringLiteral("Create Routine | Create New Pre-Post Actions Routine");
    sbCreateNewPrePostRoutine = toolButton(project, "sbCreateNewPrePostRoutine", QStyle::SP_FileIcon, createHint);
    sbSelectPrePost = toolButton(project, "sbSelectPrePost", QStyle::SP_DirOpenIcon, QStringLiteral("Select Pre-Post Routine"));
    sbEditPrePost = toolButton(project, "sbEditPrePost", QStyle::SP_FileDialogDetailedView, QStringLiteral("Edit Pre-Post Routine"));
    sbCreateNewHookRoutine = toolButton(project, "sbCreateNewHookRoutine", QStyle::SP_FileIcon, createHint);
    sbSelectHookRoutine = toolButton(project, "sbSelectHookRoutine", QStyle::SP_DirOpenIcon, QStringLiteral("Select Hook Routine"));
    sbEditHookRoutine = toolButton(project, "sbEditHookRoutine", QStyle::SP_FileDialogDetailedView, QStringLiteral("Edit Hook Routine"));
    projectForm->addRow(QStringLiteral("Project Name:"), edtProjectName);
    projectForm->addRow(QStringLiteral("Pre-Post Routine:"),
                        routineRow(project, edtPrepostRoutine, sbCreateNewPrePostRoutine, sbSelectPrePost, sbEditPrePost));
    projectForm->addRow(QStringLiteral("Hook Routine:"),
                        routineRow(project, edtHookRoutine, sbCreateNewHookRoutine, sbSelectHookRoutine, sbEditHookRoutine));
    outer->addWidget(project);

    auto *application = new QGroupBox(QStringLiteral(" Application settings "), page);
    auto *appForm = new QFormLayout(application);
    edtTitle = named(new QLineEdit(application), "edtTitle");
    edtHelpFile = named(new QLineEdit(application), "edtHelpFile");
    sbSelectHelpFile = toolButton(application, "sbSelectHelpFile", QStyle::SP_DirOpenIcon, QStringLiteral("Select help file"));
    // A form row takes a single field, so the edit and its button are wrapped in one widget. Its
    // margins are zero to keep the edit in line with the fields above and below.
    auto *helpRow = new QWidget(application);
    auto *helpLayout = new QHBoxLayout(helpRow);
    helpLayout->setContentsMargins(0, 0, 0, 0);
    helpLayout->addWidget(edtHelpFile, 1);
    helpLayout->addWidget(sbSelectHelpFile);
    cmbMainIcon = named(new QComboBox(application), "cmbMainIcon");
    cmbDefLocale = named(new QComboBox(application), "cmbDefLocale");
    cmbLogoImage = named(new QComboBox(application), "cmbLogoImage");
    edtLogoTime = named(new QLineEdit(application), "edtLogoTime");
    // This narrows the field on screen only; it does not limit the length or kind of the text
    // typed.
    edtLogoTime->setMaximumWidth(80);
    cbSingleInstance = named(new QCheckBox(QStringLiteral("Allow only single instance of application on single client"), application),
                             "cbSingleInstance");
    appForm->addRow(QStringLiteral("Title:"), edtTitle);
    appForm->addRow(QStringLiteral("Help File:"), helpRow);
    appForm->addRow(QStringLiteral("Icon:"), cmbMainIcon);
    appForm->addRow(QStringLiteral("Default locale:"), cmbDefLocale);
    appForm->addRow(QStringLiteral("Logo image:"), cmbLogoImage);
    appForm->addRow(QStringLiteral("Logo time:"), edtLogoTime);
    // With a single argument the check box spans both the label and the field column.
    appForm->addRow(cbSingleInstance);
    outer->addWidget(application);

    auto *forms = new QGroupBox(QStringLiteral(" Application Forms "), page);
    auto *formsLayout = new QVBoxLayout(forms);
    // Created without a parent: the addLayout call below hands it to formsLayout, which then owns
    // it. The nested layouts further down work the same way.
    auto *mainRow = new QFormLayout;
    cmbMainForm = named(new QComboBox(forms), "cmbMainForm");
    mainRow->addRow(QStringLiteral("Main Form:"), cmbMainForm);
    formsLayout->addLayout(mainRow);
    auto *lists = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Available forms:"), forms));
    lbAllForms = named(new QListWidget(forms), "lbAllForms");
    // The list places items by text as they are added, so a row number does not tell the order of
    // insertion and may shift with the next addition.
    lbAllForms->setSortingEnabled(true);
    // Several forms can be selected at once, so code acting on the selection has to go through all
    // selected items rather than the current one alone. The same holds for lwAutoCreate.
    lbAllForms->setSelectionMode(QAbstractItemView::ExtendedSelection);
    left->addWidget(lbAllForms);
    auto *classButtons = new QHBoxLayout;
    sbNewForm = named(new QPushButton(QStringLiteral("Add new classes"), forms), "sbNewForm");
    sbDeleteForm = named(new QPushButton(QStringLiteral("Delete classes"), forms), "sbDeleteForm");
    classButtons->addWidget(sbNewForm);
    classButtons->addWidget(sbDeleteForm);
    left->addLayout(classButtons);
    auto *middle = new QVBoxLayout;
    // The stretch here and the one after the buttons share the free height, which keeps the two
    // arrows centred between the lists.
    middle->addStretch();
    sbRight = toolButton(forms, "sbRight", QStyle::SP_ArrowRight, QStringLiteral("Add Auto-Create Form"));
    sbLeft = toolButton(forms, "sbLeft", QStyle::SP_ArrowLeft, QStringLiteral("Remove Auto-Create Form"));
    middle->addWidget(sbRight);
    middle->addWidget(sbLeft);
    middle->addStretch();
    lwAutoCreate = named(new QTreeWidget(forms), "lwAutoCreate");
    lwAutoCreate->setRootIsDecorated(false);
    lwAutoCreate->setHeaderLabels({QStringLiteral("Auto-Create froms"), QStringLiteral("Variable name (oref)")});
    lwAutoCreate->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Neither column opens an editor on a click or key; changing a variable name in place needs an
    // explicit call from code.
    lwAutoCreate->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The two columns divide the full width between them, and in this mode the user cannot drag
    // the border.
    lwAutoCreate->header()->setSectionResizeMode(QHeaderView::Stretch);
    lists->addLayout(left, 1);
    lists->addLayout(middle);
    lists->addWidget(lwAutoCreate, 1);
    formsLayout->addLayout(lists, 1);
    // Only this group has a stretch factor, so extra height goes to the form lists and not to the
    // settings above.
    outer->addWidget(forms, 1);
    // Each call puts its second widget right after its first, so the chain must be built from
    // front to back; swapping calls would break up the earlier links. It also has to come after
    // the layouts are filled, when the widgets sit in the same window.
    setTabOrder(edtProjectName, edtPrepostRoutine);
    setTabOrder(edtPrepostRoutine, edtHookRoutine);
    setTabOrder(edtHookRoutine, edtTitle);
    setTabOrder(edtTitle, edtHelpFile);
    setTabOrder(edtHelpFile, cmbMainIcon);
    setTabOrder(cmbMainIcon, cmbDefLocale);
    setTabOrder(cmbDefLocale, cmbLogoImage);
    setTabOrder(cmbLogoImage, edtLogoTime);
    setTabOrder(edtLogoTime, cbSingleInstance);
    setTabOrder(cbSingleInstance, cmbMainForm);
    setTabOrder(cmbMainForm, lbAllForms);
    setTabOrder(lbAllForms, lwAutoCreate);
    return page;
}

// Puts the image list and the preview side by side with equal stretch. Only the widgets are made
// here: choosing a list item does not yet change the preview.
QWidget *TProjectEditor::imagesPage()
{
    using namespace projectpages_p;
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("Page2"));
    auto *layout = new QHBoxLayout(page);
    auto *available = new QGroupBox(QStringLiteral(" Available images "), page);
    auto *availableLayout = new QVBoxLayout(available);
    auto *buttons = new QHBoxLayout;
    sbNewImage = toolButton(available, "sbNewImage", QStyle::SP_FileIcon, QStringLiteral("New image"));
    sbDeleteImage = toolButton(available, "sbDeleteImage", QStyle::SP_TrashIcon, QStringLiteral("Delete image"));
    buttons->addWidget(sbNewImage);
    buttons->addWidget(sbDeleteImage);
    buttons->addStretch();
    availableLayout->addLayout(buttons);
    listImages = named(new QListWidget(available), "listImages");
    listImages->setSortingEnabled(true);
    availableLayout->addWidget(listImages);
    auto *preview = new QGroupBox(QStringLiteral(" Preview "), page);
    auto *previewLayout = new QVBoxLayout(preview);
    cbPreview = named(new QCheckBox(QStringLiteral("Show Preview"), preview), "cbPreview");
    // The box is checked before outside code has had a chance to connect to it, so no toggled
    // signal reaches that code. The starting state must be read with isChecked.
    cbPreview->setChecked(true);
    imgPreview = named(new QLabel(preview), "imgPreview");
    imgPreview->setAlignment(Qt::AlignCenter);
    // Without a pixmap the label would ask for almost no room; the minimum keeps a visible area
    // for small images and for none.
    imgPreview->setMinimumSize(160, 160);
    previewLayout->addWidget(cbPreview);
    previewLayout->addWidget(imgPreview, 1);
    layout->addWidget(available, 1);
    layout->addWidget(preview, 1);
    return page;
}

// Builds the locale row above the string table. The locale controls belong to the page itself and
// the string controls to the group box.
QWidget *TProjectEditor::stringsPage()
{
    using namespace projectpages_p;
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("Page3"));
    auto *layout = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Locales:"), page));
    cmbLocales = named(new QComboBox(page), "cmbLocales");
    cmbLocales->setMinimumWidth(160);
    sbNewLocale = toolButton(page, "sbNewLocale", QStyle::SP_FileIcon, QStringLiteral("New locale"));
    sbDeleteLocale = toolButton(page, "sbDeleteLocale", QStyle::SP_TrashIcon, QStringLiteral("Delete locale"));
    row->addWidget(cmbLocales);
    row->addWidget(sbNewLocale);
    row->addWidget(sbDeleteLocale);
    row->addStretch();
    layout->addLayout(row);
    auto *strings = new QGroupBox(QStringLiteral(" Strings "), page);
    auto *stringsLayout = new QVBoxLayout(strings);
    auto *buttons = new QHBoxLayout;
    sbNewString = toolButton(strings, "sbNewString", QStyle::SP_FileIcon, QStringLiteral("New string"));
    sbDeleteString = toolButton(strings, "sbDeleteString", QStyle::SP_TrashIcon, QStringLiteral("Delete string"));
    buttons->addWidget(sbNewString);
    buttons->addWidget(sbDeleteString);
    buttons->addStretch();
    stringsLayout->addLayout(buttons);
    lstResStrings = named(new QTreeWidget(strings), "lstResStrings");
    lstResStrings->setRootIsDecorated(false);
    lstResStrings->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("String")});
    lstResStrings->setSortingEnabled(true);
    // Rows stay ordered by the ID column, also when one is added later. IDs set as text sort as
    // text, so "10" comes before "2", and a row index should not be kept across changes.
    lstResStrings->sortByColumn(0, Qt::AscendingOrder);
    lstResStrings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stringsLayout->addWidget(lstResStrings);
    layout->addWidget(strings, 1);
    return page;
}

// The list pointer is passed by reference because the new widget is stored straight into the
// caller's member, such as listClasses. Sorting is not switched on here, unlike on the images
// page, so items keep the order in which they are added.
QWidget *TProjectEditor::listPage(const QString &name, const QString &caption, QListWidget *&list, const QString &listName)
{
    auto *page = new QWidget(this);
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(caption, page));
    list = new QListWidget(page);
    list->setObjectName(listName);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(list, 1);
    return page;
}

// ---- Dialogs -------------------------------------------------------------------------------------------

TNewLocaleForm::TNewLocaleForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewLocaleForm"));
    setWindowTitle(QStringLiteral("Add New Locale"));
    auto *layout = new QFormLayout(this);
    edtLocaleName = projectpages_p::named(new QLineEdit(this), "edtLocaleName");
    layout->addRow(QStringLiteral("Locale name:"), edtLocaleName);
    auto *buttons = new QDialogButtonBox(this);
    // As the default button, OK is also triggered by Enter in the name field.
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    // OK closes the dialog whatever the field holds, even nothing, so the caller has to check
    // edtLocaleName after acceptance.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

TStringResourceForm::TStringResourceForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StringResourceForm"));
    setWindowTitle(QStringLiteral("String resource editor"));
    auto *layout = new QFormLayout(this);
    edtId = projectpages_p::named(new QLineEdit(this), "edtId");
    edtValue = projectpages_p::named(new QLineEdit(this), "edtValue");
    edtValue->setMinimumWidth(300);
    layout->addRow(QStringLiteral("String ID:"), edtId);
    layout->addRow(QStringLiteral("Value:"), edtValue);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    // OK goes through Button1Click and not straight to accept, because the identifier is checked
    // there first.
    connect(buttons, &QDialogButtonBox::accepted, this, &TStringResourceForm::Button1Click);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

void TStringResourceForm::Button1Click()
{
    // With an empty ID the dialog just stays open, without a message. The text is not trimmed, so
    // a single space counts as an ID, and an empty value is allowed.
    if (!edtId->text().isEmpty())
        accept();
}

// Three ways lead to LoadFile: the Load button through browse, leaving the name field or pressing
// Enter in it, and OK. Only the last one looks at the result.
TPictureEditDialog::TPictureEditDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PictureEditDialog"));
    setWindowTitle(QStringLiteral("Picture Editor"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    edtFileName = projectpages_p::named(new QLineEdit(this), "edtFileName");
    auto *load = new QPushButton(QStringLiteral("&Load..."), this);
    row->addWidget(edtFileName, 1);
    row->addWidget(load);
    layout->addLayout(row);
    imgPicture = projectpages_p::named(new QLabel(this), "imgPicture");
    imgPicture->setMinimumSize(240, 180);
    imgPicture->setAlignment(Qt::AlignCenter);
    imgPicture->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(imgPicture, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(load, &QPushButton::clicked, this, &TPictureEditDialog::browse);
    connect(edtFileName, &QLineEdit::editingFinished, this, &TPictureEditDialog::LoadFile);
    // The file is loaded again on OK so that LoadedFile matches the name now in the field. If that
    // fails the dialog stays open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (LoadFile())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TPictureEditDialog::LoadFile()
{
    QImageReader reader(edtFileName->text());
    const QImage image = reader.read();
    // A missing, unreadable or undecodable file gives a null image. The preview and LoadedFile
    // then keep their former values: after loading a.png, a failed b.txt still leaves a.png in
    // LoadedFile, so the return value must be checked.
    if (image.isNull())
        return false;
    LoadedFile = edtFileName->text();
    // The image is fitted into the label's present size with its proportions kept. In a 240 by 180
    // label, a 480 by 240 image becomes 240 by 120, and a 32 by 32 icon grows to 180 by 180. It is
    // scaled only at loading, not when the dialog is resized.
    imgPicture->setPixmap(QPixmap::fromImage(image).scaled(imgPicture->size(), Qt::KeepAspectRatio));
    return true;
}

void TPictureEditDialog::browse()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Load picture"), QString(),
                                                      QStringLiteral("Pictures (*.bmp *.ico *.jpg *.jpeg *.gif *.png)"));
    // An empty result means the file dialog was cancelled; the name and picture stay as they were.
    if (file.isEmpty())
        return;
    // Setting the text from code does not emit editingFinished, so the file has to be loaded
    // explicitly afterwards.
    edtFileName->setText(file);
    LoadFile();
}
