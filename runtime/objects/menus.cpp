/*
 * Models menus as trees of items, each with its own QAction, shows them as a bar or a popup, and
 * publishes them through wrappers. A setter such as SetCaption stores the value, refreshes the
 * action and calls changed(), which climbs to the root item and calls the handler there. The menu
 * object owning that root passes the change to its wrapper, which sends OnChange. A click travels
 * from the action to the item's OnClick and on to the wrapper's event. Pictures come from the
 * root's image list, and the menu's root item is attached to an item wrapper instead of being made
 * by it.
 */
#include "runtime/objects/menus.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/imagelist.h"
#include "runtime/objects/ventilexception.h"

#include <QFont>
#include <QIcon>
#include <QLayout>
#include <QMainWindow>
#include <QPixmap>

// ---- Shortcuts ------------------------------------------------------------------------------------

QKeySequence shortCutToKeySequence(int shortCut)
{
    // The low byte is the virtual key and the bits 0x2000, 0x4000 and 0x8000 are Shift, Ctrl and
    // Alt. For example 0x4053 splits into 0x53, the letter S, and 0x4000, giving Ctrl+S.
    const int vk = shortCut & 0xFF;
    int key = 0;
    // Ranges that run in step with Qt's codes are mapped by offset: 0x74 is 4 past 0x70 and
    // becomes F5, and 0x87 becomes F24.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        key = vk; // Qt::Key_A.. and Qt::Key_0.. are the same codes
    else if (vk >= 0x70 && vk <= 0x87)
        key = Qt::Key_F1 + (vk - 0x70);
    else if (vk >= 0x60 && vk <= 0x69)
        key = Qt::Key_0 + (vk - 0x60); // number pad digits
    else {
        // Keys without such a common offset are listed one by one. Number pad and main keyboard
        // variants may share a Qt key, as 0x6D and 0xBD both do with Minus.
        static const struct {
            int vk;
            int key;
        } keys[] = {{0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},     {0x0D, Qt::Key_Return},
                    {0x1B, Qt::Key_Escape},    {0x20, Qt::Key_Space},   {0x21, Qt::Key_PageUp},
                    {0x22, Qt::Key_PageDown},  {0x23, Qt::Key_End},     {0x24, Qt::Key_Home},
                    {0x25, Qt::Key_Left},      {0x26, Qt::Key_Up},      {0x27, Qt::Key_Right},
                    {0x28, Qt::Key_Down},      {0x2D, Qt::Key_Insert},  {0x2E, Qt::Key_Delete},
                    {0x6A, Qt::Key_Asterisk},  {0x6B, Qt::Key_Plus},    {0x6D, Qt::Key_Minus},
                    {0x6E, Qt::Key_Period},    {0x6F, Qt::Key_Slash},   {0xBA, Qt::Key_Semicolon},
                    {0xBB, Qt::Key_Equal},     {0xBC, Qt::Key_Comma},   {0xBD, Qt::Key_Minus},
                    {0xBE, Qt::Key_Period},    {0xBF, Qt::Key_Slash}};
        for (const auto &k : keys) {
            if (k.vk == vk)
                key = k.key;
        }
    }
    // An unknown key, 0 included, gives the empty sequence whatever modifier bits are set;
    // assigned to an action, it removes the shortcut.
    if (key == 0)
        return QKeySequence();
    int modifiers = 0;
    if (shortCut & 0x2000)
        modifiers |= Qt::SHIFT;
    if (shortCut & 0x4000)
        modifiers |= Qt::CTRL;
    if (shortCut & 0x8000)
        modifiers |= Qt::ALT;
    return QKeySequence(key | modifiers);
}

// ---- MenuItemObject -------------------------------------------------------------------------------

namespace {
// Counted up before use, so the first item gets 1. Items of all menus, their root items included,
// draw from this one counter, and a number is not given out again when its item dies.
int lastCommand = 0;
}

