#include "ide/interchange/wizards/compileoptionsform.h"

#include "core/vregistry.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
const QString kSetting = QStringLiteral("CompileOptions");
}

const QStringList &TCompileOptionsForm::Flags()
{
    static const QStringList flags = QString::fromLatin1("a b d e f h k l p q r s u v y o1 o2 o3").split(QLatin1Char(' '));
    return flags;
}

QStringList TCompileOptionsForm::SplitFlags(const QString &text)
{
    QStringList flags;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('o') && i + 1 < text.size() && text.at(i + 1) >= QLatin1Char('1')
            && text.at(i + 1) <= QLatin1Char('3')) {
            flags << text.mid(i, 2);
            ++i;
        } else {
            flags << text.mid(i, 1);
        }
    }
    return flags;
}

TCompileOptionsForm::TCompileOptionsForm(TVRegistry *settings, QWidget *parent) : QDialog(parent), FSettings(settings)
{
    setWindowTitle(QStringLiteral("Compile Options"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    for (const QString &flag : Flags()) {
        auto *box = new QCheckBox(flag, this);
        box->setObjectName(QStringLiteral("cbFlag_") + flag);
        grid->addWidget(box, int(FBoxes.size()) / 6, int(FBoxes.size()) % 6);
        FBoxes << box;
    }
    layout->addLayout(grid);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TCompileOptionsForm::OKClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QCheckBox *TCompileOptionsForm::FlagBox(const QString &flag) const
{
    const qsizetype i = Flags().indexOf(flag);
    return i < 0 ? nullptr : FBoxes.at(i);
}

void TCompileOptionsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TCompileOptionsForm::FormShow()
{
    const QStringList stored = SplitFlags(FSettings->Get(kSetting).toString());
    for (qsizetype i = 0; i < FBoxes.size(); ++i)
        FBoxes[i]->setChecked(stored.contains(Flags().at(i)));
}

void TCompileOptionsForm::OKClick()
{
    // Flags without a check box here (set by another program or by hand) stay as they were.
    QString text;
    for (const QString &flag : SplitFlags(FSettings->Get(kSetting).toString())) {
        if (!Flags().contains(flag))
            text += flag;
    }
    for (qsizetype i = 0; i < FBoxes.size(); ++i) {
        if (FBoxes[i]->isChecked())
            text += Flags().at(i);
    }
    FSettings->Set(kSetting, text);
    accept();
}
