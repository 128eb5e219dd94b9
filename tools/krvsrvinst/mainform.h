#pragma once
// TMainForm: the server installation wizard. Three pages: the welcome text of the installation
// script; the database server configurations of this computer, to pick the one to install into;
// the progress of the run. The run stops the other running configurations and starts the chosen
// one (after naming them and asking), installs or reinstalls the request dispatcher through the
// configuration's terminal tool, starts it, connects to it, and installs the script's items
// (TScriptItemInstaller). Every wait goes through the environment's clock, which keeps the
// window working, so Stop can be pressed at any time; each step looks at it before it goes on.
//
// Cancel modes of the third button: 0 a run is in progress ("Stop", asks first), 1 idle and not
// finished ("Exit", asks unless finished), 2 finished or failed ("Exit").

#include "core/mconnect.h"
#include "platform/installer/bootstrapexecutor.h"
#include "platform/installer/serverconfig.h"
#include "tools/krvsrvinst/choosenamespaceform.h"
#include "tools/krvsrvinst/scriptitems.h"
#include "tools/krvsrvinst/wizardutils.h"
#include "tools/krvsrvinst/xmlwizard.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class IClock;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

struct TInstallerEnvironment {
    // The program's folder: the dispatcher's load files and the script's item files are there.
    QString ProgramFolder;
    QString ScriptFileName;
    IServerConfigurations *Configurations = nullptr; // not owned
    // The executors of a configuration (its terminal tool).
    std::function<TBootstrapExecutorFactory(const TServerConfiguration &)> ExecutorsFor;
    IClock *Clock = nullptr; // not owned
    // The namespace question; empty: the wizard's own namespace dialog.
    std::function<QString(const QString &label, const QStringList &namespaces, bool *useForAll)> ChooseNamespace;
};

class TMainForm : public QDialog {
    Q_OBJECT
public:
    explicit TMainForm(TInstallerEnvironment environment, QWidget *parent = nullptr);
    ~TMainForm() override;

    // ---- Widgets, by the names the wizard gives them ------------------------------------------
    QLabel *imgWizard() const { return FPicture; }
    QStackedWidget *nbWizard() const { return FPages; }
    QLabel *lblWelcome() const { return FWelcome; }
    QLabel *lblConfigList() const { return FConfigList; }
    QPushButton *btnRefreshStatus() const { return FRefresh; }
    QTreeWidget *lvConfigurations() const { return FConfigurations; }
    QCheckBox *chbReinstallZQRVXD() const { return FReinstall; }
    QPlainTextEdit *MemoSetupProgress() const { return FMemo; }
    QPushButton *btnBack() const { return FBack; }
    QPushButton *btnNext() const { return FNext; }
    QPushButton *btnCancel() const { return FCancel; }
    TfrmChooseNamespace *NamespaceDialog() const { return FNamespaceDialog; }

    TMConnect &CacheConnect() { return FConnect; }
    const TXMLWizard &Script() const { return FScript; }
    TScriptItemInstaller &ItemInstaller() { return *FItems; }

    // ---- State ---------------------------------------------------------------------------
    int PageIndex() const;
    int CancelMode() const { return FCancelMode; }
    bool StoppedByUser() const { return FStopped; }
    bool Finished() const { return FFinished; }
    bool ScriptFailed() const { return FScriptFailed; }
    QString Edition() const { return FEdition; }
    // 0 when the installation succeeded, 1 otherwise: the program's exit code.
    int ExitCode() const { return FFinished ? 0 : 1; }
    const QStringList &LogLines() const { return FLog; }

    // Adds a line (line < 0, or a line that does not exist) or appends a tab and the text to
    // line; a CR LF at the text's end is cut. Answers the line's index.
    int LogProgress(const QString &text, int line = -1);

    // ---- What the buttons do ------------------------------------------------------------
    void btnNextClick();
    void btnBackClick();
    void btnCancelClick();
    void RefreshConfigurations();

    // The status number's text.
    static QString StatusText(int status);

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void BuildWidgets();
    void FormShow();
    void SetPage(int index);
    void SetCancelMode(int mode);
    void UpdateNext();
    void RunInstallation();
    bool InstallDispatcher();
    bool InstallScriptItems();
    void EnableNavigation(bool enabled);
    QString ChooseNamespace(const QString &label, const QStringList &namespaces, bool *useForAll);
    IServerConfigControl *SelectedConfiguration() const;
    void CloseWizard();

    TInstallerEnvironment FEnvironment;
    QString FProgramFolder;
    QString FEdition;
    TXMLWizard FScript;
    TMConnect FConnect;
    TWizardUtils FUtils;
    std::unique_ptr<TScriptItemInstaller> FItems;
    std::vector<std::unique_ptr<IServerConfigControl>> FWrappers;
    IServerConfigControl *FChosen = nullptr;
    bool FStopOthers = false;
    bool FStopped = false;
    bool FFinished = false;
    bool FRunning = false;
    bool FShown = false;
    bool FScriptFailed = false;
    int FCancelMode = 1;
    QStringList FLog;

    QLabel *FPicture = nullptr;
    QStackedWidget *FPages = nullptr;
    QLabel *FWelcome = nullptr;
    QLabel *FConfigList = nullptr;
    QPushButton *FRefresh = nullptr;
    QTreeWidget *FConfigurations = nullptr;
    QCheckBox *FReinstall = nullptr;
    QPlainTextEdit *FMemo = nullptr;
    QPushButton *FBack = nullptr;
    QPushButton *FNext = nullptr;
    QPushButton *FCancel = nullptr;
    TfrmChooseNamespace *FNamespaceDialog = nullptr;
};
