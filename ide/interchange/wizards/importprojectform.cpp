#include "ide/interchange/wizards/importprojectform.h"
#include "ide/interchange/wizards/wizardform.h"

#include "core/errors.h"
#include "core/prompts.h"
#include "core/vregistry.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/interchange/projectimport.h"
#include "ide/interchange/wizards/compileoptionsform.h"
#include "ide/interchange/wizards/shellservices.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The hourglass while a file is read, restored however the reading ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TImportProjectForm::TImportProjectForm(TMConnect *connection, TVRegistry *settings, QWidget *parent)
    : TWizardForm(QStringLiteral("Project Import Wizard"), {0, 1, 2, 7, 6, 8, 9, 3, 4, 5}, parent),
      FImport(std::make_unique<TProjectImport>(connection)), FSettings(settings)
{
    QVBoxLayout *page = AddPage(QStringLiteral("Page1"));
    for (const char *text :
         {"Welcome to Import Project Wizard. It will guide you through process of installing your application for "
          "further development or executing.",
          "Click Next button to continue.", "Note. You can exit Wizard at any step by pressing Cancel button.",
          "Note. If the project with the same name exists, it will be overwritten."})
        AddText(page, QString::fromLatin1(text));
    page->addStretch(1);

    page = AddPage(QStringLiteral("Page2"));
    AddText(page, QStringLiteral("Select filename to load project information:"));
    auto *fileRow = new QHBoxLayout;
    FFileName = new QLineEdit(page->parentWidget());
    FFileName->setObjectName(QStringLiteral("edtFileName"));
    auto *browse = new QPushButton(QStringLiteral("..."), page->parentWidget());
    browse->setObjectName(QStringLiteral("sbSelectFile"));
    browse->setAutoDefault(false);
    fileRow->addWidget(FFileName, 1);
    fileRow->addWidget(browse);
    page->addLayout(fileRow);
    page->addStretch(1);

    FLists[ilClasses] = AddCheckList(AddPage(QStringLiteral("Page3")), QStringLiteral("Select list of classes for import:"),
                                     QStringLiteral("lstClasses"), QStringLiteral("Classes"));
    FLists[ilPictures] = AddCheckList(AddPage(QStringLiteral("Page4")), QStringLiteral("Select list of pictures for import:"),
                                      QStringLiteral("lstPictures"), QStringLiteral("Pictures"));

    page = AddPage(QStringLiteral("Page5"));
    AddText(page, QStringLiteral("Summary:"));
    AddText(page, QStringLiteral("Check import contents and press Next button to begin import."));
    FSummary = new QPlainTextEdit(page->parentWidget());
    FSummary->setObjectName(QStringLiteral("memoSummary"));
    FSummary->setReadOnly(true);
    page->addWidget(FSummary, 1);
    auto *compileRow = new QHBoxLayout;
    FCompileProject = new QCheckBox(QStringLiteral("Compile Project After Import"), page->parentWidget());
    FCompileProject->setObjectName(QStringLiteral("cbCompileProject"));
    auto *options = new QPushButton(QStringLiteral("Compile Options..."), page->parentWidget());
    options->setObjectName(QStringLiteral("btnCompileOptions"));
    options->setAutoDefault(false);
    compileRow->addWidget(FCompileProject);
    compileRow->addStretch(1);
    compileRow->addWidget(options);
    page->addLayout(compileRow);

    page = AddPage(QStringLiteral("Page6"));
    auto *statusGroup = new QGroupBox(QStringLiteral(" Import status "), page->parentWidget());
    auto *statusLayout = new QVBoxLayout(statusGroup);
    FStatus = new QListWidget(statusGroup);
    FStatus->setObjectName(QStringLiteral("lbImportStatus"));
    FStatus->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *copy = new QAction(QStringLiteral("&Copy To Clipboard"), FStatus);
    copy->setObjectName(QStringLiteral("CopyToClipboard1"));
    FStatus->addAction(copy);
    statusLayout->addWidget(FStatus);
    page->addWidget(statusGroup, 1);
    auto *progressGroup = new QGroupBox(QStringLiteral("Import progress"), page->parentWidget());
    auto *progressLayout = new QVBoxLayout(progressGroup);
    FProgress = new QProgressBar(progressGroup);
    FProgress->setObjectName(QStringLiteral("prbProgress"));
    FProgress->setRange(0, 100);
    progressLayout->addWidget(FProgress);
    page->addWidget(progressGroup);

    FLists[ilRoutines] = AddCheckList(AddPage(QStringLiteral("SelectRoutines")),
                                      QStringLiteral("Select list of routines(MAC, INT, BAS) for import:"),
                                      QStringLiteral("lvRoutines"), QStringLiteral("Routines"));
    FLists[ilIncludes] = AddCheckList(AddPage(QStringLiteral("SelectIncludes")),
                                      QStringLiteral("Select list of includes(INC) for import:"),
                                      QStringLiteral("lvIncludes"), QStringLiteral("Includes"));
    FLists[ilGlobals] = AddCheckList(AddPage(QStringLiteral("SelectGlobals")),
                                     QStringLiteral("Select list of globals for import:"), QStringLiteral("lvGlobals"),
                                     QStringLiteral("Globals"));
    FLists[ilCSPPages] = AddCheckList(AddPage(QStringLiteral("SelectCSPs")), QStringLiteral("Select list of CSPs for import:"),
                                      QStringLiteral("lvCSP"), QStringLiteral("CSP"));
    SetPageList(pgClasses, FLists[ilClasses]);
    SetPageList(pgPictures, FLists[ilPictures]);
    SetPageList(pgRoutines, FLists[ilRoutines]);
    SetPageList(pgIncludes, FLists[ilIncludes]);
    SetPageList(pgGlobals, FLists[ilGlobals]);
    SetPageList(pgCSP, FLists[ilCSPPages]);

    FImport->OnLogLines = [this](const QStringList &lines) {
        FStatus->addItems(lines);
        if (FStatus->count() > 1)
            FStatus->setCurrentRow(FStatus->count() - 1);
        QCoreApplication::processEvents();
    };
    FImport->OnProgress = [this](int percent) {
        FProgress->setValue(percent);
        QCoreApplication::processEvents();
    };

    connect(btnNext(), &QPushButton::clicked, this, &TImportProjectForm::btnNextClick);
    connect(btnBack(), &QPushButton::clicked, this, &TImportProjectForm::btnBackClick);
    connect(browse, &QPushButton::clicked, this, &TImportProjectForm::sbSelectFileClick);
    connect(FFileName, &QLineEdit::textChanged, this, &TImportProjectForm::edtFileNameChange);
    connect(options, &QPushButton::clicked, this, &TImportProjectForm::Button1Click);
    connect(copy, &QAction::triggered, this, &TImportProjectForm::CopyToClipboard1Click);
}

