// The debug watch windows over the demo application running against the test server: the debug
// key and "ShowWatch" open them, they list the server process's variables and objects, and what
// they change on the server is what the user typed.

#include "playfixture.h"

#include "runtime/engine/watchform.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace playtest {
namespace {

QList<TWatchForm *> openWatchWindows()
{
    QList<TWatchForm *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *form = qobject_cast<TWatchForm *>(widget); form && form->isVisible())
            windows << form;
    }
    return windows;
}

void pressDebugKey(QWidget *target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(target, &release);
}

QStringList column(QTreeWidget *list, int index)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(index);
    return texts;
}

QTreeWidgetItem *rowOf(QTreeWidget *list, const QString &first)
{
    const QList<QTreeWidgetItem *> found = list->findItems(first, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.first();
}

// Runs fn on the modal window of that type once it shows; anything else that shows modally is
// closed so the test cannot hang.
template <typename Window>
void whenModal(std::function<void(Window *)> fn)
{
    QTimer::singleShot(0, [fn] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *window = qobject_cast<Window *>(modal);
        if (!window) {
            ADD_FAILURE() << "expected modal window did not show";
            if (modal)
                modal->close();
            return;
        }
        fn(window);
    });
}

class WatchTest : public PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        runDemo();
        app = dynamic_cast<TMApplication *>(dm->Application());
        ASSERT_NE(app, nullptr);
        app->SetDebugKeyArguments({QStringLiteral("-gDemo"), QStringLiteral("-od")});
    }

    // A watch window opened by the debug key pressed in the demo's first name field.
    TWatchForm *openByKey()
    {
        const QList<TWatchForm *> before = openWatchWindows();
        pressDebugKey(widgetOf<QLineEdit>("DemoMain.EditFirst"));
        const QList<TWatchForm *> windows = openWatchWindows();
        EXPECT_EQ(windows.size(), before.size() + 1) << "one window per key press";
        for (TWatchForm *window : windows) {
            if (!before.contains(window))
                return window;
        }
        return nullptr;
    }

    TMApplication *app = nullptr;
};

TEST_F(WatchTest, DebugKeyOpensWindowListingVariablesAndObjects)
{
    mcc().SetLocal("Quote", QByteArrayLiteral("a\"b\r\nc"));
    execute("s Arr(1)=1,ZQRpvtVAR=1,%objlasterror=1");

    // Only the flag letter "d" after "-o", in either case of "o", enables the key.
    app->SetDebugKeyArguments({QStringLiteral("-OD")});
    pressDebugKey(widgetOf<QLineEdit>("DemoMain.EditFirst"));
    EXPECT_TRUE(openWatchWindows().isEmpty());
    app->SetDebugKeyArguments({QStringLiteral("-Od")});

    TWatchForm *watch = openByKey();
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->windowTitle(), QStringLiteral("Process variables"));
    EXPECT_TRUE(watch->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(watch->ActionByHint(QStringLiteral("Show Objects"))->isVisible());

    // Between requests the server has one level below the request: the dispatcher's.
    ASSERT_EQ(watch->StackList()->count(), 1);
    EXPECT_EQ(watch->StackList()->currentText(), QStringLiteral("0"));

    QTreeWidget *variables = watch->VariablesList();
    const QStringList names = column(variables, 0);
    EXPECT_TRUE(names.contains(QStringLiteral("DemoMain")));
    EXPECT_TRUE(names.contains(QStringLiteral("MApplication")));
    for (const char *hidden : {"ZQRpvtVAR", "%objlasterror"})
        EXPECT_FALSE(names.contains(QString::fromLatin1(hidden))) << hidden;
    ASSERT_NE(rowOf(variables, QStringLiteral("Quote")), nullptr);
    EXPECT_EQ(rowOf(variables, QStringLiteral("Quote"))->text(1), QStringLiteral("\"a\"\"b\"_$C(13,10)_\"c\""));
    // An array without a value of its own is listed, with the empty value.
    ASSERT_NE(rowOf(variables, QStringLiteral("Arr")), nullptr);
    EXPECT_EQ(rowOf(variables, QStringLiteral("Arr"))->text(1), QStringLiteral("\"\""));
    EXPECT_EQ(rowOf(variables, QStringLiteral("MApplication"))->text(1),
              QStringLiteral("\"%1\"").arg(QString::fromLatin1(eval("MApplication"))));

    // The objects page: the server's objects by oref and class.
    QTreeWidget *objects = watch->ObjectsList();
    QTreeWidgetItem *mainRow = rowOf(objects, QString::fromLatin1(eval("+DemoMain")));
    ASSERT_NE(mainRow, nullptr) << column(objects, 0).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(mainRow->text(1), QStringLiteral("Sample.DemoForm"));
    QTreeWidgetItem *appRow = rowOf(objects, QString::fromLatin1(eval("+MApplication")));
    ASSERT_NE(appRow, nullptr);
    EXPECT_EQ(appRow->text(1), QString::fromLatin1(eval("$classname(MApplication)")));
    EXPECT_FALSE(column(objects, 0).contains(QString())) << "no row for the listing's blank lines";

    // A second press opens a further window; the windows go with the application wrapper.
    TWatchForm *second = openByKey();
    EXPECT_NE(second, watch);
    QPointer<TWatchForm> first(watch);
    delete dm->Application();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(openWatchWindows().isEmpty());
}

