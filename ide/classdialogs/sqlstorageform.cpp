#include "ide/classdialogs/sqlstorageform.h"

#include "core/prompts.h"
#include "ide/classdialogs/dialogparts.h"
#include "ide/classmodel/serverversion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sqlstorageform_p {
namespace {

constexpr int KindRole = Qt::UserRole;
constexpr int ItemRole = Qt::UserRole + 1;

int kindOf(const QTreeWidgetItem *node)
{
    return node ? node->data(0, KindRole).toInt() : 0;
}

template <typename T>
T *itemOf(const QTreeWidgetItem *node)
{
    return node ? reinterpret_cast<T *>(node->data(0, ItemRole).value<quintptr>()) : nullptr;
}

QVariant pointer(const void *item)
{
    return QVariant::fromValue(reinterpret_cast<quintptr>(item));
}

// One labelled row of a page: an edit, a combo (with its items) or another control.
struct Row {
    const char *caption;
    QWidget *control;
};

QLineEdit *lineEdit(const char *name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QComboBox *dropDown(const char *name, const QStringList &items)
{
    auto *combo = new QComboBox;
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(items);
    return combo;
}

QWidget *formPanel(const char *name, std::initializer_list<Row> rows)
{
    auto *panel = new QWidget;
    panel->setObjectName(QString::fromLatin1(name));
    auto *form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    for (const Row &row : rows)
        form->addRow(QString::fromLatin1(row.caption), row.control);
    return panel;
}

QWidget *page(int kind, std::initializer_list<QWidget *> parts, bool stretchLast = false)
{
    auto *widget = new QWidget;
    widget->setObjectName(QStringLiteral("Page%1").arg(kind));
    auto *layout = new QVBoxLayout(widget);
    int i = 0;
    for (QWidget *part : parts)
        layout->addWidget(part, stretchLast && ++i == int(parts.size()) ? 1 : 0);
    if (!stretchLast)
        layout->addStretch();
    return widget;
}

QTreeWidget *itemList(const char *name, const QStringList &headers)
{
    auto *list = new QTreeWidget;
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setHeaderLabels(headers);
    return list;
}

QTableWidget *grid(const char *name, const QStringList &headers)
{
    auto *table = new QTableWidget(0, int(headers.size()));
    table->setObjectName(QString::fromLatin1(name));
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    return table;
}

template <class W>
W *named(const QObject *root, const char *name)
{
    return root->findChild<W *>(QString::fromLatin1(name));
}

QString text(const QObject *root, const char *name)
{
    if (auto *edit = named<QLineEdit>(root, name))
        return edit->text();
    if (auto *combo = named<QComboBox>(root, name))
        return combo->currentText();
    return {};
}

void setText(const QObject *root, const char *name, const QString &value)
{
    if (auto *edit = named<QLineEdit>(root, name))
        edit->setText(value);
    else if (auto *combo = named<QComboBox>(root, name))
        classdialogs::selectItemEqual(combo, value);
}

// The names of the nodes each list page shows, with the columns of a row.
QStringList dataRow(const TSQLMapDataDefinition &d)
{
    return {d.Name, d.Node, d.Piece, d.Delimiter};
}

} // namespace
} // namespace sqlstorageform_p

