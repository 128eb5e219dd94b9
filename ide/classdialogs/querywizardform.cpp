#include "ide/classdialogs/querywizardform.h"

#include "core/errors.h"
#include "ide/classdialogs/classlookup.h"
#include "ide/classdialogs/dialogparts.h"
#include "ide/classmodel/cacheclass.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace querywizardform_p {
namespace {

constexpr int PropertyRole = Qt::UserRole;
constexpr int PlaceholderRole = Qt::UserRole + 1;

QString placeholderText()
{
    return QStringLiteral("Temporary Empty Property");
}

const TCacheProperty *propertyOf(const QTreeWidgetItem *node)
{
    return reinterpret_cast<const TCacheProperty *>(node->data(0, PropertyRole).value<quintptr>());
}

void setProperty(QTreeWidgetItem *node, const TCacheProperty *property)
{
    node->setData(0, PropertyRole, QVariant::fromValue(reinterpret_cast<quintptr>(property)));
}

const TCacheProperty *propertyOf(const QListWidgetItem *item)
{
    return reinterpret_cast<const TCacheProperty *>(item->data(PropertyRole).value<quintptr>());
}

// A page of the wizard, named after its step.
QWidget *stepPage(int step)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Step%1").arg(step));
    return page;
}

QComboBox *comboBox(const QString &name, QWidget *parent, bool editable, const QStringList &items = {})
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(editable);
    combo->addItems(items);
    return combo;
}

QPushButton *pushButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// A list of rows, a column per header, whose pop-up menu's Delete runs deleteRow.
QTreeWidget *reportList(const QString &name, const QStringList &headers, QWidget *parent, std::function<void()> deleteRow)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setColumnCount(int(headers.size()));
    list->setHeaderLabels(headers);
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *remove = new QAction(QStringLiteral("Delete"), list);
    QObject::connect(remove, &QAction::triggered, list, std::move(deleteRow));
    list->addAction(remove);
    return list;
}

// Captions side by side in one row of the grid, from its first column; an empty one leaves its
// column free.
void addCaptions(QGridLayout *layout, int row, const QStringList &captions, QWidget *parent)
{
    for (int column = 0; column < captions.size(); ++column) {
        if (!captions.at(column).isEmpty())
            layout->addWidget(new QLabel(captions.at(column), parent), row, column);
    }
}

} // namespace
} // namespace querywizardform_p

TQueryWizardForm::TQueryWizardForm(IClassLookup &lookup, QWidget *parent) : QDialog(parent), FLookup(lookup)
{
    setObjectName(QStringLiteral("QueryWizardForm"));
    setWindowTitle(QStringLiteral("New Query Wizard"));
    resize(600, 440);

    FPages = new QStackedWidget(this);
    FPages->setObjectName(QStringLiteral("Notebook"));
    FPages->addWidget(buildStep1());
    FPages->addWidget(buildStep2());
    FPages->addWidget(buildStep3());
    FPages->addWidget(buildStep4());

    FBack = new QPushButton(QStringLiteral("< &Back"), this);
    FBack->setObjectName(QStringLiteral("BackBtn"));
    FNext = new QPushButton(QStringLiteral("&Next"), this);
    FNext->setObjectName(QStringLiteral("NextBtn"));
    FNext->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(FBack, &QPushButton::clicked, this, &TQueryWizardForm::BackBtnClick);
    connect(FNext, &QPushButton::clicked, this, &TQueryWizardForm::NextBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FBack);
    buttons->addWidget(FNext);
    buttons->addSpacing(12);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPages, 1);
    layout->addLayout(buttons);
}

QWidget *TQueryWizardForm::buildStep1()
{
    QWidget *page = querywizardform_p::stepPage(1);
    FName = new QLineEdit(page);
    FName->setObjectName(QStringLiteral("QNameEdit"));
    FDescription = new QPlainTextEdit(page);
    FDescription->setObjectName(QStringLiteral("QDecription"));
    FParams = new QLineEdit(page);
    FParams->setObjectName(QStringLiteral("QParamsEdit"));
    auto *layout = new QVBoxLayout(page);
    auto *nameLabel = new QLabel(QStringLiteral("Query &Name:"), page);
    nameLabel->setBuddy(FName);
    auto *descriptionLabel = new QLabel(QStringLiteral("Query &Description:"), page);
    descriptionLabel->setBuddy(FDescription);
    auto *paramsLabel = new QLabel(QStringLiteral("Query &Parameters (delimited with commas):"), page);
    paramsLabel->setBuddy(FParams);
    layout->addWidget(nameLabel);
    layout->addWidget(FName);
    layout->addWidget(descriptionLabel);
    layout->addWidget(FDescription, 1);
    layout->addWidget(paramsLabel);
    layout->addWidget(FParams);
    return page;
}