// FOwner keeps the first owner, because insert() makes the containing item the QObject parent and
// remove() must be able to hand the item back. The action is a child of the item and dies with it.
MenuItemObject::MenuItemObject(QObject *owner)
    : QObject(owner), FOwner(owner), FAction(new QAction(this)), FCommand(++lastCommand)
{
    QObject::connect(FAction, &QAction::triggered, this, [this] {
        // The check mark is the server's to set: undo the toggle a checkable action makes.
        FAction->setChecked(FChecked);
        Click();
    });
}

MenuItemObject::~MenuItemObject()
{
    OnClick = nullptr;
    OnTreeChange = nullptr;
    // Sub-items go with the item; they must find this one whole while they leave it.
    const QList<QPointer<MenuItemObject>> items = FItems;
    // Emptying the list and cutting each sub-item's FParent keeps the dying sub-items from looking
    // for themselves in this item and rebuilding its menu once per deletion.
    FItems.clear();
    for (const QPointer<MenuItemObject> &item : items) {
        if (MenuItemObject *sub = item.data()) {
            sub->FParent.clear(); // this one is going: nothing to tell it
            delete sub;
        }
    }
    if (MenuItemObject *parent = FParent.data()) {
        // Pointers to this item are still set at this stage, since QObject clears them later in
        // its own destructor, so the comparison finds the entry. It must leave the list before the
        // rebuild, or its action would be added again.
        parent->FItems.removeAll(QPointer<MenuItemObject>(this));
        FParent.clear();
        parent->rebuildSubMenu();
        parent->changed(true);
    }
    // The sub-menu was made without a parent, so nothing else frees it. The action lets go of it
    // first.
    if (QMenu *menu = FSubMenu.data()) {
        FAction->setMenu(static_cast<QMenu *>(nullptr));
        delete menu;
    }
}

MenuItemObject *MenuItemObject::item(int index) const
{
    if (index < 0 || index >= count())
        throw EMenuError(QStringLiteral("Menu index out of range"));
    return FItems.at(index).data();
}

int MenuItemObject::indexOf(const MenuItemObject *item) const
{
    // Looks at direct sub-items only; an item deeper in the tree gives -1.
    for (int i = 0; i < count(); ++i) {
        if (FItems.at(i).data() == item)
            return i;
    }
    return -1;
}

void MenuItemObject::insert(int index, MenuItemObject *item)
{
    if (!item)
        return;
    // An item has one parent at most: to move it elsewhere, remove() it first.
    if (item->FParent)
        throw EMenuError(QStringLiteral("Menu inserted twice"));
    // A root item has no parent and passes the check above, so the path from here upwards is
    // searched for it. Putting A under its own grandchild C climbs C, B, A and is refused;
    // otherwise root() would loop for ever.
    for (const MenuItemObject *up = this; up; up = up->FParent.data()) {
        if (up == item)
            throw EMenuError(QStringLiteral("A menu item cannot be inserted into itself"));
    }
    // An index equal to count() appends. This is the last check, so an exception leaves both the
    // item and the tree as they were.
    if (index < 0 || index > count())
        throw EMenuError(QStringLiteral("Menu index out of range"));
    item->FParent = this;
    // From now on the item is freed with this one, until remove() gives it back.
    item->setParent(this);
    FItems.insert(index, item);
    rebuildSubMenu();
    changed(true);
}

void MenuItemObject::remove(MenuItemObject *item)
{
    const int index = indexOf(item);
    if (!item || index < 0)
        throw EMenuError(QStringLiteral("Sub-menu is not in menu"));
    FItems.removeAt(index);
    item->FParent.clear();
    // The item goes back to the owner it was made with. If it had none, or that owner is gone, it
    // has no parent and must be freed by whoever holds it.
    item->setParent(item->FOwner.data());
    rebuildSubMenu();
    changed(true);
}

int MenuItemObject::menuIndex() const
{
    const MenuItemObject *parent = FParent.data();
    return parent ? parent->indexOf(this) : -1;
}

void MenuItemObject::setMenuIndex(int index)
{
    MenuItemObject *parent = FParent.data();
    if (!parent)
        return;
    const int from = parent->indexOf(this);
    // Out-of-range positions are clamped, not refused: among 3 siblings, 7 becomes 2 and -1
    // becomes 0.
    const int to = qBound(0, index, parent->count() - 1);
    if (from == to)
        return;
    parent->FItems.move(from, to);
    parent->rebuildSubMenu();
    parent->changed(true);
}