TSQLStorageForm::TSQLStorageForm(QWidget *parent) : QDialog(parent)
{
    using namespace sqlstorageform_p;
    setObjectName(QStringLiteral("SQLStorageForm"));
    setWindowTitle(QStringLiteral("SQL Storage Editor"));
    resize(780, 520);

    FTree = new QTreeWidget(this);
    FTree->setObjectName(QStringLiteral("treeStorage"));
    FTree->setHeaderHidden(true);
    connect(FTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { treeStorageChange(current); });

    FPages = new QStackedWidget(this);
    FPages->setObjectName(QStringLiteral("Notebook1"));

    // 1: the storage's keywords
    auto *name = lineEdit("edtName");
    name->setReadOnly(true);
    auto *type = dropDown("cmbType", {});
    type->setEnabled(false);
    FDescription = new QPlainTextEdit;
    FDescription->setObjectName(QStringLiteral("MemoDescription"));
    FFinal = new QCheckBox(QStringLiteral("Final"));
    FFinal->setObjectName(QStringLiteral("cbFinal"));
    FLocationsPanel = formPanel("pnlLocations", {{"Data Location:", lineEdit("edDataLocation")},
                                                 {"Index Location:", lineEdit("edIndexLocation")},
                                                 {"Stream Location:", lineEdit("edStreamLocation")},
                                                 {"Default Data:", lineEdit("edDefaultData")},
                                                 {"Id Expression:", lineEdit("edIDExpression")},
                                                 {"Id Location:", lineEdit("edIdLocation")},
                                                 {"", FFinal}});
    FPages->addWidget(page(sskStorage, {formPanel("pnlStorage", {{"Storage Name:", name}, {"Storage Type:", type}}),
                                        new QLabel(QStringLiteral("Description:")), FDescription, FLocationsPanel}));

    // 2: the SQL binding, in the older or the newer form
    FOldPanel = formPanel("pnlOldBinding",
                          {{"Storage type:", dropDown("cmbStorageType", {QString(), QStringLiteral("Custom"),
                                                                         QStringLiteral("Default")})},
                           {"Global name:", lineEdit("edtGlobalname")},
                           {"Node structure:", dropDown("cmbNodeStructure", {QString(), QStringLiteral("$List"),
                                                                             QStringLiteral("$Piece")})},
                           {"Table number:", lineEdit("edtTableNumber")},
                           {"Row ID name:", lineEdit("edtRowIDName")},
                           {"ID Expression:", lineEdit("edtIDExpression")}});
    FSqlPanel = formPanel("pnlSql", {{"SqlChildSub:", lineEdit("edSQLChildSub")},
                                     {"SqlIdExpression:", lineEdit("edSQLIDExpression")},
                                     {"SqlRowIdName:", lineEdit("edSqlRowIdName")},
                                     {"SqlRowIdProperty:", lineEdit("edSqlRowIdProperty")},
                                     {"SqlTableNumber:", lineEdit("edSqlTableNumber")},
                                     {"State:", lineEdit("edState")}});
    FPages->addWidget(page(sskBinding, {FOldPanel, FSqlPanel}));

    // 3: a map
    FPages->addWidget(page(
        sskMap, {formPanel("pnlMap", {{"Name:", lineEdit("edtMName")},
                                      {"Global name:", lineEdit("edtMGlobalName")},
                                      {"Map type:", dropDown("cmbMType", {QStringLiteral("data"), QStringLiteral("index")})},
                                      {"Node structure:", dropDown("cmbMNodeStructure", {QString(), QStringLiteral("delimited"),
                                                                                         QStringLiteral("list")})},
                                      {"Population %:", lineEdit("edtMPopulationPerc")},
                                      {"Population type:", lineEdit("edtMPopulationType")}})}));

    // 4, 6, 8, 10: the lists of a folder; a double click opens the row's node
    const struct {
        int kind;
        int itemKind;
        const char *name;
        QStringList headers;
    } lists[] = {
        {sskDataFolder, sskData, "lvData", {QStringLiteral("Field"), QStringLiteral("Node"), QStringLiteral("Piece"), QStringLiteral("Delimiter")}},
        {sskSubscriptFolder, sskSubscript, "lvSubscripts", {QStringLiteral("Subscript"), QStringLiteral("Expression")}},
        {sskRowIdFolder, sskRowId, "lvRowIDs", {QStringLiteral("RowID"), QStringLiteral("Field"), QStringLiteral("Expression")}},
        {sskMapFolder, sskMap, "lvMaps", {QStringLiteral("Name")}},
    };
    QWidget *listPages[11] = {};
    for (const auto &l : lists) {
        QTreeWidget *list = itemList(l.name, l.headers);
        const int itemKind = l.itemKind;
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this, itemKind](QTreeWidgetItem *row) {
            SelectNode(NodeOf(reinterpret_cast<void *>(row->data(0, ItemRole).value<quintptr>()), itemKind));
        });
        listPages[l.kind] = page(l.kind, {list}, true);
    }
    FPages->addWidget(listPages[sskDataFolder]);

    // 5: a data item
    FUseRetrievalCode = new QCheckBox(QStringLiteral("Use Retrieval Code:"));
    FUseRetrievalCode->setObjectName(QStringLiteral("cbUseRetreivalCode"));
    FRetrievalCode = classdialogs::newCodeEditor(QStringLiteral("mwRetreivalCode"), nullptr);
    connect(FUseRetrievalCode, &QCheckBox::toggled, FRetrievalCode, &QWidget::setVisible);
    FPages->addWidget(page(sskData, {formPanel("pnlData", {{"Name:", dropDown("cmbDName", {})},
                                                           {"Node:", lineEdit("edtDNode")},
                                                           {"Delimiter:", lineEdit("edtDDelimiter")},
                                                           {"Piece:", lineEdit("edtDPiece")}}),
                                     FUseRetrievalCode, FRetrievalCode},
                           true));
    FPages->addWidget(listPages[sskSubscriptFolder]);

    // 7: a subscript with its two grids
    FNextCode = classdialogs::newCodeEditor(QStringLiteral("mweNextCode"), nullptr);
    FNextCode->setMaximumHeight(90);
    FNewerSubscriptPanel = formPanel("pnlSubscriptNewer", {{"Data Access:", lineEdit("edDataAccess")},
                                                           {"Loop Init Value:", lineEdit("edLoopInitValue")},
                                                           {"Null Marker:", lineEdit("edNullMarker")}});
    auto *subscript = new QWidget;
    subscript->setObjectName(QStringLiteral("tsSubscript"));
    auto *subscriptLayout = new QVBoxLayout(subscript);
    subscriptLayout->addWidget(formPanel(
        "pnlSubscript", {{"Name:", lineEdit("edtSName")},
                         {"Access type:", dropDown("cmbSAccessType", {QStringLiteral("piece"), QStringLiteral("global"),
                                                                      QStringLiteral("sub")})},
                         {"Expression:", lineEdit("edtSExpression")},
                         {"Delimiter:", lineEdit("edtSDelimiter")},
                         {"Start value:", lineEdit("edtSStartValue")},
                         {"Stop expression:", lineEdit("edtSStopExpression")},
                         {"Stop value:", lineEdit("edtSStopValue")},
                         {"Next code:", FNextCode}}));
    subscriptLayout->addWidget(FNewerSubscriptPanel);
    subscriptLayout->addStretch();
    FConditions = grid("grdInvCond", {QStringLiteral("Order"), QStringLiteral("Expression")});
    FAccessvars = grid("grdAccessvars", {QStringLiteral("Name"), QStringLiteral("Code"), QStringLiteral("Variable")});
    connect(FConditions, &QTableWidget::cellChanged, this,
            [this](int row, int column) { gridEdited(FConditions, row, column); });
    connect(FAccessvars, &QTableWidget::cellChanged, this,
            [this](int row, int column) { gridEdited(FAccessvars, row, column); });
    auto gridTab = [this](QTableWidget *table, const char *newName, const char *deleteName, void (TSQLStorageForm::*add)(),
                          void (TSQLStorageForm::*remove)()) {
        auto *tab = new QWidget;
        auto *newButton = new QToolButton(tab);
        newButton->setObjectName(QString::fromLatin1(newName));
        newButton->setText(QStringLiteral("New"));
        auto *deleteButton = new QToolButton(tab);
        deleteButton->setObjectName(QString::fromLatin1(deleteName));
        deleteButton->setText(QStringLiteral("Delete"));
        connect(newButton, &QToolButton::clicked, this, add);
        connect(deleteButton, &QToolButton::clicked, this, remove);
        auto *tools = new QHBoxLayout;
        tools->addWidget(newButton);
        tools->addWidget(deleteButton);
        tools->addStretch();
        auto *layout = new QVBoxLayout(tab);
        layout->addLayout(tools);
        layout->addWidget(table, 1);
        return tab;
    };
    auto *tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("pcSubscript"));
    tabs->addTab(subscript, QStringLiteral("Subscript"));
    tabs->addTab(gridTab(FConditions, "sbNewCondition", "sbDeleteCondition", &TSQLStorageForm::NewCondition,
                         &TSQLStorageForm::DeleteCondition),
                 QStringLiteral("Invalid Conditions"));
    tabs->addTab(gridTab(FAccessvars, "SpeedButton2", "SpeedButton1", &TSQLStorageForm::NewAccessvar,
                         &TSQLStorageForm::DeleteAccessvar),
                 QStringLiteral("Accessvars"));
    FPages->addWidget(page(sskSubscript, {tabs}, true));

    FPages->addWidget(listPages[sskRowIdFolder]);
    // 9: a row id
    FPages->addWidget(page(sskRowId, {formPanel("pnlRowId", {{"Name:", lineEdit("edtRName")},
                                                             {"Field:", lineEdit("edtRField")},
                                                             {"Expression:", lineEdit("edtRExpression")}})}));
    FPages->addWidget(listPages[sskMapFolder]);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(FTree);
    splitter->addWidget(FPages);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 540});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    const classdialogs::OkCancel buttons = classdialogs::addOkCancel(this, layout);
    buttons.ok->setObjectName(QStringLiteral("OK"));
    connect(buttons.ok, &QPushButton::clicked, this, &TSQLStorageForm::OKClick);
    applyVersion();
}