TEST_F(WatchTest, EditValueSetsThePlainValue)
{
    mcc().SetLocal("Quote", QByteArrayLiteral("say \"hi\""));
    TWatchForm *watch = openByKey();
    ASSERT_NE(watch, nullptr);
    QTreeWidgetItem *row = rowOf(watch->VariablesList(), QStringLiteral("Quote"));
    ASSERT_NE(row, nullptr);
    row->setSelected(true);

    // The field shows the value itself; OK without a change leaves it as it was.
    QString shown;
    whenModal<TVariableEdit>([&](TVariableEdit *edit) {
        shown = edit->ValueEdit()->text();
        EXPECT_EQ(edit->windowTitle(), QStringLiteral("Edit variable"));
        EXPECT_TRUE(edit->NameEdit()->isReadOnly());
        EXPECT_EQ(edit->NameEdit()->text(), QStringLiteral("Quote"));
        EXPECT_EQ(edit->ValueEdit()->selectedText(), shown);
        edit->accept();
    });
    watch->EditValue();
    EXPECT_EQ(shown, QStringLiteral("say \"hi\""));
    EXPECT_EQ(eval("Quote"), "say \"hi\"");

    row = rowOf(watch->VariablesList(), QStringLiteral("Quote"));
    ASSERT_NE(row, nullptr);
    row->setSelected(true);
    whenModal<TVariableEdit>([](TVariableEdit *edit) {
        edit->ValueEdit()->setText(QStringLiteral("it's \"new\""));
        edit->accept();
    });
    watch->EditValue();
    EXPECT_EQ(eval("Quote"), "it's \"new\"");
    EXPECT_EQ(rowOf(watch->VariablesList(), QStringLiteral("Quote"))->text(1), QStringLiteral("\"it's \"\"new\"\"\""));

    // A value with line breaks comes back whole when OK is pressed without a change.
    mcc().SetLocal("Lines", QByteArrayLiteral("one\r\ntwo\tend"));
    watch->RefreshVariables();
    rowOf(watch->VariablesList(), QStringLiteral("Lines"))->setSelected(true);
    whenModal<TVariableEdit>([](TVariableEdit *edit) { edit->accept(); });
    watch->EditValue();
    EXPECT_EQ(eval("Lines"), "one\r\ntwo\tend");

    // Cancel sends nothing.
    rowOf(watch->VariablesList(), QStringLiteral("Quote"))->setSelected(true);
    whenModal<TVariableEdit>([](TVariableEdit *edit) {
        edit->ValueEdit()->setText(QStringLiteral("dropped"));
        edit->reject();
    });
    watch->EditValue();
    EXPECT_EQ(eval("Quote"), "it's \"new\"");
}

TEST_F(WatchTest, AddVariableTakesOnlyLocalNames)
{
    TWatchForm *watch = openByKey();
    ASSERT_NE(watch, nullptr);
    whenModal<TVariableEdit>([](TVariableEdit *edit) {
        EXPECT_EQ(edit->windowTitle(), QStringLiteral("Add variable"));
        edit->NameEdit()->setText(QStringLiteral("Added(\"a\",2)"));
        edit->ValueEdit()->setText(QStringLiteral("x\"y"));
        edit->accept();
    });
    watch->AddVariable();
    EXPECT_EQ(eval("Added(\"a\",2)"), "x\"y");
    EXPECT_NE(rowOf(watch->VariablesList(), QStringLiteral("Added")), nullptr);

    // A name that is not a local variable is refused in the dialog and never reaches the server.
    for (const char *name : {"^Injected", "x,^Injected=1", "x($$Injected())", "@x"}) {
        prompts->clearRecords();
        bool stayedOpen = false;
        whenModal<TVariableEdit>([&](TVariableEdit *edit) {
            edit->NameEdit()->setText(QString::fromLatin1(name));
            edit->ValueEdit()->setText(QStringLiteral("1"));
            edit->accept();
            stayedOpen = edit->isVisible();
            edit->reject();
        });
        watch->AddVariable();
        EXPECT_TRUE(stayedOpen) << name;
        EXPECT_EQ(promptTexts(), QStringList{InvalidVariableNameText(QString::fromLatin1(name))});
    }
    EXPECT_EQ(eval("$d(^Injected)_$d(x)"), "00");
}

