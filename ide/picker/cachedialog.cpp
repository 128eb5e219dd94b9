#include "ide/picker/cachedialog.h"

#include "ide/picker/cachedialogform.h"
#include "ide/picker/pickerserver.h"

#include "core/prompts.h"
#include "core/vregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QWidget>

namespace cachedialog_p {
namespace {

const QString kDeveloperKey = QStringLiteral("Software\\Dravex\\Korvel Developer");
const QString kDontUseOther = QStringLiteral("Don't use other");

ScopedPickerRunner::Runner &runner()
{
    static ScopedPickerRunner::Runner current;
    return current;
}

bool storedBool(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool number = false;
    const double value = trimmed.toDouble(&number);
    return number && value != 0.0;
}

} // namespace
} // namespace cachedialog_p

// ---- TCustomCacheDialog -------------------------------------------------------------------------------

TCustomCacheDialog::TCustomCacheDialog(QWidget *owner) : QObject(owner), FOwner(owner) {}

TCustomCacheDialog::~TCustomCacheDialog() = default;

QString TCustomCacheDialog::FileName() const
{
    return FFiles.isEmpty() ? QString() : FFiles.first();
}

void TCustomCacheDialog::SetFileName(const QString &name)
{
    FFiles = QStringList{name};
}

std::unique_ptr<TCustomCacheDialogForm> TCustomCacheDialog::CreateForm()
{
    return std::make_unique<TCustomCacheDialogForm>(FOwner);
}

void TCustomCacheDialog::SetupForm(TCustomCacheDialogForm &form)
{
    // Without an options form its button goes and the window loses its row.
    form.SetOptionsForm(FOptionsForm);
    form.setWindowTitle(FCaption);
    form.lvItems->SetMultiSelect(FMultiSelect);
    form.btnOK->setText(FOKCaption);
    form.SetConnection(FCacheConnect);
    form.SetSaveVariant(IsSaveDialog());
    form.SetSettingsFile(FSettingsFile);
    form.LoadFilter(FFilter);
    form.SetSelectedNames(&FFiles);
    form.SetHideOtherNamespaces(FDoNotDisplayNonNamspaceItems);
    if (FFilterIndex != 0) {
        form.cbFileTypes->setCurrentIndex(FFilterIndex - 1);
        form.cbFileTypesChange();
    }
}

int TCustomCacheDialog::ShowForm(TCustomCacheDialogForm &form)
{
    if (const ScopedPickerRunner::Runner &run = cachedialog_p::runner()) {
        form.setResult(QDialog::Rejected);
        form.show();
        const int result = run(form);
        form.hide();
        return result;
    }
    return form.exec();
}

