#include "core/tests/latin1.h"
#include <gtest/gtest.h>

#include "core/gui/guihelpers.h"
#include "core/gui/qtuserprompts.h"
#include "core/tests/qtprinters.h"
#include "core/tests/testapplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

class CoreGuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureTestApplication(); }
    void SetUp() override
    {
        if (!haveWidgetApplication())
            GTEST_SKIP() << "another test made a non-widget application first";
    }
};

// Acts on the next modal dialog as soon as it shows; gives up (rejecting it) after a few seconds
// so that a wrong dialog can never hang the test run.
void onNextModalDialog(std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer;
    auto attempts = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, attempts, act]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        } else if (++*attempts > 500) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

TEST_F(CoreGuiTest, ListRowsAsTabbedLinesOnTheClipboard)
{
    QTableWidget table(2, 3);
    const char *cells[2][3] = {{"a", "b", "c"}, {"d", "", "f"}};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column)
            table.setItem(row, column, new QTableWidgetItem(S(cells[row][column])));
    }
    EXPECT_EQ(listViewText(&table), S("a\tb\tc\t\r\nd\t\tf\t\r\n"));

    QTreeWidget tree;
    tree.setColumnCount(2);
    auto *first = new QTreeWidgetItem(&tree, QStringList{S("Name"), S("Value")});
    new QTreeWidgetItem(first, QStringList{S("child"), S("not a row")});
    new QTreeWidgetItem(&tree, QStringList{S("Only caption")});
    const QString expected = S("Name\tValue\t\r\nOnly caption\t\t\r\n");
    EXPECT_EQ(listViewText(&tree), expected);

    CopyListViewToClipboard(&tree);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);

    QTableWidget empty;
    EXPECT_EQ(listViewText(&empty), QString());
    EXPECT_EQ(listViewText(nullptr), QString());
}

TEST_F(CoreGuiTest, EnabledStopsAtAnObjectWithoutTheProperty)
{
    QLineEdit edit;
    QPushButton button;
    QObject plain;
    QCheckBox check;
    EXPECT_FALSE(SetControlsEnabled({&edit, nullptr, &button, &plain, &check}, false));
    EXPECT_FALSE(edit.isEnabled());
    EXPECT_FALSE(button.isEnabled());
    EXPECT_TRUE(check.isEnabled());                      // after the stop
    EXPECT_TRUE(plain.dynamicPropertyNames().isEmpty()); // nothing added on the way
    EXPECT_TRUE(SetControlsEnabled({&edit, &button, &check}, false));
    EXPECT_FALSE(check.isEnabled());
    EXPECT_TRUE(SetControlsEnabled({&edit, &button, &check}, true));
    EXPECT_TRUE(edit.isEnabled() && button.isEnabled() && check.isEnabled());
}

TEST_F(CoreGuiTest, ReadOnlyWhereControlsHaveItDisabledElsewhere)
{
    QLineEdit edit;
    QPlainTextEdit text;
    QPushButton button;
    QObject plain;
    for (bool value : {true, false}) {
        SetControlsReadOnly({&edit, nullptr, &plain, &text, &button}, value);
        EXPECT_EQ(edit.isReadOnly(), value);
        EXPECT_TRUE(edit.isEnabled());
        EXPECT_EQ(text.isReadOnly(), value);
        EXPECT_EQ(button.isEnabled(), !value);
        EXPECT_TRUE(plain.dynamicPropertyNames().isEmpty());
    }
}

TEST_F(CoreGuiTest, FocusedControlIsTheFocusWidget)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new QLineEdit;
    auto *second = new QLineEdit;
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    QApplication::setActiveWindow(&window);
    second->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(FocusedControl(), second);
    first->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(FocusedControl(), first);
}

TEST_F(CoreGuiTest, BitmapResourcesOrAnEmptyBitmap)
{
    // A bitmap the widget library carries among its own resources.
    EXPECT_FALSE(LoadBitmapResource(S(":/qt-project.org/styles/commonstyle/images/left-16.png")).isNull());
    for (const char *missing : {"KORVELLOGO_MISSING", "", ":/no/such/bitmap.png"})
        EXPECT_TRUE(LoadBitmapResource(S(missing)).isNull()) << missing;
}

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

