#include "ide/interchange/wizards/openprojectform.h"

#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

TOpenProjectForm::TOpenProjectForm(TMConnect *connection, QWidget *parent) : QDialog(parent), FConnection(connection)
{
    setWindowTitle(QStringLiteral("Open Project"));
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select Project:"), this), 0, 0, 1, 3);
    FProjects = new QListWidget(this);
    FProjects->setObjectName(QStringLiteral("lstProjects"));
    FProjects->setViewMode(QListView::ListMode);
    FProjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(FProjects, 1, 0, 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("Project:"), this), 2, 0);
    FProject = new QComboBox(this);
    FProject->setObjectName(QStringLiteral("edtProject"));
    FProject->setEditable(true);
    FProject->setInsertPolicy(QComboBox::NoInsert);
    layout->addWidget(FProject, 2, 1, 1, 2);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    layout->addWidget(ok, 3, 1);
    layout->addWidget(cancel, 3, 2);
    connect(FProjects, &QListWidget::currentRowChanged, this, &TOpenProjectForm::lstProjectsChange);
    connect(FProjects, &QListWidget::itemDoubleClicked, this, &TOpenProjectForm::Button1Click);
    connect(ok, &QPushButton::clicked, this, &TOpenProjectForm::Button1Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TOpenProjectForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TOpenProjectForm::FormShow()
{
    FProject->setEditText(QString());
    FProjects->setUpdatesEnabled(false);
    FProjects->clear();
    QByteArray key;
    for (;;) {
        key = FConnection->Eval("$o(^KRVProject(\"" + doubleQuotes(key) + "\"))");
        if (key.isEmpty())
            break;
        FProjects->addItem(fromServer(key));
    }
    FProjects->setUpdatesEnabled(true);
}

void TOpenProjectForm::lstProjectsChange()
{
    if (QListWidgetItem *item = FProjects->currentItem())
        FProject->setEditText(item->text());
}

void TOpenProjectForm::Button1Click()
{
    const QString typed = FProject->currentText();
    for (int i = 0; i < FProjects->count(); ++i) {
        const QString caption = FProjects->item(i)->text();
        if (caption.compare(typed, Qt::CaseInsensitive) != 0)
            continue;
        // The stored spelling: the server's subscripts are case-sensitive.
        ProjectName = caption;
        if (FProject->findText(caption, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
            FProject->addItem(caption);
        accept();
        return;
    }
}
