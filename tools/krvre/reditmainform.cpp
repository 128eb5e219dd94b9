#include "tools/krvre/reditmainform.h"

#include "tools/krvre/templatenames.h"

#include "core/blobbytes.h"
#include "core/errors.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "platform/report/reportdesigner.h"
#include "platform/report/reportobjects.h"
#include "platform/report/reporttemplate.h"

#include <QBuffer>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace reditmainform_p {
namespace {

// Runs a handler; what goes wrong is shown as an error box and the window goes on.
template <typename Handler>
bool showingErrors(Handler &&handler)
{
    try {
        handler();
        return true;
    } catch (const KorvelError &e) {
        MessageDlgCentered(e.message(), mtError, mbOK);
    } catch (const std::exception &e) {
        MessageDlgCentered(QString::fromUtf8(e.what()), mtError, mbOK);
    }
    return false;
}

QString lockedText(int id)
{
    return QStringLiteral("The BLOB %1 is locked by another process").arg(id);
}

// The BLOB's content, as it reads after inflating what the server keeps compressed.
QByteArray readBlobBytes(TMConnect &connection, int id)
{
    QByteArray bytes;
    if (!ReadBlobBytes(connection, id, bytes))
        throw EDravexUserError(lockedText(id));
    return bytes;
}

void writeBlobBytes(TMConnect &connection, int id, const QByteArray &bytes)
{
    if (!WriteBlobBytes(connection, id, bytes))
        throw EDravexUserError(lockedText(id));
}

} // namespace
} // namespace reditmainform_p

