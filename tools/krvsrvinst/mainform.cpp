#include "tools/krvsrvinst/mainform.h"

#include "core/helpers.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "platform/installer/clock.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace mainform_p {
namespace {

const QString kConfigListText = QStringLiteral(
    "Wizard detected the following Cache' configurations installed on local computer. Please, select configuration "
    "where you want to install Dravex %1 server component to.");
const QString kNoConfigurationText = QStringLiteral(
    "Error occured - for successfull installation you need to have Cache' server installed on local machine. If you "
    "have remote Cache' server that you'd like to use with Dravex %1, please, refer to Installation Notes "
    "documentation for details on manual server components installation.");
const QString kFailureText = QStringLiteral(
    "Error(s) occured during server components installation.\r\n Please, contact DravexSoft support for error(s) "
    "diagnostics and fixing.");

// The edition whose server components are installed, by the programs beside the wizard.
QString editionIn(const QString &folder)
{
    const QDir dir(folder);
    const auto has = [&dir](const QString &program) {
        return QFileInfo(dir.filePath(program)).isFile() || QFileInfo(dir.filePath(program + QStringLiteral(".exe"))).isFile();
    };
    if (has(QStringLiteral("ostrel")))
        return QStringLiteral("Studio");
    if (has(QStringLiteral("krvdev")))
        return QStringLiteral("Korvel Developer");
    return {};
}

// The two states a configuration shows: image 0 not running, image 1 running.
QIcon stateIcon(bool running)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.setBrush(running ? QColor(0x2e, 0xa0, 0x43) : QColor(0xb0, 0xb0, 0xb0));
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(pixmap);
}

} // namespace
} // namespace mainform_p

TMainForm::TMainForm(TInstallerEnvironment environment, QWidget *parent)
    : QDialog(parent), FEnvironment(std::move(environment)), FUtils(FConnect, *FEnvironment.Clock)
{
    setObjectName(QStringLiteral("MainForm"));
    FProgramFolder = QDir(FEnvironment.ProgramFolder).absolutePath() + QLatin1Char('/');
    FEdition = mainform_p::editionIn(FProgramFolder);

    FConnect.SetServerAddress(QStringLiteral("127.0.0.1"));
    FConnect.SetHost(QStringLiteral("localhost"));
    FConnect.SetServerPort(7200);
    FConnect.SetNameSpace(QStringLiteral("%SYS"));
    FConnect.SetTimeOut(6000000);
    FConnect.SetRaiseBreakFlowError(true);
    FConnect.SetStoreSession(false);
    FConnect.OnTerminalOutput = [this](TMConnect *, const QByteArray &value) {
        if (!FStopped && !value.trimmed().isEmpty())
            LogProgress(fromServer(value));
    };

    TScriptItemInstaller::Host host;
    host.LogProgress = [this](const QString &text, int line) { return LogProgress(text, line); };
    host.Stopped = [this] { return FStopped; };
    host.ChooseNamespace = [this](const QString &label, const QStringList &namespaces, bool *useForAll) {
        return ChooseNamespace(label, namespaces, useForAll);
    };
    FItems = std::make_unique<TScriptItemInstaller>(FConnect, FUtils, std::move(host), FProgramFolder);

    BuildWidgets();
    FConfigList->setText(mainform_p::kConfigListText.arg(FEdition));
    SetPage(0);
    SetCancelMode(1);
}

TMainForm::~TMainForm()
{
    try {
        FConnect.SetActive(false);
    } catch (const std::exception &) {
    }
}

