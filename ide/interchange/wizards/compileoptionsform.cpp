#include "ide/interchange/wizards/compileoptionsform.h"

#include "core/vregistry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace compileoptionsform_p {
namespace {

const QString kSetting = QStringLiteral("CompileOptions");

} // namespace
} // namespace compileoptionsform_p

const QList<TCompileOptionsForm::TCompileFlag> &TCompileOptionsForm::FlagTable()
{
    static const QList<TCompileFlag> flags = {
        {"cba", "Include application classes", "a"},
        {"cbb", "Include sub classes", "b"},
        {"cbd", "Display", "d"},
        {"cbe", "Delete extent", "e"},
        {"cbf", "Force a compilation even when classes instances are in use", "f"},
        {"cbh", "Generate help", "h"},
        {"cbk", "Keep source", "k"},
        {"cbl", "Use lock while compilation classes", "l"},
        {"cbp", "Include percent classes", "p"},
        {"cbq", "SQL-only compilation", "q"},
        {"cbr", "Recursive.  It means include all the classes that are dependency predecessors", "r"},
        {"cbs", "Include system classes", "s"},
        {"cbu", "Update only.  It means do not compile classes that are up-to-date", "u"},
        {"cbv", "Keep objects valid", "v"},
        {"cby",
         "Include classes that are related to the current class in the way that they either reference to or are "
         "referenced by the current class in SQL usage",
         "y"},
        {"cbo1", "Optimize ..Property to i%Property where possible", "o1"},
        {"cbo2", "Optimize calls within this class, no incremental compile support", "o2"},
        {"cbo3", "Optimize calls within this class and to system classes", "o3"},
    };
    return flags;
}

const QStringList &TCompileOptionsForm::Flags()
{
    static const QStringList letters = [] {
        QStringList all;
        for (const TCompileFlag &flag : FlagTable())
            all.append(QString::fromLatin1(flag.letters));
        return all;
    }();
    return letters;
}

QString TCompileOptionsForm::FlagsText(const QStringList &checkedLetters)
{
    QString text = QStringLiteral("c");
    for (const QString &letters : Flags()) {
        if (checkedLetters.contains(letters))
            text += letters;
    }
    return text;
}

bool TCompileOptionsForm::FlagChecked(const QString &setting, const QString &letters)
{
    return setting.contains(letters);
}

TCompileOptionsForm::TCompileOptionsForm(TVRegistry *settings, QWidget *parent) : QDialog(parent), FSettings(settings)
{
    setObjectName(QStringLiteral("CompileOptionsForm"));
    setWindowTitle(QStringLiteral("Compile options"));
    GroupBox1 = new QGroupBox(QStringLiteral("Compile Flags"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *grid = new QGridLayout(GroupBox1);
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(3);
    int row = 0;
    for (const TCompileFlag &flag : FlagTable()) {
        // The longer captions wrap: the box and a label that toggles it when clicked.
        auto *box = new QCheckBox(GroupBox1);
        box->setObjectName(QString::fromLatin1(flag.box));
        box->setAccessibleName(QString::fromLatin1(flag.caption));
        auto *label = new QLabel(QString::fromLatin1(flag.caption), GroupBox1);
        label->setWordWrap(true);
        label->setBuddy(box);
        label->setProperty("box", QVariant::fromValue(static_cast<QObject *>(box)));
        label->installEventFilter(this);
        grid->addWidget(box, row, 0, Qt::AlignTop);
        grid->addWidget(label, row, 1);
        FBoxes.append(box);
        ++row;
    }
    Button1 = new QPushButton(QStringLiteral("&OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("&Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    resize(470, sizeHint().height());
    connect(Button1, &QPushButton::clicked, this, &TCompileOptionsForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TCompileOptionsForm::Button2Click);
}

QCheckBox *TCompileOptionsForm::FlagBox(const QString &letters) const
{
    const qsizetype i = Flags().indexOf(letters);
    return i < 0 ? nullptr : FBoxes.at(i);
}

bool TCompileOptionsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (auto *box = qobject_cast<QCheckBox *>(watched->property("box").value<QObject *>())) {
            box->toggle();
            box->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCompileOptionsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TCompileOptionsForm::FormShow()
{
    const QString stored = FSettings ? FSettings->Get(compileoptionsform_p::kSetting).toString() : QString();
    for (qsizetype i = 0; i < FBoxes.size(); ++i)
        FBoxes[i]->setChecked(FlagChecked(stored, Flags().at(i)));
}

void TCompileOptionsForm::Button1Click()
{
    QStringList checked;
    for (qsizetype i = 0; i < FBoxes.size(); ++i) {
        if (FBoxes[i]->isChecked())
            checked.append(Flags().at(i));
    }
    if (FSettings)
        FSettings->Set(compileoptionsform_p::kSetting, FlagsText(checked));
    accept();
}

void TCompileOptionsForm::Button2Click()
{
    reject();
}
