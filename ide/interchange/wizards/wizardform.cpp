#include "ide/interchange/wizards/wizardform.h"

#include "core/gui/guihelpers.h"
#include "core/prompts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTreeWidget>

TWizardForm::TWizardForm(const QString &caption, QList<int> steps, QWidget *parent)
    : QDialog(parent), FSteps(std::move(steps))
{
    setWindowTitle(caption);
    auto *outer = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgWizard"));
    picture->setPixmap(LoadBitmapResource(QStringLiteral("KORVELWIZARD")));
    body->addWidget(picture, 0, Qt::AlignTop);
    FPages = new QStackedWidget(this);
    FPages->setObjectName(QStringLiteral("nbPages"));
    body->addWidget(FPages, 1);
    outer->addLayout(body, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    FBack = button("btnBack", QStringLiteral("<< &Back"));
    FNext = button("btnNext", QStringLiteral("&Next >>"));
    FCancel = button("btnCancel", QStringLiteral("&Cancel"));
    outer->addLayout(buttons);
    connect(FCancel, &QPushButton::clicked, this, &TWizardForm::btnCancelClick);
}

QString TWizardForm::CurrentPageName() const
{
    return FPages->currentWidget() ? FPages->currentWidget()->objectName() : QString();
}

QVBoxLayout *TWizardForm::AddPage(const QString &name)
{
    auto *page = new QWidget(FPages);
    page->setObjectName(name);
    FPages->addWidget(page);
    return new QVBoxLayout(page);
}

QLabel *TWizardForm::AddText(QVBoxLayout *layout, const QString &text)
{
    auto *label = new QLabel(text, layout->parentWidget());
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

QTreeWidget *TWizardForm::AddCheckList(QVBoxLayout *layout, const QString &heading, const QString &name,
                                       const QString &buttons)
{
    AddText(layout, heading);
    auto *list = new QTreeWidget(layout->parentWidget());
    list->setObjectName(name);
    list->setColumnCount(2);
    list->setRootIsDecorated(false);
    list->header()->hide();
    layout->addWidget(list, 1);
    auto *row = new QHBoxLayout;
    for (const bool check : {true, false}) {
        auto *b = new QPushButton(check ? QStringLiteral("Select All") : QStringLiteral("Deselect All"),
                                  layout->parentWidget());
        b->setObjectName((check ? QStringLiteral("btnSelectAll") : QStringLiteral("btnDeselectAll")) + buttons);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [list, check] { CheckAll(list, check); });
        row->addWidget(b);
    }
    row->addStretch(1);
    layout->addLayout(row);
    return list;
}

void TWizardForm::CheckAll(QTreeWidget *list, bool checked)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

QStringList TWizardForm::CheckedCaptions(const QTreeWidget *list)
{
    QStringList captions;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
            captions << list->topLevelItem(i)->text(0);
    }
    return captions;
}

void TWizardForm::AddCheckedRow(QTreeWidget *list, const QString &caption, const QString &value)
{
    auto *item = new QTreeWidgetItem(list, {caption, value});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
}

QString TWizardForm::SummaryText(const QString &projectName, const QList<std::pair<QString, QStringList>> &groups)
{
    QStringList lines{QStringLiteral("Project name: %1").arg(projectName), QString()};
    for (const auto &[heading, names] : groups) {
        if (names.isEmpty())
            continue;
        lines << heading;
        for (const QString &name : names)
            lines << QLatin1Char('\t') + name;
        lines << QString();
    }
    return lines.join(QLatin1Char('\n'));
}

bool TWizardForm::StepIsList(int step) const
{
    const int page = FSteps.value(step, -1);
    for (const auto &[index, list] : FPageLists) {
        if (index == page)
            return true;
    }
    return false;
}

int TWizardForm::NextShownStep(int step, int direction) const
{
    for (int s = step + direction; s >= 0 && s <= LastStep(); s += direction) {
        const int page = FSteps.at(s);
        bool shown = true;
        for (const auto &[index, list] : FPageLists) {
            if (index == page)
                shown = list->topLevelItemCount() > 0;
        }
        if (shown)
            return s;
    }
    return step;
}

void TWizardForm::GoToStep(int step)
{
    FStep = step;
    FPages->setCurrentIndex(FSteps.at(step));
}

void TWizardForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TWizardForm::FormShow()
{
    FCancel->setText(QStringLiteral("Cancel"));
    GoToStep(0);
    SetButtons();
}

void TWizardForm::btnCancelClick()
{
    if (FCancel->text() == QLatin1String("Exit")
        || ConfirmYesNo(QStringLiteral("Are you sure you want to exit Wizard?")))
        reject();
}