void TMainForm::BuildWidgets()
{
    setWindowTitle(QStringLiteral("Server Installation"));
    auto *outer = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    outer->addLayout(body, 1);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnlPicture"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    FPicture = new QLabel(panel);
    FPicture->setObjectName(QStringLiteral("imgWizard"));
    FPicture->setFixedSize(164, 314);
    FPicture->setAlignment(Qt::AlignCenter);
    panelLayout->addWidget(FPicture);
    body->addWidget(panel, 0, Qt::AlignTop);

    FPages = new QStackedWidget(this);
    FPages->setObjectName(QStringLiteral("nbWizard"));
    body->addWidget(FPages, 1);

    auto *welcome = new QWidget(FPages);
    welcome->setObjectName(QStringLiteral("First_Welcome"));
    auto *welcomeLayout = new QVBoxLayout(welcome);
    FWelcome = new QLabel(welcome);
    FWelcome->setObjectName(QStringLiteral("lblWelcome"));
    FWelcome->setWordWrap(true);
    FWelcome->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    welcomeLayout->addWidget(FWelcome, 1);
    FPages->addWidget(welcome);

    auto *configs = new QWidget(FPages);
    configs->setObjectName(QStringLiteral("Second-ConfigList"));
    auto *configsLayout = new QVBoxLayout(configs);
    FConfigList = new QLabel(configs);
    FConfigList->setObjectName(QStringLiteral("lblConfigList"));
    FConfigList->setWordWrap(true);
    configsLayout->addWidget(FConfigList);
    auto *headingRow = new QHBoxLayout;
    auto *heading = new QLabel(QStringLiteral("Configurations:"), configs);
    headingRow->addWidget(heading);
    headingRow->addStretch();
    FRefresh = new QPushButton(QStringLiteral("Refresh status"), configs);
    FRefresh->setObjectName(QStringLiteral("btnRefreshStatus"));
    headingRow->addWidget(FRefresh);
    configsLayout->addLayout(headingRow);
    FConfigurations = new QTreeWidget(configs);
    FConfigurations->setObjectName(QStringLiteral("lvConfigurations"));
    FConfigurations->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Status"), QStringLiteral("Folder")});
    FConfigurations->setRootIsDecorated(false);
    FConfigurations->setSelectionBehavior(QAbstractItemView::SelectRows);
    FConfigurations->setSelectionMode(QAbstractItemView::SingleSelection);
    FConfigurations->setAllColumnsShowFocus(true);
    FConfigurations->setColumnWidth(0, 110);
    FConfigurations->setColumnWidth(1, 80);
    FConfigurations->header()->setStretchLastSection(true);
    heading->setBuddy(FConfigurations);
    configsLayout->addWidget(FConfigurations, 1);
    FReinstall = new QCheckBox(QStringLiteral("Reinstall ZQRVXD server routine"), configs);
    FReinstall->setObjectName(QStringLiteral("chbReinstallZQRVXD"));
    FReinstall->setChecked(true);
    configsLayout->addWidget(FReinstall);
    FPages->addWidget(configs);

    auto *progress = new QWidget(FPages);
    progress->setObjectName(QStringLiteral("Third_InstallProgress"));
    auto *progressLayout = new QVBoxLayout(progress);
    auto *progressLabel = new QLabel(QStringLiteral("Setup progress:"), progress);
    progressLayout->addWidget(progressLabel);
    FMemo = new QPlainTextEdit(progress);
    FMemo->setObjectName(QStringLiteral("MemoSetupProgress"));
    FMemo->setReadOnly(true);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    progressLabel->setBuddy(FMemo);
    progressLayout->addWidget(FMemo, 1);
    FPages->addWidget(progress);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    FBack = new QPushButton(QStringLiteral("< Back"), this);
    FBack->setObjectName(QStringLiteral("btnBack"));
    FNext = new QPushButton(QStringLiteral("Next >"), this);
    FNext->setObjectName(QStringLiteral("btnNext"));
    FNext->setDefault(true);
    FCancel = new QPushButton(QStringLiteral("Exit"), this);
    FCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(FBack);
    buttons->addWidget(FNext);
    buttons->addSpacing(12);
    buttons->addWidget(FCancel);
    outer->addLayout(buttons);

    connect(FBack, &QPushButton::clicked, this, [this] { btnBackClick(); });
    connect(FNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(FRefresh, &QPushButton::clicked, this, [this] { RefreshConfigurations(); });
    connect(FConfigurations, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateNext(); });
    connect(FConfigurations, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (FNext->isEnabled())
            btnNextClick();
    });

    setTabOrder(FConfigurations, FReinstall);
    setTabOrder(FReinstall, FRefresh);
    setTabOrder(FRefresh, FBack);
    setTabOrder(FBack, FNext);
    setTabOrder(FNext, FCancel);

    FNamespaceDialog = new TfrmChooseNamespace(this);
    resize(620, 390);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TMainForm::FormShow()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        FScript.Load(FEnvironment.ScriptFileName);
    } catch (const std::exception &) {
        QApplication::restoreOverrideCursor();
        FScriptFailed = true;
        MessageDlgCentered(QStringLiteral("Error in XML file. Application will be closed."), mtError, mbOK);
        QTimer::singleShot(0, this, [this] { CloseWizard(); });
        return;
    }
    QApplication::restoreOverrideCursor();
    setWindowTitle(FScript.ApplicationName);
    FWelcome->setText(FScript.Description);
    FPicture->setPixmap(QPixmap::fromImage(FScript.Picture));
    FItems->RememberedNamespace.clear();
}

int TMainForm::PageIndex() const
{
    return FPages->currentIndex();
}

