#include "ide/classdialogs/storageform.h"

#include "core/helpers.h"
#include "ide/classdialogs/dialogparts.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace storageform_p {
namespace {

constexpr int KindRole = Qt::UserRole;
constexpr int ItemRole = Qt::UserRole + 1;

const QString &className()
{
    static const QString name = QStringLiteral("%%CLASSNAME");
    return name;
}

int kindOf(const QTreeWidgetItem *node)
{
    return node ? node->data(0, KindRole).toInt() : 0;
}

template <typename T>
T *itemOf(const QTreeWidgetItem *node)
{
    return node ? reinterpret_cast<T *>(node->data(0, ItemRole).value<quintptr>()) : nullptr;
}

QStringList valueNames(const TStorageDataDefinition &node)
{
    QStringList names;
    for (const TStorageDataValueDefinition &value : node.Values)
        names << value.Value;
    return names;
}

QLineEdit *namedEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QTreeWidget *nodeList(const char *name, const QString &second, QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Name"), second});
    return list;
}

} // namespace
} // namespace storageform_p

QString StorageNodeValueText(const TStorageDataDefinition &node)
{
    if (node.Structure == QLatin1String("node") || node.Structure == QLatin1String("subnode"))
        return node.Value;
    if (node.Structure == QLatin1String("listnode"))
        return QStringLiteral("$LB(") + storageform_p::valueNames(node).join(QLatin1Char(',')) + QLatin1Char(')');
    return {};
}

QString StorageGlobalReference(const QString &dataLocation, const TStorageDataDefinition &node)
{
    if (dataLocation.isEmpty())
        return {};
    QString reference = node.Subscript.isEmpty() ? QStringLiteral("%1(ID)").arg(dataLocation)
                                                 : QStringLiteral("%1(ID,%2)").arg(dataLocation, node.Subscript);
    // A data location that already carries subscripts gets ID added to them.
    reference = ReplaceAll(reference, QStringLiteral(")("), QStringLiteral(","));
    QString value;
    if (node.Structure == QLatin1String("node") || node.Structure == QLatin1String("subnode"))
        value = node.Value;
    else if (node.Structure == QLatin1String("listnode"))
        value = QStringLiteral("$lb(%1)").arg(storageform_p::valueNames(node).join(QLatin1Char(',')));
    return QStringLiteral("%1=%2").arg(reference, value);
}

TStorageForm::TStorageForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StorageForm"));
    setWindowTitle(QStringLiteral("Storage Properties"));
    resize(720, 480);

    FTree = new QTreeWidget(this);
    FTree->setObjectName(QStringLiteral("treeStorage"));
    FTree->setToolTip(QStringLiteral("Storage Definition"));
    FTree->setHeaderHidden(true);
    FTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FTree, &QTreeWidget::currentItemChanged, this, &TStorageForm::treeStorageChange);
    connect(FTree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QTreeWidgetItem *node = FTree->itemAt(at);
        const int kind = storageform_p::kindOf(node);
        if (!node || kind == snkStorage)
            return;
        QMenu menu(this);
        QAction *add = menu.addAction(QStringLiteral("New"));
        QAction *remove = kind == snkDataNode || kind == snkIndexNode ? menu.addAction(QStringLiteral("Delete")) : nullptr;
        QAction *chosen = menu.exec(FTree->viewport()->mapToGlobal(at));
        if (chosen == add)
            kind == snkDataFolder || kind == snkDataNode ? NewDataNode() : NewIndexNode();
        else if (chosen && chosen == remove)
            DeleteNode(node);
    });

    FPages = new QStackedWidget(this);
    FPages->setObjectName(QStringLiteral("Notebook1"));
    FPages->addWidget(buildStoragePage());
    FPages->addWidget(buildNodeListPage(snkDataFolder, FDataList, "lvDataNodes", QStringLiteral("Value"), "sbNew",
                                        "sbDelete", &TStorageForm::NewDataNode));
    FPages->addWidget(buildDataNodePage());
    FPages->addWidget(buildIndexNodePage());
    FPages->addWidget(buildNodeListPage(snkIndexFolder, FIndexList, "lvIndexNodes", QStringLiteral("Location"),
                                        "snNewIndex", "sbDelIndex", &TStorageForm::NewIndexNode));

    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    FTimer->setInterval(100);
    connect(FTimer, &QTimer::timeout, this, [this] {
        writeBack(FSelected);
        RefreshGlobalReference();
        QCoreApplication::processEvents();
    });

    auto *splitter = new QSplitter(this);
    splitter->addWidget(FTree);
    splitter->addWidget(FPages);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 500});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    const classdialogs::OkCancel buttons = classdialogs::addOkCancel(this, layout);
    buttons.ok->setObjectName(QStringLiteral("btnOK"));
    buttons.cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons.ok, &QPushButton::clicked, this, &TStorageForm::btnOKClick);
}

