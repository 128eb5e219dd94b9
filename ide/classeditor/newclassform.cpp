#include "ide/classeditor/newclassform.h"

#include "core/errors.h"
#include "core/gui/guihelpers.h"
#include "core/prompts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace newclassform_p {
namespace {

// A handler that refuses with a user error: the message is shown and the dialog stays as it is.
template <typename F>
void guarded(F &&handler)
{
    try {
        handler();
    } catch (const KorvelError &e) {
        userPrompts()->message(e.message(), mtCustom, mbOK, QString());
    }
}

} // namespace
} // namespace newclassform_p

const QStringList &TNewClassForm::TypeNames()
{
    static const QStringList names = {QStringLiteral("Persistent"), QStringLiteral("Embeddable"),
                                      QStringLiteral("Registered"), QStringLiteral("DataType"),
                                      QStringLiteral("Form"),       QStringLiteral("Custom")};
    return names;
}

QString TNewClassForm::TypeDescription(int type)
{
    switch (type) {
    case ctPersistent:
        return QStringLiteral("Persistent objects are objects that can be used independently stored to a database. "
                              "Other objects can refer to the persistent object.");
    case ctEmbeddable:
        return QStringLiteral("Embeddable objects are objects used as object attributes. An embeddable object can "
                              "only be stored when it is embedded within another, persistent object.");
    case ctRegistered:
        return QStringLiteral("Registered objects automatically support basic operations. Registered objects cannot "
                              "be stored in a database.");
    case ctDataType:
        return QStringLiteral("Data type classes represent literal values such as strigns or integers. They can be "
                              "used for object attributes or for fields within SQL tables.");
    case ctForm:
        return QStringLiteral("Form classes can be used to create interface object, such as windows, dialogs and "
                              "so on.");
    case ctCustom: return QStringLiteral("Specify one or more classes from which to derive your new class");
    default: return QString();
    }
}

QString TNewClassForm::ProposedSuperclass(int type)
{
    switch (type) {
    case ctPersistent: return QStringLiteral("%Persistent");
    case ctEmbeddable: return QStringLiteral("%SerialObject");
    case ctRegistered: return QStringLiteral("%RegisteredObject");
    case ctForm: return QStringLiteral("%TMFormClass");
    default: return QString();
    }
}

TNewClassForm::TNewClassForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewClassForm"));
    setWindowTitle(QStringLiteral("Add New Class"));
    setProperty("helpContext", 1040);

    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    cmbType = new QComboBox(this);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    edtSuper = new QLineEdit(this);
    edtSuper->setObjectName(QStringLiteral("edtSuper"));

    auto *fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    auto *nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    nameLabel->setBuddy(edtName);
    auto *typeLabel = new QLabel(QStringLiteral("Choose class &type:"), this);
    typeLabel->setBuddy(cmbType);
    auto *superLabel = new QLabel(QStringLiteral("&Super Classes:"), this);
    superLabel->setBuddy(edtSuper);
    fields->addRow(nameLabel, edtName);
    fields->addRow(typeLabel, cmbType);
    fields->addRow(superLabel, edtSuper);

    gbDescription = new QGroupBox(QStringLiteral("Description"), this);
    gbDescription->setObjectName(QStringLiteral("GroupBox1"));
    DescriptionLabel = new QLabel(gbDescription);
    DescriptionLabel->setObjectName(QStringLiteral("DescriptionLabel"));
    DescriptionLabel->setWordWrap(true);
    DescriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    DescriptionLabel->setMinimumHeight(DescriptionLabel->fontMetrics().lineSpacing() * 3);
    auto *descriptionLayout = new QVBoxLayout(gbDescription);
    descriptionLayout->addWidget(DescriptionLabel);

    btnWizard = new QPushButton(QStringLiteral("&Wizard..."), this);
    btnWizard->setObjectName(QStringLiteral("btnWizard"));
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnWizard);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(gbDescription, 1);
    layout->addLayout(buttons);
    resize(440, 290);

    setTabOrder(edtName, cmbType);
    setTabOrder(cmbType, edtSuper);
    setTabOrder(edtSuper, btnOK);
    setTabOrder(btnOK, btnCancel);
    setTabOrder(btnCancel, btnHelp);
    setTabOrder(btnHelp, btnWizard);

    connect(cmbType, &QComboBox::activated, this, [this] { cmbTypeChange(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { newclassform_p::guarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    connect(btnWizard, &QPushButton::clicked, this, [this] { btnWizardClick(); });
}

void TNewClassForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TNewClassForm::FormShow()
{
    cmbType->clear();
    cmbType->addItems(TypeNames());
    btnWizard->setVisible(false);
    cmbType->setCurrentIndex(ctEmbeddable);
    cmbTypeChange();
    for (int n = 1; n <= 1000; ++n) {
        const QString name = QStringLiteral("NewClass%1").arg(n);
        if (!FindClass || !FindClass(name)) {
            edtName->setText(name);
            break;
        }
    }
    edtName->setFocus();
    edtName->selectAll();
}

void TNewClassForm::cmbTypeChange()
{
    const int type = cmbType->currentIndex();
    DescriptionLabel->setText(TypeDescription(type));
    const QString proposed = ProposedSuperclass(type);
    edtSuper->setText(proposed.isEmpty() ? QString() : converted(proposed));
    btnWizard->setVisible(type == ctForm);
}

void TNewClassForm::btnOKClick()
{
    const QString name = edtName->text().trimmed();
    if (FindClass && FindClass(name))
        throw EDravexUserError(QStringLiteral("Class with the same name is already exist!"));
    for (const QString &piece : edtSuper->text().split(QLatin1Char(','))) {
        const QString super = piece.trimmed();
        if (super.isEmpty())
            continue;
        if (FindClass && !FindClass(super))
            throw EDravexUserError(QStringLiteral("Super class \"%1\" not found. Class will not be created.").arg(super));
    }
    done(QDialog::Accepted);
}

void TNewClassForm::btnCancelClick()
{
    done(QDialog::Rejected);
}

void TNewClassForm::btnHelpClick()
{
    // The help topic of the dialog, where the program's documentation is installed.
    const QString topic = QCoreApplication::applicationDirPath() + QStringLiteral("/Documentation/1040.htm");
    if (QFileInfo::exists(topic))
        ShellOpen(topic);
}

void TNewClassForm::btnWizardClick()
{
    // The wizard makes its form class itself; the command then creates nothing more.
    if (RunWizard && RunWizard())
        done(QDialog::Rejected);
}