MenuItemObject *MenuItemObject::root()
{
    MenuItemObject *item = this;
    while (item->FParent)
        item = item->FParent.data();
    return item;
}

void MenuItemObject::changed(bool rebuild)
{
    MenuItemObject *top = root();
    // Only the root's handler is asked, so a change anywhere in the tree arrives at one place. It
    // is copied because it may be replaced while it runs.
    if (top->OnTreeChange) {
        const auto handler = top->OnTreeChange;
        // The source is null when the root itself reports, for instance after an insert at the top
        // level. After an insert further down it names the containing item, not the new one.
        handler(top == this ? nullptr : this, rebuild);
    }
}

void MenuItemObject::rebuildSubMenu()
{
    // The action must lose its menu with the last sub-item, or it would go on opening an empty one
    // instead of acting as a plain entry.
    if (FItems.isEmpty()) {
        if (QMenu *menu = FSubMenu.data()) {
            FAction->setMenu(static_cast<QMenu *>(nullptr));
            delete menu;
        }
        return;
    }
    if (!FSubMenu) {
        FSubMenu = new QMenu;
        FAction->setMenu(FSubMenu.data());
    }
    // clear() deletes only actions the menu owns. These belong to their items, so they survive and
    // are added back in list order.
    FSubMenu->clear();
    for (const QPointer<MenuItemObject> &item : FItems) {
        if (item)
            FSubMenu->addAction(item->FAction);
    }
}

void MenuItemObject::updateAction()
{
    // Every setting is written again from the fields, so a setter need not know which part of the
    // action its value affects, and calling this twice does no harm.
    FAction->setText(FCaption);
    FAction->setSeparator(FCaption == QLatin1String("-"));
    // A plain unchecked item is not checkable and shows no check box; checking it passes through
    // here and makes it checkable first.
    FAction->setCheckable(FChecked || FRadioItem);
    FAction->setChecked(FChecked);
    FAction->setEnabled(FEnabled);
    FAction->setVisible(FVisible);
    FAction->setShortcut(shortCutToKeySequence(FShortCut));
    FAction->setStatusTip(FHint);
    FAction->setToolTip(FHint);
    QFont font = FAction->font();
    font.setBold(FDefault);
    FAction->setFont(font);
    QIcon icon;
    // The index is tested here because image() raises outside the list. With 3 images 0 to 2 give
    // a picture, while -1, 3 or a missing list clears the icon.
    if (const ImageListObject *list = images(); list && FImageIndex >= 0 && FImageIndex < list->count())
        icon = QIcon(QPixmap::fromImage(list->image(FImageIndex)));
    FAction->setIcon(icon);
}

void MenuItemObject::uncheckRadioSiblings()
{
    MenuItemObject *parent = FParent.data();
    if (!parent || !FRadioItem)
        return;
    for (const QPointer<MenuItemObject> &sibling : parent->FItems) {
        if (sibling && sibling != this && sibling->FRadioItem && sibling->FGroupIndex == FGroupIndex
            && sibling->FChecked) {
            // The field is set directly, not through SetChecked, so the sibling that loses its
            // mark does not call changed(); just the item being set reports.
            sibling->FChecked = false;
            sibling->updateAction();
        }
    }
}

void MenuItemObject::SetCaption(const QString &value)
{
    // Writing the value it already has stops here, so no OnChange goes out for it. The other
    // comparing setters work alike.
    if (FCaption != value) {
        FCaption = value;
        updateAction();
        changed(true);
    }
}

void MenuItemObject::SetChecked(bool value)
{
    if (FChecked != value) {
        FChecked = value;
        // Checking a radio item clears the checked radio items beside it with the same group
        // index. Unchecking touches no other item, so a group may end up with none checked.
        if (value)
            uncheckRadioSiblings();
        updateAction();
        changed(false);
    }
}

void MenuItemObject::SetDefault(bool value)
{
    if (FDefault != value) {
        FDefault = value;
        updateAction();
        changed(false);
    }
}