TSQLStorageForm::~TSQLStorageForm() = default;

void TSQLStorageForm::SetServerVersion(int versionNumber)
{
    FVersion = versionNumber;
    applyVersion();
}

void TSQLStorageForm::applyVersion()
{
    const bool newer = FVersion >= versionCode(4, 2);
    FLocationsPanel->setHidden(!newer);
    FSqlPanel->setHidden(!newer);
    FNewerSubscriptPanel->setHidden(!newer);
    FOldPanel->setHidden(newer);
    // Access variables belong to the newer dictionary.
    FPages->findChild<QTabWidget *>(QStringLiteral("pcSubscript"))->setTabVisible(2, newer);
}

void TSQLStorageForm::showEvent(QShowEvent *event)
{
    applyVersion();
    QDialog::showEvent(event);
}

void TSQLStorageForm::done(int result)
{
    QDialog::done(result);
    freeCopy();
}

// ---- Loading ----------------------------------------------------------------------------------------

QTreeWidgetItem *TSQLStorageForm::addNode(QTreeWidgetItem *parent, const QString &text, int kind, void *item)
{
    auto *node = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(FTree, {text});
    node->setData(0, sqlstorageform_p::KindRole, kind);
    node->setData(0, sqlstorageform_p::ItemRole, sqlstorageform_p::pointer(item));
    return node;
}

