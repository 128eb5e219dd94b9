#include "platform/designer/objectinspector.h"

#include "core/errors.h"
#include "core/prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QTabBar>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

// ---- Rows -------------------------------------------------------------------------------------------

void TPropertyEditor::Activate()
{
    const unsigned attributes = Attributes();
    if (attributes & paReadOnly)
        return;
    if (attributes & paDialog) {
        Edit();
        return;
    }
    if (attributes & paValueList) {
        const QStringList values = GetValues();
        if (values.isEmpty())
            return;
        const int at = values.indexOf(GetValue());
        SetValue(values.at((at + 1) % values.size()));
    }
}

void TPropertyEditor::PaintValue(QPainter &painter, const QRect &rect, const QPalette &palette, bool selected) const
{
    painter.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(rect.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, GetValue());
}

// ---- The model --------------------------------------------------------------------------------------

struct TInspectorModel::Node {
    std::unique_ptr<TPropertyEditor> editor;
    Node *parent = nullptr;
    int row = 0;
    std::vector<std::unique_ptr<Node>> children;
    bool loaded = false;
};

TInspectorModel::TInspectorModel(QObject *parent) : QAbstractItemModel(parent) {}
TInspectorModel::~TInspectorModel() = default;

void TInspectorModel::SetEditors(std::vector<std::unique_ptr<TPropertyEditor>> editors)
{
    // A row whose value is being set may be the one that asks for new rows (a rename changes the
    // selection): the rows stay until it has finished.
    if (FBusy) {
        FPending = std::move(editors);
        return;
    }
    beginResetModel();
    FRoots.clear();
    for (auto &editor : editors) {
        auto node = std::make_unique<Node>();
        node->editor = std::move(editor);
        node->row = int(FRoots.size());
        FRoots.push_back(std::move(node));
    }
    endResetModel();
}

void TInspectorModel::refreshNode(Node *node, const QModelIndex &parent)
{
    Q_UNUSED(node);
    const int rows = rowCount(parent);
    if (rows == 0)
        return;
    Q_EMIT dataChanged(index(0, 0, parent), index(rows - 1, 1, parent));
    for (int r = 0; r < rows; ++r) {
        const QModelIndex child = index(r, 0, parent);
        Node *n = nodeOf(child);
        if (n && n->loaded)
            refreshNode(n, child);
    }
}

void TInspectorModel::Refresh() { refreshNode(nullptr, QModelIndex()); }

TInspectorModel::Node *TInspectorModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : nullptr;
}

TPropertyEditor *TInspectorModel::EditorAt(const QModelIndex &index) const
{
    Node *node = nodeOf(index);
    return node ? node->editor.get() : nullptr;
}

QModelIndex TInspectorModel::IndexOf(const QString &name) const
{
    for (const auto &node : FRoots) {
        if (node->editor->Name().compare(name, Qt::CaseInsensitive) == 0)
            return createIndex(node->row, 0, node.get());
    }
    return QModelIndex();
}

QModelIndex TInspectorModel::IndexOfPath(const QStringList &path) const
{
    QModelIndex at;
    for (const QString &part : path) {
        const int rows = rowCount(at);
        QModelIndex found;
        for (int r = 0; r < rows; ++r) {
            const QModelIndex i = index(r, 0, at);
            if (EditorAt(i)->Name().compare(part, Qt::CaseInsensitive) == 0) {
                found = i;
                break;
            }
        }
        if (!found.isValid())
            return QModelIndex();
        at = found;
    }
    return at;
}

void TInspectorModel::loadChildren(Node *node) const
{
    if (!node || node->loaded)
        return;
    node->loaded = true;
    if (!(node->editor->Attributes() & paSubProperties))
        return;
    for (auto &editor : node->editor->GetProperties()) {
        auto child = std::make_unique<Node>();
        child->editor = std::move(editor);
        child->parent = node;
        child->row = int(node->children.size());
        node->children.push_back(std::move(child));
    }
}

