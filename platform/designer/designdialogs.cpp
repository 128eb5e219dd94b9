#include "platform/designer/designdialogs.h"

#include "platform/designer/designsurface.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace designdialogs_p {
namespace {

QGroupBox *radioGroup(QWidget *parent, const QString &title, const QString &name, const QStringList &captions,
                      QButtonGroup *&group)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(name);
    auto *layout = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < captions.size(); ++i) {
        auto *radio = new QRadioButton(captions.at(i), box);
        radio->setObjectName(name + QString::number(i));
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    group->button(0)->setChecked(true);
    return box;
}

QDialogButtonBox *okCancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->setObjectName(QStringLiteral("Buttons"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace
} // namespace designdialogs_p

// ---- Align --------------------------------------------------------------------------------------------

TAlignDialog::TAlignDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AlignForm"));
    setWindowTitle(QStringLiteral("Alignment"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(designdialogs_p::radioGroup(this, QStringLiteral("Horizontal"), QStringLiteral("rgHorizontal"),
                                               {QStringLiteral("&No change"), QStringLiteral("&Left sides"),
                                                QStringLiteral("&Centers"), QStringLiteral("&Right sides"),
                                                QStringLiteral("&Space equally"), QStringLiteral("C&enter in window")},
                                               FHorz));
    row->addWidget(designdialogs_p::radioGroup(this, QStringLiteral("Vertical"), QStringLiteral("rgVertical"),
                                               {QStringLiteral("No chan&ge"), QStringLiteral("&Tops"),
                                                QStringLiteral("Cen&ters"), QStringLiteral("&Bottoms"),
                                                QStringLiteral("Space e&qually"), QStringLiteral("Center &in window")},
                                               FVert));
    layout->addLayout(row);
    layout->addWidget(designdialogs_p::okCancel(this));
}

THorzAlign TAlignDialog::Horizontal() const { return THorzAlign(FHorz->checkedId()); }
TVertAlign TAlignDialog::Vertical() const { return TVertAlign(FVert->checkedId()); }
void TAlignDialog::SetHorizontal(THorzAlign value) { FHorz->button(int(value))->setChecked(true); }
void TAlignDialog::SetVertical(TVertAlign value) { FVert->button(int(value))->setChecked(true); }

// ---- Size ---------------------------------------------------------------------------------------------

TSizeDialog::TSizeDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SizeForm"));
    setWindowTitle(QStringLiteral("Size"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto make = [this](const QString &title, const QString &name, const QString &valueCaption, QButtonGroup *&group,
                       QSpinBox *&spin) {
        QGroupBox *box = designdialogs_p::radioGroup(
            this, title, name,
            {QStringLiteral("No change"), QStringLiteral("Shrink to smallest"), QStringLiteral("Grow to largest"), valueCaption},
            group);
        spin = new QSpinBox(box);
        spin->setObjectName(name + QStringLiteral("Value"));
        spin->setRange(0, 8000);
        box->layout()->addWidget(spin);
        spin->setEnabled(false);
        connect(group, &QButtonGroup::idToggled, spin, [group, spin](int, bool) { spin->setEnabled(group->checkedId() == 3); });
        return box;
    };
    row->addWidget(make(QStringLiteral("Width:"), QStringLiteral("rgWidth"), QStringLiteral("&Width:"), FWidth, FWidthValue));
    row->addWidget(make(QStringLiteral("Height:"), QStringLiteral("rgHeight"), QStringLiteral("&Height:"), FHeight, FHeightValue));
    layout->addLayout(row);
    layout->addWidget(designdialogs_p::okCancel(this));
}

TSizeAdjust TSizeDialog::WidthMode() const { return TSizeAdjust(FWidth->checkedId()); }
TSizeAdjust TSizeDialog::HeightMode() const { return TSizeAdjust(FHeight->checkedId()); }
int TSizeDialog::WidthValue() const { return FWidthValue->value(); }
int TSizeDialog::HeightValue() const { return FHeightValue->value(); }

void TSizeDialog::SetWidth(TSizeAdjust mode, int value)
{
    FWidth->button(int(mode))->setChecked(true);
    FWidthValue->setValue(value);
}

void TSizeDialog::SetHeight(TSizeAdjust mode, int value)
{
    FHeight->button(int(mode))->setChecked(true);
    FHeightValue->setValue(value);
}

// ---- Scale --------------------------------------------------------------------------------------------

TScaleDialog::TScaleDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ScaleForm"));
    setWindowTitle(QStringLiteral("Scale"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("&Scaling factor (%):"), this);
    FPercent = new QSpinBox(this);
    FPercent->setObjectName(QStringLiteral("edtScale"));
    FPercent->setRange(25, 400);
    FPercent->setValue(100);
    label->setBuddy(FPercent);
    row->addWidget(label);
    row->addWidget(FPercent);
    layout->addLayout(row);
    layout->addWidget(designdialogs_p::okCancel(this));
}

int TScaleDialog::Percent() const { return FPercent->value(); }
void TScaleDialog::SetPercent(int value) { FPercent->setValue(value); }

// ---- Order --------------------------------------------------------------------------------------------

TOrderDialog::TOrderDialog(const QString &title, const QString &label, const QStringList &items, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(label, this);
    layout->addWidget(caption);
    auto *row = new QHBoxLayout;
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("lbItems"));
    FList->addItems(items);
    FList->setCurrentRow(items.isEmpty() ? -1 : 0);
    caption->setBuddy(FList);
    row->addWidget(FList, 1);
    auto *buttons = new QVBoxLayout;
    auto *up = new QPushButton(QStringLiteral("&Up"), this);
    up->setObjectName(QStringLiteral("btnUp"));
    auto *down = new QPushButton(QStringLiteral("&Down"), this);
    down->setObjectName(QStringLiteral("btnDown"));
    connect(up, &QPushButton::clicked, this, [this] { MoveCurrent(-1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveCurrent(1); });
    buttons->addWidget(up);
    buttons->addWidget(down);
    buttons->addStretch(1);
    row->addLayout(buttons);
    layout->addLayout(row);
    layout->addWidget(designdialogs_p::okCancel(this));
    resize(300, 320);
}

QStringList TOrderDialog::Items() const
{
    QStringList out;
    for (int i = 0; i < FList->count(); ++i)
        out.append(FList->item(i)->text());
    return out;
}

void TOrderDialog::MoveCurrent(int delta)
{
    const int row = FList->currentRow();
    const int to = row + delta;
    if (row < 0 || to < 0 || to >= FList->count())
        return;
    QListWidgetItem *item = FList->takeItem(row);
    FList->insertItem(to, item);
    FList->setCurrentRow(to);
}

// ---- Running them -------------------------------------------------------------------------------------

void AddCommandButtons(QBoxLayout *layout, QWidget *parent, std::initializer_list<TDesignCommand> commands)
{
    for (const TDesignCommand &c : commands) {
        auto *b = new QPushButton(QString::fromLatin1(c.Caption), parent);
        b->setObjectName(QString::fromLatin1(c.Name));
        QObject::connect(b, &QPushButton::clicked, parent, c.Action);
        layout->addWidget(b);
    }
}

std::function<int(QDialog &dialog)> TDesignDialogs::Exec;

int TDesignDialogs::exec(QDialog &dialog) { return Exec ? Exec(dialog) : dialog.exec(); }

bool TDesignDialogs::RunAlign(TDesignSurface &surface)
{
    TAlignDialog dialog(surface.window());
    if (exec(dialog) != QDialog::Accepted)
        return false;
    surface.AlignSelection(dialog.Horizontal(), dialog.Vertical());
    return true;
}

bool TDesignDialogs::RunSize(TDesignSurface &surface)
{
    TSizeDialog dialog(surface.window());
    if (exec(dialog) != QDialog::Accepted)
        return false;
    surface.SizeSelection(dialog.WidthMode(), dialog.WidthValue(), dialog.HeightMode(), dialog.HeightValue());
    return true;
}

bool TDesignDialogs::RunScale(TDesignSurface &surface)
{
    TScaleDialog dialog(surface.window());
    if (exec(dialog) != QDialog::Accepted)
        return false;
    surface.ScaleForm(dialog.Percent());
    return true;
}

bool TDesignDialogs::RunCreationOrder(TDesignSurface &surface)
{
    TOrderDialog dialog(QStringLiteral("Creation Order"), QStringLiteral("&Non-visual components:"), surface.CreationOrder(),
                        surface.window());
    dialog.setObjectName(QStringLiteral("CreationOrderForm"));
    if (exec(dialog) != QDialog::Accepted)
        return false;
    surface.SetCreationOrder(dialog.Items());
    return true;
}

bool TDesignDialogs::RunTabOrder(TDesignSurface &surface)
{
    const QString parent = surface.TabOrderParent();
    TOrderDialog dialog(QStringLiteral("Edit Tab Order"), QStringLiteral("&Controls listed in tab order:"),
                        surface.TabOrder(parent), surface.window());
    dialog.setObjectName(QStringLiteral("TabOrderForm"));
    if (exec(dialog) != QDialog::Accepted)
        return false;
    surface.SetTabOrder(parent, dialog.Items());
    return true;
}
