#include "ide/interchange/wizards/projectexportform.h"
#include "ide/interchange/wizards/wizardform.h"

#include "core/errors.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/vregistry.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/cacheroutine.h"
#include "ide/classmodel/classservices.h"
#include "ide/interchange/prepostaction.h"
#include "ide/interchange/project.h"
#include "ide/interchange/projectfile.h"
#include "ide/interchange/projectxml.h"
#include "ide/interchange/wizards/shellservices.h"
#include "ide/interchange/xmldocument.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The file name with its extension replaced (or added when it has none).
QString withExtension(const QString &fileName, const QString &ext)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    return (suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1)) + ext;
}

QString extensionOf(const QString &fileName) { return QFileInfo(fileName).suffix().toLower(); }

} // namespace

TProjectExportForm::TProjectExportForm(TMConnect *connection, TVRegistry *settings, IClassEditorServices *classes,
                                       IProjectShellServices *shell, bool classMode, QWidget *parent)
    : TWizardForm(QStringLiteral("Project Export Wizard"), {0, 3, 1, 6, 7, 8, 9, 2, 4, 5}, parent),
      FConnection(connection), FSettings(settings), FClasses(classes), FShell(shell), FClassMode(classMode)
{
    QVBoxLayout *page = AddPage(QStringLiteral("Page1"));
    for (const char *text : {"Welcome to Export Project Wizard. It will guide you through process of deployment your "
                             "application for installing it at end user or at other location for further development "
                             "and executing.",
                             "Click Next to continue.", "Note. You can exit Wizard at any step by pressing Cancel button."})
        AddText(page, QString::fromLatin1(text));
    page->addStretch(1);

    FClassList = AddCheckList(AddPage(QStringLiteral("Page2")),
                              QStringLiteral("Select list of classes that must be deployed with project (the first "
                                             "installation it is recommended to select all classes):"),
                              QStringLiteral("lstClasses"), QStringLiteral("Classes"));
    FPictureList = AddCheckList(AddPage(QStringLiteral("Page3")),
                                QStringLiteral("Select list of pictures that must be deployed with project (the first "
                                               "installation it is recommended to select all items):"),
                                QStringLiteral("lstPictures"), QStringLiteral("Pictures"));

    page = AddPage(QStringLiteral("Page4"));
    auto *fileGroup = new QGroupBox(QStringLiteral("Project Filename"), page->parentWidget());
    auto *fileLayout = new QVBoxLayout(fileGroup);
    fileLayout->addWidget(new QLabel(QStringLiteral("Select filename to save project information:"), fileGroup));
    auto *fileRow = new QHBoxLayout;
    FFileName = new QLineEdit(fileGroup);
    FFileName->setObjectName(QStringLiteral("edtFileName"));
    auto *browse = new QPushButton(QStringLiteral("..."), fileGroup);
    browse->setObjectName(QStringLiteral("sbSelectFile"));
    browse->setAutoDefault(false);
    fileRow->addWidget(FFileName, 1);
    fileRow->addWidget(browse);
    fileLayout->addLayout(fileRow);
    page->addWidget(fileGroup);
    auto *formatGroup = new QGroupBox(QStringLiteral("Project Format"), page->parentWidget());
    auto *formatLayout = new QVBoxLayout(formatGroup);
    FDPF = new QRadioButton(QStringLiteral("Dravex project file (DPF)"), formatGroup);
    FDPF->setObjectName(QStringLiteral("rbDPF"));
    FXML = new QRadioButton(QStringLiteral("XML file (Recommended)"), formatGroup);
    FXML->setObjectName(QStringLiteral("rbXML"));
    FXML->setChecked(true);
    FWithoutData = new QCheckBox(QStringLiteral("Export without project data"), formatGroup);
    FWithoutData->setObjectName(QStringLiteral("chWithoutData"));
    formatLayout->addWidget(FDPF);
    formatLayout->addWidget(FXML);
    formatLayout->addWidget(FWithoutData);
    page->addWidget(formatGroup);
    page->addStretch(1);

    page = AddPage(QStringLiteral("Page5"));
    AddText(page, QStringLiteral("Summary:"));
    AddText(page, QStringLiteral("Check export contents and press Next button to begin export."));
    FSummary = new QPlainTextEdit(page->parentWidget());
    FSummary->setObjectName(QStringLiteral("memoSummary"));
    FSummary->setReadOnly(true);
    page->addWidget(FSummary, 1);

    page = AddPage(QStringLiteral("Page6"));
    auto *progressGroup = new QGroupBox(QStringLiteral("Export progress"), page->parentWidget());
    auto *progressLayout = new QVBoxLayout(progressGroup);
    FStatus = new QLabel(progressGroup);
    FStatus->setObjectName(QStringLiteral("lblStatus"));
    FProgress = new QProgressBar(progressGroup);
    FProgress->setObjectName(QStringLiteral("prbProgress"));
    progressLayout->addWidget(FStatus);
    progressLayout->addWidget(FProgress);
    page->addWidget(progressGroup);
    auto *prePostGroup = new QGroupBox(QStringLiteral("Pre-post export actions"), page->parentWidget());
    auto *prePostLayout = new QVBoxLayout(prePostGroup);
    FPrePostResults = new QPlainTextEdit(prePostGroup);
    FPrePostResults->setObjectName(QStringLiteral("moPrePostResults"));
    FPrePostResults->setReadOnly(true);
    prePostLayout->addWidget(FPrePostResults);
    page->addWidget(prePostGroup, 1);

    const struct {
        const char *page, *text, *list, *buttons;
    } itemPages[] = {
        {"SelectIncludesPage",
         "Select list of includes(INC) that must be deployed with project (the first installation it is recommended "
         "to select all includes):",
         "lvIncludes", "Includes"},
        {"SelectRoutinesPage",
         "Select list of routines(MAC, INT, BAS) that must be deployed with project (the first installation it is "
         "recommended to select all routines):",
         "lvRoutines", "Routines"},
        {"SelectGlobalsPage",
         "Select list of globals that must be deployed with project (the first installation it is recommended to "
         "select all globals):",
         "lvGlobals", "Globals"},
        {"SelectCSPPage",
         "Select list of CSPs that must be deployed with project (the first installation it is recommended to select "
         "all CSPs):",
         "lvCSP", "CSP"},
    };
    QTreeWidget **lists[] = {&FIncludeList, &FRoutineList, &FGlobalList, &FCSPList};
    for (int i = 0; i < 4; ++i)
        *lists[i] = AddCheckList(AddPage(QString::fromLatin1(itemPages[i].page)), QString::fromLatin1(itemPages[i].text),
                                 QString::fromLatin1(itemPages[i].list), QString::fromLatin1(itemPages[i].buttons));

    SetPageList(pgClasses, FClassList);
    SetPageList(pgPictures, FPictureList);
    SetPageList(pgIncludes, FIncludeList);
    SetPageList(pgRoutines, FRoutineList);
    SetPageList(pgGlobals, FGlobalList);
    SetPageList(pgCSP, FCSPList);

    connect(btnNext(), &QPushButton::clicked, this, &TProjectExportForm::btnNextClick);
    connect(btnBack(), &QPushButton::clicked, this, &TProjectExportForm::btnBackClick);
    connect(FDPF, &QRadioButton::clicked, this, &TProjectExportForm::rbDPFClick);
    connect(FXML, &QRadioButton::clicked, this, &TProjectExportForm::rbDPFClick);
    connect(browse, &QPushButton::clicked, this, &TProjectExportForm::sbSelectFileClick);
    connect(FFileName, &QLineEdit::textChanged, this, &TProjectExportForm::edtFileNameChange);
}