TEST_F(CoreGuiTest, ShellOpenAddressesAndFiles)
{
    struct Case {
        const char *target;
        const char *url;
        bool localFile;
    };
    const Case cases[] = {
        {"http://localhost:57772/csp/documatic/%25CSP.Documatic.cls?LIBRARY=USER",
         "http://localhost:57772/csp/documatic/%25CSP.Documatic.cls?LIBRARY=USER", false},
        {"mailto:support@example.com", "mailto:support@example.com", false},
        {"/opt/korvel/Documentation/korvel_index_eng.htm", "file:///opt/korvel/Documentation/korvel_index_eng.htm", true},
        {"notes with blanks.txt", nullptr, true},
    };
    for (const Case &c : cases) {
        const QUrl url = shellOpenUrl(S(c.target));
        EXPECT_EQ(url.isLocalFile(), c.localFile) << c.target;
        if (c.url) {
            EXPECT_EQ(url.toString(QUrl::FullyEncoded), S(c.url)) << c.target;
        }
        if (c.localFile) {
            EXPECT_EQ(url.toLocalFile(), S(c.target)) << c.target;
        }
    }

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(S("korveltest"), &catcher, "open");
    EXPECT_TRUE(ShellOpen(S("korveltest://project/page")));
    QDesktopServices::unsetUrlHandler(S("korveltest"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.first(), QUrl(S("korveltest://project/page")));
}

TEST_F(CoreGuiTest, MessageBoxButtonsGiveTheirResults)
{
    struct Case {
        TMsgDlgButtons buttons;
        QMessageBox::StandardButton press; // NoButton: press the one captioned "&All"
        TModalResult expected;
    };
    const Case cases[] = {
        {mbYesNo, QMessageBox::Yes, mrYes},
        {mbYesNo, QMessageBox::No, mrNo},
        {mbYesNoCancel, QMessageBox::Cancel, mrCancel},
        {mbOKCancel, QMessageBox::Ok, mrOk},
        {mbAbortRetryIgnore, QMessageBox::Ignore, mrIgnore},
        {mbYes | mbYesToAll | mbNo | mbNoToAll, QMessageBox::YesToAll, mrYesToAll},
        {mbYes | mbAll, QMessageBox::NoButton, mrAll},
    };
    QtUserPrompts prompts;
    for (const Case &c : cases) {
        QStringList buttonsShown;
        onNextModalDialog([&](QWidget *widget) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            ASSERT_NE(box, nullptr);
            for (QAbstractButton *button : box->buttons())
                buttonsShown.append(button->text());
            QAbstractButton *target = nullptr;
            if (c.press == QMessageBox::NoButton) {
                for (QAbstractButton *button : box->buttons()) {
                    if (button->text() == S("&All"))
                        target = button;
                }
            } else {
                target = box->button(c.press);
            }
            if (target)
                target->click();
            else
                box->reject();
        });
        EXPECT_EQ(prompts.message(S("Question?"), mtConfirmation, c.buttons, S("Caption")), c.expected)
            << buttonsShown.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(CoreGuiTest, MessageBoxCaptionIconAndEscape)
{
    QGuiApplication::setApplicationDisplayName(S("Korvel Studio"));
    QtUserPrompts prompts;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    onNextModalDialog([&](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        title = box->windowTitle();
        icon = box->icon();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape); // without Cancel, No is what Escape presses
    });
    EXPECT_EQ(prompts.message(S("Server does not response."), mtError, mbYesNo, QString()), mrNo);
    EXPECT_EQ(title, S("Korvel Studio"));
    EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST_F(CoreGuiTest, InputBoxOkAndCancel)
{
    QtUserPrompts prompts;
    QString label;
    onNextModalDialog([&](QWidget *widget) {
        auto *dialog = qobject_cast<QInputDialog *>(widget);
        label = dialog->labelText();
        dialog->setTextValue(S("Renamed.MAC"));
        dialog->accept();
    });
    QString value = S("Old.MAC");
    EXPECT_TRUE(prompts.inputQuery(S("Save routine as"), S("New name"), value));
    EXPECT_EQ(value, S("Renamed.MAC"));
    EXPECT_EQ(label, S("New name"));

    onNextModalDialog([](QWidget *widget) { qobject_cast<QDialog *>(widget)->reject(); });
    EXPECT_FALSE(prompts.inputQuery(S("Save routine as"), S("New name"), value));
    EXPECT_EQ(value, S("Renamed.MAC"));
}

} // namespace

#include "coregui_test.moc"