void MenuItemObject::SetEnabled(bool value)
{
    if (FEnabled != value) {
        FEnabled = value;
        updateAction();
        changed(false);
    }
}

void MenuItemObject::SetGroupIndex(int value)
{
    // Values are clamped, so 300 becomes 255; this is also the range of the byte in which the
    // published property carries it.
    value = qBound(0, value, 255);
    if (FGroupIndex != value) {
        FGroupIndex = value;
        changed(false);
    }
}

void MenuItemObject::SetRadioItem(bool value)
{
    if (FRadioItem != value) {
        FRadioItem = value;
        // An item that was already checked joins the radio items with its mark, so the others of
        // its group must give theirs up now.
        if (value && FChecked)
            uncheckRadioSiblings();
        updateAction();
        changed(false);
    }
}

void MenuItemObject::SetShortCut(int value)
{
    if (FShortCut != value) {
        FShortCut = value;
        updateAction();
        changed(false);
    }
}

void MenuItemObject::SetVisible(bool value)
{
    if (FVisible != value) {
        FVisible = value;
        updateAction();
        // Unlike the enabled or checked state, visibility asks for a rebuild, so a main menu fills
        // its bar again.
        changed(true);
    }
}

void MenuItemObject::SetImageIndex(int value)
{
    if (FImageIndex != value) {
        FImageIndex = value;
        updateAction();
        changed(false);
    }
}

void MenuItemObject::SetBreak(TMenuBreak value)
{
    // Qt menus have no columns; the value is kept for the server.
    if (FBreak != value) {
        FBreak = value;
        changed(true);
    }
}

void MenuItemObject::SetHint(const QString &value)
{
    // The hint is written without a comparison and without changed(), so it sends no OnChange.
    FHint = value;
    updateAction();
}

void MenuItemObject::Click()
{
    // Clicks asked for by the server come through here too, so a disabled item ignores them like
    // those of the user.
    if (!FEnabled)
        return;
    if (OnClick) {
        const auto handler = OnClick;
        handler(this);
    }
}

void MenuItemObject::setImages(ImageListObject *images)
{
    // Pictures are read through images(), which uses the root's list only; a list set on an item
    // further down is kept but not shown.
    FImages = images;
    // Every item of the tree shows its picture from the new list.
    std::function<void(MenuItemObject *)> refresh = [&refresh](MenuItemObject *item) {
        item->updateAction();
        for (const QPointer<MenuItemObject> &sub : item->FItems) {
            if (sub)
                refresh(sub.data());
        }
    };
    // The function calls itself through the captured reference, going down the whole tree from
    // this item.
    refresh(this);
}

ImageListObject *MenuItemObject::images() const
{
    const MenuItemObject *item = this;
    while (item->FParent)
        item = item->FParent.data();
    return item->FImages.data();
}

// ---- MainMenuObject -------------------------------------------------------------------------------

MainMenuObject::MainMenuObject(QObject *owner) : QObject(owner), FItems(new MenuItemObject(this))
{
    FItems->OnTreeChange = [this](MenuItemObject *source, bool rebuild) {
        // The bar is rebuilt before OnChange runs, so a listener already finds it in its new
        // state.
        if (rebuild)
            rebuildBar();
        if (OnChange) {
            const auto handler = OnChange;
            handler(this, source, rebuild);
        }
    };
}

MainMenuObject::~MainMenuObject()
{
    // The items are children of this object and die after this body, when the base destructor
    // runs. With the handlers cut, nothing they report can reach a half-destroyed menu.
    OnChange = nullptr;
    FItems->OnTreeChange = nullptr;
    // A window that took the bar over may have deleted it already; the pointer is then null and
    // the delete does nothing.
    delete FBar.data();
}

QMenuBar *MainMenuObject::menuBar()
{
    // The bar is made on first use, and made again if a window has destroyed the earlier one. FBar
    // must be set before rebuildBar(), which returns at once without a bar.
    if (!FBar) {
        FBar = new QMenuBar;
        rebuildBar();
    }
    return FBar.data();
}