QWidget *TQueryWizardForm::buildStep2()
{
    using namespace querywizardform_p;
    QWidget *page = stepPage(2);
    FTree = new QTreeWidget(page);
    FTree->setObjectName(QStringLiteral("ColumnsTree"));
    FTree->setHeaderHidden(true);
    connect(FTree, &QTreeWidget::itemExpanded, this, &TQueryWizardForm::expandNode);
    FColumns = new QListWidget(page);
    FColumns->setObjectName(QStringLiteral("ColumnsList"));

    auto *add = classdialogs::newToolButton(QStringLiteral("SpeedButton1"), QStringLiteral(">"), page, QStringLiteral("Add Property"));
    auto *remove = classdialogs::newToolButton(QStringLiteral("SpeedButton2"), QStringLiteral("<"), page, QStringLiteral("Remove Property"));
    auto *addAll = classdialogs::newToolButton(QStringLiteral("SpeedButton3"), QStringLiteral(">>"), page, QStringLiteral("Add All Properties"));
    auto *removeAll = classdialogs::newToolButton(QStringLiteral("SpeedButton4"), QStringLiteral("<<"), page, QStringLiteral("Remove All Properties"));
    auto *up = classdialogs::newToolButton(QStringLiteral("SpeedButton5"), QStringLiteral("Up"), page, QStringLiteral("Move Up"));
    auto *down = classdialogs::newToolButton(QStringLiteral("SpeedButton6"), QStringLiteral("Down"), page, QStringLiteral("Move Down"));
    connect(add, &QToolButton::clicked, this, &TQueryWizardForm::AddProperty);
    connect(remove, &QToolButton::clicked, this, &TQueryWizardForm::RemoveProperty);
    connect(addAll, &QToolButton::clicked, this, &TQueryWizardForm::AddAllProperties);
    connect(removeAll, &QToolButton::clicked, this, &TQueryWizardForm::RemoveAllProperties);
    connect(up, &QToolButton::clicked, this, [this] { MoveColumn(-1); });
    connect(down, &QToolButton::clicked, this, [this] { MoveColumn(1); });

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    for (QToolButton *button : {add, remove, addAll, removeAll})
        middle->addWidget(button);
    middle->addStretch();
    auto *right = new QVBoxLayout;
    right->addStretch();
    right->addWidget(up);
    right->addWidget(down);
    right->addStretch();

    auto *layout = new QGridLayout(page);
    addCaptions(layout, 0, {QStringLiteral("Available Properties:"), QString(), QStringLiteral("Query Columns:")}, page);
    layout->addWidget(FTree, 1, 0);
    layout->addLayout(middle, 1, 1);
    layout->addWidget(FColumns, 1, 2);
    layout->addLayout(right, 1, 3);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(2, 1);
    return page;
}

QWidget *TQueryWizardForm::buildStep3()
{
    using namespace querywizardform_p;
    QWidget *page = stepPage(3);
    FFieldName = comboBox(QStringLiteral("FieldNameCB"), page, true);
    FCondition = comboBox(QStringLiteral("ConditionCB"), page, false, ConditionOperatorNames());
    FExpression = comboBox(QStringLiteral("ExpressionCB"), page, true);
    QPushButton *andButton = pushButton(QStringLiteral("Button2"), QStringLiteral("AND"), page);
    QPushButton *orButton = pushButton(QStringLiteral("Button3"), QStringLiteral("OR"), page);
    connect(andButton, &QPushButton::clicked, this, [this] { AddCondition(2); });
    connect(orButton, &QPushButton::clicked, this, [this] { AddCondition(1); });
    FConditionList = reportList(QStringLiteral("ConditionList"),
                                {QString(), QStringLiteral("Field name"), QStringLiteral("Condition"),
                                 QStringLiteral("Expression")},
                                page, [this] { DeleteCondition(); });

    auto *layout = new QGridLayout(page);
    addCaptions(layout, 0, {QStringLiteral("Field name:"), QStringLiteral("Condition:"), QStringLiteral("Expression:")}, page);
    layout->addWidget(FFieldName, 1, 0);
    layout->addWidget(FCondition, 1, 1);
    layout->addWidget(FExpression, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(andButton);
    buttons->addWidget(orButton);
    layout->addLayout(buttons, 2, 0, 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("Conditions summary:"), page), 3, 0, 1, 3);
    layout->addWidget(FConditionList, 4, 0, 1, 3);
    layout->setRowStretch(4, 1);
    return page;
}

