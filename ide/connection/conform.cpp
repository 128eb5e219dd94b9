#include "ide/connection/conform.h"

#include "ide/connection/editform.h"

#include "core/gui/guihelpers.h"
#include "core/prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace conform_p {
namespace {

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLineEdit *makeEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QToolButton *makeSpeedButton(QWidget *parent, const char *name, QStyle::StandardPixmap icon, const char *hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(QString::fromLatin1(hint));
    return button;
}

} // namespace
} // namespace conform_p

TConForm::TConForm(QWidget *parent, const QString &settingsFile) : QDialog(parent), FStore(settingsFile)
{
    setObjectName(QStringLiteral("ConForm"));
    setWindowTitle(QStringLiteral("Cache Connection"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    PC = new QTabWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    buildConnectionsPage();
    buildUserPage();

    auto *login = new QFormLayout;
    LoginEdit = conform_p::makeEdit(this, "LoginEdit");
    PasswordEdit = conform_p::makeEdit(this, "PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    auto *label13 = conform_p::makeLabel(this, "Label13", QStringLiteral("Login:"));
    auto *label14 = conform_p::makeLabel(this, "Label14", QStringLiteral("Password:"));
    label13->setBuddy(LoginEdit);
    label14->setBuddy(PasswordEdit);
    login->addRow(label13, LoginEdit);
    login->addRow(label14, PasswordEdit);

    auto *buttons = new QDialogButtonBox(this);
    ConnectBtn = buttons->addButton(QStringLiteral("&Connect"), QDialogButtonBox::AcceptRole);
    ConnectBtn->setObjectName(QStringLiteral("ConnectBtn"));
    ConnectBtn->setDefault(true);
    btnCancel = buttons->addButton(QStringLiteral("C&ancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Connect decides itself whether the dialog closes (no alias selected: it stays open).
    connect(ConnectBtn, &QPushButton::clicked, this, &TConForm::ConnectBtnClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PC);
    layout->addLayout(login);
    layout->addWidget(buttons);

    FEditForm = new TEditForm(this);

    setTabOrder(PC, AliasCB);
    setTabOrder(AliasCB, SpeedButton1);
    setTabOrder(SpeedButton1, SpeedButton2);
    setTabOrder(SpeedButton2, SpeedButton3);
    setTabOrder(SpeedButton3, AddressE);
    setTabOrder(AddressE, HostE);
    setTabOrder(HostE, PortE);
    setTabOrder(PortE, NamespaceE);
    setTabOrder(NamespaceE, TimeOutE);
    setTabOrder(TimeOutE, LoginEdit);
    setTabOrder(LoginEdit, PasswordEdit);
    setTabOrder(PasswordEdit, ConnectBtn);
    setTabOrder(ConnectBtn, btnCancel);

    setMinimumWidth(340);
    setFixedHeight(sizeHint().height());
}

TConForm::~TConForm() = default;

void TConForm::buildConnectionsPage()
{
    AliasSheet = new QWidget;
    AliasSheet->setObjectName(QStringLiteral("AliasSheet"));
    PC->addTab(AliasSheet, QStringLiteral("Connections"));

    Label1 = conform_p::makeLabel(AliasSheet, "Label1", QStringLiteral("Co&nnection:"));
    AliasCB = new QComboBox(AliasSheet);
    AliasCB->setObjectName(QStringLiteral("AliasCB"));
    AliasCB->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Label1->setBuddy(AliasCB);
    connect(AliasCB, &QComboBox::currentIndexChanged, this, [this] { AliasCBChange(); });
    SpeedButton1 = conform_p::makeSpeedButton(AliasSheet, "SpeedButton1", QStyle::SP_FileDialogNewFolder, "New connection");
    SpeedButton2 = conform_p::makeSpeedButton(AliasSheet, "SpeedButton2", QStyle::SP_FileDialogDetailedView, "Edit connection");
    SpeedButton3 = conform_p::makeSpeedButton(AliasSheet, "SpeedButton3", QStyle::SP_TrashIcon, "Delete connection");
    connect(SpeedButton1, &QToolButton::clicked, this, &TConForm::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TConForm::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TConForm::SpeedButton3Click);

    auto *row = new QHBoxLayout;
    row->addWidget(Label1);
    row->addWidget(AliasCB, 1);
    row->addWidget(SpeedButton1);
    row->addWidget(SpeedButton2);
    row->addWidget(SpeedButton3);

    GroupBox1 = new QGroupBox(QStringLiteral(" Description "), AliasSheet);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    // Kept for the form's own look of older versions; never shown.
    Label10 = conform_p::makeLabel(GroupBox1, "Label10", QStringLiteral(" Description "));
    Label10->setVisible(false);
    auto *grid = new QGridLayout(GroupBox1);
    Label2 = conform_p::makeLabel(GroupBox1, "Label2", QStringLiteral("Address:"));
    Label3 = conform_p::makeLabel(GroupBox1, "Label3", QStringLiteral("Host:"));
    Label4 = conform_p::makeLabel(GroupBox1, "Label4", QStringLiteral("Port:"));
    Label5 = conform_p::makeLabel(GroupBox1, "Label5", QStringLiteral("Namespace:"));
    Label11 = conform_p::makeLabel(GroupBox1, "Label11", QStringLiteral("TimeOut:"));
    AddressL = conform_p::makeLabel(GroupBox1, "AddressL", QString());
    HostL = conform_p::makeLabel(GroupBox1, "HostL", QString());
    PortL = conform_p::makeLabel(GroupBox1, "PortL", QString());
    NamespaceL = conform_p::makeLabel(GroupBox1, "NamespaceL", QString());
    TimeOutL = conform_p::makeLabel(GroupBox1, "TimeOutL", QString());
    QLabel *captions[] = {Label2, Label3, Label4, Label5, Label11};
    QLabel *values[] = {AddressL, HostL, PortL, NamespaceL, TimeOutL};
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(captions[i], i, 0);
        values[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(values[i], i, 1);
    }
    grid->setColumnStretch(1, 1);

    auto *layout = new QVBoxLayout(AliasSheet);
    layout->addLayout(row);
    layout->addWidget(GroupBox1);
    layout->addStretch(1);
}

void TConForm::buildUserPage()
{
    UserSheet = new QWidget;
    UserSheet->setObjectName(QStringLiteral("UserSheet"));
    PC->addTab(UserSheet, QStringLiteral("User connect"));
    auto *form = new QFormLayout(UserSheet);
    AddressE = conform_p::makeEdit(UserSheet, "AddressE");
    HostE = conform_p::makeEdit(UserSheet, "HostE");
    PortE = conform_p::makeEdit(UserSheet, "PortE");
    NamespaceE = conform_p::makeEdit(UserSheet, "NamespaceE");
    TimeOutE = conform_p::makeEdit(UserSheet, "TimeOutE");
    const struct {
        const char *name;
        const char *caption;
        QLineEdit *edit;
    } rows[] = {{"Label6", "&Address:", AddressE},
                {"Label7", "&Host:", HostE},
                {"Label8", "&Port:", PortE},
                {"Label9", "&Namespace:", NamespaceE},
                {"Label12", "TimeOut:", TimeOutE}};
    for (const auto &r : rows) {
        auto *label = conform_p::makeLabel(UserSheet, r.name, QString::fromLatin1(r.caption));
        label->setBuddy(r.edit);
        form->addRow(label, r.edit);
    }
}

void TConForm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TConForm::setConnectionsEnabled(bool enabled)
{
    SetControlsEnabled({AliasCB, Label10, Label1, Label2, Label3, Label4, Label5, Label11}, enabled);
}

void TConForm::clearValueLabels()
{
    for (QLabel *label : {AddressL, HostL, PortL, NamespaceL, TimeOutL})
        label->clear();
}

void TConForm::FormShow()
{
    FAliases.clear();
    FNames = FStore.AliasNames();

    clearValueLabels();
    {
        const QSignalBlocker quiet(AliasCB);
        AliasCB->clear();
    }
    setConnectionsEnabled(true);
    PC->setCurrentWidget(AliasSheet);

    if (!FNames.isEmpty()) {
        {
            const QSignalBlocker quiet(AliasCB);
            for (const QString &name : FNames) {
                FAliases.append(FStore.ReadAlias(name));
                AliasCB->addItem(name);
            }
        }
        const QString last = FStore.LastAlias();
        int index = 0;
        for (int i = 0; i < AliasCB->count(); ++i) {
            if (AliasCB->itemText(i).compare(last, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        }
        {
            const QSignalBlocker quiet(AliasCB);
            AliasCB->setCurrentIndex(index);
        }
        AliasCBChange();
    } else {
        setConnectionsEnabled(false);
        PC->setCurrentWidget(UserSheet);
    }

    UserName = FStore.LastLogon();
    LoginEdit->setText(UserName);
    // With the user known the password is what is left to type; Enter then connects.
    (LoginEdit->text().isEmpty() ? LoginEdit : PasswordEdit)->setFocus();
}

int TConForm::selectedIndex() const
{
    const int index = AliasCB->currentIndex();
    return index >= 0 && index < FAliases.size() ? index : -1;
}

const TAlias *TConForm::selectedAlias() const
{
    const int index = selectedIndex();
    return index < 0 ? nullptr : &FAliases.at(index);
}

void TConForm::AliasCBChange()
{
    const TAlias *alias = selectedAlias();
    if (!alias)
        return;
    AddressL->setText(alias->Address);
    HostL->setText(alias->Host);
    PortL->setText(alias->Port);
    NamespaceL->setText(alias->Namespace);
    TimeOutL->setText(alias->TimeOut);
}

void TConForm::ConnectBtnClick()
{
    if (PC->currentWidget() == UserSheet) {
        AliasName.clear();
        Address = AddressE->text();
        Host = HostE->text();
        Port = PortE->text();
        Namespace = NamespaceE->text();
        TimeOut = TimeOutE->text();
    } else {
        const TAlias *alias = selectedAlias();
        if (!alias)
            return;
        AliasName = alias->Name;
        Address = alias->Address;
        Host = alias->Host;
        Port = alias->Port;
        Namespace = alias->Namespace;
        TimeOut = alias->TimeOut;
    }
    UserName = LoginEdit->text();
    Password = PasswordEdit->text();
    accept();
}

void TConForm::SaveAlias(const TAlias &alias)
{
    FStore.SaveAlias(alias);
}

void TConForm::SpeedButton1Click()
{
    FEditForm->setWindowTitle(QStringLiteral("Add Alias"));
    FEditForm->SetEditMode(false);
    QStringList names;
    for (const TAlias &alias : FAliases)
        names.append(alias.Name);
    FEditForm->setExistingNames(names);
    if (FEditForm->exec() != QDialog::Accepted)
        return;
    TAlias alias{FEditForm->Edit1->text(), FEditForm->Edit2->text(), FEditForm->Edit3->text(),
                 FEditForm->Edit4->text(), FEditForm->Edit5->text(), FEditForm->Edit6->text()};
    SaveAlias(alias);
    FAliases.append(alias);
    setConnectionsEnabled(true);
    {
        const QSignalBlocker quiet(AliasCB);
        AliasCB->addItem(alias.Name);
        AliasCB->setCurrentIndex(AliasCB->count() - 1);
    }
    AliasCBChange();
}

void TConForm::SpeedButton2Click()
{
    const int index = selectedIndex();
    if (index < 0)
        return;
    FEditForm->setWindowTitle(QStringLiteral("Edit Alias"));
    FEditForm->SetEditMode(true);
    const TAlias &alias = FAliases.at(index);
    FEditForm->Edit1->setText(alias.Name);
    FEditForm->Edit2->setText(alias.Address);
    FEditForm->Edit3->setText(alias.Host);
    FEditForm->Edit4->setText(alias.Port);
    FEditForm->Edit5->setText(alias.Namespace);
    FEditForm->Edit6->setText(alias.TimeOut);
    if (FEditForm->exec() != QDialog::Accepted)
        return;
    TAlias &changed = FAliases[index];
    changed.Address = FEditForm->Edit2->text();
    changed.Host = FEditForm->Edit3->text();
    changed.Port = FEditForm->Edit4->text();
    changed.Namespace = FEditForm->Edit5->text();
    changed.TimeOut = FEditForm->Edit6->text();
    SaveAlias(changed);
    AliasCBChange();
}

void TConForm::SpeedButton3Click()
{
    const int index = selectedIndex();
    if (index < 0)
        return;
    if (MessageDlgCentered(QStringLiteral("Remove connection?"), mtConfirmation, mbYesNo) == mrNo)
        return;
    FStore.DeleteAlias(FAliases.at(index).Name);
    FAliases.removeAt(index);
    {
        const QSignalBlocker quiet(AliasCB);
        AliasCB->removeItem(index);
    }
    if (AliasCB->count() == 0) {
        setConnectionsEnabled(false);
        clearValueLabels();
    } else {
        {
            const QSignalBlocker quiet(AliasCB);
            AliasCB->setCurrentIndex(0);
        }
        AliasCBChange();
    }
}

void TConForm::FormClose()
{
    FStore.SetLastLogon(UserName);
    if (PC->currentWidget() == AliasSheet && !AliasName.isEmpty())
        FStore.SetLastAlias(AliasName);
}

void TConForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}