TStorageForm::~TStorageForm() = default;

QWidget *TStorageForm::buildStoragePage()
{
    using namespace storageform_p;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Page1"));
    FName = namedEdit("edtName", page);
    FName->setReadOnly(true);
    FType = new QComboBox(page);
    FType->setObjectName(QStringLiteral("cmbType"));
    FType->setEnabled(false);
    FDescription = new QPlainTextEdit(page);
    FDescription->setObjectName(QStringLiteral("MemoDescription"));
    auto *global = new QGroupBox(QStringLiteral(" Global Structure "), page);
    FData = namedEdit("edtData", global);
    FIndex = namedEdit("edtIndex", global);
    FCounter = namedEdit("edtCounter", global);
    auto *globalLayout = new QGridLayout(global);
    globalLayout->addWidget(new QLabel(QStringLiteral("Data Reference:"), global), 0, 0);
    globalLayout->addWidget(FData, 0, 1);
    globalLayout->addWidget(new QLabel(QStringLiteral("Index Reference:"), global), 1, 0);
    globalLayout->addWidget(FIndex, 1, 1);
    globalLayout->addWidget(new QLabel(QStringLiteral("Counter Reference:"), global), 2, 0);
    globalLayout->addWidget(FCounter, 2, 1);
    auto *layout = new QGridLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Name:"), page), 0, 0);
    layout->addWidget(FName, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Type:"), page), 1, 0);
    layout->addWidget(FType, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("Description:"), page), 2, 0, 1, 2);
    layout->addWidget(FDescription, 3, 0, 1, 2);
    layout->addWidget(global, 4, 0, 1, 2);
    layout->setRowStretch(3, 1);
    return page;
}

QWidget *TStorageForm::buildNodeListPage(int kind, QTreeWidget *&list, const char *listName, const QString &second,
                                         const char *newName, const char *deleteName, void (TStorageForm::*add)())
{
    using namespace storageform_p;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Page%1").arg(kind));
    QTreeWidget *nodes = nodeList(listName, second, page);
    list = nodes;
    auto nodeOfRow = [this](QTreeWidgetItem *row) {
        return NodeOf(reinterpret_cast<void *>(row->data(0, ItemRole).value<quintptr>()));
    };
    connect(nodes, &QTreeWidget::itemDoubleClicked, this, [this, nodeOfRow](QTreeWidgetItem *row) { SelectNode(nodeOfRow(row)); });
    QToolButton *newButton = classdialogs::newToolButton(QString::fromLatin1(newName), QStringLiteral("New"), page);
    QToolButton *deleteButton = classdialogs::newToolButton(QString::fromLatin1(deleteName), QStringLiteral("Delete"), page);
    connect(newButton, &QToolButton::clicked, this, add);
    connect(deleteButton, &QToolButton::clicked, this, [this, nodes, nodeOfRow] {
        if (QTreeWidgetItem *row = nodes->currentItem())
            DeleteNode(nodeOfRow(row));
    });
    auto *tools = new QHBoxLayout;
    tools->addWidget(newButton);
    tools->addWidget(deleteButton);
    tools->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(tools);
    layout->addWidget(nodes, 1);
    return page;
}