QWidget *TQueryWizardForm::buildStep4()
{
    using namespace querywizardform_p;
    QWidget *page = stepPage(4);
    FOrderField = comboBox(QStringLiteral("OrderFNCB"), page, true);
    FDirection = comboBox(QStringLiteral("DirectionCB"), page, false, {QStringLiteral("Ascending"), QStringLiteral("Descending")});
    QPushButton *add = pushButton(QStringLiteral("Button1"), QStringLiteral("Add"), page);
    connect(add, &QPushButton::clicked, this, &TQueryWizardForm::AddOrder);
    FOrderList = reportList(QStringLiteral("OrderList"), {QStringLiteral("Field Name"), QStringLiteral("Direction")}, page,
                            [this] { DeleteOrder(); });

    auto *layout = new QGridLayout(page);
    addCaptions(layout, 0, {QStringLiteral("Field name:"), QStringLiteral("Direction:")}, page);
    layout->addWidget(FOrderField, 1, 0);
    layout->addWidget(FDirection, 1, 1);
    layout->addWidget(add, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Order Summary:"), page), 2, 0, 1, 3);
    layout->addWidget(FOrderList, 3, 0, 1, 3);
    layout->setColumnStretch(0, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(3, 1);
    return page;
}

// ---- Steps ----------------------------------------------------------------------------------------

void TQueryWizardForm::ChangeStep(int step)
{
    if (step == FStep || step < 1 || step > 4)
        return;
    FBack->setEnabled(true);
    FNext->setEnabled(true);
    FStep = step;
    FPages->setCurrentWidget(FPages->findChild<QWidget *>(QStringLiteral("Step%1").arg(step)));
    FBack->setEnabled(step != 1);
    FNext->setText(step == 4 ? QStringLiteral("&Finish") : QStringLiteral("&Next"));
    setWindowTitle(QStringLiteral("%1 Step %2 of %3").arg(QStringLiteral("Cache SQL Query Wizard")).arg(step).arg(4));
}

void TQueryWizardForm::NextBtnClick()
{
    if (FStep == 1) {
        if (TCacheClass *cls = FLookup.FindClass(FClassName); cls && cls->IndexOfQuery(FName->text()) >= 0)
            throw EDravexUserError(QStringLiteral("Query with the same name already exists!"));
        FExpression->clear();
        FExpression->addItems(ParameterExpressions(FParams->text()));
        FExpression->setCurrentIndex(-1);
    }
    if (FStep == 4) {
        accept();
        return;
    }
    ChangeStep(FStep + 1);
}

void TQueryWizardForm::BackBtnClick()
{
    ChangeStep(FStep - 1);
}

void TQueryWizardForm::FormShow()
{
    ChangeStep(1);
    FName->clear();
    FParams->clear();
    FDescription->clear();
    FColumns->clear();
    FConditionList->clear();
    FOrderList->clear();
}

void TQueryWizardForm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
    FName->setFocus();
}

// ---- The property tree ----------------------------------------------------------------------------

void TQueryWizardForm::Prepare(const QString &className)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FClassName = className;
    auto refillChoices = [this] {
        FFieldName->clear();
        FOrderField->clear();
        if (QTreeWidgetItem *root = FTree->topLevelItem(0)) {
            for (int i = 0; i < root->childCount(); ++i) {
                FFieldName->addItem(root->child(i)->text(0));
                FOrderField->addItem(root->child(i)->text(0));
            }
        }
        FTree->sortItems(0, Qt::AscendingOrder);
        FDirection->setCurrentIndex(0);
        FCondition->setCurrentIndex(0);
        QApplication::restoreOverrideCursor();
    };
    try {
        FTree->clear();
        auto *root = new QTreeWidgetItem(FTree, {QStringLiteral("Properties")});
        fillNode(root, className, QString());
        root->setExpanded(true);
    } catch (...) {
        refillChoices();
        throw;
    }
    refillChoices();
}

QString TQueryWizardForm::expansionClass(const TCacheProperty *property) const
{
    if (!property)
        return {};
    return property->Type == QLatin1String("%CacheString") ? QStringLiteral("%String") : property->Type;
}

bool TQueryWizardForm::canExpand(const TCacheProperty *property) const
{
    const TCacheClass *cls = property ? FLookup.FindClass(expansionClass(property)) : nullptr;
    return cls && !cls->Datatype;
}