QModelIndex TInspectorModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column > 1 || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return row < int(FRoots.size()) ? createIndex(row, column, FRoots.at(size_t(row)).get()) : QModelIndex();
    Node *p = nodeOf(parent);
    loadChildren(p);
    return row < int(p->children.size()) ? createIndex(row, column, p->children.at(size_t(row)).get()) : QModelIndex();
}

QModelIndex TInspectorModel::parent(const QModelIndex &child) const
{
    Node *node = nodeOf(child);
    if (!node || !node->parent)
        return QModelIndex();
    return createIndex(node->parent->row, 0, node->parent);
}

int TInspectorModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    if (!parent.isValid())
        return int(FRoots.size());
    Node *node = nodeOf(parent);
    loadChildren(node);
    return int(node->children.size());
}

int TInspectorModel::columnCount(const QModelIndex &) const { return 2; }

bool TInspectorModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return !FRoots.empty();
    if (parent.column() > 0)
        return false;
    return (nodeOf(parent)->editor->Attributes() & paSubProperties) != 0;
}

QVariant TInspectorModel::data(const QModelIndex &index, int role) const
{
    TPropertyEditor *editor = EditorAt(index);
    if (!editor)
        return QVariant();
    try {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return index.column() == 0 ? editor->Name() : editor->GetValue();
        case Qt::ToolTipRole: return index.column() == 0 ? editor->TypeName() : editor->GetValue();
        case Qt::FontRole:
            if (index.column() == 1 && editor->IsModified()) {
                QFont bold = QApplication::font();
                bold.setBold(true);
                return bold;
            }
            return QVariant();
        default: return QVariant();
        }
    } catch (const std::exception &) {
        // A value that cannot be read shows empty rather than breaking the view.
        return QVariant();
    }
}

template <typename Action>
bool TInspectorModel::guarded(const QModelIndex &index, Action action)
{
    TPropertyEditor *editor = EditorAt(index);
    if (!editor)
        return false;
    if (EditAllowed && !EditAllowed(*editor))
        return false;
    const QString name = editor->Name();
    const QString type = editor->TypeName();
    bool ok = true;
    QString failure;
    FBusy = true;
    try {
        action(*editor);
    } catch (const KorvelError &e) {
        ok = false;
        failure = e.message();
    } catch (const std::exception &e) {
        ok = false;
        failure = QString::fromUtf8(e.what());
    }
    FBusy = false;
    if (FPending) {
        auto pending = std::move(*FPending);
        FPending.reset();
        SetEditors(std::move(pending));
    } else {
        Refresh();
    }
    if (!ok) {
        Q_EMIT EditFailed(failure);
        return false;
    }
    Q_EMIT ValueChanged(name, type);
    return true;
}

bool TInspectorModel::SetValueText(const QModelIndex &index, const QString &text)
{
    TPropertyEditor *editor = EditorAt(index);
    if (!editor || (editor->Attributes() & paReadOnly))
        return false;
    // Text equal to what is shown changes nothing (a cell left without typing).
    try {
        if (editor->GetValue() == text)
            return true;
    } catch (const std::exception &) {
    }
    return guarded(index, [&text](TPropertyEditor &e) { e.SetValue(text); });
}

bool TInspectorModel::RunEdit(const QModelIndex &index)
{
    return guarded(index, [](TPropertyEditor &e) { e.Edit(); });
}

bool TInspectorModel::RunActivate(const QModelIndex &index)
{
    return guarded(index, [](TPropertyEditor &e) { e.Activate(); });
}

bool TInspectorModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() != 1)
        return false;
    return SetValueText(index, value.toString());
}

Qt::ItemFlags TInspectorModel::flags(const QModelIndex &index) const
{
    TPropertyEditor *editor = EditorAt(index);
    if (!editor)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const unsigned attributes = editor->Attributes();
    if (index.column() == 1 && !(attributes & paReadOnly) && (attributes & (paValueList | paDialog) || !(attributes & paNotTyped)))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TInspectorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section == 0 ? QStringLiteral("Property") : QStringLiteral("Value");
    return QVariant();
}