void TMainForm::SetPage(int index)
{
    const bool entering = FPages->currentIndex() != index;
    FPages->setCurrentIndex(index);
    FBack->setEnabled(index != 0);
    FNext->setEnabled(index != FPages->count() - 1 && !FStopped);
    if (entering && index == 1)
        RefreshConfigurations();
    if (entering && index == 2)
        SetCancelMode(1);
    if (index == 1)
        UpdateNext();
}

void TMainForm::UpdateNext()
{
    if (PageIndex() == 1 && !FRunning)
        FNext->setEnabled(!FConfigurations->selectedItems().isEmpty());
}

void TMainForm::SetCancelMode(int mode)
{
    FCancelMode = mode;
    FCancel->setText(mode == 0 ? QStringLiteral("Stop") : QStringLiteral("Exit"));
}

void TMainForm::EnableNavigation(bool enabled)
{
    FNext->setEnabled(enabled);
    FBack->setEnabled(enabled);
}

int TMainForm::LogProgress(const QString &text, int line)
{
    QString entry = text;
    if (entry.endsWith(QLatin1String("\r\n")))
        entry.chop(2);
    int index = line;
    if (line >= 0 && line < FLog.size()) {
        FLog[line] += QLatin1Char('\t') + entry;
    } else {
        FLog.append(entry);
        index = int(FLog.size()) - 1;
    }
    QString shown = FLog.join(QLatin1Char('\n'));
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // A tab after a text that ends on a tab stop would show as nothing at all.
    shown.replace(QLatin1Char('\t'), QLatin1Char(' '));
    FMemo->setPlainText(shown);
    FMemo->verticalScrollBar()->setValue(FMemo->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    return index;
}

QString TMainForm::StatusText(int status)
{
    switch (status) {
    case csRunning:
        return QStringLiteral("Running");
    case csStartingStopping:
        return QStringLiteral("Starting/Stoping");
    case csStopped:
        return QStringLiteral("Stopped");
    default:
        return QStringLiteral("Unknown");
    }
}

void TMainForm::RefreshConfigurations()
{
    FChosen = nullptr;
    FWrappers.clear();
    FConfigurations->clear();
    if (FEnvironment.Configurations) {
        for (const QString &name : FEnvironment.Configurations->Names()) {
            if (auto control = FEnvironment.Configurations->Open(name))
                FWrappers.push_back(std::move(control));
        }
    }
    if (FWrappers.empty()) {
        MessageDlgCentered(mainform_p::kNoConfigurationText.arg(FEdition), mtError, mbOK);
        SetPage(0);
        return;
    }
    QTreeWidgetItem *select = nullptr;
    for (size_t i = 0; i < FWrappers.size(); ++i) {
        IServerConfigControl &control = *FWrappers[i];
        const int status = control.Status();
        auto *row = new QTreeWidgetItem(FConfigurations, {control.Name(), StatusText(status), control.Configuration().Folder});
        row->setData(0, Qt::UserRole, int(i));
        row->setIcon(0, mainform_p::stateIcon(status == csRunning));
        // The last configuration that does not run is offered.
        if (status != csRunning)
            select = row;
    }
    if (select)
        FConfigurations->setCurrentItem(select);
    FConfigurations->resizeColumnToContents(0);
    FConfigurations->setColumnWidth(0, qMax(FConfigurations->columnWidth(0) + 8, 110));
    UpdateNext();
}

IServerConfigControl *TMainForm::SelectedConfiguration() const
{
    const QList<QTreeWidgetItem *> rows = FConfigurations->selectedItems();
    if (rows.isEmpty())
        return nullptr;
    const int index = rows.first()->data(0, Qt::UserRole).toInt();
    return index >= 0 && size_t(index) < FWrappers.size() ? FWrappers[size_t(index)].get() : nullptr;
}

void TMainForm::btnNextClick()
{
    if (PageIndex() == 1) {
        RunInstallation();
        return;
    }
    if (PageIndex() < FPages->count() - 1)
        SetPage(PageIndex() + 1);
}

void TMainForm::btnBackClick()
{
    if (PageIndex() > 0)
        SetPage(PageIndex() - 1);
}

void TMainForm::RunInstallation()
{
    IServerConfigControl *chosen = SelectedConfiguration();
    if (!chosen || FRunning)
        return;
    const int status = chosen->Status();
    FStopOthers = status != csRunning;
    if (FStopOthers) {
        // The question names the configurations it will stop, before anything is stopped.
        QStringList running;
        for (const auto &other : FWrappers) {
            if (other.get() != chosen && other->Status() != csStopped)
                running.append(other->Name());
        }
        QString question = QStringLiteral("Selected Cache' configuration is %1.\r\nWizard will shutdown all running "
                                          "configurations and start selected one.\r\n")
                               .arg(StatusText(status).toLower());
        if (!running.isEmpty())
            question += QStringLiteral("Configurations to be stopped: %1.\r\n").arg(running.join(QStringLiteral(", ")));
        question += QStringLiteral("Do you want to proceed?");
        if (MessageDlgCentered(question, mtConfirmation, mbYesNo, QStringLiteral("Stopping Cache'...")) != mrYes)
            return;
    }
    FChosen = chosen;
    FConnect.SetServerPort(chosen->Configuration().DispatcherPort);
    FUtils.SetExecutors(FEnvironment.ExecutorsFor ? FEnvironment.ExecutorsFor(chosen->Configuration())
                                                  : TBootstrapExecutorFactory());
    FRunning = true;
    SetPage(2);
    SetCancelMode(0);
    FStopped = false;

    bool success = InstallDispatcher() && !FStopped;
    if (success) {
        success = InstallScriptItems() && !FStopped;
        FFinished = success;
    }
    FRunning = false;
    EnableNavigation(false);
    if (FStopped) {
        LogProgress(QStringLiteral("Interrupted by user."));
        SetCancelMode(1);
        FBack->setEnabled(true);
    } else if (success) {
        SetCancelMode(2);
        LogProgress(QStringLiteral("Server installation successful."));
        MessageDlgCentered(QStringLiteral("Congratulations! %1 server components were installed successfully.\r\nNow you can run %1.")
                               .arg(FScript.ApplicationName),
                           mtInformation, mbOK);
    }
}

bool TMainForm::InstallDispatcher()
{
    IClock &clock = *FEnvironment.Clock;
    bool ok = true;
    const auto settle = [&] { ok = ok && !FStopped; };
    FCancel->setFocus();
    EnableNavigation(false);
    FLog.clear();
    FMemo->clear();

    // Stop every other configuration that runs, then start the chosen one.
    if (FStopOthers) {
        FCancel->setEnabled(false);
        for (const auto &other : FWrappers) {
            if (other.get() == FChosen || other->Status() == csStopped)
                continue;
            const int line = LogProgress(QStringLiteral("Stopping %1...").arg(other->Name()));
            const bool stopped = other->Control(QStringLiteral("stop")) == 0;
            LogProgress(stopped ? TWizardUtils::DoneMessage() : other->LastError(), line);
            ok = ok && stopped;
        }
        const int line = LogProgress(QStringLiteral("Starting %1...").arg(FChosen->Name()));
        const bool started = FChosen->Control(QStringLiteral("start")) == 0;
        LogProgress(started ? TWizardUtils::DoneMessage() : FChosen->LastError(), line);
        ok = ok && started;
        FCancel->setEnabled(true);
    }
    settle();

    const bool reinstall = FReinstall->isChecked();
    const bool installedBefore = ok && FUtils.IsDispatcherInstalled();
    bool installed = installedBefore;
    const int version = ok ? FUtils.GetServerMajorVersion() : 4;
    // Only the package's own load file, beside the program.
    const QString loadFile = FProgramFolder + TWizardUtils::DispatcherFileName(version);

    // The load file is looked for before a running dispatcher is stopped for it.
    QString message;
    if (ok && !TWizardUtils::CheckFile(loadFile, &message)) {
        LogProgress(message);
        ok = false;
    }
    if (reinstall && ok && installed) {
        const int line = LogProgress(QStringLiteral("Stopping ZQRVXD ..."));
        clock.Wait(2000);
        FUtils.ExecuteViaVisM(QStringLiteral("%SYS"), QByteArrayLiteral("d HALT^%ZQRVXD"), &message);
        LogProgress(message, line);
        clock.Wait(1000);
    }
    settle();

    if ((reinstall || !installed) && ok) {
        const int line = LogProgress(QStringLiteral("Importing and compiling ZQRVXD..."));
        // The old dispatcher stays until the new one has loaded over it: nothing is removed first,
        // and the load's own answer says whether it loaded.
        QByteArray p0;
        bool loaded = FUtils.ExecuteViaVisM(QStringLiteral("%SYS"), TWizardUtils::DispatcherLoadCommand(version, loadFile),
                                            &message, &p0);
        if (loaded && !TWizardUtils::DispatcherLoadSucceeded(version, p0)) {
            loaded = false;
            message = QStringLiteral("Error: the dispatcher did not load (%1).").arg(fromServer(p0));
        }
        LogProgress(message, line);
        installed = loaded && FUtils.IsDispatcherInstalled();
        ok = installed;
    }
    settle();

    int runningLine = -1;
    if (installed && ok) {
        if (reinstall || !installedBefore) {
            MessageDlgCentered(QStringLiteral("ZQRVXD server will be started without authorization now. Restart it with "
                                              "authorization after installation finishing.\r\nFor details please refer "
                                              "ZQRVXD server administration manual (zqradmin.htm file in %1 installation "
                                              "folder).")
                                   .arg(FScript.ApplicationName),
                               mtWarning, mbOK);
            runningLine = LogProgress(QStringLiteral("Running ZQRVXD..."));
        }
        FUtils.StartDispatcher();
        try {
            FUtils.EnsureConnected();
        } catch (const std::exception &) {
            ok = false;
        }
    } else {
        if (!FStopped)
            LogProgress(QStringLiteral("Error: ZQRVXD server is not installed."));
        ok = false;
    }
    settle();

    if (ok) {
        clock.Wait(1000);
        for (int round = 0; round < 7; ++round) {
            if (FStopped) {
                ok = false;
                break;
            }
            if (FUtils.IsDispatcherRunning())
                break;
            if (runningLine >= 0)
                LogProgress(QStringLiteral("."), runningLine);
            FUtils.StartDispatcher();
            clock.Wait(2000);
            try {
                FUtils.EnsureConnected();
            } catch (const std::exception &) {
                ok = false;
            }
            clock.Wait(2000);
        }
        settle();
        if (ok) {
            const bool running = FUtils.IsDispatcherRunning();
            LogProgress(running ? TWizardUtils::DoneMessage() : QStringLiteral("Error: Unable to run %ZQRVXD server."),
                        runningLine);
            ok = running;
        }
    }
    if (ok)
        ok = FUtils.EnsureConnected();
    settle();

    if (!ok && !FStopped) {
        LogProgress(QStringLiteral("Unable to connect to ZQRVXD server."));
        SetCancelMode(1);
        MessageDlgCentered(mainform_p::kFailureText, mtError, mbOK);
    }
    SetPage(2);
    return ok && !FStopped;
}

bool TMainForm::InstallScriptItems()
{
    EnableNavigation(false);
    const bool ok = FItems->InstallScriptItems(FScript.Items);
    if (!ok && !FStopped) {
        SetCancelMode(2);
        MessageDlgCentered(mainform_p::kFailureText, mtError, mbOK);
    }
    return ok;
}

QString TMainForm::ChooseNamespace(const QString &label, const QStringList &namespaces, bool *useForAll)
{
    if (FEnvironment.ChooseNamespace)
        return FEnvironment.ChooseNamespace(label, namespaces, useForAll);
    FNamespaceDialog->Prepare(label, namespaces);
    FNamespaceDialog->exec();
    *useForAll = FNamespaceDialog->UseForAll();
    return FNamespaceDialog->ChosenNamespace();
}

void TMainForm::btnCancelClick()
{
    switch (FCancelMode) {
    case 0:
        if (MessageDlgCentered(QStringLiteral("ZQRVXD server installation is not complete. If you stop the installation "
                                              "process now,\r\nthe server will not be installed properly.\r\n\r\nStop "
                                              "installation process?"),
                               mtConfirmation, mbYesNo, QStringLiteral("Stop Server installation process"))
            == mrYes) {
            FStopped = true;
            if (FConnect.Active()) {
                LogProgress(QStringLiteral("Stopping..."));
                try {
                    FConnect.SetActive(false);
                } catch (const std::exception &) {
                }
                FEnvironment.Clock->Wait(500);
            }
        }
        break;
    case 1:
        if (FFinished
            || MessageDlgCentered(QStringLiteral("ZQRVXD server installation is not complete. If you quit the Wizard "
                                                 "program now,\r\nthe server will not be installed.\r\n\r\nExit "
                                                 "Installation Wizard?"),
                                  mtConfirmation, mbYesNo, QStringLiteral("Exit Server Installation Wizard"))
                   == mrYes)
            CloseWizard();
        break;
    default:
        CloseWizard();
        break;
    }
}

void TMainForm::CloseWizard()
{
    try {
        FConnect.SetActive(false);
    } catch (const std::exception &) {
    }
    FWrappers.clear();
    FChosen = nullptr;
    QDialog::done(FFinished ? QDialog::Accepted : QDialog::Rejected);
}

void TMainForm::reject()
{
    // Escape and the window's close button act as the third button does (closing the window
    // reaches here too).
    btnCancelClick();
}