void TProjectExportForm::SetProject(TKorvelProject *project)
{
    FProject = project;
    for (QTreeWidget *list : {FClassList, FPictureList, FIncludeList, FRoutineList, FGlobalList, FCSPList}) {
        list->clear();
        list->setUpdatesEnabled(false);
    }
    for (int i = 0; i < project->Forms.Count(); ++i) {
        const QString name = project->Forms[i].Name;
        TCacheClass *cls = FClasses->FindClass(name);
        if (!cls)
            throw EDravexUserError(QStringLiteral("Class '%1' not found!").arg(name));
        if (!cls->Loaded)
            FClasses->OpenServerClass(name, false);
        AddCheckedRow(FClassList, name, cls->Description);
    }
    for (int i = 0; i < project->Images.Count(); ++i)
        AddCheckedRow(FPictureList, project->Images[i].Name);
    for (int i = 0; i < project->Icons.Count(); ++i)
        AddCheckedRow(FPictureList, project->Icons[i].Name);
    for (int i = 0; i < project->Includes.Count(); ++i)
        AddCheckedRow(FIncludeList, project->Includes[i].Name);
    for (int i = 0; i < project->Routines.Count(); ++i)
        AddCheckedRow(FRoutineList, project->Routines[i].Name);
    for (int i = 0; i < project->Globals.Count(); ++i)
        AddCheckedRow(FGlobalList, project->Globals[i].Name);
    for (int i = 0; i < project->CSPPages.Count(); ++i)
        AddCheckedRow(FCSPList, project->CSPPages[i].Name);
    for (QTreeWidget *list : {FClassList, FPictureList, FIncludeList, FRoutineList, FGlobalList, FCSPList})
        list->setUpdatesEnabled(true);
}

