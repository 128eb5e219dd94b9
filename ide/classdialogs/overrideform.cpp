#include "ide/classdialogs/overrideform.h"

#include "core/objectholder.h"
#include "ide/classdialogs/dialogparts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace overrideform_p {
namespace {

const QRegularExpression &numberPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?$"));
    return pattern;
}

} // namespace
} // namespace overrideform_p

bool IsServerNumber(const QString &text)
{
    return overrideform_p::numberPattern().match(text).hasMatch();
}

TOverrideForm::TOverrideForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OverrideForm"));
    FOverride = new QCheckBox(QStringLiteral("&Override value with:"), this);
    FOverride->setObjectName(QStringLiteral("OverrideCB"));
    connect(FOverride, &QCheckBox::clicked, this, &TOverrideForm::applyCheck);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FOverride);
    const classdialogs::OkCancel buttons = classdialogs::addOkCancel(this, layout);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TOverrideForm::BuildOverrideEditor(int kind, const QString &flags, const QString &constraint)
{
    delete FEditor;
    FKind = kind;
    FEnum = flags == QLatin1String("ENUM");
    bool multiLine = false;
    if (FEnum) {
        auto *combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("ValueEditEnum"));
        combo->addItem(QString());
        combo->addItems(SplitCommaText(constraint));
        FEditor = combo;
    } else {
        switch (kind) {
        case pvkText: {
            auto *memo = new QPlainTextEdit(this);
            memo->setObjectName(QStringLiteral("ValueEditText"));
            memo->setTabChangesFocus(true);
            FEditor = memo;
            multiLine = true;
            break;
        }
        case pvkBoolean: {
            auto *combo = new QComboBox(this);
            combo->setObjectName(QStringLiteral("ValueEditBool"));
            combo->addItems({QStringLiteral("true"), QStringLiteral("false")});
            FEditor = combo;
            break;
        }
        case pvkInteger: {
            auto *spin = new QSpinBox(this);
            spin->setObjectName(QStringLiteral("ValueEditInteger"));
            spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            spin->setValue(0);
            FEditor = spin;
            break;
        }
        case pvkNumber: {
            // A number keeps its decimals: the edit takes any server number as typed.
            auto *edit = new QLineEdit(QStringLiteral("0"), this);
            edit->setObjectName(QStringLiteral("ValueEditNumber"));
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[-+]?\\d*\\.?\\d*([eE][-+]?\\d*)?")), edit));
            FEditor = edit;
            break;
        }
        case pvkCode:
        case pvkSQL:
            FEditor = classdialogs::newCodeEditor(kind == pvkCode ? QStringLiteral("ValueEditCOS")
                                                                  : QStringLiteral("ValueEditSQL"),
                                                  this);
            multiLine = true;
            break;
        default: {
            auto *edit = new QLineEdit(this);
            edit->setObjectName(QStringLiteral("ValueEditString"));
            FEditor = edit;
            break;
        }
        }
    }
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->insertWidget(1, FEditor, multiLine ? 1 : 0);
    setTabOrder(FOverride, FEditor);

    const bool narrow = FEnum || kind == pvkBoolean || kind == pvkInteger || kind == pvkNumber;
    if (multiLine) {
        setMinimumSize(320, 232);
        resize(420, 300);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setMinimumSize(narrow ? 240 : 320, 0);
        resize(minimumWidth(), sizeHint().height());
        setMaximumHeight(sizeHint().height());
    }
    applyCheck();
}

void TOverrideForm::SetOverridden(bool overridden)
{
    FOverride->setChecked(overridden);
    applyCheck();
}

void TOverrideForm::applyCheck()
{
    if (FEditor)
        FEditor->setEnabled(FOverride->isChecked());
}

void TOverrideForm::SetValue(const QString &value)
{
    if (auto *combo = qobject_cast<QComboBox *>(FEditor)) {
        if (FEnum)
            classdialogs::selectItemEqual(combo, value);
        else
            combo->setCurrentIndex(value == QLatin1String("1") ? 0 : 1);
    } else if (auto *spin = qobject_cast<QSpinBox *>(FEditor)) {
        bool ok = false;
        const int number = value.toInt(&ok);
        spin->setValue(ok ? number : 0);
    } else if (auto *edit = qobject_cast<QLineEdit *>(FEditor)) {
        edit->setText(FKind == pvkNumber && !FEnum && !IsServerNumber(value) ? QStringLiteral("0") : value);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(FEditor)) {
        classdialogs::setMemoText(memo, value);
    }
}

QString TOverrideForm::GetValue() const
{
    if (auto *combo = qobject_cast<QComboBox *>(FEditor)) {
        if (FEnum)
            return combo->currentText();
        return combo->currentText() == QLatin1String("true") ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (auto *spin = qobject_cast<QSpinBox *>(FEditor))
        return QString::number(spin->value());
    if (auto *edit = qobject_cast<QLineEdit *>(FEditor)) {
        if (FKind == pvkNumber && !IsServerNumber(edit->text()))
            return QStringLiteral("0");
        return edit->text();
    }
    if (auto *memo = qobject_cast<QPlainTextEdit *>(FEditor))
        return classdialogs::memoText(memo);
    return {};
}