TImportProjectForm::~TImportProjectForm() = default;

void TImportProjectForm::BindEvents(IProjectImportEvents *events)
{
    FImport->OnImportClass = [events](std::unique_ptr<TCacheClass> cls, TKorvelProject &project, int kind) {
        events->ProjectClassImported(std::move(cls), project, kind);
    };
    FImport->OnRoutineImported = [events] { events->ProjectRoutineImported(); };
    FImport->OnGlobalImported = [events] { events->ProjectGlobalImported(); };
    FImport->OnCSPImported = [events] { events->ProjectCSPImported(); };
}

QTreeWidget *TImportProjectForm::ListOf(int list) const { return FLists[list]; }

void TImportProjectForm::SetButtons()
{
    const int status = LastStep();
    btnBack()->setEnabled(FStep != 0 && FStep != status);
    btnNext()->setEnabled(FStep != status);
}

bool TImportProjectForm::LoadProjectFile()
{
    btnNext()->setEnabled(false);
    bool loaded = false;
    {
        WaitCursor wait;
        try {
            FImport->FileName = FFileName->text();
            loaded = FImport->LoadProjectFile();
        } catch (const KorvelError &error) {
            MessageDlgCentered(error.message(), mtError, mbOK);
        }
    }
    for (int i = 0; i < ImportListCount; ++i) {
        QTreeWidget *list = ListOf(i);
        list->clear();
        for (const TProjectListRow &row : FImport->Rows(TImportList(i)))
            AddCheckedRow(list, row.Caption, row.Value);
    }
    btnNext()->setEnabled(true);
    return loaded;
}