// ---- The value cell's editors -----------------------------------------------------------------------

namespace objectinspector_p {
namespace {

// A text, a drop-down, or a read-only text, with the ellipsis button of dialog rows.
class ValueEditor : public QWidget {
public:
    ValueEditor(QWidget *parent, const TPropertyEditor &row) : QWidget(parent)
    {
        setAutoFillBackground(true);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        const unsigned attributes = row.Attributes();
        if (attributes & paValueList) {
            combo = new QComboBox(this);
            combo->setObjectName(QStringLiteral("InspectorCombo"));
            combo->setEditable(!(attributes & paNotTyped));
            combo->setInsertPolicy(QComboBox::NoInsert);
            QStringList values = row.GetValues();
            if (attributes & paSortList)
                values.sort(Qt::CaseInsensitive);
            combo->addItems(values);
            combo->setFrame(false);
            layout->addWidget(combo, 1);
            setFocusProxy(combo);
        } else {
            edit = new QLineEdit(this);
            edit->setObjectName(QStringLiteral("InspectorEdit"));
            edit->setFrame(false);
            edit->setReadOnly(attributes & paNotTyped);
            layout->addWidget(edit, 1);
            setFocusProxy(edit);
        }
        if (attributes & paDialog) {
            button = new QToolButton(this);
            button->setObjectName(QStringLiteral("InspectorEllipsis"));
            button->setText(QStringLiteral("..."));
            button->setFocusPolicy(Qt::NoFocus);
            layout->addWidget(button);
        }
    }
    QString text() const { return combo ? combo->currentText() : edit->text(); }
    void setText(const QString &value)
    {
        if (combo) {
            const int at = combo->findText(value, Qt::MatchFixedString);
            if (at >= 0)
                combo->setCurrentIndex(at);
            else if (combo->isEditable())
                combo->setEditText(value);
            else
                combo->setCurrentIndex(-1);
        } else {
            edit->setText(value);
        }
    }
    QWidget *input() const { return combo ? static_cast<QWidget *>(combo) : edit; }

    QComboBox *combo = nullptr;
    QLineEdit *edit = nullptr;
    QToolButton *button = nullptr;
};

// Double clicks on the cell's input reach the row.
class DoubleClickFilter : public QObject {
public:
    DoubleClickFilter(QObject *parent, std::function<void()> action) : QObject(parent), FAction(std::move(action)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            FAction();
            return true;
        }
        return false;
    }

private:
    std::function<void()> FAction;
};

} // namespace
} // namespace objectinspector_p

TInspectorDelegate::TInspectorDelegate(TInspectorModel &model, QObject *parent) : QStyledItemDelegate(parent), FModel(model) {}

QWidget *TInspectorDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    TPropertyEditor *row = FModel.EditorAt(index);
    if (!row || index.column() != 1 || (row->Attributes() & paReadOnly))
        return nullptr;
    if (FModel.EditAllowed && !FModel.EditAllowed(*row))
        return nullptr;
    auto *editor = new objectinspector_p::ValueEditor(parent, *row);
    auto *self = const_cast<TInspectorDelegate *>(this);
    const QPersistentModelIndex at(index);
    auto finish = [self, editor] {
        Q_EMIT self->commitData(editor);
        Q_EMIT self->closeEditor(editor, QAbstractItemDelegate::NoHint);
    };
    if (editor->combo) {
        connect(editor->combo, &QComboBox::activated, editor, finish);
        if (editor->combo->lineEdit())
            connect(editor->combo->lineEdit(), &QLineEdit::returnPressed, editor, finish);
    } else {
        connect(editor->edit, &QLineEdit::returnPressed, editor, finish);
    }
    if (editor->button) {
        connect(editor->button, &QToolButton::clicked, editor, [self, editor, at] {
            Q_EMIT self->closeEditor(editor, QAbstractItemDelegate::NoHint);
            self->FModel.RunEdit(at);
        });
    }
    auto activate = [self, editor, at] {
        Q_EMIT self->closeEditor(editor, QAbstractItemDelegate::NoHint);
        self->FModel.RunActivate(at);
    };
    QWidget *input = editor->input();
    input->installEventFilter(new objectinspector_p::DoubleClickFilter(editor, activate));
    if (editor->combo && editor->combo->lineEdit())
        editor->combo->lineEdit()->installEventFilter(new objectinspector_p::DoubleClickFilter(editor, activate));
    return editor;
}

void TInspectorDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<objectinspector_p::ValueEditor *>(editor)->setText(index.data(Qt::EditRole).toString());
}

void TInspectorDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    const QString text = static_cast<objectinspector_p::ValueEditor *>(editor)->text();
    if (text != index.data(Qt::EditRole).toString())
        FModel.SetValueText(index, text);
}

void TInspectorDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void TInspectorDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    TPropertyEditor *row = FModel.EditorAt(index);
    if (index.column() == 1 && row && (row->Attributes() & paOwnerDraw)) {
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(option.rect, option.palette.highlight());
        painter->save();
        try {
            row->PaintValue(*painter, option.rect, option.palette, selected);
        } catch (const std::exception &) {
        }
        painter->restore();
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

QSize TInspectorDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), option.fontMetrics.height() + 6));
    return size;
}

// ---- The widget -------------------------------------------------------------------------------------

TObjectInspector::TObjectInspector(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ObjectInspector"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    FComponents = new QComboBox(this);
    FComponents->setObjectName(QStringLiteral("ComponentList"));
    FComponents->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FComponents->setMinimumContentsLength(12);
    layout->addWidget(FComponents);

    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(0, 0, 0, 0);
    FTabs = new QTabBar(this);
    FTabs->setObjectName(QStringLiteral("tcObjectInspector"));
    FTabs->addTab(QStringLiteral("Properties"));
    FTabs->addTab(QStringLiteral("Events"));
    FTabs->setDrawBase(false);
    FTabs->setExpanding(false);
    FHelpMode = new QToolButton(this);
    FHelpMode->setObjectName(QStringLiteral("sbHelpMode"));
    FHelpMode->setText(QStringLiteral("?"));
    FHelpMode->setToolTip(QStringLiteral("Show the description of the selected property"));
    FHelpMode->setCheckable(true);
    FHelpMode->setAutoRaise(true);
    tabRow->addWidget(FTabs, 1);
    tabRow->addWidget(FHelpMode);
    layout->addLayout(tabRow);

    FSplitter = new QSplitter(Qt::Vertical, this);
    FSplitter->setObjectName(QStringLiteral("Splitter2"));
    FModel = new TInspectorModel(this);
    FView = new QTreeView(FSplitter);
    FView->setObjectName(QStringLiteral("InspectorTree"));
    FView->setModel(FModel);
    FView->setItemDelegate(new TInspectorDelegate(*FModel, FView));
    FView->setRootIsDecorated(true);
    FView->setAlternatingRowColors(false);
    FView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FView->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
                           | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    FView->setUniformRowHeights(true);
    FView->setIndentation(12);
    FView->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    FView->header()->setStretchLastSection(true);
    FView->header()->resizeSection(0, 110);
    FView->setAllColumnsShowFocus(true);
    FHelp = new QTextBrowser(FSplitter);
    FHelp->setObjectName(QStringLiteral("pnlDescription"));
    FHelp->setFrameShape(QFrame::StyledPanel);
    FHelp->setMinimumHeight(40);
    FHelp->hide();
    FSplitter->addWidget(FView);
    FSplitter->addWidget(FHelp);
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setStretchFactor(1, 0);
    layout->addWidget(FSplitter, 1);

    FModel->EditAllowed = [this](const TPropertyEditor &editor) { return !EditAllowed || EditAllowed(editor); };
    connect(FModel, &TInspectorModel::ValueChanged, this, &TObjectInspector::PropertyValueChanged);
    connect(FModel, &TInspectorModel::EditFailed, this, &TObjectInspector::showError);
    connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // The value cell is where a row is edited.
                if (current.isValid() && current.column() == 0) {
                    FView->setCurrentIndex(current.siblingAtColumn(1));
                    return;
                }
                QModelIndex top = current, prevTop = previous;
                while (top.parent().isValid())
                    top = top.parent();
                while (prevTop.parent().isValid())
                    prevTop = prevTop.parent();
                if (top.row() != prevTop.row() || !prevTop.isValid())
                    Q_EMIT ActivePropertyChanged(ActivePropertyName());
            });
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] { Q_EMIT ActivePropertyChanged(ActivePropertyName()); });
    connect(FTabs, &QTabBar::currentChanged, this, [this](int tab) {
        if (!FFilling)
            Q_EMIT TabChanged(tab);
    });
    connect(FComponents, &QComboBox::activated, this, [this](int index) {
        if (!FFilling && index >= 0)
            Q_EMIT ComponentChosen(FComponents->itemData(index).toString());
    });
    connect(FHelpMode, &QToolButton::toggled, this, [this](bool on) {
        FHelp->setVisible(on);
        Q_EMIT HelpModeChanged(on);
    });
}