void TQueryWizardForm::fillNode(QTreeWidgetItem *parent, const QString &className, const QString &separator)
{
    const QList<TCacheProperty *> properties = FLookup.ListClassProperties(className, true);
    for (const TCacheProperty *property : properties) {
        if (property->Name.startsWith(QLatin1Char('%')) || property->Collection != ckNone)
            continue;
        addPropertyNode(parent, *property, separator + property->Name);
    }
}

void TQueryWizardForm::addPropertyNode(QTreeWidgetItem *parent, const TCacheProperty &property, const QString &text)
{
    auto *node = new QTreeWidgetItem(parent, {text});
    querywizardform_p::setProperty(node, &property);
    if (canExpand(&property))
        addPlaceholder(node);
}

void TQueryWizardForm::addPlaceholder(QTreeWidgetItem *node)
{
    auto *placeholder = new QTreeWidgetItem(node, {querywizardform_p::placeholderText()});
    placeholder->setData(0, querywizardform_p::PlaceholderRole, true);
}

bool TQueryWizardForm::hasPlaceholder(const QTreeWidgetItem *node) const
{
    return node->childCount() > 0 && node->child(0)->data(0, querywizardform_p::PlaceholderRole).toBool();
}

void TQueryWizardForm::expandNode(QTreeWidgetItem *node)
{
    if (!node || !hasPlaceholder(node))
        return;
    const bool updates = FTree->updatesEnabled();
    FTree->setUpdatesEnabled(false);
    delete node->takeChild(0);
    const QString className = expansionClass(querywizardform_p::propertyOf(node));
    const TCacheClass *cls = FLookup.FindClass(className);
    const QString separator = cls && cls->Persistent ? QStringLiteral("->") : QStringLiteral("_");
    try {
        fillNode(node, cls ? cls->ClassName() : className, separator);
    } catch (...) {
        FTree->setUpdatesEnabled(updates);
        throw;
    }
    node->sortChildren(0, Qt::AscendingOrder);
    FTree->setUpdatesEnabled(updates);
}

QTreeWidgetItem *TQueryWizardForm::findNode(const QStringList &path) const
{
    QTreeWidgetItem *node = FTree->topLevelItem(0);
    for (const QString &text : path) {
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; node && i < node->childCount() && !next; ++i) {
            if (node->child(i)->text(0) == text)
                next = node->child(i);
        }
        node = next;
    }
    return node;
}

QString TQueryWizardForm::prefixOf(QTreeWidgetItem *node) const
{
    QString prefix;
    for (QTreeWidgetItem *parent = node->parent(); parent && parent->parent(); parent = parent->parent())
        prefix.prepend(parent->text(0));
    return prefix;
}

void TQueryWizardForm::addColumn(const QString &text, const TCacheProperty *property)
{
    auto *item = new QListWidgetItem(text, FColumns);
    item->setData(querywizardform_p::PropertyRole, QVariant::fromValue(reinterpret_cast<quintptr>(property)));
}

void TQueryWizardForm::addColumnsOf(QTreeWidgetItem *node, const QString &prefix)
{
    // A reference left unexpanded is a column of its own (the referenced object's ID); its
    // placeholder is no property and never becomes a column.
    if (node->childCount() == 0 || hasPlaceholder(node)) {
        addColumn(prefix + node->text(0), querywizardform_p::propertyOf(node));
        return;
    }
    for (int i = 0; i < node->childCount(); ++i)
        addColumnsOf(node->child(i), prefix + node->text(0));
}

void TQueryWizardForm::AddProperty()
{
    QTreeWidgetItem *node = FTree->currentItem();
    if (!node || !node->parent() || node->data(0, querywizardform_p::PlaceholderRole).toBool())
        return;
    addColumnsOf(node, prefixOf(node));
    delete node;
}

QTreeWidgetItem *TQueryWizardForm::nextExpandable(QTreeWidgetItem *node, QStringList &path) const
{
    // Depth first; path holds the classes of the node's ancestors, the query's class first. A node
    // whose class is already on the path would lead round the same classes for ever (a class with
    // a property of its own type, or a cycle through others), so it stays a plain column.
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem *child = node->child(i);
        if (child->data(0, querywizardform_p::PlaceholderRole).toBool())
            continue;
        const TCacheClass *cls = FLookup.FindClass(expansionClass(querywizardform_p::propertyOf(child)));
        const QString className = cls ? cls->ClassName() : QString();
        if (hasPlaceholder(child)) {
            if (!className.isEmpty() && !path.contains(className) && path.size() < MaxExpansionDepth)
                return child;
            continue;
        }
        path.append(className);
        if (QTreeWidgetItem *found = nextExpandable(child, path))
            return found;
        path.removeLast();
    }
    return nullptr;
}

