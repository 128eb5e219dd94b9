#pragma once
// The menu designer: a tool window over one menu component of the design that shows its items as
// a tree and adds, inserts, nests, moves and deletes them; the chosen item is what the object
// inspector shows, and its caption can be typed here directly. Items are blocks of the item class
// inside the menu's block (and inside each other for submenus); a new item is named after its
// caption the first time one is typed ("&File" gives File1).
//
// Every change is one undo step of the document; the window follows the document's changes.

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TDesignDocument;

class TMenuDesigner : public QDialog {
    Q_OBJECT
public:
    TMenuDesigner(TDesignDocument &document, const QString &menuName, const QString &itemClass, QWidget *parent = nullptr);

    QString MenuName() const { return FMenuName; }
    QTreeWidget *Tree() const { return FTree; }
    QLineEdit *CaptionEdit() const { return FCaption; }

    // The chosen item's name; empty when none.
    QString CurrentItem() const;
    void SelectItem(const QString &name);

    // Each answers the new item's name (empty when nothing was done).
    // A new item after the chosen one (at the end of the menu when none is chosen).
    QString AddItem();
    // A new item before the chosen one.
    QString InsertItem();
    // A new item inside the chosen one (its first submenu item).
    QString AddSubmenu();
    void DeleteItem();
    // Moves the chosen item among its siblings.
    void MoveItem(int delta);
    // Sets the chosen item's caption (and names a still unnamed item after it).
    void SetCaption(const QString &caption);

    // Reads the items again from the design.
    void Reload();

Q_SIGNALS:
    void ItemSelected(const QString &name);

private:
    QString newItem(const QString &parentName, int position);
    void fill(QTreeWidgetItem *parentItem, const QString &blockName);

    TDesignDocument &FDocument;
    QString FMenuName;
    QString FItemClass;
    QTreeWidget *FTree = nullptr;
    QLineEdit *FCaption = nullptr;
    bool FFilling = false;
};