void TObjectInspector::showError(const QString &message)
{
    userPrompts()->message(message, mtError, mbOK, QString());
}

int TObjectInspector::CurrentTab() const { return FTabs->currentIndex(); }

void TObjectInspector::SetCurrentTab(int tab) { FTabs->setCurrentIndex(tab); }

void TObjectInspector::SetComponents(const QList<QPair<QString, QString>> &captionsAndNames)
{
    FFilling = true;
    const QString current = CurrentComponent();
    FComponents->clear();
    for (const auto &entry : captionsAndNames)
        FComponents->addItem(entry.first, entry.second);
    SetCurrentComponent(current);
    FFilling = false;
}

void TObjectInspector::SetCurrentComponent(const QString &name)
{
    const bool filling = FFilling;
    FFilling = true;
    int at = -1;
    for (int i = 0; i < FComponents->count(); ++i) {
        if (FComponents->itemData(i).toString().compare(name, Qt::CaseInsensitive) == 0)
            at = i;
    }
    FComponents->setCurrentIndex(at);
    FFilling = filling;
}

QString TObjectInspector::CurrentComponent() const { return FComponents->currentData().toString(); }

void TObjectInspector::SetEditors(std::vector<std::unique_ptr<TPropertyEditor>> editors)
{
    const QString active = ActivePropertyName();
    FModel->SetEditors(std::move(editors));
    if (!active.isEmpty())
        SetActiveProperty(active);
}

void TObjectInspector::Refresh() { FModel->Refresh(); }

void TObjectInspector::Clear()
{
    FModel->SetEditors({});
    FFilling = true;
    FComponents->clear();
    FFilling = false;
}

QString TObjectInspector::ActivePropertyName() const
{
    QModelIndex at = FView->currentIndex();
    while (at.parent().isValid())
        at = at.parent();
    TPropertyEditor *editor = FModel->EditorAt(at);
    return editor ? editor->Name() : QString();
}

TPropertyEditor *TObjectInspector::ActiveEditor() const { return FModel->EditorAt(FView->currentIndex()); }

void TObjectInspector::SetActiveProperty(const QString &name)
{
    const QModelIndex at = FModel->IndexOf(name);
    if (at.isValid())
        FView->setCurrentIndex(at.siblingAtColumn(1));
}

bool TObjectInspector::HelpMode() const { return FHelpMode->isChecked(); }

void TObjectInspector::SetHelpMode(bool on) { FHelpMode->setChecked(on); }

void TObjectInspector::SetHelpText(const QString &title, const QString &text)
{
    FHelp->clear();
    if (title.isEmpty() && text.isEmpty())
        return;
    FHelp->setHtml(QStringLiteral("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), text.toHtmlEscaped()));
}