QWidget *TStorageForm::buildDataNodePage()
{
    using namespace storageform_p;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Page3"));
    FNodeName = namedEdit("edtNodeName", page);
    FSubscript = namedEdit("edtSubscript", page);
    FOneRB = new QRadioButton(QStringLiteral("One Property:"), page);
    FOneRB->setObjectName(QStringLiteral("rbOne"));
    FArrayRB = new QRadioButton(QStringLiteral("Array Property:"), page);
    FArrayRB->setObjectName(QStringLiteral("rbArray"));
    FSeveralRB = new QRadioButton(QStringLiteral("Several Properties:"), page);
    FSeveralRB->setObjectName(QStringLiteral("rbSeveral"));
    auto *group = new QButtonGroup(page);
    for (QRadioButton *radio : {FOneRB, FArrayRB, FSeveralRB}) {
        group->addButton(radio);
        connect(radio, &QRadioButton::toggled, this, &TStorageForm::changed);
    }
    FOne = new QComboBox(page);
    FOne->setObjectName(QStringLiteral("cmbOne"));
    FArray = new QComboBox(page);
    FArray->setObjectName(QStringLiteral("cmbArray"));
    FSeveral = new QListWidget(page);
    FSeveral->setObjectName(QStringLiteral("clbSeveral"));
    connect(FSubscript, &QLineEdit::textEdited, this, &TStorageForm::changed);
    connect(FOne, &QComboBox::currentIndexChanged, this, &TStorageForm::changed);
    connect(FArray, &QComboBox::currentIndexChanged, this, &TStorageForm::changed);
    connect(FSeveral, &QListWidget::itemChanged, this, &TStorageForm::changed);
    QToolButton *up = classdialogs::newToolButton(QStringLiteral("sbUp"), QStringLiteral("Up"), page);
    QToolButton *down = classdialogs::newToolButton(QStringLiteral("sbDown"), QStringLiteral("Down"), page);
    connect(up, &QToolButton::clicked, this, [this] { MoveSeveral(-1); });
    connect(down, &QToolButton::clicked, this, [this] { MoveSeveral(1); });
    auto *reference = new QGroupBox(QStringLiteral(" Global Reference "), page);
    FReference = new QLabel(reference);
    FReference->setObjectName(QStringLiteral("lblGlobalReference"));
    FReference->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FReference->setWordWrap(true);
    auto *referenceLayout = new QVBoxLayout(reference);
    referenceLayout->addWidget(FReference);

    auto *moves = new QVBoxLayout;
    moves->addWidget(up);
    moves->addWidget(down);
    moves->addStretch();
    auto *layout = new QGridLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Data Node Name:"), page), 0, 0);
    layout->addWidget(FNodeName, 0, 1, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Additional Subscript:"), page), 1, 0);
    layout->addWidget(FSubscript, 1, 1, 1, 2);
    layout->addWidget(FOneRB, 2, 0);
    layout->addWidget(FOne, 2, 1, 1, 2);
    layout->addWidget(FArrayRB, 3, 0);
    layout->addWidget(FArray, 3, 1, 1, 2);
    layout->addWidget(FSeveralRB, 4, 0, Qt::AlignTop);
    layout->addWidget(FSeveral, 4, 1);
    layout->addLayout(moves, 4, 2);
    layout->addWidget(reference, 5, 0, 1, 3);
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(1, 1);
    return page;
}

QWidget *TStorageForm::buildIndexNodePage()
{
    using namespace storageform_p;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Page4"));
    FIndexName = namedEdit("edtIndexName", page);
    FLocation = namedEdit("edtLocation", page);
    connect(FIndexName, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (storageform_p::kindOf(FSelected) == snkIndexNode)
            FSelected->setText(0, text);
    });
    auto *layout = new QGridLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Name:"), page), 0, 0);
    layout->addWidget(FIndexName, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Location:"), page), 1, 0);
    layout->addWidget(FLocation, 1, 1);
    layout->setRowStretch(2, 1);
    return page;
}

void TStorageForm::EnableSingleProperties(bool enabled)
{
    for (QWidget *widget : std::initializer_list<QWidget *>{FOneRB, FOne, FArrayRB, FArray})
        widget->setEnabled(enabled);
}

// ---- Loading ------------------------------------------------------------------------------------

QTreeWidgetItem *TStorageForm::addNode(QTreeWidgetItem *parent, const QString &text, int kind, void *item)
{
    auto *node = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(FTree, {text});
    node->setData(0, storageform_p::KindRole, kind);
    node->setData(0, storageform_p::ItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    return node;
}

void TStorageForm::freeCopy()
{
    FTimer->stop();
    FSelected = nullptr;
    FLoading = true;
    FTree->clear();
    FLoading = false;
    FCopies.Clear();
    FCopy = nullptr;
}

void TStorageForm::LoadStorage(TStorageDefinition *storage)
{
    freeCopy();
    FLoading = true;
    FEdited = storage;
    FCopy = FCopies.Add();
    FCopy->Assign(*storage);

    FTree->setUpdatesEnabled(false);
    QTreeWidgetItem *root = addNode(nullptr, FCopy->Name, snkStorage, FCopy);
    QTreeWidgetItem *data = addNode(root, QStringLiteral("Data Nodes"), snkDataFolder, nullptr);
    QTreeWidgetItem *index = addNode(root, QStringLiteral("Index Nodes"), snkIndexFolder, nullptr);
    for (TStorageDataDefinition &node : FCopy->DataDefinitions)
        addNode(data, node.Name, snkDataNode, &node);
    for (TStorageIndexDefinition &node : FCopy->IndexDefinitions)
        addNode(index, node.Name, snkIndexNode, &node);
    FTree->expandAll();
    FTree->setUpdatesEnabled(true);

    FName->setText(FCopy->Name);
    FType->clear();
    FType->addItem(FCopy->Type);
    FType->setCurrentIndex(0);
    classdialogs::setMemoText(FDescription, FCopy->Description);
    FData->setText(FCopy->DataLocation);
    FIndex->setText(FCopy->IndexLocation);
    FCounter->setText(FCopy->IdLocation);

    FOne->clear();
    FArray->clear();
    FSeveral->clear();
    for (const QString &line : ClassProperties) {
        const QString name = line.section(QLatin1Char('='), 0, 0);
        const QString kind = line.section(QLatin1Char('='), 1);
        if (kind.isEmpty() || kind == QLatin1String("list") || kind == QLatin1String("characterstream")) {
            FOne->addItem(name);
            auto *entry = new QListWidgetItem(name, FSeveral);
            entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
            entry->setCheckState(Qt::Unchecked);
        } else if (kind == QLatin1String("array")) {
            FArray->addItem(name);
        }
    }
    FLoading = false;
    FSelected = nullptr;
    FTree->setCurrentItem(root);
}

void TStorageForm::showEvent(QShowEvent *event)
{
    if (QTreeWidgetItem *root = FTree->topLevelItem(0)) {
        FSelected = nullptr;
        FTree->setCurrentItem(root);
        showNode(root);
    }
    QDialog::showEvent(event);
}

void TStorageForm::done(int result)
{
    FTimer->stop();
    QDialog::done(result);
    freeCopy();
}

// ---- Nodes -----------------------------------------------------------------------------------------

QTreeWidgetItem *TStorageForm::NodeOf(const void *item) const
{
    for (QTreeWidgetItemIterator it(FTree); *it; ++it) {
        if (storageform_p::itemOf<void>(*it) == item && item)
            return *it;
    }
    return nullptr;
}

QTreeWidgetItem *TStorageForm::folder(int kind) const
{
    QTreeWidgetItem *root = FTree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        if (storageform_p::kindOf(root->child(i)) == kind)
            return root->child(i);
    }
    return nullptr;
}

void TStorageForm::SelectNode(QTreeWidgetItem *node)
{
    if (node)
        FTree->setCurrentItem(node);
}

void TStorageForm::treeStorageChange(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    if (FLoading)
        return;
    FTimer->stop();
    writeBack(FSelected);
    FSelected = current;
    showNode(current);
}

void TStorageForm::writeBack(QTreeWidgetItem *node)
{
    using namespace storageform_p;
    const int kind = kindOf(node);
    if (kind == snkIndexNode) {
        auto *index = itemOf<TStorageIndexDefinition>(node);
        index->Name = FIndexName->text();
        index->Location = FLocation->text();
    } else if (kind == snkDataNode) {
        auto *data = itemOf<TStorageDataDefinition>(node);
        data->Name = FNodeName->text();
        data->Subscript = FSubscript->text();
        if (FOneRB->isChecked()) {
            data->Structure = QStringLiteral("node");
            data->Value = FOne->currentText();
        } else if (FArrayRB->isChecked()) {
            data->Structure = QStringLiteral("subnode");
            data->Value = FArray->currentText();
        } else if (FSeveralRB->isChecked()) {
            data->Structure = QStringLiteral("listnode");
            data->Values.Clear();
            int count = 0;
            for (int i = 0; i < FSeveral->count(); ++i) {
                if (FSeveral->item(i)->checkState() != Qt::Checked)
                    continue;
                TStorageDataValueDefinition *value = data->Values.Add();
                value->Name = QString::number(++count);
                value->Value = FSeveral->item(i)->text();
            }
        }
        node->setText(0, data->Name);
    }
}

void TStorageForm::showNode(QTreeWidgetItem *node)
{
    using namespace storageform_p;
    const int kind = kindOf(node);
    if (kind < snkStorage || kind > snkIndexFolder)
        return;
    FPages->setCurrentIndex(kind - 1);
    const bool loading = FLoading;
    FLoading = true;
    if (kind == snkDataFolder) {
        fillDataList();
    } else if (kind == snkIndexFolder) {
        fillIndexList();
    } else if (kind == snkIndexNode) {
        auto *index = itemOf<TStorageIndexDefinition>(node);
        FIndexName->setText(index->Name);
        FLocation->setText(index->Location);
    } else if (kind == snkDataNode) {
        auto *data = itemOf<TStorageDataDefinition>(node);
        FNodeName->setText(data->Name);
        FSubscript->setText(data->Subscript);
        for (int i = FSeveral->count() - 1; i >= 0; --i) {
            if (FSeveral->item(i)->text() == className())
                delete FSeveral->takeItem(i);
            else
                FSeveral->item(i)->setCheckState(Qt::Unchecked);
        }
        FOne->setCurrentIndex(-1);
        FArray->setCurrentIndex(-1);
        auto *group = FOneRB->group();
        group->setExclusive(false);
        for (QRadioButton *radio : {FOneRB, FArrayRB, FSeveralRB})
            radio->setChecked(false);
        group->setExclusive(true);
        if (data->Structure == QLatin1String("node")) {
            FOneRB->setChecked(true);
            classdialogs::selectItemEqual(FOne, data->Value);
        } else if (data->Structure == QLatin1String("subnode")) {
            FArrayRB->setChecked(true);
            classdialogs::selectItemEqual(FArray, data->Value);
        } else if (data->Structure == QLatin1String("listnode")) {
            // The list's values go to the top in their order, checked; a value naming no
            // property is dropped, except the class name marker, which is put in.
            int position = 0;
            for (const TStorageDataValueDefinition &value : data->Values) {
                if (value.Value == className()) {
                    auto *entry = new QListWidgetItem(className());
                    entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
                    entry->setCheckState(Qt::Checked);
                    FSeveral->insertItem(position++, entry);
                    continue;
                }
                const auto found = FSeveral->findItems(value.Value, Qt::MatchExactly | Qt::MatchCaseSensitive);
                if (found.isEmpty())
                    continue;
                QListWidgetItem *entry = FSeveral->takeItem(FSeveral->row(found.first()));
                entry->setCheckState(Qt::Checked);
                FSeveral->insertItem(position++, entry);
            }
            FSeveralRB->setChecked(true);
        }
        RefreshGlobalReference();
    }
    FLoading = loading;
}

void TStorageForm::fillDataList()
{
    FDataList->clear();
    for (const TStorageDataDefinition &node : FCopy->DataDefinitions) {
        auto *row = new QTreeWidgetItem(FDataList, {node.Name, StorageNodeValueText(node)});
        row->setData(0, storageform_p::ItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    }
}

void TStorageForm::fillIndexList()
{
    FIndexList->clear();
    for (const TStorageIndexDefinition &node : FCopy->IndexDefinitions) {
        auto *row = new QTreeWidgetItem(FIndexList, {node.Name, node.Location});
        row->setData(0, storageform_p::ItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    }
}

void TStorageForm::changed()
{
    if (!FLoading && storageform_p::kindOf(FSelected) == snkDataNode)
        FTimer->start();
}

void TStorageForm::RefreshGlobalReference()
{
    auto *data = storageform_p::itemOf<TStorageDataDefinition>(FSelected);
    FReference->setText(storageform_p::kindOf(FSelected) == snkDataNode && data
                            ? StorageGlobalReference(FData->text(), *data)
                            : QString());
}

QString TStorageForm::GlobalReferenceText() const
{
    return FReference->text();
}

QString TStorageForm::uniqueItemName(const QStringList &taken) const
{
    // Two nodes of one name would be stored as one; every new node gets a name of its own.
    for (int i = 1;; ++i) {
        const QString name = QStringLiteral("Item%1").arg(i);
        if (!taken.contains(name, Qt::CaseInsensitive))
            return name;
    }
}

void TStorageForm::NewDataNode()
{
    if (!FCopy)
        return;
    QStringList taken;
    for (const TStorageDataDefinition &node : FCopy->DataDefinitions)
        taken << node.Name;
    writeBack(FSelected);
    TStorageDataDefinition *data = FCopy->DataDefinitions.Add();
    data->Name = uniqueItemName(taken);
    data->Structure = QStringLiteral("node");
    QTreeWidgetItem *node = addNode(folder(snkDataFolder), data->Name, snkDataNode, data);
    FTree->setCurrentItem(node);
}

void TStorageForm::NewIndexNode()
{
    if (!FCopy)
        return;
    QStringList taken;
    for (const TStorageIndexDefinition &node : FCopy->IndexDefinitions)
        taken << node.Name;
    writeBack(FSelected);
    TStorageIndexDefinition *index = FCopy->IndexDefinitions.Add();
    index->Name = uniqueItemName(taken);
    QTreeWidgetItem *node = addNode(folder(snkIndexFolder), index->Name, snkIndexNode, index);
    FTree->setCurrentItem(node);
}

void TStorageForm::DeleteNode(QTreeWidgetItem *node)
{
    using namespace storageform_p;
    const int kind = kindOf(node);
    if (kind != snkDataNode && kind != snkIndexNode)
        return;
    if (node == FSelected) {
        FTimer->stop();
        FSelected = nullptr;
    }
    if (kind == snkDataNode)
        FCopy->DataDefinitions.Remove(itemOf<TStorageDataDefinition>(node));
    else
        FCopy->IndexDefinitions.Remove(itemOf<TStorageIndexDefinition>(node));
    delete node;
    if (FSelected) {
        const int shown = kindOf(FSelected);
        if (shown == snkDataFolder || shown == snkIndexFolder)
            showNode(FSelected);
    }
}

void TStorageForm::MoveSeveral(int delta)
{
    if (classdialogs::moveListRow(FSeveral, delta))
        changed();
}

void TStorageForm::btnOKClick()
{
    if (!FCopy || !FEdited)
        return;
    FTimer->stop();
    writeBack(FSelected);
    FCopy->Name = FName->text();
    FCopy->Type = FType->currentText();
    FCopy->DataLocation = FData->text();
    FCopy->IndexLocation = FIndex->text();
    FCopy->IdLocation = FCounter->text();
    FCopy->Description = classdialogs::memoText(FDescription);
    FEdited->Assign(*FCopy);
    accept();
}