void TImportProjectForm::btnNextClick()
{
    if (CurrentPageName() == QLatin1String("Page2")) {
        const QString fileName = FFileName->text();
        if (fileName.isEmpty()) {
            InfoMessage(QStringLiteral("You need define filename!"));
            return;
        }
        if (!QFileInfo::exists(fileName)) {
            InfoMessage(QStringLiteral("File %1 does not exist.").arg(fileName));
            return;
        }
    }
    if (FStep >= LastStep())
        return;
    if (FStep == FileStep && !LoadProjectFile()) {
        GoToStep(FileStep);
        SetButtons();
        pmanProjectExportCheckButtons();
        return;
    }
    GoToStep(NextShownStep(FStep, 1));
    SetButtons();
    pmanProjectExportCheckButtons();
}

void TImportProjectForm::btnBackClick()
{
    if (FStep == 0 || FStep == LastStep())
        return;
    GoToStep(NextShownStep(FStep, -1));
    SetButtons();
}

void TImportProjectForm::pmanProjectExportCheckButtons()
{
    const QString page = CurrentPageName();
    if (page == QLatin1String("Page2")) {
        btnNext()->setEnabled(!FFileName->text().isEmpty());
    } else if (page == QLatin1String("Page5")) {
        for (int i = 0; i < ImportListCount; ++i) {
            QList<TProjectListRow> &rows = FImport->Rows(TImportList(i));
            const QTreeWidget *list = ListOf(i);
            for (int r = 0; r < rows.size() && r < list->topLevelItemCount(); ++r)
                rows[r].Checked = list->topLevelItem(r)->checkState(0) == Qt::Checked;
        }
        FImport->CollectSelected();
        const std::pair<const char *, TImportList> groups[] = {
            {"Classes for import:", ilClasses}, {"Includes for import:", ilIncludes},
            {"Routines for import:", ilRoutines}, {"Globals for import:", ilGlobals},
            {"CSP pages for import:", ilCSPPages}, {"Images for import:", ilPictures}};
        QList<std::pair<QString, QStringList>> summary;
        for (const auto &[heading, list] : groups)
            summary.append({QString::fromLatin1(heading), FImport->Selected(list)});
        FSummary->setPlainText(SummaryText(FImport->ProjectName(), summary));
    } else if (page == QLatin1String("Page6")) {
        btnNext()->setEnabled(false);
        btnBack()->setEnabled(false);
        btnCancel()->setEnabled(false);
        FImport->CompileOptions = FSettings ? FSettings->Get(QStringLiteral("CompileOptions")).toString() : QString();
        try {
            FImport->RunImport(FCompileProject->isChecked());
        } catch (const KorvelError &error) {
            MessageDlgCentered(error.message(), mtError, mbOK);
        }
        btnCancel()->setText(QStringLiteral("Exit"));
        btnCancel()->setEnabled(true);
    }
}

void TImportProjectForm::sbSelectFileClick()
{
    QFileDialog dialog(this, QStringLiteral("Select file for import"));
    dialog.setObjectName(QStringLiteral("odSelectFile"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters{QStringLiteral("Dravex project files (*.dpf)"), QStringLiteral("XML project (*.xml)"),
                              QStringLiteral("All Files (*.dpf *.xml)")};
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.at(1));
    if (FSettings)
        dialog.setDirectory(FSettings->Get(kEximPath).toString());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString chosen = dialog.selectedFiles().constFirst();
    FFileName->setText(chosen);
    if (FSettings)
        FSettings->Set(kEximPath, QFileInfo(chosen).absolutePath());
}

void TImportProjectForm::edtFileNameChange()
{
    btnNext()->setEnabled(!FFileName->text().isEmpty());
}

void TImportProjectForm::Button1Click()
{
    TCompileOptionsForm form(FSettings, this);
    form.exec();
}

void TImportProjectForm::CopyToClipboard1Click()
{
    QStringList lines;
    for (int i = 0; i < FStatus->count(); ++i)
        lines << FStatus->item(i)->text() + QStringLiteral("\r\n");
    QApplication::clipboard()->setText(lines.join(QString()));
}
