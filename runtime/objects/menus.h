#pragma once
// Menus the server builds item by item: a form's main menu, popup menus and their items.
//
// MenuItemObject is one item of a menu tree (caption, check mark, shortcut ...). It keeps its
// tree itself, because the server moves items freely: an item is made standing alone and added
// to a parent later, moved, removed and added elsewhere. Each item shows as a QAction it owns,
// with a QMenu of its own once it has sub-items; the tree rebuilds those menus as it changes.
// Its QObject parent is its parent item while it is in a tree and its owner (the form) while it
// stands alone, so freeing a menu frees its items and freeing the form frees everything.
//
// MainMenuObject owns a QMenuBar that a form installs (installOn); PopupMenuObject owns a QMenu.
//
// Radio items with the same GroupIndex under one parent check one another out. A click (from the
// widget, a shortcut or the server's "Click") runs the item's OnClick; it never toggles a check
// mark by itself, the server decides that.

#include "runtime/objects/mcomponent.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ImageListObject;
class TMImageList;

KORVEL_ENUM(TMenuBreak, mbNone, mbBreak, mbBarBreak)
KORVEL_ENUM(TPopupAlignment, paLeft, paRight, paCenter)

// Misuse of the menu tree (an item added twice, an index outside the items).
class EMenuError : public KorvelError {
public:
    using KorvelError::KorvelError;
};

// A TShortCut (virtual key in the low byte, Shift 0x2000, Ctrl 0x4000, Alt 0x8000) as a key
// sequence; the empty sequence for 0 or a key without counterpart.
QKeySequence shortCutToKeySequence(int shortCut);

class MenuItemObject : public QObject {
public:
    explicit MenuItemObject(QObject *owner = nullptr);
    ~MenuItemObject() override;

    // ---- Tree -------------------------------------------------------------------------------------
    MenuItemObject *parentItem() const { return FParent.data(); }
    int count() const { return int(FItems.size()); }
    // Raises EMenuError for an index outside the items.
    MenuItemObject *item(int index) const;
    int indexOf(const MenuItemObject *item) const;
    // Raises EMenuError when the item already has a parent ("Menu inserted twice") or the index is
    // outside 0..count.
    void insert(int index, MenuItemObject *item);
    void add(MenuItemObject *item) { insert(count(), item); }
    // Takes the item out of this one's items (it goes back to its owner); not freed.
    void remove(MenuItemObject *item);
    void deleteAt(int index) { remove(this->item(index)); }
    int menuIndex() const;
    // Moves the item within its parent (clamped to the parent's items).
    void setMenuIndex(int index);
    // The root of the tree the item is in (itself when it has no parent).
    MenuItemObject *root();

    // ---- Properties -------------------------------------------------------------------------------
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool value);
    bool Default() const { return FDefault; }
    void SetDefault(bool value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value);
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool value);
    int ShortCut() const { return FShortCut; }
    void SetShortCut(int value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    TMenuBreak Break() const { return FBreak; }
    void SetBreak(TMenuBreak value);
    QString Hint() const { return FHint; }
    void SetHint(const QString &value);
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int value) { FHelpContext = value; }
    // A number of its own, unique in the process.
    int Command() const { return FCommand; }

    // Runs OnClick (enabled items only, as a widget click would).
    void Click();

    // The item's entry in a menu bar or menu; its menu of sub-items, null without visible ones.
    QAction *action() const { return FAction; }
    QMenu *subMenu() const { return FSubMenu.data(); }
    // The image list whose pictures the items show (set on the root by the menu).
    void setImages(ImageListObject *images);
    ImageListObject *images() const;

    std::function<void(MenuItemObject *sender)> OnClick;
    // On the root: a change in the tree; source is the changed item (null for the root itself).
    std::function<void(MenuItemObject *source, bool rebuild)> OnTreeChange;

private:
    void changed(bool rebuild);
    void rebuildSubMenu();
    void updateAction();
    void uncheckRadioSiblings();

    QPointer<MenuItemObject> FParent;
    QPointer<QObject> FOwner;
    QList<QPointer<MenuItemObject>> FItems;
    QAction *FAction;
    QPointer<QMenu> FSubMenu;
    QPointer<ImageListObject> FImages;
    QString FCaption;
    bool FChecked = false;
    bool FDefault = false;
    bool FEnabled = true;
    int FGroupIndex = 0;
    bool FRadioItem = false;
    int FShortCut = 0;
    bool FVisible = true;
    int FImageIndex = -1;
    TMenuBreak FBreak = mbNone;
    QString FHint;
    int FHelpContext = 0;
    int FCommand;
};

