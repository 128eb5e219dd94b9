#include "runtime/engine/watchdialogs.h"

#include "runtime/engine/dm.h"
#include "runtime/engine/watchtext.h"

#include "core/errors.h"
#include "core/prompts.h"
#include "core/servertext.h"

#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// ---- Terminal output ----------------------------------------------------------------------------

TerminalCapture::TerminalCapture(TMConnect &connection) : FConnection(&connection)
{
    TDM *dm = qobject_cast<TDM *>(connection.parent());
    FBuffer = dm ? &dm->TerminalBuffer() : &FOwnBuffer;
    FBuffer->clear();
    FPrevious = connection.OnTerminalOutput;
    QByteArray *buffer = FBuffer;
    connection.OnTerminalOutput = [buffer](TMConnect *, const QByteArray &value) { buffer->append(value); };
}

TerminalCapture::~TerminalCapture()
{
    if (FConnection)
        FConnection->OnTerminalOutput = FPrevious;
}

QByteArray TerminalCapture::take()
{
    QByteArray output;
    output.swap(*FBuffer);
    return output;
}

// ---- Shared pieces ------------------------------------------------------------------------------

QTreeWidget *newObjectList(QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setHeaderLabels({QStringLiteral("Oref"), QStringLiteral("Class name")});
    list->setColumnWidth(0, 100);
    list->setColumnWidth(1, 130);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setSectionsClickable(false);
    return list;
}

void makeWatchWindow(QDialog *window, const QString &caption)
{
    window->setWindowTitle(caption);
    window->setWindowFlag(Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
}

bool chooseFont(QWidget *parent, QFont *font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, *font, parent);
    if (ok)
        *font = chosen;
    return ok;
}

namespace {

QHBoxLayout *buttonRow(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    layout->addLayout(row);
    return row;
}

QPushButton *addButton(QHBoxLayout *row, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

} // namespace

// ---- View object details ------------------------------------------------------------------------

TViewObjectForm::TViewObjectForm(QWidget *owner, TMConnect *connection, const QString &oref)
    : QDialog(owner), FConnection(connection), FOref(oref.trimmed())
{
    makeWatchWindow(this, QStringLiteral("View object details"));
    auto *layout = new QVBoxLayout(this);
    FMemo = new QPlainTextEdit(this);
    FMemo->setReadOnly(true);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont courier(QStringLiteral("Courier"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPixelSize(13);
    FMemo->setFont(courier);
    layout->addWidget(FMemo);
    QHBoxLayout *row = buttonRow(layout);
    connect(addButton(row, QStringLiteral("Refresh"), this), &QPushButton::clicked, this, &TViewObjectForm::RefreshDump);
    connect(addButton(row, QStringLiteral("Select Font"), this), &QPushButton::clicked, this, &TViewObjectForm::SelectFont);
    resize(480, 360);
}

void TViewObjectForm::RefreshDump()
{
    const QByteArray command = DumpObjectCommand(FOref);
    if (!FConnection)
        return;
    QByteArray output;
    {
        TerminalCapture capture(*FConnection);
        FConnection->ExecuteTerminal(command);
        FConnection->Eval(QByteArrayLiteral("$H"));
        output = capture.take();
    }
    FMemo->setPlainText(fromServer(output));
}

void TViewObjectForm::SelectFont()
{
    QFont font = FMemo->font();
    if (chooseFont(this, &font))
        FMemo->setFont(font);
}

// ---- Process objects ----------------------------------------------------------------------------

TObjectsWatchForm::TObjectsWatchForm(QWidget *owner, TMConnect *connection)
    : QDialog(owner), FConnection(connection)
{
    makeWatchWindow(this, QStringLiteral("Process objects"));
    auto *layout = new QVBoxLayout(this);
    FList = newObjectList(this);
    layout->addWidget(FList);
    QHBoxLayout *row = buttonRow(layout);
    connect(addButton(row, QStringLiteral("Refresh"), this), &QPushButton::clicked, this, &TObjectsWatchForm::RefreshObjects);
    connect(addButton(row, QStringLiteral("Select Font"), this), &QPushButton::clicked, this, &TObjectsWatchForm::SelectFont);
    connect(addButton(row, QStringLiteral("View details"), this), &QPushButton::clicked, this,
            &TObjectsWatchForm::ViewDetails);
    connect(FList, &QTreeWidget::itemDoubleClicked, this, &TObjectsWatchForm::ViewDetails);
    resize(300, 360);
}

void TObjectsWatchForm::RefreshObjects()
{
    if (!FConnection)
        return;
    QByteArray output;
    {
        TerminalCapture capture(*FConnection);
        FConnection->ExecuteTerminal(QByteArray(kListObjects));
        output = capture.take();
    }
    FConnection->Eval(QByteArrayLiteral("$H"));
    FList->setUpdatesEnabled(false);
    FList->clear();
    for (const TWatchObjectRow &row : ObjectListingRows(output, true))
        FList->addTopLevelItem(new QTreeWidgetItem({row.Oref, row.ClassName}));
    FList->setUpdatesEnabled(true);
}

TViewObjectForm *TObjectsWatchForm::ViewDetails()
{
    const QList<QTreeWidgetItem *> selected = FList->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    auto *details = filledWindow(new TViewObjectForm(this, FConnection, selected.first()->text(0)),
                                 &TViewObjectForm::RefreshDump);
    details->show();
    return details;
}

void TObjectsWatchForm::SelectFont()
{
    QFont font = FList->font();
    if (chooseFont(this, &font))
        FList->setFont(font);
}

// ---- Variable dialog ----------------------------------------------------------------------------

QString InvalidVariableNameText(const QString &name)
{
    return QStringLiteral("\"%1\" is not a local variable name. Give a name, optionally with subscripts that are "
                          "quoted strings or numbers, such as x or x(1,\"a\").")
        .arg(name);
}

TVariableEdit::TVariableEdit(QWidget *parent) : QDialog(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    FName = new QLineEdit(this);
    FValue = new QLineEdit(this);
    auto *nameLabel = new QLabel(QStringLiteral("Variable &name:"), this);
    nameLabel->setBuddy(FName);
    auto *valueLabel = new QLabel(QStringLiteral("Variable &value:"), this);
    valueLabel->setBuddy(FValue);
    form->addRow(nameLabel, FName);
    form->addRow(valueLabel, FValue);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    FOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    FOk->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TVariableEdit::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TVariableEdit::reject);
    layout->addWidget(buttons);
    resize(360, sizeHint().height());
}

void TVariableEdit::accept()
{
    if (!IsLocalVariableReference(FName->text())) {
        userPrompts()->message(InvalidVariableNameText(FName->text()), mtError, mbOK, QString());
        FName->setFocus();
        return;
    }
    QDialog::accept();
}
