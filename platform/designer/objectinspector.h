#pragma once
// The object inspector: the component list (a combo of the design's components), the tabs
// Properties and Events, and a tree of rows (propertyeditor.h) in two columns, name and value,
// with a help pane under it that shows a description of the active row while help mode is on.
//
// The inspector holds rows, not components: the program that owns the design makes the rows for
// the selection (SetEditors) and asks again when the tab changes. Rows read their values when
// they are shown, so Refresh() after a change of the design is enough while the selection stays.
//
// Editing: the value cell edits by the row's attributes (a text, a drop-down, an ellipsis button).
// Before a row is edited EditAllowed is asked; after a value was set PropertyValueChanged is sent.

#include "platform/designer/propertyeditor.h"

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QSplitter;
class QTabBar;
class QTextBrowser;
class QToolButton;

// The rows as a two-column tree model.
class TInspectorModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TInspectorModel(QObject *parent = nullptr);
    ~TInspectorModel() override;

    // Replaces every row. While a value is being set the exchange waits until that ends.
    void SetEditors(std::vector<std::unique_ptr<TPropertyEditor>> editors);
    // Every value shown again.
    void Refresh();
    TPropertyEditor *EditorAt(const QModelIndex &index) const;
    // The top-level row of that name; an invalid index when none.
    QModelIndex IndexOf(const QString &name) const;
    // The row by a path of names ("Font", "Style", "fsBold").
    QModelIndex IndexOfPath(const QStringList &path) const;

    // Sets the row's value from text; a refusal is reported through EditFailed and answers false.
    bool SetValueText(const QModelIndex &index, const QString &text);
    // Runs the row's edit action or double-click action (false when refused).
    bool RunEdit(const QModelIndex &index);
    bool RunActivate(const QModelIndex &index);

    // Asked before a row is edited.
    std::function<bool(const TPropertyEditor &editor)> EditAllowed;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;

Q_SIGNALS:
    // A row's value was set: its name and declared type.
    void ValueChanged(const QString &name, const QString &typeName);
    void EditFailed(const QString &message);

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;
    void loadChildren(Node *node) const;
    void refreshNode(Node *node, const QModelIndex &parent);
    template <typename Action>
    bool guarded(const QModelIndex &index, Action action);

    std::vector<std::unique_ptr<Node>> FRoots;
    bool FBusy = false;
    std::optional<std::vector<std::unique_ptr<TPropertyEditor>>> FPending;
};

// The value cell's editors, by the row's attributes.
class TInspectorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TInspectorDelegate(TInspectorModel &model, QObject *parent = nullptr);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    TInspectorModel &FModel;
};

class TObjectInspector : public QWidget {
    Q_OBJECT
public:
    explicit TObjectInspector(QWidget *parent = nullptr);

    TInspectorModel &Model() const { return *FModel; }
    QTreeView *View() const { return FView; }
    QComboBox *ComponentList() const { return FComponents; }
    QTabBar *Tabs() const { return FTabs; }
    QTextBrowser *HelpPane() const { return FHelp; }
    QToolButton *HelpModeButton() const { return FHelpMode; }

    // 0 Properties, 1 Events.
    int CurrentTab() const;
    void SetCurrentTab(int tab);

    // The component list: captions with the names they stand for; the chosen one shown.
    void SetComponents(const QList<QPair<QString, QString>> &captionsAndNames);
    void SetCurrentComponent(const QString &name);
    QString CurrentComponent() const;

    void SetEditors(std::vector<std::unique_ptr<TPropertyEditor>> editors);
    void Refresh();
    void Clear();
    // The name of the active row (the top-level property it belongs to) and its editor.
    QString ActivePropertyName() const;
    TPropertyEditor *ActiveEditor() const;
    // Makes the row of that top-level property the active one.
    void SetActiveProperty(const QString &name);

    bool HelpMode() const;
    void SetHelpMode(bool on);
    void SetHelpText(const QString &title, const QString &text);

    // Asked before a row is edited (false refuses).
    std::function<bool(const TPropertyEditor &editor)> EditAllowed;

Q_SIGNALS:
    void ActivePropertyChanged(const QString &name);
    void PropertyValueChanged(const QString &name, const QString &typeName);
    // The component list's choice.
    void ComponentChosen(const QString &name);
    void TabChanged(int tab);
    void HelpModeChanged(bool on);

private:
    void showError(const QString &message);

    QComboBox *FComponents = nullptr;
    QTabBar *FTabs = nullptr;
    QToolButton *FHelpMode = nullptr;
    QSplitter *FSplitter = nullptr;
    QTreeView *FView = nullptr;
    TInspectorModel *FModel = nullptr;
    QTextBrowser *FHelp = nullptr;
    bool FFilling = false;
};