void MainMenuObject::rebuildBar()
{
    QMenuBar *bar = FBar.data();
    // Without a bar nothing is lost: the item tree holds the changes and menuBar() fills the bar
    // from it later.
    if (!bar)
        return;
    bar->clear();
    for (int i = 0; i < FItems->count(); ++i)
        bar->addAction(FItems->item(i)->action());
}

void MainMenuObject::installOn(QWidget *window)
{
    if (!window)
        return;
    QMenuBar *bar = menuBar();
    if (auto *main = qobject_cast<QMainWindow *>(window)) {
        // A main window places the bar itself and takes ownership of it, so the steps below are
        // for other windows only.
        main->setMenuBar(bar);
        return;
    }
    bar->setParent(window);
    // A layout reserves room for the bar above its contents; without one the bar is placed along
    // the top edge at the window's full width.
    if (QLayout *layout = window->layout())
        layout->setMenuBar(bar);
    else
        bar->setGeometry(0, 0, window->width(), bar->sizeHint().height());
    // Needed because setParent() hides a widget, even one that was visible before.
    bar->show();
}

// ---- PopupMenuObject ------------------------------------------------------------------------------

PopupMenuObject::PopupMenuObject(QObject *owner) : QObject(owner), FItems(new MenuItemObject(this))
{
    FItems->OnTreeChange = [this](MenuItemObject *source, bool rebuild) {
        // The rebuild flag is only passed on: menu() fills the popup afresh on each call, so there
        // is nothing to bring up to date here.
        if (OnChange) {
            const auto handler = OnChange;
            handler(this, source, rebuild);
        }
    };
}

PopupMenuObject::~PopupMenuObject()
{
    OnChange = nullptr;
    OnPopup = nullptr;
    FItems->OnTreeChange = nullptr;
    delete FMenu.data();
}

QMenu *PopupMenuObject::menu()
{
    if (!FMenu)
        FMenu = new QMenu;
    FMenu->clear();
    for (int i = 0; i < FItems->count(); ++i)
        FMenu->addAction(FItems->item(i)->action());
    return FMenu.data();
}

void PopupMenuObject::Popup(int x, int y)
{
    // OnPopup runs before menu() collects the entries, so items the handler adds, hides or renames
    // already appear in this popup.
    if (OnPopup) {
        const auto handler = OnPopup;
        handler(this);
    }
    menu()->popup(QPoint(x, y));
}

// ---- TMMenuItem -----------------------------------------------------------------------------------

namespace {

// For use where the item is required: it raises when the item is gone, which runMethod reports
// when a method was called by name.
MenuItemObject &itemOf(TMMenuItem &w)
{
    return w.WrappedRef<MenuItemObject>();
}

// Null when the argument names no live menu item wrapper, or one without an item. Callers must
// cope with that: insert() ignores null, while remove() would raise.
MenuItemObject *itemArg(const TMArgs &a, int i)
{
    auto *wrapper = a.WrapperAs<TMMenuItem>(i);
    return wrapper ? wrapper->Item() : nullptr;
}

// The Oref of the wrapper standing for the object, as a number (0 without one).
QByteArray orefNumberOf(const QObject *object)
{
    return QByteArray::number(ArgToInt(toServer(TMComponent::OrefOf(object))));
}

} // namespace

KORVEL_DEFINE_WRAPPER(TMMenuItem)