TEST_F(WatchTest, KillVariableAsksFirst)
{
    execute("s Doomed=1");
    TWatchForm *watch = openByKey();
    ASSERT_NE(watch, nullptr);
    auto scripted = std::make_unique<ScriptedUserPrompts>();
    ScriptedUserPrompts *answers = scripted.get();
    ScopedUserPrompts scope(std::move(scripted));

    answers->answer(mrNo);
    rowOf(watch->VariablesList(), QStringLiteral("Doomed"))->setSelected(true);
    watch->KillVariable();
    ASSERT_EQ(answers->records().size(), 1);
    EXPECT_EQ(answers->records()[0].text, QStringLiteral("Are you sure try to kill this variable?"));
    EXPECT_EQ(answers->records()[0].type, mtConfirmation);
    EXPECT_TRUE(answers->records()[0].buttons == mbYesNo);
    EXPECT_EQ(eval("$d(Doomed)"), "1");

    answers->answer(mrYes);
    watch->KillVariable();
    EXPECT_EQ(eval("$d(Doomed)"), "0");
    EXPECT_EQ(rowOf(watch->VariablesList(), QStringLiteral("Doomed")), nullptr);
    EXPECT_EQ(answers->unscriptedPrompts(), 0);
}

TEST_F(WatchTest, ObjectDetailsShowTheServersDump)
{
    TWatchForm *watch = openByKey();
    ASSERT_NE(watch, nullptr);
    const QString mainOref = QString::fromLatin1(eval("+DemoMain"));
    watch->Pages()->setCurrentWidget(watch->ObjectsList());
    rowOf(watch->ObjectsList(), mainOref)->setSelected(true);
    watch->EditValue();
    TViewObjectForm *details = watch->LastDetails();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->windowTitle(), QStringLiteral("View object details"));
    EXPECT_EQ(details->parent(), watch);
    const QString dump = details->Memo()->toPlainText();
    EXPECT_TRUE(dump.contains(QStringLiteral("|      oref value: ") + mainOref)) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("|      class name: Sample.DemoForm"))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("|  Joins = 0"))) << dump.toStdString();

    // Refresh reads the object again.
    execute("s DemoMain.Joins=7");
    details->RefreshDump();
    EXPECT_TRUE(details->Memo()->toPlainText().contains(QStringLiteral("|  Joins = 7")));

    // The objects window keeps the blank after the reference and opens details the same way.
    TObjectsWatchForm *objects = watch->ShowObjects();
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(objects->windowTitle(), QStringLiteral("Process objects"));
    QTreeWidgetItem *row = rowOf(objects->List(), mainOref + QLatin1Char(' '));
    ASSERT_NE(row, nullptr) << column(objects->List(), 0).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(row->text(1), QStringLiteral("Sample.DemoForm"));
    row->setSelected(true);
    TViewObjectForm *more = objects->ViewDetails();
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->Oref(), mainOref);
    EXPECT_EQ(more->parent(), objects);
    EXPECT_TRUE(more->Memo()->toPlainText().contains(QStringLiteral("Sample.DemoForm")));

    // The owned windows die with the variables window.
    QPointer<TObjectsWatchForm> objectsGuard(objects);
    QPointer<TViewObjectForm> detailsGuard(details);
    delete watch;
    EXPECT_TRUE(objectsGuard.isNull());
    EXPECT_TRUE(detailsGuard.isNull());
}

TEST_F(WatchTest, ShowWatchFromTheServerIsModalAndListsEachStackLevel)
{
    execute("s Gone=1,Kept=2");
    bool listed = false;
    whenModal<TWatchForm>([&](TWatchForm *watch) {
        QComboBox *stack = watch->StackList();
        const int levels = stack->count();
        EXPECT_GE(levels, 2);
        EXPECT_EQ(stack->currentIndex(), levels - 1);
        // The level the server code runs at: Gone was NEWed there and is not set.
        QStringList names = column(watch->VariablesList(), 0);
        EXPECT_TRUE(names.contains(QStringLiteral("Inner")));
        EXPECT_TRUE(names.contains(QStringLiteral("Kept")));
        EXPECT_FALSE(names.contains(QStringLiteral("Gone")));
        // The dispatcher's level still sees it.
        stack->setCurrentIndex(0);
        names = column(watch->VariablesList(), 0);
        EXPECT_TRUE(names.contains(QStringLiteral("Gone")));
        EXPECT_TRUE(names.contains(QStringLiteral("Kept")));
        listed = true;

        // No to the question leaves the engine running and the window open; Yes ends both.
        auto scripted = std::make_unique<ScriptedUserPrompts>();
        ScriptedUserPrompts *answers = scripted.get();
        ScopedUserPrompts scope(std::move(scripted));
        answers->answer(mrNo);
        watch->TerminateCurrentProcess();
        EXPECT_FALSE(ApplicationTerminated());
        EXPECT_TRUE(watch->isVisible());
        answers->answer(mrYes);
        watch->TerminateCurrentProcess();
        ASSERT_EQ(answers->records().size(), 2);
        EXPECT_EQ(answers->records()[1].text, QStringLiteral("Are you sure to terminate current process?"));
    });
    execute("n Gone s Inner=3 d MApplication.ShowWatch()");
    EXPECT_TRUE(listed);
    EXPECT_TRUE(ApplicationTerminated());
    EXPECT_TRUE(openWatchWindows().isEmpty());
}

} // namespace
} // namespace playtest
