// Menus built item by item as the server does, shown on plain Qt windows, and clicks reaching the
// server through the framework's event call.

#include "fixture.h"

#include "runtime/objects/eventcall.h"
#include "runtime/objects/imagelist.h"
#include "runtime/objects/menus.h"

#include "core/cachelist.h"

#include <QMainWindow>
#include <QPointer>
#include <QVBoxLayout>

namespace rttest {
namespace {

void set(TMComponent &w, const char *property, const QByteArray &value)
{
    w.classInfo().FindProperty(QString::fromLatin1(property))->SetText(w, value);
}

QByteArray get(TMComponent &w, const char *property)
{
    return w.classInfo().FindProperty(QString::fromLatin1(property))->GetText(w);
}

class MenusTest : public WrapperTest {
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        registerMenuWrappers();
    }
    // An item as the server makes one: created by name on the form, Oref bound.
    TMMenuItem *newItem(QObject *form, const char *caption, const char *oref)
    {
        auto *item = static_cast<TMMenuItem *>(GetClass(u"TMMenuItem")->Create(form));
        item->SetOref(QString::fromLatin1(oref));
        set(*item, "Caption", caption);
        return item;
    }
};

TEST_F(MenusTest, AMainMenuBuiltByTheServerShowsOnAMainWindowAndAPlainWidget)
{
    QMainWindow window;
    auto *menu = static_cast<TMMainMenu *>(GetClass(u"TMMainMenu")->Create(&window));
    menu->SetOref(QStringLiteral("20"));
    TMMenuItem *file = newItem(&window, "&File", "21");
    TMMenuItem *open = newItem(&window, "&Open", "22");
    TMMenuItem *quit = newItem(&window, "&Quit", "23");
    TMMenuItem *items = menu->Items();
    items->CallMethod(QStringLiteral("Add"), args({file->Handle()}));
    file->CallMethod(QStringLiteral("Add"), args({quit->Handle()}));
    file->CallMethod(QStringLiteral("Insert"), args({0, open->Handle()}));

    MainMenuObject *object = menu->Menu();
    object->installOn(&window);
    ASSERT_EQ(window.menuBar(), object->menuBar());
    ASSERT_EQ(window.menuBar()->actions().size(), 1);
    EXPECT_EQ(window.menuBar()->actions().first()->text(), QStringLiteral("&File"));
    ASSERT_TRUE(file->Item()->subMenu());
    const QList<QAction *> sub = file->Item()->subMenu()->actions();
    ASSERT_EQ(sub.size(), 2);
    EXPECT_EQ(sub[0]->text(), QStringLiteral("&Open"));
    EXPECT_EQ(sub[1]->text(), QStringLiteral("&Quit"));

    // What the server reads back about the tree.
    EXPECT_EQ(menu->CallMethod(QStringLiteral("GetItems"), args({0})), "21");
    EXPECT_EQ(file->CallMethod(QStringLiteral("GetItem"), args({1})), "23");
    EXPECT_EQ(file->CallMethod(QStringLiteral("IndexOf"), args({quit->Handle()})), "1");
    EXPECT_EQ(file->CallMethod(QStringLiteral("IndexOf"), args({file->Handle()})), "-1");
    EXPECT_EQ(get(*open, "ParentMenu"), "21");
    EXPECT_EQ(get(*file, "ParentMenu"), "0") << "the root item has no wrapper with an Oref";
    EXPECT_EQ(get(*open, "MenuIndex"), "0");
    set(*open, "MenuIndex", "1");
    EXPECT_EQ(file->Item()->subMenu()->actions()[1]->text(), QStringLiteral("&Open"));
    auto *lone = newItem(&window, "Lone", "24");
    EXPECT_EQ(get(*lone, "ParentMenu"), "0");
    EXPECT_EQ(lone->CallMethod(QStringLiteral("HasParent"), QByteArray()), "False");

    // Removing takes the item out, back to its owner.
    file->CallMethod(QStringLiteral("Remove"), args({quit->Handle()}));
    EXPECT_EQ(file->Item()->subMenu()->actions().size(), 1);
    EXPECT_TRUE(quit->Item());

    // A plain widget with a layout takes the bar at the top of its layout.
    QWidget plain;
    auto *layout = new QVBoxLayout(&plain);
    auto *other = static_cast<TMMainMenu *>(GetClass(u"TMMainMenu")->Create(&plain));
    other->Menu()->installOn(&plain);
    EXPECT_EQ(layout->menuBar(), other->Menu()->menuBar());
}

TEST_F(MenusTest, MisuseOfTheTreeIsReportedAndMenusIgnoreForeignMethodNames)
{
    QWidget form;
    auto *menu = static_cast<TMMainMenu *>(GetClass(u"TMMainMenu")->Create(&form));
    TMMenuItem *item = newItem(&form, "A", "30");
    menu->Items()->CallMethod(QStringLiteral("Add"), args({item->Handle()}));
    menu->Items()->CallMethod(QStringLiteral("Add"), args({item->Handle()}));
    menu->Items()->CallMethod(QStringLiteral("Insert"), args({5, newItem(&form, "B", "31")->Handle()}));
    ASSERT_EQ(promptTexts().size(), 2);
    EXPECT_TRUE(promptTexts()[0].contains(QStringLiteral("Menu inserted twice")));
    EXPECT_TRUE(promptTexts()[1].contains(QStringLiteral("Menu index out of range")));
    EXPECT_EQ(menu->Items()->Item()->count(), 1);
    // A menu dispatcher answers only its own methods: "Assign" does nothing, not even fail.
    auto *other = static_cast<TMMainMenu *>(GetClass(u"TMMainMenu")->Create(&form));
    EXPECT_EQ(menu->CallMethod(QStringLiteral("Assign"), args({other->Handle()})), "");
    EXPECT_EQ(promptTexts().size(), 2);
    EXPECT_EQ(menu->Items()->Item()->count(), 1);
}

TEST_F(MenusTest, RadioItemsOfOneGroupCheckEachOtherOutAndClicksLeaveTheMarkToTheServer)
{
    QWidget form;
    auto *popup = static_cast<TMPopupMenu *>(GetClass(u"TMPopupMenu")->Create(&form));
    TMMenuItem *a = newItem(&form, "A", "40");
    TMMenuItem *b = newItem(&form, "B", "41");
    TMMenuItem *c = newItem(&form, "C", "42");
    for (TMMenuItem *item : {a, b, c}) {
        popup->Items()->CallMethod(QStringLiteral("Add"), args({item->Handle()}));
        set(*item, "RadioItem", "True");
    }
    set(*c, "GroupIndex", "2");
    set(*a, "Checked", "True");
    set(*c, "Checked", "True");
    set(*b, "Checked", "True");
    EXPECT_EQ(get(*a, "Checked"), "False");
    EXPECT_EQ(get(*b, "Checked"), "True");
    EXPECT_EQ(get(*c, "Checked"), "True") << "another group";
    b->Item()->action()->trigger();
    EXPECT_TRUE(b->Item()->action()->isChecked()) << "a click does not toggle the mark";
    EXPECT_EQ(popup->Menu()->menu()->actions().size(), 3);
}

TEST_F(MenusTest, ShortCutsBecomeKeySequences)
{
    const struct {
        int shortCut;
        QKeySequence expected;
    } cases[] = {{0x4000 | 'S', QKeySequence(Qt::CTRL | Qt::Key_S)},
                 {0x2000 | 0x4000 | 'Z', QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
                 {0x70, QKeySequence(Qt::Key_F1)},
                 {0x8000 | 0x73, QKeySequence(Qt::ALT | Qt::Key_F4)},
                 {0x2E, QKeySequence(Qt::Key_Delete)},
                 {0, QKeySequence()},
                 {0xFF, QKeySequence()}};
    for (const auto &c : cases)
        EXPECT_EQ(shortCutToKeySequence(c.shortCut), c.expected) << c.shortCut;
    QWidget form;
    TMMenuItem *item = newItem(&form, "Save", "50");
    set(*item, "ShortCut", QByteArray::number(0x4000 | 'S'));
    EXPECT_EQ(item->Item()->action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(get(*item, "ShortCut"), QByteArray::number(0x4000 | 'S'));
}

TEST_F(MenusTest, ImagesOfMainAndPopupMenusReadAsHandleAndAsOref)
{
    QWidget form;
    auto *images = static_cast<TMImageList *>(GetClass(u"TMImageList")->Create(&form));
    images->SetOref(QStringLiteral("77"));
    auto *menu = static_cast<TMMainMenu *>(GetClass(u"TMMainMenu")->Create(&form));
    auto *popup = static_cast<TMPopupMenu *>(GetClass(u"TMPopupMenu")->Create(&form));
    set(*menu, "Images", QByteArray::number(images->Handle()));
    set(*popup, "Images", QByteArray::number(images->Handle()));
    EXPECT_EQ(get(*menu, "Images"), QByteArray::number(images->Handle()));
    EXPECT_EQ(get(*popup, "Images"), "77");
    set(*menu, "Images", "0");
    EXPECT_EQ(get(*menu, "Images"), "0");
}

TEST_F(MenusTest, TheItemsSubWrapperIsAttachedToTheRootAndNeverFreesIt)
{
    QWidget form;
    auto *menu = static_cast<TMMainMenu *>(GetClass(u"TMMainMenu")->Create(&form));
    QPointer<TMMenuItem> items = menu->Items();
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->IsAttached());
    EXPECT_EQ(items->Item(), menu->Menu()->items());
    QPointer<MenuItemObject> root = menu->Menu()->items();
    delete items.data();
    EXPECT_TRUE(root) << "the root belongs to the menu";
}

// Clicks go to the server as events through the framework's event call.
using MenuClickTest = ServerTest;

TEST_F(MenuClickTest, AClickReachesTheBoundServerMethodWithTheItemsOref)
{
    registerMenuWrappers();
    record->methods["ItemClick"] = [](QByteArray &) { return QByteArray(); };
    QWidget form;
    auto *item = static_cast<TMMenuItem *>(GetClass(u"TMMenuItem")->Create(&form));
    item->SetOref(QStringLiteral("61@User.Menu"));
    item->OnEvent = [&](TMComponent *, const QString &name, QByteArray &a) {
        EXPECT_EQ(name, QStringLiteral("OnClick"));
        a = SendHandleEvent(*connection, "9", "ItemClick", a);
    };
    item->Item()->action()->trigger();                  // the user's click
    item->CallMethod(QStringLiteral("Click"), QByteArray()); // the server's "Click"
    set(*item, "Enabled", "False");
    item->CallMethod(QStringLiteral("Click"), QByteArray()); // a disabled item does not click
    std::lock_guard<std::mutex> lock(record->mutex);
    ASSERT_EQ(record->events.size(), 2u);
    for (const EventCall &call : record->events) {
        EXPECT_EQ(call.target, "9");
        EXPECT_EQ(call.method, "ItemClick");
        EXPECT_EQ(call.args, TCacheList::EncodeString("61"));
    }
}

} // namespace
} // namespace rttest