void TMMenuItem::declare(TMClassBuilder<TMMenuItem> &c)
{
    // Reading Count, MenuIndex or ParentMenu works without an item and gives 0, -1 and 0; the
    // other properties go through itemOf() and raise. ShortCut is cut to 16 bits, which covers the
    // key byte and the three modifier bits.
    c.property("Count", [](TMMenuItem &w) { return w.Item() ? w.Item()->count() : 0; })
        .property("ImageIndex", [](TMMenuItem &w) { return itemOf(w).ImageIndex(); },
                  [](TMMenuItem &w, int v) { itemOf(w).SetImageIndex(v); })
        .property("Break", [](TMMenuItem &w) { return itemOf(w).Break(); },
                  [](TMMenuItem &w, TMenuBreak v) { itemOf(w).SetBreak(v); })
        .property("Caption", [](TMMenuItem &w) { return itemOf(w).Caption(); },
                  [](TMMenuItem &w, const QString &v) { itemOf(w).SetCaption(v); })
        .property("Checked", [](TMMenuItem &w) { return itemOf(w).Checked(); },
                  [](TMMenuItem &w, bool v) { itemOf(w).SetChecked(v); })
        .property("Default", [](TMMenuItem &w) { return itemOf(w).Default(); },
                  [](TMMenuItem &w, bool v) { itemOf(w).SetDefault(v); })
        .property("Enabled", [](TMMenuItem &w) { return itemOf(w).Enabled(); },
                  [](TMMenuItem &w, bool v) { itemOf(w).SetEnabled(v); })
        .property("GroupIndex", [](TMMenuItem &w) { return quint8(itemOf(w).GroupIndex()); },
                  [](TMMenuItem &w, quint8 v) { itemOf(w).SetGroupIndex(v); })
        .property("HelpContext", [](TMMenuItem &w) { return itemOf(w).HelpContext(); },
                  [](TMMenuItem &w, int v) { itemOf(w).SetHelpContext(v); })
        .property("Hint", [](TMMenuItem &w) { return itemOf(w).Hint(); },
                  [](TMMenuItem &w, const QString &v) { itemOf(w).SetHint(v); })
        .property("RadioItem", [](TMMenuItem &w) { return itemOf(w).RadioItem(); },
                  [](TMMenuItem &w, bool v) { itemOf(w).SetRadioItem(v); })
        .property("ShortCut", [](TMMenuItem &w) { return itemOf(w).ShortCut(); },
                  [](TMMenuItem &w, int v) { itemOf(w).SetShortCut(v & 0xFFFF); })
        .property("Visible", [](TMMenuItem &w) { return itemOf(w).Visible(); },
                  [](TMMenuItem &w, bool v) { itemOf(w).SetVisible(v); })
        .event("OnClick")
        .property("MenuIndex", [](TMMenuItem &w) { return w.Item() ? w.Item()->menuIndex() : -1; },
                  [](TMMenuItem &w, int v) { itemOf(w).setMenuIndex(v); })
        .property("ParentMenu", &TMMenuItem::ParentMenu);

    // GetItem raises for an index outside the sub-items, and gives the empty text for a sub-item
    // that no live wrapper stands for.
    c.method("GetItem", [](TMMenuItem &w, const TMArgs &a) { return TMComponent::OrefOf(itemOf(w).item(a.Int(1))); })
        .method("Count", [](TMMenuItem &w) { return itemOf(w).count(); })
        .method("Command", [](TMMenuItem &w) { return itemOf(w).Command(); })
        .method("Add", [](TMMenuItem &w, const TMArgs &a) { itemOf(w).add(itemArg(a, 1)); })
        .method("Click", [](TMMenuItem &w) { itemOf(w).Click(); })
        .method("Delete", [](TMMenuItem &w, const TMArgs &a) { itemOf(w).deleteAt(a.Int(1)); })
        .method("HasParent", [](TMMenuItem &w) { return itemOf(w).parentItem() != nullptr; })
        .method("IndexOf", [](TMMenuItem &w, const TMArgs &a) { return itemOf(w).indexOf(itemArg(a, 1)); })
        // Items here have no actions linked to them: there is nothing to update from.
        .method("InitiateAction", [](TMMenuItem &w) { itemOf(w); })
        .method("Insert", [](TMMenuItem &w, const TMArgs &a) { itemOf(w).insert(a.Int(1), itemArg(a, 2)); })
        .method("Remove", [](TMMenuItem &w, const TMArgs &a) {
            MenuItemObject *item = itemArg(a, 1);
            // Without this test an argument that names no item would raise "Sub-menu is not in
            // menu"; as it is, the call does nothing.
            if (item)
                itemOf(w).remove(item);
        });
}

TMMenuItem::TMMenuItem(QObject *owner) : TMComponent(owner)
{
    // The owner (the form) frees the item; an item without owner is the wrapper's to free.
    SetWrappedObject(new MenuItemObject(owner), owner ? Ownership::Adopted : Ownership::Owned);
}