TForm11::TForm11(QWidget *parent) : QDialog(parent), Design(DesignReport)
{
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("Dravex Report Editor"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    Label1 = new QLabel(QStringLiteral("&Names of available reports:"), this);
    NamesListBox = new QListWidget(this);
    NamesListBox->setObjectName(QStringLiteral("NamesListBox"));
    NamesListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    Label1->setBuddy(NamesListBox);

    Label2 = new QLabel(QStringLiteral("Load images from project:"), this);
    Projects = new QComboBox(this);
    Projects->setObjectName(QStringLiteral("Projects"));
    Label2->setBuddy(Projects);

    EditBtn = new QPushButton(QStringLiteral("&Edit"), this);
    EditBtn->setObjectName(QStringLiteral("EditBtn"));
    EditBtn->setDefault(true);
    RefreshBtn = new QPushButton(QStringLiteral("&Refresh"), this);
    RefreshBtn->setObjectName(QStringLiteral("RefreshBtn"));
    btnSaveAs = new QPushButton(QStringLiteral("Save as"), this);
    btnSaveAs->setObjectName(QStringLiteral("btnSaveAs"));
    ExitBtn = new QPushButton(QStringLiteral("E&xit"), this);
    ExitBtn->setObjectName(QStringLiteral("ExitBtn"));

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(EditBtn);
    buttons->addWidget(RefreshBtn);
    buttons->addWidget(btnSaveAs);
    buttons->addStretch(1);
    buttons->addWidget(ExitBtn);

    auto *layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(NamesListBox, 1, 0);
    layout->addLayout(buttons, 1, 1);
    layout->addWidget(Label2, 2, 0);
    layout->addWidget(Projects, 3, 0);
    layout->setColumnMinimumWidth(0, 280);
    layout->setRowMinimumHeight(1, 260);
    setTabOrder(NamesListBox, Projects);
    setTabOrder(Projects, EditBtn);
    setTabOrder(EditBtn, RefreshBtn);
    setTabOrder(RefreshBtn, btnSaveAs);
    setTabOrder(btnSaveAs, ExitBtn);

    connect(ExitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(EditBtn, &QPushButton::clicked, this, &TForm11::EditBtnClick);
    connect(RefreshBtn, &QPushButton::clicked, this, &TForm11::RefreshBtnClick);
    connect(btnSaveAs, &QPushButton::clicked, this, &TForm11::btnSaveAsClick);
    connect(NamesListBox, &QListWidget::itemDoubleClicked, this, &TForm11::EditBtnClick);

    CacheConnect = new TMConnect(this);
    CacheConnect->setObjectName(QStringLiteral("CacheConnect"));
    CacheConnect->SetNameSpace(QStringLiteral("%SYS"));
    CacheConnect->SetServerPort(0);
    CacheConnect->setTimeOutMs(6000000);
    CacheConnect->SetStoreSession(false);

    FReport = new TfrReport(this);
    FReport->setObjectName(QStringLiteral("FReport"));
    FReport->DoublePass = false;
    FReport->InitialZoom = TfrReport::pzDefault;
    FReport->PreviewButtons =
        TfrReport::TPreviewButtons(TfrReport::pbZoom | TfrReport::pbPrint | TfrReport::pbFind | TfrReport::pbExit);
    FReport->OnImageList = [this](const QString &kind, const std::function<void(const QString &)> &add) {
        ListProjectImages(kind, add);
    };
    FReport->OnImageLoad = [this](QByteArray &bytes, const QString &name, const QString &kind) {
        LoadProjectImage(bytes, name, kind);
    };

    frDesigner1 = new TfrDesigner(this);
    frDesigner1->setObjectName(QStringLiteral("frDesigner1"));
    frDesigner1->OnSaveReport = [this](TfrReport *report, QString &reportName, bool saveAs, bool &saved) {
        frDesigner1SaveReport(report, reportName, saveAs, saved);
    };

    setFixedSize(sizeHint());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TForm11::~TForm11() = default;

int TForm11::DesignerRestrictions()
{
    return TfrDesigner::frdrDontDeletePage | TfrDesigner::frdrDontCreatePage | TfrDesigner::frdrDontCreateReport
        | TfrDesigner::frdrDontLoadReport | TfrDesigner::frdrDontPreviewReport;
}

void TForm11::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        reditmainform_p::showingErrors([this] { ListReports(); });
}

void TForm11::ListReports()
{
    NamesListBox->clear();
    Projects->clear();
    NamesListBox->addItems(ListTemplateNames(*CacheConnect));
    Projects->addItems(ListImageProjects(*CacheConnect));
    // The first project is where pictures come from until the user picks another.
    Projects->setCurrentIndex(Projects->count() > 0 ? 0 : -1);
}

QString TForm11::SelectedName() const
{
    const QListWidgetItem *item = NamesListBox->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void TForm11::RefreshBtnClick()
{
    reditmainform_p::showingErrors([this] { ListReports(); });
}

void TForm11::EditBtnClick()
{
    reditmainform_p::showingErrors([this] {
        const QString name = SelectedName();
        if (name.isEmpty())
            return;
        FBlobId = TemplateBlobId(*CacheConnect, name);
        const QByteArray stored = reditmainform_p::readBlobBytes(*CacheConnect, FBlobId);
        ReportTemplate::load(*FReport, ReportTemplate::unwrap(stored));
        FReport->Data = name;
        frDesigner1->Restrictions = DesignerRestrictions();
        Design(FReport, frDesigner1, this);
    });
}

void TForm11::frDesigner1SaveReport(TfrReport *report, QString &, bool, bool &saved)
{
    saved = reditmainform_p::showingErrors([this, report] {
        if (FBlobId <= 0)
            throw EDravexUserError(QStringLiteral("No stored report is open, so there is nowhere to save it."));
        const TfrReport &source = report ? *report : *FReport;
        const QByteArray stored = ReportTemplate::wrap(ReportTemplate::save(source), ReportTemplate::EditorVersion);
        reditmainform_p::writeBlobBytes(*CacheConnect, FBlobId, stored);
    });
}

void TForm11::btnSaveAsClick()
{
    reditmainform_p::showingErrors([this] {
        const QString source = SelectedName();
        if (!source.isEmpty())
            SaveAs(source);
    });
}

void TForm11::SaveAs(const QString &source)
{
    QString name = source;
    if (!InputQuery(QStringLiteral("Save report %1 as").arg(source), QStringLiteral("Enter new name:"), name))
        return;
    const QString problem = TemplateNameProblem(name);
    if (!problem.isEmpty())
        throw EDravexUserError(problem);
    // The list may be out of date: another user may have stored the name since.
    const bool listed = !NamesListBox->findItems(name, Qt::MatchFixedString).isEmpty();
    if (listed || TemplateExists(*CacheConnect, name)) {
        MessageDlgCentered(QStringLiteral("Report %1 already exists.").arg(name), mtError, mbOK);
        return;
    }
    FBlobId = TemplateBlobId(*CacheConnect, source);
    const QByteArray bytes = reditmainform_p::readBlobBytes(*CacheConnect, FBlobId);
    const int id = CacheConnect->CreateBlob(toServer(QLatin1String(TemplateKindPrefix) + name));
    if (id <= 0)
        throw EDravexUserError(QStringLiteral("The server did not create the report %1.").arg(name));
    reditmainform_p::writeBlobBytes(*CacheConnect, id, bytes);
}

void TForm11::ListProjectImages(const QString &kind, const std::function<void(const QString &name)> &add)
{
    reditmainform_p::showingErrors([&] {
        if (Projects->currentIndex() < 0)
            return;
        for (const QString &name : ImagesOfKind(ListImageNames(*CacheConnect, Projects->currentText()), kind))
            add(name);
    });
}

void TForm11::LoadProjectImage(QByteArray &bytes, const QString &name, const QString &)
{
    reditmainform_p::showingErrors([&] {
        if (Projects->currentIndex() < 0)
            return;
        const int id = ImageBlobId(*CacheConnect, Projects->currentText(), name);
        if (id > 0)
            bytes = reditmainform_p::readBlobBytes(*CacheConnect, id);
    });
}