void TQueryWizardForm::AddAllProperties()
{
    QTreeWidgetItem *root = FTree->topLevelItem(0);
    if (!root)
        return;
    const TCacheClass *own = FLookup.FindClass(FClassName);
    for (;;) {
        QStringList path{own ? own->ClassName() : FClassName};
        QTreeWidgetItem *node = nextExpandable(root, path);
        if (!node)
            break;
        expandNode(node);
    }
    while (root->childCount() > 0) {
        QTreeWidgetItem *node = root->child(0);
        addColumnsOf(node, QString());
        delete node;
    }
}

void TQueryWizardForm::RemoveProperty()
{
    QListWidgetItem *item = FColumns->currentItem();
    if (!item)
        return;
    const TCacheProperty *property = querywizardform_p::propertyOf(item);
    const QStringList pieces = item->text().replace(QLatin1Char('-'), QLatin1Char('_')).split(QLatin1Char('_'));
    QTreeWidgetItem *node = FTree->topLevelItem(0);
    if (!node)
        node = new QTreeWidgetItem(FTree, {QStringLiteral("Properties")});
    for (int i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        QString text = piece;
        if (i > 0)
            text = piece.size() > 1 && piece.startsWith(QLatin1Char('>')) ? QLatin1Char('-') + piece
                                                                         : QLatin1Char('_') + piece;
        QTreeWidgetItem *next = nullptr;
        for (int c = 0; c < node->childCount() && !next; ++c) {
            if (node->child(c)->text(0) == text)
                next = node->child(c);
        }
        if (!next) {
            // The restored leaf keeps the column's property, so that adding it again gives the
            // same row specification.
            if (i == pieces.size() - 1 && property) {
                addPropertyNode(node, *property, text);
                next = node->child(node->childCount() - 1);
            } else {
                next = new QTreeWidgetItem(node, {text});
            }
        }
        node = next;
    }
    FTree->sortItems(0, Qt::AscendingOrder);
    delete item;
}

void TQueryWizardForm::RemoveAllProperties()
{
    Prepare(FClassName);
    FColumns->clear();
}

void TQueryWizardForm::MoveColumn(int delta)
{
    classdialogs::moveListRow(FColumns, delta);
}

// ---- Conditions and order --------------------------------------------------------------------------

void TQueryWizardForm::AddCondition(int tag)
{
    const QString word = FConditionList->topLevelItemCount() == 0 ? QString()
                         : tag == 2                                ? QStringLiteral("AND")
                                                                   : QStringLiteral("OR");
    new QTreeWidgetItem(FConditionList, {word, FFieldName->currentText(),
                                         ConditionOperatorSymbol(FCondition->currentIndex()),
                                         FExpression->currentText()});
}

void TQueryWizardForm::DeleteCondition()
{
    delete FConditionList->currentItem();
    if (QTreeWidgetItem *first = FConditionList->topLevelItem(0))
        first->setText(0, QString());
}

void TQueryWizardForm::AddOrder()
{
    new QTreeWidgetItem(FOrderList, {FOrderField->currentText(), FDirection->currentText()});
}

void TQueryWizardForm::DeleteOrder()
{
    delete FOrderList->currentItem();
}

// ---- Answers ----------------------------------------------------------------------------------------

QString TQueryWizardForm::QueryName() const
{
    return FName->text();
}

QList<TQueryColumn> TQueryWizardForm::Columns() const
{
    QList<TQueryColumn> columns;
    for (int i = 0; i < FColumns->count(); ++i)
        columns.append({FColumns->item(i)->text(), querywizardform_p::propertyOf(FColumns->item(i))});
    return columns;
}

TQueryWizardAnswers TQueryWizardForm::Answers() const
{
    TQueryWizardAnswers answers;
    answers.FormalSpec = FParams->text();
    answers.Description = FDescription->toPlainText();
    answers.Columns = Columns();
    for (int i = 0; i < FConditionList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = FConditionList->topLevelItem(i);
        answers.Conditions.append({row->text(0), row->text(1), row->text(2), row->text(3)});
    }
    for (int i = 0; i < FOrderList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = FOrderList->topLevelItem(i);
        answers.Orders.append({row->text(0), row->text(1)});
    }
    return answers;
}