bool TCustomCacheDialog::Execute()
{
    SettingsStore settings(FSettingsFile);
    if (settings.contains(cachedialog_p::kDeveloperKey, cachedialog_p::kDontUseOther))
        FDoNotDisplayNonNamspaceItems =
            cachedialog_p::storedBool(settings.value(cachedialog_p::kDeveloperKey, cachedialog_p::kDontUseOther));
    const std::unique_ptr<TCustomCacheDialogForm> form = CreateForm();
    SetupForm(*form);
    const int result = ShowForm(*form);
    // The check box's state is kept whatever the answer.
    settings.setValue(cachedialog_p::kDeveloperKey, cachedialog_p::kDontUseOther,
                      form->cbDispSystemItems->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    return result == QDialog::Accepted && !FFiles.isEmpty();
}

// ---- The variants -----------------------------------------------------------------------------------

TCacheOpenDialog::TCacheOpenDialog(QWidget *owner) : TCustomCacheDialog(owner)
{
    SetCaption(QStringLiteral("Open File"));
    SetOKCaption(QStringLiteral("&Open"));
    SetMultiSelect(true);
}

TCacheSaveDialog::TCacheSaveDialog(QWidget *owner) : TCustomCacheDialog(owner)
{
    SetCaption(QStringLiteral("Save File"));
    SetOKCaption(QStringLiteral("&Save"));
    SetMultiSelect(false);
}

bool TCacheSaveDialog::Execute()
{
    const std::unique_ptr<TCustomCacheDialogForm> form = CreateForm();
    SetupForm(*form);
    if (ShowForm(*form) != QDialog::Accepted || Files().isEmpty())
        return false;
    QStringList &names = Files();
    const QString defaultExt = DefaultExt().isEmpty() || DefaultExt().startsWith(QLatin1Char('.'))
                                   ? DefaultExt()
                                   : QLatin1Char('.') + DefaultExt();
    if (!defaultExt.isEmpty()) {
        for (QString &name : names) {
            const QString extension = PickerExtension(name);
            bool keep = false;
            for (const char *own : {".INT", ".INC", ".MAC", ".BAS", ".csp", ".csr"})
                keep = keep || extension.compare(QLatin1String(own), Qt::CaseInsensitive) == 0;
            if (!keep)
                name = (extension.isEmpty() ? name : name.left(name.size() - extension.size())) + defaultExt;
        }
    }
    const QString typeExtension = form->CurrentPattern().remove(QLatin1Char('*'));
    for (QString &name : names) {
        if (PickerExtension(name).isEmpty())
            name += typeExtension;
    }
    TPickerServer server(*CacheConnect());
    bool result = true;
    for (const QString &name : std::as_const(names)) {
        if (server.ItemExists(name))
            result = ConfirmYesNo(QStringLiteral("%1 already exists.\r\nDo you want to replace it?").arg(name), Caption());
    }
    return result;
}

// ---- ScopedPickerRunner -------------------------------------------------------------------------------

ScopedPickerRunner::ScopedPickerRunner(Runner runner) : FPrevious(std::move(cachedialog_p::runner()))
{
    cachedialog_p::runner() = std::move(runner);
}

ScopedPickerRunner::~ScopedPickerRunner()
{
    cachedialog_p::runner() = std::move(FPrevious);
}

// ---- Save As --------------------------------------------------------------------------------------------

bool ChooseSaveAsName(TMConnect &connection, QWidget *owner, TBrowserTab tab, const QString &itemName,
                      QString &chosen)
{
    TCacheSaveDialog picker(owner);
    picker.SetCacheConnect(&connection);
    picker.SetMultiSelect(false);
    switch (tab) {
    case TBrowserTab::Routines:
        picker.SetFilter(QStringLiteral("Macro Routines (*.mac)|*.mac|Intermediate Routines (*.int)|*.int|Basic Routines "
                                        "(*.bas)|*.bas|Include Files (*.inc)|*.inc|All Routines (*.int, *.mac, *.inc, "
                                        "*.bas)|*.int, *.mac, *.inc, *.bas"));
        picker.SetFilterIndex(5);
        picker.SetFileName(itemName);
        picker.SetCaption(QStringLiteral("Save Routine %1 As").arg(itemName));
        break;
    case TBrowserTab::Classes:
        picker.SetFilter(QStringLiteral("Class Definitions (*.cls)|*.cls"));
        picker.SetFilterIndex(1);
        picker.SetFileName(itemName + QStringLiteral(".cls"));
        picker.SetCaption(QStringLiteral("Save Class %1 As").arg(itemName + QStringLiteral(".cls")));
        break;
    case TBrowserTab::CSP:
        picker.SetFilter(QStringLiteral("Cache Server Pages (*.csp, *.csr)|*.csp, *.csr"));
        picker.SetFilterIndex(1);
        picker.SetFileName(itemName);
        picker.SetCaption(QStringLiteral("Save %1 As").arg(itemName));
        break;
    case TBrowserTab::Project:
        picker.SetFilter(QStringLiteral("Project Files (*.prj)|*.prj"));
        picker.SetFilterIndex(1);
        picker.SetFileName(itemName + QStringLiteral(".prj"));
        picker.SetCaption(QStringLiteral("Save Project %1 As").arg(itemName));
        break;
    case TBrowserTab::Globals:
        picker.SetFilter(QStringLiteral("Global Node (*.glb)|*.glb"));
        picker.SetFilterIndex(1);
        picker.SetFileName(itemName + QStringLiteral(".glb"));
        picker.SetCaption(QStringLiteral("Save Global %1 As").arg(itemName));
        break;
    case TBrowserTab::ObjectInspector: return false;
    }
    if (!picker.Execute())
        return false;
    if (picker.Files().join(QLatin1Char(',')).trimmed().isEmpty()) {
        InfoMessage(QStringLiteral("No Files Selected"));
        return false;
    }
    chosen = picker.FileName();
    return true;
}
