/*
 * Three dialogs for choosing, copying and renaming reports kept on the server, with the lookups
 * they share. They collect and check names but change nothing on the server: the caller reads the
 * result after the dialog is accepted and does the work. The reports dialog fetches its list anew
 * at each exec, so its Prefix must be set before that; the other two are filled through SetReports
 * and SetOldName. A refused name is thrown as an exception inside the button handler and shown to
 * the user, which leaves the dialog open.
 */
#include "ide/reportdialogs/reportsform.h"

#include "core/blobbytes.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "ide/classeditor/hourglass.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reportsform_p {
namespace {

const QString ReportPrefix = QStringLiteral("KRVReport");
const QString DuplicateName = QStringLiteral("Report with the same name already exists!");

// Button handlers raise to refuse a name; the user sees why and the dialog stays open.
template <typename F>
void refusable(F &&handler)
{
    // A handler that throws never reaches its accept call or its final assignment, so a refusal
    // leaves the dialog's result as it was.
    try {
        handler();
    } catch (...) {
        // An exception that ShowKnownError does not handle is thrown on, so unexpected errors are
        // not swallowed here.
        if (!ShowKnownError(std::current_exception()))
            throw;
    }
}

// Uses the window's present size, so it must be sized first. On an available area of 1920 by 1040
// at the origin, a client area of 392 by 271 gives (959, 519) minus (195, 135), a move to (764,
// 384). Without a screen the window stays where it is.
void centreOnScreen(QWidget &window)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

QHBoxLayout *buttonRow(QPushButton *ok, QPushButton *cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace
} // namespace reportsform_p

// The prefix and the fixed middle part form the start of the key, ending in a dot: prefix
// "Demo.Main" gives "Demo.Main.KRVReport.". The final dot keeps out keys whose middle part merely
// begins with the same letters.
QStringList ListClassReports(TMConnect &connection, const QString &prefix)
{
    const QString start = QStringLiteral("%1.%2.").arg(prefix, reportsform_p::ReportPrefix);
    QStringList names;
    WalkPrefixedSubscripts(connection, QStringLiteral("^BLOB"), start,
                           [&names](const QString &name) { names.append(name); });
    return names;
}

// An id of zero or below means there is no such report.
bool ReportBlobExists(TMConnect &connection, const QString &blobName)
{
    return NamedBlobId(connection, blobName) > 0;
}

// ---- TReportsForm -----------------------------------------------------------------------------------

TReportsForm::TReportsForm(TMConnect &connection, QWidget *parent) : QDialog(parent), FConnection(connection)
{
    setObjectName(QStringLiteral("ReportsForm"));
    setWindowTitle(QStringLiteral("Korvel Reports"));
    setSizeGripEnabled(true);
    setMinimumSize(392, 271);
    resize(392, 271);

    auto *label = new QLabel(QStringLiteral("Available reports:"), this);
    lbReports = new QListWidget(this);
    lbReports->setObjectName(QStringLiteral("lbReports"));
    lbReports->setSortingEnabled(true);
    // Three columns of names that fill from top to bottom, as a list box with columns does.
    lbReports->setFlow(QListView::TopToBottom);
    lbReports->setWrapping(true);
    lbReports->setResizeMode(QListView::Adjust);
    lbReports->setUniformItemSizes(true);
    label->setBuddy(lbReports);
    // The column width depends on the viewport, whose resize events do not arrive at the dialog
    // itself, hence the filter.
    lbReports->viewport()->installEventFilter(this);
    auto *nameLabel = new QLabel(QStringLiteral("Report name:"), this);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    nameLabel->setBuddy(edtName);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(lbReports, 1);
    layout->addWidget(nameLabel);
    layout->addWidget(edtName);
    layout->addLayout(reportsform_p::buttonRow(btnOK, btnCancel));

    // Both signals are needed. Moving with the keyboard changes the row without a click, and
    // clicking the row that is already current changes no row but should still bring its name back
    // after the user has typed over it.
    connect(lbReports, &QListWidget::itemClicked, this, [this] { lbReportsClick(); });
    connect(lbReports, &QListWidget::currentRowChanged, this, [this] { lbReportsClick(); });
    // Copies the name first, because the OK handler reads the edit field and not the list. In save
    // mode this ends in the duplicate message, as the name is in the list.
    connect(lbReports, &QListWidget::itemDoubleClicked, this, [this] {
        lbReportsClick();
        btnOKClick();
    });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(lbReports, edtName);
    setTabOrder(edtName, btnOK);
    setTabOrder(btnOK, btnCancel);
    SetSaveMode(false);
}

// In open mode the name can come only from the list, so the field is locked. The mode also decides
// whether OK refuses names already in use.
void TReportsForm::SetSaveMode(bool save)
{
    FSaveMode = save;
    edtName->setReadOnly(!save);
}

// The list is loaded before the window appears, so an error in reading it goes to the caller and
// no dialog is shown.
int TReportsForm::exec()
{
    FormShow();
    reportsform_p::centreOnScreen(*this);
    return QDialog::exec();
}

// Clears what the last use left behind, so a cancelled dialog ends with an empty ReportName. The
// list is emptied before the server is asked: if that fails, no names of an earlier class remain.
void TReportsForm::FormShow()
{
    edtName->clear();
    edtName->setFocus();
    lbReports->clear();
    ReportName.clear();
    setResult(QDialog::Rejected); // the dialog is made once and shown again and again
    QStringList names;
    {
        // The inner block ends the wait cursor before the list is filled and the dialog is shown.
        THourglass wait; // back to normal however the asking ends
        names = ListClassReports(FConnection, Prefix);
    }
    lbReports->addItems(names);
    layoutColumns();
}

void TReportsForm::lbReportsClick()
{
    // With no current row, as in an emptied list, the text in the field is kept.
    if (const QListWidgetItem *item = lbReports->currentItem())
        edtName->setText(item->text());
}

// An empty name is ignored and the dialog stays open. In save mode the name is compared with the
// rows loaded when the dialog opened, not with the server.
void TReportsForm::btnOKClick()
{
    reportsform_p::refusable([this] {
        const QString name = edtName->text();
        if (name.isEmpty())
            return;
        if (FSaveMode) {
            for (int i = 0; i < lbReports->count(); ++i) {
                // Case is ignored, so "invoice" is refused when "Invoice" is listed.
                if (lbReports->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
                    throw EDravexUserError(reportsform_p::DuplicateName);
            }
        }
        // Set before accept, so the caller finds the name as soon as exec returns.
        ReportName = name;
        accept();
    });
}

// Only watches: the event goes on to the base class, so the list still handles its own resize.
bool TReportsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbReports->viewport() && event->type() == QEvent::Resize)
        layoutColumns();
    return QDialog::eventFilter(watched, event);
}