// Makes a wrapper without an item; the null argument serves only to select this constructor. Until
// AttachItem() is called, whatever goes through itemOf() raises.
TMMenuItem::TMMenuItem(TMComponent *menuWrapper, std::nullptr_t) : TMComponent(menuWrapper) {}

void TMMenuItem::AttachItem(MenuItemObject *item)
{
    if (!item)
        return;
    // Only the first call may delete: the item held then is the one the wrapper's own constructor
    // made, or null. An item attached later belongs to its menu and is simply exchanged.
    if (!FAttached) {
        MenuItemObject *own = Item();
        // Releasing before the delete clears the tag and the ownership, so the wrapper does not
        // try to free the same item again.
        ReleaseWrappedObject();
        FAttached = true;
        if (own != item)
            delete own;
    }
    SetWrappedObject(item, Ownership::Adopted);
}

void TMMenuItem::BindEvents()
{
    TMComponent::BindEvents();
    if (MenuItemObject *item = Item()) {
        // The item can outlive its wrapper when the form owns it, so the handler holds a guarded
        // pointer and a later click does nothing.
        item->OnClick = [self = QPointer<TMMenuItem>(this)](MenuItemObject *) {
            if (self)
                self->FireEvent(QStringLiteral("OnClick"));
        };
    }
}

int TMMenuItem::ParentMenu() const
{
    // The answer is the Oref number of the containing item, so a top-level entry gives that of the
    // menu's root item. It is 0 without an item, a parent or a wrapper for the parent.
    const MenuItemObject *item = Item();
    return item ? ArgToInt(toServer(OrefOf(item->parentItem()))) : 0;
}

// ---- TMMainMenu -----------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMMainMenu)

void TMMainMenu::declare(TMClassBuilder<TMMainMenu> &c)
{
    c.property("Images", &TMMainMenu::Images, &TMMainMenu::SetImages)
        .property("Items", &TMMainMenu::Items, &TMMainMenu::SetItems)
        .event("OnChange")
        .method("GetItems", [](TMMainMenu &w, const TMArgs &a) {
            return TMComponent::OrefOf(w.WrappedRef<MainMenuObject>().items()->item(a.Int(1)));
        });
}

TMMainMenu::TMMainMenu(QObject *owner) : TMComponent(owner)
{
    auto *menu = new MainMenuObject(owner);
    // With an owner the menu object is freed by that owner, which may happen before or after the
    // wrapper's end; without one the wrapper frees it.
    SetWrappedObject(menu, owner ? Ownership::Adopted : Ownership::Owned);
    menu->OnChange = [self = QPointer<TMMainMenu>(this)](MainMenuObject *, MenuItemObject *source, bool rebuild) {
        // Only a change that names an item goes to the server.
        if (self && source)
            self->FireEvent(QStringLiteral("OnChange"), {TMEventArg(TMComponent::OrefOf(source)), rebuild});
    };
    // The item wrapper first makes an item of its own, which AttachItem() deletes again as it
    // switches to the menu's root item.
    TMMenuItem *items = createWrapper<TMMenuItem>(this);
    items->AttachItem(menu->items());
    FItems = items;
}

TMImageList *TMMainMenu::Images() const
{
    const MainMenuObject *menu = Menu();
    // The menu keeps just the ImageListObject; its wrapper is found again through the handle in
    // the object's tag.
    return menu ? dynamic_cast<TMImageList *>(wrapperOfObject(menu->images())) : nullptr;
}

void TMMainMenu::SetImages(TMImageList *value)
{
    WrappedRef<MainMenuObject>().setImages(value ? value->List() : nullptr);
}

QByteArray TMMainMenu::CallMethod(const QString &name, const QByteArray &args)
{
    // Only methods declared by this class itself can be called: "GetItems" runs, while the
    // inherited "Assign" gives the empty result without a message.
    if (!staticClassInfo().FindOwnMethod(name))
        return QByteArray();
    return TMComponent::CallMethod(name, args);
}