QString TProjectExportForm::DefaultFileName() const
{
    const QString name = FProject->Name + (FDPF->isChecked() ? QStringLiteral(".dpf") : QStringLiteral(".xml"));
    const QString folder = FSettings->Get(kEximPath).toString();
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

bool TProjectExportForm::WithoutData() const { return FXML->isChecked() && FWithoutData->isChecked(); }

void TProjectExportForm::SetButtons()
{
    btnBack()->setEnabled(FStep != 0);
    btnNext()->setEnabled(FStep != LastStep());
}

void TProjectExportForm::btnNextClick()
{
    if (FStep >= LastStep())
        return;
    int target = NextShownStep(FStep, 1);
    if (FStep == FileStep) {
        const QString fileName = FFileName->text();
        const QString ext = extensionOf(fileName);
        if (ext != QLatin1String("dpf") && ext != QLatin1String("xml")) {
            MessageDlgCentered(
                QStringLiteral("The file name must end in \".dpf\" or \".xml\": %1").arg(fileName), mtError, mbOK);
            return;
        }
        if (QFileInfo::exists(fileName)
            && !ConfirmYesNo(QStringLiteral("File \"%1\" already exists.\r\nDo you want to replace it?").arg(fileName)))
            return;
        if (WithoutData())
            target = SummaryStep;
    }
    GoToStep(target);
    SetButtons();
    pmanProjectExportCheckButtons();
}

void TProjectExportForm::btnBackClick()
{
    if (FStep == 0)
        return;
    GoToStep(FStep == SummaryStep && WithoutData() ? FileStep : NextShownStep(FStep, -1));
    SetButtons();
}

void TProjectExportForm::pmanProjectExportCheckButtons()
{
    const QString page = CurrentPageName();
    if (page == QLatin1String("Page4")) {
        FXML->setChecked(true);
        rbDPFClick();
        btnNext()->setEnabled(!FFileName->text().isEmpty());
    } else if (page == QLatin1String("Page5")) {
        BuildSummary();
    } else if (page == QLatin1String("Page6")) {
        Export();
    }
}

void TProjectExportForm::BuildSummary()
{
    FSelClasses.clear();
    for (int i = 0; i < FClassList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = FClassList->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            FSelClasses << item->text(0) + QLatin1Char('=') + item->text(1);
    }
    FSelPictures = CheckedCaptions(FPictureList);
    FSelIncludes = CheckedCaptions(FIncludeList);
    FSelRoutines = CheckedCaptions(FRoutineList);
    FSelGlobals = CheckedCaptions(FGlobalList);
    FSelCSP = CheckedCaptions(FCSPList);

    QStringList classNames;
    for (const QString &line : std::as_const(FSelClasses))
        classNames << line.section(QLatin1Char('='), 0, 0);
    FSummary->setPlainText(SummaryText(FProject->Name, {{QStringLiteral("Classes for export:"), classNames},
                                                        {QStringLiteral("Includes for export:"), FSelIncludes},
                                                        {QStringLiteral("Routines for export:"), FSelRoutines},
                                                        {QStringLiteral("Globals for export:"), FSelGlobals},
                                                        {QStringLiteral("CSP pages for export:"), FSelCSP},
                                                        {QStringLiteral("Images for export:"), FSelPictures}}));
}

void TProjectExportForm::SetStatus(const QString &text)
{
    FStatus->setText(text);
    QCoreApplication::processEvents();
}

void TProjectExportForm::AddPrePostLine(const QString &line)
{
    FPrePostResults->appendPlainText(line);
    QCoreApplication::processEvents();
}

void TProjectExportForm::Export()
{
    const QString fileName = FFileName->text();
    if (!FShell->PrepareExportFile(fileName)) {
        GoToStep(FileStep);
        SetButtons();
        pmanProjectExportCheckButtons();
        return;
    }
    btnNext()->setEnabled(false);
    btnBack()->setEnabled(false);
    btnCancel()->setEnabled(false);
    SetStatus(QString());
    try {
        const QString ext = extensionOf(fileName);
        if (ext != QLatin1String("dpf") && ext != QLatin1String("xml"))
            throw EDravexUserError(QStringLiteral("The file name must end in \".dpf\" or \".xml\": %1").arg(fileName));
        // Written aside and put in place only when complete: a failed export leaves no
        // half-written project file, and an existing file stays as it was.
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            throw EDravexUserError(QStringLiteral("Can't create file %1: %2").arg(fileName, file.errorString()));
        if (ext == QLatin1String("dpf")) {
            TProjectTransferHooks hooks;
            FProgress->setRange(0, 100);
            hooks.Progress = [this](int percent) {
                FProgress->setValue(percent);
                QCoreApplication::processEvents();
            };
            QString success;
            hooks.Status = [&success](const QString &text) { success = text; };
            ExportProjectDpf(&file, FConnection, FProject->Name, FSelPictures, FSelClasses, FClasses, hooks);
            if (!file.commit())
                throw EDravexUserError(QStringLiteral("Can't write file %1: %2").arg(fileName, file.errorString()));
            SetStatus(success);
        } else if (!ExportProjectXml(file)) {
            file.cancelWriting();
        }
    } catch (const KorvelError &error) {
        SetStatus(QStringLiteral("The project was not exported."));
        MessageDlgCentered(error.message(), mtError, mbOK);
    }
    btnCancel()->setText(QStringLiteral("Exit"));
    btnCancel()->setEnabled(true);
}

bool TProjectExportForm::ExportProjectXml(QSaveFile &file)
{
    QDomDocument document = NewExportDocument(ExportDocumentKind::Projects);
    QDomElement root = document.documentElement();

    TKorvelProject copy(FProject->Name, FClassMode, FConnection);
    copy.HelpFile = FProject->HelpFile;
    copy.Title = FProject->Title;
    copy.MainForm = FProject->MainForm;
    copy.Icon = FProject->Icon;
    copy.Locale = FProject->Locale;
    copy.LogoImage = FProject->LogoImage;
    copy.LogoTime = FProject->LogoTime;
    copy.SingleInstance = FProject->SingleInstance;
    copy.PrePostRoutine = FProject->PrePostRoutine;
    copy.HookRoutine = FProject->HookRoutine;
    copy.AutoList = FProject->AutoList;
    for (int i = 0; i < FProject->StringTables.Count(); ++i)
        copy.StringTables.Add().Assign(FProject->StringTables[i]);
    for (const QString &line : std::as_const(FSelClasses)) {
        if (TFormItem *form = FProject->FindForm(line.section(QLatin1Char('='), 0, 0)))
            copy.Forms.Add().Assign(*form);
    }
    // Each selected item of a collection enters the copy's collection of the same kind.
    auto copySelected = [](const QStringList &names, auto &from, auto &to) {
        for (const QString &name : names) {
            if (auto *item = from.Find(name))
                to.Add().Assign(*item);
        }
    };
    copySelected(FSelRoutines, FProject->Routines, copy.Routines);
    copySelected(FSelIncludes, FProject->Includes, copy.Includes);
    copySelected(FSelGlobals, FProject->Globals, copy.Globals);
    copySelected(FSelCSP, FProject->CSPPages, copy.CSPPages);
    for (const QString &name : std::as_const(FSelPictures)) {
        const bool icon = name.toLower().endsWith(QLatin1String(".ico"));
        if (TImageItem *item = icon ? FProject->FindIcon(name) : FProject->FindImage(name))
            (icon ? copy.Icons : copy.Images).Add().Assign(*item);
    }

    if (!copy.PrePostRoutine.isEmpty() && FShell->RoutineExists(copy.PrePostRoutine)) {
        SetStatus(QStringLiteral("Compiling pre-post routine..."));
        TCacheRoutine::Compile(FConnection, copy.PrePostRoutine);
        if (!TCacheRoutine::ObjectCodeExists(FConnection, copy.PrePostRoutine)
            && !ConfirmYesNo(QStringLiteral("Pre-post routine \"%1\" is not compiled successfully.\r\n"
                                            "Do you wish to continue import process?")
                                 .arg(copy.PrePostRoutine))) {
            SetStatus(QStringLiteral("The export was cancelled: the pre-post routine did not compile."));
            return false;
        }
    }
    SetStatus(QStringLiteral("Process pre-post actions..."));
    FPrePostResults->clear();
    PrePostAction(false);

    TProjectXmlProgress progress;
    progress.SetRange = [this](int maximum) {
        FProgress->setRange(0, maximum);
        FProgress->setValue(0);
    };
    progress.Step = [this] {
        FProgress->setValue(FProgress->value() + 1);
        QCoreApplication::processEvents();
    };
    SetStatus(QStringLiteral("Export project items..."));
    if (!ExportProjectXML(root, copy, &progress))
        throw EDravexUserError(QStringLiteral("The project's items could not be written."));
    if (!WithoutData()) {
        SetStatus(QStringLiteral("Export project content..."));
        QList<TCacheClass *> classes;
        for (int i = 0; i < copy.Forms.Count(); ++i) {
            const QString name = copy.Forms[i].Name;
            TCacheClass *cls = FClasses->FindClass(name);
            if (!cls)
                throw EDravexUserError(QStringLiteral("Class '%1' not found!").arg(name));
            if (!cls->Loaded)
                FClasses->OpenServerClass(name, false);
            classes << cls;
        }
        if (!ExportProjectContentsXML(root, copy, classes, FConnection, &progress))
            throw EDravexUserError(QStringLiteral("The project's contents could not be written."));
    } else if (!ExportProjectPicturesXML(root, copy, FConnection, &progress)) {
        throw EDravexUserError(QStringLiteral("The project's pictures could not be written."));
    }
    root.appendChild(document.createTextNode(QStringLiteral("\n")));
    const QByteArray bytes = WriteExportDocument(document);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EDravexUserError(QStringLiteral("Can't write file %1: %2").arg(file.fileName(), file.errorString()));

    SetStatus(QStringLiteral("Process pre-post actions..."));
    PrePostAction(true);
    SetStatus(QStringLiteral("Project was exported successfully!"));
    return true;
}

void TProjectExportForm::PrePostAction(bool post)
{
    const QString routine = FProject->PrePostRoutine;
    if (routine.isEmpty() || FProject->Routines.IndexOf(routine) < 0 || !FShell->RoutineExists(routine)) {
        if (FPrePostResults->toPlainText().isEmpty())
            AddPrePostLine(QStringLiteral("Pre-post routine is not specified."));
        return;
    }
    const QStringList lines =
        RunPrePostCall(FConnection, post ? QStringLiteral("PostExport") : QStringLiteral("PreExport"),
                       post ? QStringLiteral("Runing post-export method...") : QStringLiteral("Runing pre-export method..."),
                       routine, FProject->Name);
    for (const QString &line : lines)
        AddPrePostLine(line);
    if (!post)
        AddPrePostLine(QString());
}

void TProjectExportForm::rbDPFClick()
{
    const bool binary = FDPF->isChecked();
    FWithoutData->setEnabled(!binary);
    const QString fileName = FFileName->text();
    FFileName->setText(fileName.isEmpty() ? DefaultFileName()
                                          : withExtension(fileName, binary ? QStringLiteral(".dpf") : QStringLiteral(".xml")));
}

void TProjectExportForm::sbSelectFileClick()
{
    QFileDialog dialog(this, QStringLiteral("Select file for export"));
    dialog.setObjectName(QStringLiteral("sdSelectFile"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList filters{QStringLiteral("Dravex project files (*.dpf)"), QStringLiteral("XML project (*.xml)")};
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.at(FDPF->isChecked() ? 0 : 1));
    const QFileInfo current(FFileName->text());
    if (!FFileName->text().isEmpty()) {
        dialog.setDirectory(current.absolutePath());
        dialog.selectFile(current.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const bool binary = dialog.selectedNameFilter() == filters.at(0);
    const QString chosen = withExtension(dialog.selectedFiles().constFirst(), binary ? QStringLiteral(".dpf") : QStringLiteral(".xml"));
    (binary ? FDPF : FXML)->setChecked(true);
    FWithoutData->setEnabled(!binary);
    FFileName->setText(chosen);
    FSettings->Set(kEximPath, QFileInfo(chosen).absolutePath());
}

void TProjectExportForm::edtFileNameChange()
{
    btnNext()->setEnabled(!FFileName->text().isEmpty());
}