// Two pixels are held back so that three cells fit in a row: a viewport of 368 gives (368 - 2) / 3
// = 122, and three cells take 366. The lower bound of 40 keeps cells usable when the list is very
// narrow or not yet laid out; a width of 100 would otherwise give 32.
void TReportsForm::layoutColumns()
{
    // A third of the list's width; the list grows with the dialog.
    const int width = qMax(40, (lbReports->viewport()->width() - 2) / 3);
    lbReports->setGridSize(QSize(width, lbReports->fontMetrics().height() + 4));
}

// ---- TCopyReportForm --------------------------------------------------------------------------------

TCopyReportForm::TCopyReportForm(TMConnect &connection, QWidget *parent) : QDialog(parent), FConnection(connection)
{
    setObjectName(QStringLiteral("CopyReportForm"));
    setWindowTitle(QStringLiteral("Korvel Developer"));
    auto *text = new QLabel(
        QStringLiteral("Please check reports what do you want to copy. Double-click to change new \r\nreport name."), this);
    text->setObjectName(QStringLiteral("Label1"));
    lwReportsNames = new QTreeWidget(this);
    lwReportsNames->setObjectName(QStringLiteral("lwReportsNames"));
    lwReportsNames->setRootIsDecorated(false);
    lwReportsNames->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing in place is off because a double-click opens a question box, where the new name can
    // be checked before it is put in the row.
    lwReportsNames->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lwReportsNames->setHeaderLabels({QStringLiteral("Old name"), QStringLiteral("New name")});
    lwReportsNames->header()->setStretchLastSection(false);
    lwReportsNames->setColumnWidth(0, 180);
    lwReportsNames->setColumnWidth(1, 180);
    // Two columns of 180 and 24 pixels to spare make 384. The layout below fixes the dialog's
    // size, so the user cannot widen it later.
    lwReportsNames->setMinimumWidth(180 * 2 + 24);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setToolTip(QStringLiteral("Copy checked reports"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(lwReportsNames, 1);
    layout->addLayout(reportsform_p::buttonRow(btnOK, btnCancel));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(lwReportsNames, &QTreeWidget::itemDoubleClicked, this, [this] { lwReportsNamesDblClick(); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Replaces all earlier rows. Each report starts checked and with its old name as the new one, so a
// row the user leaves alone comes back as a pair of equal names.
void TCopyReportForm::SetReports(const QStringList &names)
{
    lwReportsNames->clear();
    for (const QString &name : names) {
        auto *row = new QTreeWidgetItem(lwReportsNames, {name, name});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Checked);
    }
    if (lwReportsNames->topLevelItemCount() > 0)
        lwReportsNames->setCurrentItem(lwReportsNames->topLevelItem(0));
}

// Gives pairs of old and new name in the order of the rows, leaving out unchecked ones. An empty
// result means nothing was chosen.
QList<QPair<QString, QString>> TCopyReportForm::CheckedReports() const
{
    QList<QPair<QString, QString>> out;
    for (int i = 0; i < lwReportsNames->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = lwReportsNames->topLevelItem(i);
        if (row->checkState(0) == Qt::Checked)
            out.append({row->text(0), row->text(1)});
    }
    return out;
}

// The question starts with the row's present new name. Cancelling it, or giving a name that the
// server already has, leaves the row unchanged.
void TCopyReportForm::lwReportsNamesDblClick()
{
    QTreeWidgetItem *row = lwReportsNames->currentItem();
    if (!row)
        return;
    reportsform_p::refusable([this, row] {
        QString name = row->text(1);
        if (!InputQuery(QStringLiteral("Input new report name"), QStringLiteral("Name:"), name))
            return;
        // The lookup key is the fixed part, a dot and the name, so "Invoice" is looked up as
        // "KRVReport.Invoice".
        if (ReportBlobExists(FConnection, QStringLiteral("%1.%2").arg(reportsform_p::ReportPrefix, name)))
            throw EDravexUserError(reportsform_p::DuplicateName);
        row->setText(1, name);
    });
}

// ---- TRenameReportForm ------------------------------------------------------------------------------

TRenameReportForm::TRenameReportForm(TMConnect &connection, QWidget *parent) : QDialog(parent), FConnection(connection)
{
    setObjectName(QStringLiteral("RenameReportForm"));
    setWindowTitle(QStringLiteral("Rename report"));
    auto *oldLabel = new QLabel(QStringLiteral("Old name:"), this);
    edtOldName = new QLineEdit(this);
    edtOldName->setObjectName(QStringLiteral("edtOldName"));
    edtOldName->setReadOnly(true);
    oldLabel->setBuddy(edtOldName);
    auto *newLabel = new QLabel(QStringLiteral("New name:"), this);
    edtNewName = new QLineEdit(this);
    edtNewName->setObjectName(QStringLiteral("edtNewName"));
    edtNewName->setMinimumWidth(260);
    newLabel->setBuddy(edtNewName);
    Button1 = new QPushButton(QStringLiteral("&OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("&Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(oldLabel);
    layout->addWidget(edtOldName);
    layout->addWidget(newLabel);
    layout->addWidget(edtNewName);
    layout->addLayout(reportsform_p::buttonRow(Button1, Button2));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(edtNewName, Button1);
    setTabOrder(Button1, Button2);
    // The read-only old name comes last, so the Tab key goes from the new name straight to the
    // buttons.
    setTabOrder(Button2, edtOldName);
}

// The size must be settled before centring, which measures the window. The fields are not cleared
// here, so SetOldName has to be called before each use.
int TRenameReportForm::exec()
{
    adjustSize();
    reportsform_p::centreOnScreen(*this);
    return QDialog::exec();
}

// The new name starts as a copy of the old one, for the user to change.
void TRenameReportForm::SetOldName(const QString &name)
{
    edtOldName->setText(name);
    edtNewName->setText(name);
    edtNewName->setFocus();
}

// Reads the field as it stands, whether or not the dialog was accepted, so the caller must check
// the result of exec first.
QString TRenameReportForm::NewName() const
{
    return edtNewName->text();
}

// Accepts only a name that is not empty and that the server lookup does not find. The lookup runs
// at each press of OK, so it sees reports added while the dialog was open.
void TRenameReportForm::Button1Click()
{
    reportsform_p::refusable([this] {
        const QString name = edtNewName->text();
        if (name.isEmpty())
            return;
        if (ReportBlobExists(FConnection, QStringLiteral("%1.%2").arg(reportsform_p::ReportPrefix, name)))
            throw EDravexUserError(reportsform_p::DuplicateName);
        accept();
    });
}