void TSQLStorageForm::addMapNode(QTreeWidgetItem *maps, TSQLMapDefinition &map)
{
    QTreeWidgetItem *node = addNode(maps, map.Name, sskMap, &map);
    QTreeWidgetItem *data = addNode(node, QStringLiteral("Data"), sskDataFolder, &map);
    for (TSQLMapDataDefinition &item : map.Data)
        addNode(data, item.Name, sskData, &item);
    QTreeWidgetItem *rowIds = addNode(node, QStringLiteral("RowIDs"), sskRowIdFolder, &map);
    for (TSQLMapRowIdSpecDefinition &item : map.RowIdSpecs)
        addNode(rowIds, item.Name, sskRowId, &item);
    QTreeWidgetItem *subscripts = addNode(node, QStringLiteral("Subscripts"), sskSubscriptFolder, &map);
    for (TSQLMapSubscriptDefinition &item : map.Subscripts)
        addNode(subscripts, item.Name, sskSubscript, &item);
}

void TSQLStorageForm::freeCopy()
{
    FSelected = nullptr;
    FLoading = true;
    FTree->clear();
    FConditions->setRowCount(0);
    FAccessvars->setRowCount(0);
    FLoading = false;
    FCopies.Clear();
    FCopy = nullptr;
}

void TSQLStorageForm::LoadStorage(TStorageDefinition *storage)
{
    using namespace sqlstorageform_p;
    auto *names = named<QComboBox>(this, "cmbDName");
    names->clear();
    for (const QString &line : ClassProperties)
        names->addItem(line.section(QLatin1Char('='), 0, 0));

    freeCopy();
    FLoading = true;
    FEdited = storage;
    FCopy = FCopies.Add();
    FCopy->Assign(*storage);
    TSQLDefinition *sql = FCopy->GetSQLDefinition();

    FTree->setUpdatesEnabled(false);
    QTreeWidgetItem *root = addNode(nullptr, FCopy->Name, sskStorage, FCopy);
    QTreeWidgetItem *binding = addNode(root, QStringLiteral("SQL Binding"), sskBinding, sql);
    QTreeWidgetItem *maps = addNode(binding, QStringLiteral("Maps"), sskMapFolder, sql);
    for (TSQLMapDefinition &map : sql->Maps)
        addMapNode(maps, map);
    FTree->expandToDepth(2);
    FTree->setUpdatesEnabled(true);

    setText(this, "edtName", FCopy->Name);
    auto *type = named<QComboBox>(this, "cmbType");
    type->clear();
    type->addItems(StorageTypes);
    classdialogs::selectItemEqual(type, FCopy->Type);
    classdialogs::setMemoText(FDescription, FCopy->Description);
    if (FVersion >= versionCode(4, 2)) {
        setText(this, "edDataLocation", FCopy->DataLocation);
        setText(this, "edIndexLocation", FCopy->IndexLocation);
        setText(this, "edStreamLocation", FCopy->StreamLocation);
        setText(this, "edDefaultData", FCopy->DefaultData);
        setText(this, "edIDExpression", FCopy->IdExpression);
        setText(this, "edIdLocation", FCopy->IdLocation);
        FFinal->setChecked(FCopy->Final);
        setText(this, "edSQLChildSub", FCopy->SqlChildSub);
        setText(this, "edSQLIDExpression", FCopy->SqlIdExpression);
        setText(this, "edSqlRowIdName", FCopy->SqlRowIdName);
        setText(this, "edSqlRowIdProperty", FCopy->SqlRowIdProperty);
        setText(this, "edSqlTableNumber", FCopy->SqlTableNumber);
        setText(this, "edState", FCopy->State);
    }
    FLoading = false;
    FTree->setCurrentItem(root);
}