// A form's menu bar: the root item's sub-items are its entries.
class MainMenuObject : public QObject {
public:
    explicit MainMenuObject(QObject *owner = nullptr);
    ~MainMenuObject() override;

    MenuItemObject *items() const { return FItems; }
    // The bar, made on first use; the menu keeps it up to date and frees it with itself.
    QMenuBar *menuBar();
    // Shows the bar on a window: a QMainWindow's menu bar, otherwise the top of the window's layout
    // (or the window's top edge when it has none).
    void installOn(QWidget *window);
    ImageListObject *images() const { return FItems->images(); }
    void setImages(ImageListObject *images) { FItems->setImages(images); }

    std::function<void(MainMenuObject *sender, MenuItemObject *source, bool rebuild)> OnChange;

private:
    void rebuildBar();

    MenuItemObject *FItems;
    QPointer<QMenuBar> FBar;
};

class PopupMenuObject : public QObject {
public:
    explicit PopupMenuObject(QObject *owner = nullptr);
    ~PopupMenuObject() override;

    MenuItemObject *items() const { return FItems; }
    // The menu shown by Popup, made from the items.
    QMenu *menu();
    // Runs OnPopup, then shows the menu at the screen point (without waiting for a choice).
    void Popup(int x, int y);
    ImageListObject *images() const { return FItems->images(); }
    void setImages(ImageListObject *images) { FItems->setImages(images); }

    TPopupAlignment Alignment = paLeft;
    bool AutoPopup = true;
    int HelpContext = 0;
    QPointer<QObject> PopupComponent;

    std::function<void(PopupMenuObject *sender)> OnPopup;
    std::function<void(PopupMenuObject *sender, MenuItemObject *source, bool rebuild)> OnChange;

private:
    MenuItemObject *FItems;
    QPointer<QMenu> FMenu;
};

// ---- Wrappers -------------------------------------------------------------------------------------

class TMMenuItem : public TMComponent {
    KORVEL_WRAPPER(TMMenuItem, TMComponent)
public:
    // A new item owned by the owner (the form); with no owner the wrapper owns it.
    explicit TMMenuItem(QObject *owner);
    // The placeholder the menus use for their Items: no item until attached.
    TMMenuItem(TMComponent *menuWrapper, std::nullptr_t);

    MenuItemObject *Item() const { return Wrapped<MenuItemObject>(); }
    bool IsAttached() const { return FAttached; }
    // Frees an item the wrapper still owns, then stands for the given one.
    void AttachItem(MenuItemObject *item);
    void BindEvents() override;

    // The Oref of the wrapper of the parent item, as a number (0 without one).
    int ParentMenu() const;

private:
    bool FAttached = false;
};

class TMMainMenu : public TMComponent {
    KORVEL_WRAPPER(TMMainMenu, TMComponent)
public:
    // The menu is owned by the owner (the form); with no owner the wrapper owns it.
    explicit TMMainMenu(QObject *owner);

    MainMenuObject *Menu() const { return Wrapped<MainMenuObject>(); }
    TMMenuItem *Items() const { return FItems.data(); }
    void SetItems(TMMenuItem *value) { FItems = value; }
    TMImageList *Images() const;
    void SetImages(TMImageList *value);

    // Only the menu's own method: other names answer the empty text and do nothing.
    QByteArray CallMethod(const QString &name, const QByteArray &args) override;

private:
    QPointer<TMMenuItem> FItems;
};

class TMPopupMenu : public TMComponent {
    KORVEL_WRAPPER(TMPopupMenu, TMComponent)
public:
    explicit TMPopupMenu(QObject *owner);

    PopupMenuObject *Menu() const { return Wrapped<PopupMenuObject>(); }
    TMMenuItem *Items() const { return FItems.data(); }
    void SetItems(TMMenuItem *value) { FItems = value; }
    void BindEvents() override;

    QByteArray CallMethod(const QString &name, const QByteArray &args) override;

private:
    QPointer<TMMenuItem> FItems;
};

void registerMenuWrappers();