// ---- TMPopupMenu ----------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMPopupMenu)

void TMPopupMenu::declare(TMClassBuilder<TMPopupMenu> &c)
{
    c.property("Alignment", [](TMPopupMenu &w) { return w.WrappedRef<PopupMenuObject>().Alignment; },
               [](TMPopupMenu &w, TPopupAlignment v) { w.WrappedRef<PopupMenuObject>().Alignment = v; })
        .property("AutoPopup", [](TMPopupMenu &w) { return w.WrappedRef<PopupMenuObject>().AutoPopup; },
                  [](TMPopupMenu &w, bool v) { w.WrappedRef<PopupMenuObject>().AutoPopup = v; })
        .property("HelpContext", [](TMPopupMenu &w) { return w.WrappedRef<PopupMenuObject>().HelpContext; },
                  [](TMPopupMenu &w, int v) { w.WrappedRef<PopupMenuObject>().HelpContext = v; })
        .orefProperty("PopupComponent",
                      [](TMPopupMenu &w) { return orefNumberOf(w.WrappedRef<PopupMenuObject>().PopupComponent.data()); },
                      [](TMPopupMenu &w, TMComponent *v) {
                          // The platform object behind the wrapper is stored, not the wrapper;
                          // reading the property finds the Oref again through the object's tag. A
                          // null wrapper clears it.
                          w.WrappedRef<PopupMenuObject>().PopupComponent = v ? v->WrappedObject() : nullptr;
                      })
        .property("Items", &TMPopupMenu::Items, &TMPopupMenu::SetItems)
        .event("OnPopup")
        .event("OnChange")
        .orefProperty("Images",
                      [](TMPopupMenu &w) { return orefNumberOf(w.WrappedRef<PopupMenuObject>().images()); },
                      [](TMPopupMenu &w, TMImageList *v) {
                          w.WrappedRef<PopupMenuObject>().setImages(v ? v->List() : nullptr);
                      })
        .method("GetItems",
                [](TMPopupMenu &w, const TMArgs &a) {
                    return TMComponent::OrefOf(w.WrappedRef<PopupMenuObject>().items()->item(a.Int(1)));
                })
        .method("Popup", [](TMPopupMenu &w, const TMArgs &a) { w.WrappedRef<PopupMenuObject>().Popup(a.Int(1), a.Int(2)); });
}

TMPopupMenu::TMPopupMenu(QObject *owner) : TMComponent(owner)
{
    // The wrapper owns this menu whether or not it has an owner itself, unlike TMMainMenu, so the
    // menu ends with the wrapper.
    SetWrappedObject(new PopupMenuObject, Ownership::Owned);
    // Made without an item, so there is none to throw away; BindEvents() attaches the menu's root
    // item.
    FItems = new TMMenuItem(this, nullptr);
}

void TMPopupMenu::BindEvents()
{
    TMComponent::BindEvents();
    PopupMenuObject *menu = Menu();
    if (!menu)
        return;
    const QPointer<TMPopupMenu> self(this);
    menu->OnChange = [self](PopupMenuObject *, MenuItemObject *source, bool rebuild) {
        // Changes of the root itself are sent here too, with an empty Oref as the source, whereas
        // TMMainMenu holds them back.
        if (self)
            self->FireEvent(QStringLiteral("OnChange"), {TMEventArg(TMComponent::OrefOf(source)), rebuild});
    };
    menu->OnPopup = [self](PopupMenuObject *) {
        if (self)
            self->FireEvent(QStringLiteral("OnPopup"));
    };
    if (TMMenuItem *items = FItems.data())
        items->AttachItem(menu->items());
}

QByteArray TMPopupMenu::CallMethod(const QString &name, const QByteArray &args)
{
    // As in TMMainMenu, inherited methods are shut out: only "GetItems" and "Popup" can be called
    // by name.
    if (!staticClassInfo().FindOwnMethod(name))
        return QByteArray();
    return TMComponent::CallMethod(name, args);
}

void registerMenuWrappers()
{
    RegisterClasses<TMImageList, TMMenuItem, TMMainMenu, TMPopupMenu>();
}