// ---- Nodes ----------------------------------------------------------------------------------------

QTreeWidgetItem *TSQLStorageForm::NodeOf(const void *item, int kind) const
{
    for (QTreeWidgetItemIterator it(FTree); *it; ++it) {
        if (sqlstorageform_p::kindOf(*it) == kind && sqlstorageform_p::itemOf<void>(*it) == item)
            return *it;
    }
    return nullptr;
}

void TSQLStorageForm::SelectNode(QTreeWidgetItem *node)
{
    if (node)
        FTree->setCurrentItem(node);
}

void TSQLStorageForm::treeStorageChange(QTreeWidgetItem *current)
{
    if (FLoading)
        return;
    writeBack(FSelected);
    FSelected = current;
    showNode(current);
}

TSQLMapSubscriptDefinition *TSQLStorageForm::shownSubscript() const
{
    return sqlstorageform_p::kindOf(FSelected) == sskSubscript
               ? sqlstorageform_p::itemOf<TSQLMapSubscriptDefinition>(FSelected)
               : nullptr;
}

void TSQLStorageForm::writeBack(QTreeWidgetItem *node)
{
    using namespace sqlstorageform_p;
    const bool newer = FVersion >= versionCode(4, 2);
    switch (kindOf(node)) {
    case sskBinding:
        if (!newer) {
            auto *sql = itemOf<TSQLDefinition>(node);
            FCopy->Type = text(this, "cmbStorageType");
            sql->IdExpression = text(this, "edtIDExpression");
            sql->Global = text(this, "edtGlobalname");
            sql->RowIdName = text(this, "edtRowIDName");
            sql->NodeStructure = text(this, "cmbNodeStructure");
            sql->TableNumber = text(this, "edtTableNumber");
        }
        break;
    case sskMap: {
        auto *map = itemOf<TSQLMapDefinition>(node);
        map->Name = text(this, "edtMName");
        map->Global = text(this, "edtMGlobalName");
        map->Type = text(this, "cmbMType");
        map->Structure = text(this, "cmbMNodeStructure");
        map->PopulationPct = text(this, "edtMPopulationPerc");
        map->PopulationType = text(this, "edtMPopulationType");
        node->setText(0, map->Name);
        break;
    }
    case sskData: {
        auto *data = itemOf<TSQLMapDataDefinition>(node);
        data->Name = text(this, "cmbDName");
        data->Node = text(this, "edtDNode");
        data->Delimiter = text(this, "edtDDelimiter");
        data->Piece = text(this, "edtDPiece");
        data->RetrievalCode = FUseRetrievalCode->isChecked() ? classdialogs::memoText(FRetrievalCode) : QString();
        node->setText(0, data->Name);
        break;
    }
    case sskRowId: {
        auto *rowId = itemOf<TSQLMapRowIdSpecDefinition>(node);
        rowId->Name = text(this, "edtRName");
        rowId->Field = text(this, "edtRField");
        rowId->Expression = text(this, "edtRExpression");
        node->setText(0, rowId->Name);
        break;
    }
    case sskSubscript: {
        auto *sub = itemOf<TSQLMapSubscriptDefinition>(node);
        sub->Name = text(this, "edtSName");
        sub->AccessType = text(this, "cmbSAccessType");
        sub->Delimiter = text(this, "edtSDelimiter");
        sub->StartValue = text(this, "edtSStartValue");
        sub->StopExpression = text(this, "edtSStopExpression");
        sub->StopValue = text(this, "edtSStopValue");
        sub->Expression = text(this, "edtSExpression");
        sub->NextCode = classdialogs::memoText(FNextCode);
        if (newer) {
            sub->DataAccess = text(this, "edDataAccess");
            sub->LoopInitValue = text(this, "edLoopInitValue");
            sub->NullMarker = text(this, "edNullMarker");
        }
        node->setText(0, sub->Name);
        break;
    }
    default:
        break;
    }
}

void TSQLStorageForm::showNode(QTreeWidgetItem *node)
{
    using namespace sqlstorageform_p;
    const int kind = kindOf(node);
    if (kind < sskStorage || kind > sskMapFolder)
        return;
    FPages->setCurrentWidget(FPages->findChild<QWidget *>(QStringLiteral("Page%1").arg(kind)));
    auto fillList = [this](const char *name, const QList<QPair<const void *, QStringList>> &rows, bool sorted) {
        auto *list = named<QTreeWidget>(this, name);
        list->setUpdatesEnabled(false);
        list->clear();
        for (const auto &row : rows)
            (new QTreeWidgetItem(list, row.second))->setData(0, ItemRole, pointer(row.first));
        if (sorted)
            list->sortItems(0, Qt::AscendingOrder);
        list->setUpdatesEnabled(true);
    };
    switch (kind) {
    case sskBinding:
        if (FVersion < versionCode(4, 2)) {
            auto *sql = itemOf<TSQLDefinition>(node);
            setText(this, "cmbStorageType", FCopy->Type);
            setText(this, "edtGlobalname", sql->Global);
            setText(this, "edtIDExpression", sql->IdExpression);
            setText(this, "edtRowIDName", sql->RowIdName);
            setText(this, "cmbNodeStructure", sql->NodeStructure);
            setText(this, "edtTableNumber", sql->TableNumber);
        }
        break;
    case sskMap: {
        auto *map = itemOf<TSQLMapDefinition>(node);
        setText(this, "edtMName", map->Name);
        setText(this, "edtMGlobalName", map->Global);
        setText(this, "cmbMType", map->Type);
        setText(this, "cmbMNodeStructure", map->Structure);
        setText(this, "edtMPopulationPerc", map->PopulationPct);
        setText(this, "edtMPopulationType", map->PopulationType);
        break;
    }
    case sskData: {
        auto *data = itemOf<TSQLMapDataDefinition>(node);
        // A data item named after no property of the class keeps its name: it is offered too.
        auto *names = named<QComboBox>(this, "cmbDName");
        names->clear();
        for (const QString &line : ClassProperties)
            names->addItem(line.section(QLatin1Char('='), 0, 0));
        if (!data->Name.isEmpty() && names->findText(data->Name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            names->addItem(data->Name);
        setText(this, "cmbDName", data->Name);
        setText(this, "edtDNode", data->Node);
        setText(this, "edtDDelimiter", data->Delimiter);
        setText(this, "edtDPiece", data->Piece);
        FUseRetrievalCode->setChecked(!data->RetrievalCode.isEmpty());
        classdialogs::setMemoText(FRetrievalCode, data->RetrievalCode);
        FRetrievalCode->setVisible(FUseRetrievalCode->isChecked());
        break;
    }
    case sskRowId: {
        auto *rowId = itemOf<TSQLMapRowIdSpecDefinition>(node);
        setText(this, "edtRName", rowId->Name);
        setText(this, "edtRField", rowId->Field);
        setText(this, "edtRExpression", rowId->Expression);
        break;
    }
    case sskSubscript: {
        auto *sub = itemOf<TSQLMapSubscriptDefinition>(node);
        setText(this, "edtSName", sub->Name);
        setText(this, "cmbSAccessType", sub->AccessType);
        setText(this, "edtSExpression", sub->Expression);
        setText(this, "edtSDelimiter", sub->Delimiter);
        setText(this, "edtSStartValue", sub->StartValue);
        setText(this, "edtSStopExpression", sub->StopExpression);
        setText(this, "edtSStopValue", sub->StopValue);
        classdialogs::setMemoText(FNextCode, sub->NextCode);
        setText(this, "edDataAccess", sub->DataAccess);
        setText(this, "edLoopInitValue", sub->LoopInitValue);
        setText(this, "edNullMarker", sub->NullMarker);
        fillGrids(sub);
        break;
    }
    case sskDataFolder: {
        QList<QPair<const void *, QStringList>> rows;
        for (const TSQLMapDataDefinition &d : itemOf<TSQLMapDefinition>(node)->Data)
            rows.append({&d, dataRow(d)});
        fillList("lvData", rows, true);
        break;
    }
    case sskRowIdFolder: {
        QList<QPair<const void *, QStringList>> rows;
        for (const TSQLMapRowIdSpecDefinition &r : itemOf<TSQLMapDefinition>(node)->RowIdSpecs)
            rows.append({&r, {r.Name, r.Field, r.Expression}});
        fillList("lvRowIDs", rows, false);
        break;
    }
    case sskSubscriptFolder: {
        QList<QPair<const void *, QStringList>> rows;
        for (const TSQLMapSubscriptDefinition &s : itemOf<TSQLMapDefinition>(node)->Subscripts)
            rows.append({&s, {s.Name, s.Expression}});
        fillList("lvSubscripts", rows, false);
        break;
    }
    case sskMapFolder: {
        QList<QPair<const void *, QStringList>> rows;
        for (const TSQLMapDefinition &m : itemOf<TSQLDefinition>(node)->Maps)
            rows.append({&m, {m.Name}});
        fillList("lvMaps", rows, false);
        break;
    }
    default:
        break;
    }
}

// ---- The grids of a subscript ---------------------------------------------------------------------

void TSQLStorageForm::fillGrids(TSQLMapSubscriptDefinition *subscript)
{
    FFillingGrids = true;
    auto fill = [](QTableWidget *grid, const QList<QStringList> &rows) {
        // Without items the grid shows one empty row and takes no edits.
        grid->setRowCount(rows.isEmpty() ? 1 : int(rows.size()));
        grid->setEditTriggers(rows.isEmpty() ? QAbstractItemView::NoEditTriggers
                                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                   QAbstractItemView::AnyKeyPressed);
        for (int r = 0; r < grid->rowCount(); ++r) {
            for (int c = 0; c < grid->columnCount(); ++c) {
                auto *cell = new QTableWidgetItem(rows.value(r).value(c));
                // The first column is the item's position, kept by the dialog.
                if (c == 0)
                    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
                grid->setItem(r, c, cell);
            }
        }
    };
    QList<QStringList> conditions;
    for (const TSQLMapInvalidCondition &c : subscript->InvalidConditions)
        conditions.append({c.Name, c.Expression});
    fill(FConditions, conditions);
    QList<QStringList> vars;
    if (FVersion >= versionCode(4, 2)) {
        for (const TSQLMapSubAccessvar &a : subscript->AccessVars)
            vars.append({a.Name, a.Code, a.Variable});
    }
    fill(FAccessvars, vars);
    FFillingGrids = false;
}

void TSQLStorageForm::gridEdited(QTableWidget *grid, int row, int column)
{
    TSQLMapSubscriptDefinition *sub = shownSubscript();
    if (FFillingGrids || !sub || column == 0)
        return;
    const QString value = grid->item(row, column) ? grid->item(row, column)->text() : QString();
    if (grid == FConditions && row < sub->InvalidConditions.Count()) {
        sub->InvalidConditions.GetItem(row)->Expression = value;
    } else if (grid == FAccessvars && row < sub->AccessVars.Count()) {
        TSQLMapSubAccessvar *var = sub->AccessVars.GetItem(row);
        (column == 1 ? var->Code : var->Variable) = value;
    }
}

void TSQLStorageForm::NewCondition()
{
    TSQLMapSubscriptDefinition *sub = shownSubscript();
    if (!sub)
        return;
    TSQLMapInvalidCondition *condition = sub->InvalidConditions.Add();
    condition->Name = QString::number(sub->InvalidConditions.Count());
    fillGrids(sub);
    FConditions->setCurrentCell(FConditions->rowCount() - 1, 1);
}

void TSQLStorageForm::NewAccessvar()
{
    TSQLMapSubscriptDefinition *sub = shownSubscript();
    if (!sub || FVersion < versionCode(4, 2))
        return;
    TSQLMapSubAccessvar *var = sub->AccessVars.Add();
    var->Name = QString::number(sub->AccessVars.Count());
    fillGrids(sub);
    FAccessvars->setCurrentCell(FAccessvars->rowCount() - 1, 1);
}

void TSQLStorageForm::DeleteCondition()
{
    TSQLMapSubscriptDefinition *sub = shownSubscript();
    if (!sub || !ConfirmYesNo(QStringLiteral("Delete selected condition item ?")))
        return;
    const int row = FConditions->currentRow();
    if (row < 0 || row >= sub->InvalidConditions.Count())
        return;
    sub->InvalidConditions.Delete(row);
    int position = 0;
    for (TSQLMapInvalidCondition &c : sub->InvalidConditions)
        c.Name = QString::number(++position);
    showNode(FSelected);
}

void TSQLStorageForm::DeleteAccessvar()
{
    TSQLMapSubscriptDefinition *sub = shownSubscript();
    if (!sub || !ConfirmYesNo(QStringLiteral("Delete selected accessvar item ?")))
        return;
    const int row = FAccessvars->currentRow();
    if (row < 0 || row >= sub->AccessVars.Count())
        return;
    sub->AccessVars.Delete(row);
    int position = 0;
    for (TSQLMapSubAccessvar &a : sub->AccessVars)
        a.Name = QString::number(++position);
    showNode(FSelected);
}

// ---- OK ------------------------------------------------------------------------------------------

void TSQLStorageForm::OKClick()
{
    using namespace sqlstorageform_p;
    if (!FCopy || !FEdited)
        return;
    writeBack(FSelected);
    FCopy->Description = classdialogs::memoText(FDescription);
    if (FVersion >= versionCode(4, 2)) {
        FCopy->DataLocation = text(this, "edDataLocation");
        FCopy->IndexLocation = text(this, "edIndexLocation");
        FCopy->StreamLocation = text(this, "edStreamLocation");
        FCopy->DefaultData = text(this, "edDefaultData");
        FCopy->IdExpression = text(this, "edIDExpression");
        FCopy->IdLocation = text(this, "edIdLocation");
        FCopy->Final = FFinal->isChecked();
        FCopy->SqlChildSub = text(this, "edSQLChildSub");
        FCopy->SqlIdExpression = text(this, "edSQLIDExpression");
        FCopy->SqlRowIdName = text(this, "edSqlRowIdName");
        FCopy->SqlRowIdProperty = text(this, "edSqlRowIdProperty");
        FCopy->SqlTableNumber = text(this, "edSqlTableNumber");
        FCopy->State = text(this, "edState");
    }
    FEdited->Assign(*FCopy);
    accept();
}
