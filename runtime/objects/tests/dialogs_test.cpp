// The dialog wrappers driven through the dialog runner as the server drives them: properties set,
// "Execute" called, the user's choice (or cancel) read back, events reaching the server; and the
// class walk over the dialog, file and printer wrappers.

#include "classwalk.h"
#include "dialogtesting.h"

#include "runtime/objects/eventcall.h"
#include "runtime/objects/filestream.h"
#include "runtime/objects/printer.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>

namespace rttest {
namespace {

// No dialog of this binary may wait for a user: unless a test installs its own runner, every
// dialog is cancelled. Print jobs of tests that do not choose a file go to a temporary folder.
class NoUserEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        FDir = std::make_unique<QTemporaryDir>();
        PrinterObject::setPdfOutputFile(FDir->filePath(QStringLiteral("print.pdf")));
        setDialogRunner([](QDialog &) {});
    }
    void TearDown() override
    {
        setDialogRunner(nullptr);
        PrinterObject::setPdfOutputFile(QString());
        FDir.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> FDir;
};

::testing::Environment *const noUser = ::testing::AddGlobalTestEnvironment(new NoUserEnvironment);

class DialogsTest : public WrapperTest {
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        registerDialogWrappers();
        ASSERT_TRUE(dir.isValid());
    }
    QByteArray path(const char *name) const { return toServer(dir.filePath(QString::fromLatin1(name))); }
    void touch(const char *name) const
    {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;
};

// ---- Open and save ------------------------------------------------------------------------------

TEST_F(DialogsTest, OpenDialogShowsTheServersSettingsAndKeepsThemOnCancel)
{
    std::unique_ptr<TMOpenDialog> open(createByName<TMOpenDialog>(u"TMOpenDialog"));
    ASSERT_TRUE(open);
    setProperty(*open, "Filter", "Text files|*.txt;*.log|All|*.*");
    setProperty(*open, "FilterIndex", "2");
    setProperty(*open, "InitialDir", toServer(dir.path()));
    setProperty(*open, "FileName", "before.txt");
    setProperty(*open, "Title", "Pick one");
    int runs = 0;
    ScopedDialogRunner runner([&](QDialog &d) {
        ++runs;
        auto *dialog = qobject_cast<QFileDialog *>(&d);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Pick one"));
        EXPECT_EQ(dialog->nameFilters(), (QStringList{"Text files (*.txt *.log)", "All (*)"}));
        EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("All (*)"));
        EXPECT_EQ(dialog->directory().absolutePath(), QDir(dir.path()).absolutePath());
        EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
        dialog->reject();
    });
    EXPECT_EQ(callMethod(*open, "Execute"), "False");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(getProperty(*open, "FileName"), "before.txt");
    EXPECT_EQ(getProperty(*open, "FilterIndex"), "2");
    EXPECT_EQ(stringsOf(*open, "Files"), QStringList());
}

TEST_F(DialogsTest, OpenDialogReturnsTheChosenFilesAndFilter)
{
    touch("a.txt");
    touch("b.txt");
    std::unique_ptr<TMOpenDialog> open(createByName<TMOpenDialog>(u"TMOpenDialog"));
    setProperty(*open, "Filter", "Text|*.txt|All|*.*");
    setProperty(*open, "InitialDir", toServer(dir.path()));
    {
        ScopedDialogRunner runner([&](QDialog &d) {
            auto &dialog = static_cast<QFileDialog &>(d);
            dialog.selectNameFilter(QStringLiteral("All (*)"));
            dialog.selectFile(dir.filePath(QStringLiteral("b.txt")));
            d.accept();
        });
        EXPECT_EQ(callMethod(*open, "Execute"), "True");
    }
    EXPECT_EQ(getProperty(*open, "FileName"), path("b.txt"));
    EXPECT_EQ(getProperty(*open, "FilterIndex"), "2");
    EXPECT_EQ(stringsOf(*open, "Files"), QStringList{fromServer(path("b.txt"))});

    // Several files: Files counts them all, FileName is the first.
    setProperty(*open, "Options", listOf({"ofAllowMultiSelect", "ofFileMustExist"}));
    ScopedDialogRunner runner([&](QDialog &d) {
        auto &dialog = static_cast<QFileDialog &>(d);
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
        dialog.selectFile(QStringLiteral("\"a.txt\" \"b.txt\""));
        d.accept();
    });
    EXPECT_EQ(callMethod(*open, "Execute"), "True");
    auto *files = dynamic_cast<TMStrings *>(TMComponent::FindByHandle(getProperty(*open, "Files").toInt()));
    ASSERT_TRUE(files);
    EXPECT_EQ(getProperty(*files, "Count"), "2");
    EXPECT_EQ(getProperty(*open, "FileName"), path("a.txt"));
}

TEST_F(DialogsTest, SaveDialogAddsTheDefaultExtensionAndAsksBeforeOverwritingOnlyWhenTold)
{
    std::unique_ptr<TMSaveDialog> save(createByName<TMSaveDialog>(u"TMSaveDialog"));
    ASSERT_TRUE(save);
    setProperty(*save, "InitialDir", toServer(dir.path()));
    setProperty(*save, "DefaultExt", "txt");
    bool confirmsOverwrite = true;
    ScopedDialogRunner runner([&](QDialog &d) {
        auto &dialog = static_cast<QFileDialog &>(d);
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        confirmsOverwrite = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
        dialog.selectFile(QStringLiteral("report"));
        d.accept();
    });
    EXPECT_EQ(callMethod(*save, "Execute"), "True");
    EXPECT_EQ(getProperty(*save, "FileName"), path("report.txt"));
    EXPECT_FALSE(confirmsOverwrite);
    setProperty(*save, "Options", listOf({"ofOverwritePrompt"}));
    EXPECT_EQ(callMethod(*save, "Execute"), "True");
    EXPECT_TRUE(confirmsOverwrite);
}

TEST_F(DialogsTest, CanCloseIsAskedOnConfirmationAndABadAnswerIsReported)
{
    touch("a.txt");
    std::unique_ptr<TMOpenDialog> open(createByName<TMOpenDialog>(u"TMOpenDialog"));
    setProperty(*open, "InitialDir", toServer(dir.path()));
    setProperty(*open, "FileName", "kept.txt");
    QByteArray answer;
    QList<QByteArray> sent;
    open->SetOref(QStringLiteral("77"));
    open->OnEvent = [&](TMComponent *, const QString &name, QByteArray &args) {
        if (name != QLatin1String("OnCanClose"))
            return;
        sent << args;
        if (!answer.isNull())
            args = listOf({"77", answer});
    };
    ScopedDialogRunner runner([&](QDialog &d) {
        static_cast<QFileDialog &>(d).selectFile(dir.filePath(QStringLiteral("a.txt")));
        d.accept();
    });
    // Nothing bound: the list comes back as sent, "-1", and the dialog closes.
    EXPECT_EQ(callMethod(*open, "Execute"), "True");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0), listOf({"77", "-1"}));

    struct Case {
        QByteArray answer;
        QByteArray result;
    };
    for (const Case &c : {Case{"0", "False"}, Case{"false", "False"}, Case{"TRUE", "True"}, Case{"2", "True"},
                          Case{"0.0", "False"}}) {
        SCOPED_TRACE(c.answer.toStdString());
        answer = c.answer;
        EXPECT_EQ(callMethod(*open, "Execute"), c.result);
    }
    EXPECT_TRUE(promptTexts().isEmpty());

    // Not a Boolean: "Execute" fails under the method guard and the dialog's values stay.
    setProperty(*open, "FileName", "kept.txt");
    answer = "maybe";
    EXPECT_EQ(callMethod(*open, "Execute"), "");
    EXPECT_EQ(getProperty(*open, "FileName"), "kept.txt");
    ASSERT_EQ(promptTexts().size(), 1);
    EXPECT_EQ(promptTexts().at(0), QStringLiteral("MethodName: Execute ExceptionMessage: 'maybe' is not a valid boolean value"));
}

// The dialog's events go to the server's bound methods through the event call.
using DialogEventsTest = ServerTest;

TEST_F(DialogEventsTest, FileDialogEventsReachTheServerAndItsCanCloseAnswerHoldsTheDialog)
{
    registerDialogWrappers();
    QTemporaryDir dir;
    {
        QFile file(dir.filePath(QStringLiteral("a.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    int refusals = 1;
    for (const char *method : {"Show", "Close", "FolderChange", "SelectionChange", "TypeChange"})
        record->methods[method] = [](QByteArray &) { return QByteArray(); };
    // The server refuses the first confirmation.
    record->methods["CanClose"] = [&refusals](QByteArray &args) {
        if (refusals-- > 0)
            args = TCacheList::Build({TCacheList(args).GetPiece(1), "0"});
        return QByteArray();
    };
    QWidget form;
    auto *open = createByName<TMOpenDialog>(u"TMOpenDialog", &form);
    open->SetOref(QStringLiteral("31@User.Form"));
    open->OnEvent = [&](TMComponent *, const QString &name, QByteArray &a) {
        a = SendHandleEvent(*connection, "9", toServer(name.mid(2)), a);
    };
    setProperty(*open, "InitialDir", toServer(dir.path()));
    bool refusedFirst = false;
    ScopedDialogRunner runner([&](QDialog &d) {
        auto &dialog = static_cast<QFileDialog &>(d);
        Q_EMIT dialog.directoryEntered(dir.path());
        Q_EMIT dialog.currentChanged(dir.filePath(QStringLiteral("a.txt")));
        Q_EMIT dialog.filterSelected(QStringLiteral("All (*)"));
        dialog.selectFile(dir.filePath(QStringLiteral("a.txt")));
        d.accept();
        refusedFirst = dialog.result() != QDialog::Accepted;
        d.accept();
    });
    EXPECT_EQ(callMethod(*open, "Execute"), "True");
    EXPECT_TRUE(refusedFirst);
    std::lock_guard<std::mutex> lock(record->mutex);
    QList<QByteArray> methods;
    for (const EventCall &call : record->events) {
        EXPECT_EQ(call.target, "9");
        EXPECT_EQ(TCacheList(call.args).GetPiece(1), "31");
        methods << call.method;
    }
    EXPECT_EQ(methods, (QList<QByteArray>{"Show", "FolderChange", "SelectionChange", "TypeChange", "CanClose",
                                          "CanClose", "Close"}));
    ASSERT_GE(record->events.size(), 5u);
    EXPECT_EQ(record->events[4].args, TCacheList::Build({"31", "-1"}));
}

// ---- Font and colour ----------------------------------------------------------------------------

QString familyWithBoldStyle()
{
    for (const QString &family : QFontDatabase::families()) {
        if (QFontDatabase::styles(family).contains(QStringLiteral("Bold")))
            return family;
    }
    return QString();
}

TEST_F(DialogsTest, FontDialogHandsTheChosenFontToItsFontWrapper)
{
    const QString family = familyWithBoldStyle();
    if (family.isEmpty())
        GTEST_SKIP() << "no font family with a bold style on this machine";
    std::unique_ptr<TMFontDialog> fontDialog(createByName<TMFontDialog>(u"TMFontDialog"));
    ASSERT_TRUE(fontDialog);
    auto *font = dynamic_cast<TMFont *>(TMComponent::FindByHandle(getProperty(*fontDialog, "Font").toInt()));
    ASSERT_TRUE(font);
    ASSERT_TRUE(font->IsAttached());
    setProperty(*font, "Size", "10");

    // Writing Font changes nothing: the dialog keeps its own.
    std::unique_ptr<TMFont> other(createWrapper<TMFont>(nullptr));
    setProperty(*fontDialog, "Font", QByteArray::number(other->Handle()));
    EXPECT_EQ(getProperty(*fontDialog, "Font"), QByteArray::number(font->Handle()));

    // Cancel: the font stays.
    EXPECT_EQ(callMethod(*fontDialog, "Execute"), "False");
    EXPECT_EQ(getProperty(*font, "Size"), "10");

    QList<QByteArray> applied;
    fontDialog->SetOref(QStringLiteral("5"));
    fontDialog->OnEvent = [&](TMComponent *, const QString &name, QByteArray &args) {
        if (name == QLatin1String("OnApply"))
            applied << args;
    };
    setProperty(*fontDialog, "Options", listOf({"fdEffects", "fdApplyButton"}));
    ScopedDialogRunner runner([&](QDialog &d) {
        auto &dialog = static_cast<QFontDialog &>(d);
        EXPECT_TRUE(dialog.testOption(QFontDialog::DontUseNativeDialog));
        QFont chosen(family);
        chosen.setPointSize(14);
        chosen.setBold(true);
        dialog.setCurrentFont(chosen);
        QPushButton *apply = nullptr;
        if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
            apply = buttons->button(QDialogButtonBox::Apply);
        ASSERT_TRUE(apply);
        apply->click();
        dialog.accept();
    });
    EXPECT_EQ(callMethod(*fontDialog, "Execute"), "True");
    EXPECT_EQ(getProperty(*font, "Name"), toServer(family));
    EXPECT_EQ(getProperty(*font, "Size"), "14");
    EXPECT_EQ(getProperty(*font, "Style"), listOf({"fsBold"}));
    EXPECT_EQ(applied, (QList<QByteArray>{TCacheList::EncodeString("5") + TCacheList::EncodeInt(0)}));
}

TEST_F(DialogsTest, ColorDialogTakesTheColourAndCustomColoursBack)
{
    std::unique_ptr<TMColorDialog> colorDialog(createByName<TMColorDialog>(u"TMColorDialog"));
    ASSERT_TRUE(colorDialog);
    EXPECT_EQ(getProperty(*colorDialog, "Colors"), getProperty(*colorDialog, "CustomColors"));
    auto *colors = dynamic_cast<TMStrings *>(TMComponent::FindByHandle(getProperty(*colorDialog, "Colors").toInt()));
    ASSERT_TRUE(colors);
    callMethod(*colors, "SetText", listOf({"ColorA=0000FF\r\nColorC=00FF00\r\n"}));
    setProperty(*colorDialog, "Color", QByteArray::number(0x00FF00));
    ScopedDialogRunner runner([&](QDialog &d) {
        auto &dialog = static_cast<QColorDialog &>(d);
        EXPECT_EQ(dialog.currentColor(), QColor(0, 255, 0));
        EXPECT_EQ(QColorDialog::customColor(0), QColor(255, 0, 0)); // a TColor is blue-green-red
        EXPECT_EQ(QColorDialog::customColor(2), QColor(0, 255, 0));
        EXPECT_EQ(QColorDialog::customColor(1), QColor(Qt::white));
        dialog.setCurrentColor(QColor(0x12, 0x34, 0x56));
        QColorDialog::setCustomColor(1, QColor(255, 128, 0));
        dialog.accept();
    });
    EXPECT_EQ(callMethod(*colorDialog, "Execute"), "True");
    EXPECT_EQ(getProperty(*colorDialog, "Color"), QByteArray::number(0x563412));
    const QStringList custom = colors->List().entries();
    ASSERT_EQ(custom.size(), 16);
    EXPECT_EQ(custom.at(0), QStringLiteral("ColorA=0000FF"));
    EXPECT_EQ(custom.at(1), QStringLiteral("ColorC=00FF00"));
    EXPECT_EQ(custom.at(2), QStringLiteral("ColorB=0080FF")); // entries missing before are added
    EXPECT_TRUE(custom.contains(QStringLiteral("ColorP=FFFFFF")));

    // Writing Colors replaces the wrapper both properties report; CustomColors cannot be written.
    std::unique_ptr<TMStringList> list(createWrapper<TMStringList>(nullptr));
    setProperty(*colorDialog, "CustomColors", QByteArray::number(list->Handle()));
    EXPECT_EQ(getProperty(*colorDialog, "CustomColors"), QByteArray::number(colors->Handle()));
    setProperty(*colorDialog, "Colors", QByteArray::number(list->Handle()));
    EXPECT_EQ(getProperty(*colorDialog, "CustomColors"), QByteArray::number(list->Handle()));
}

TEST_F(DialogsTest, ExecuteOfTheFontColourAndPrintDialogsLeavesFailuresToTheDispatcher)
{
    std::unique_ptr<TMColorDialog> colorDialog(createByName<TMColorDialog>(u"TMColorDialog"));
    auto *colors = dynamic_cast<TMStrings *>(TMComponent::FindByHandle(getProperty(*colorDialog, "Colors").toInt()));
    callMethod(*colors, "SetText", listOf({"ColorB=zz"}));
    setProperty(*colorDialog, "Color", "255");
    int shown = 0;
    ScopedDialogRunner runner([&](QDialog &d) {
        ++shown;
        d.accept();
    });
    EXPECT_THROW(callMethod(*colorDialog, "Execute"), EConvertError);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(getProperty(*colorDialog, "Color"), "255");
    EXPECT_TRUE(promptTexts().isEmpty());
}

// ---- Print and printer setup --------------------------------------------------------------------

TEST_F(DialogsTest, PrintDialogsWorkOnTheProcesssPrinter)
{
    std::unique_ptr<TMPrintDialog> print(createByName<TMPrintDialog>(u"TMPrintDialog"));
    ASSERT_TRUE(print);
    setProperty(*print, "Options", listOf({"poPageNums", "poDisablePrintToFile", "poPrintToFile"}));
    setProperty(*print, "MinPage", "1");
    setProperty(*print, "MaxPage", "9");
    setProperty(*print, "FromPage", "2");
    setProperty(*print, "ToPage", "4");
    setProperty(*print, "PrintRange", "prPageNums");
    setProperty(*print, "Copies", "3");
    QPrinter *seen = nullptr;
    bool accept = false;
    ScopedDialogRunner runner([&](QDialog &d) {
        auto *dialog = qobject_cast<QPrintDialog *>(&d);
        ASSERT_TRUE(dialog);
        seen = dialog->printer();
        EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
        EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintToFile));
        EXPECT_EQ(dialog->printRange(), QAbstractPrintDialog::PageRange);
        EXPECT_EQ(dialog->minPage(), 1);
        EXPECT_EQ(dialog->maxPage(), 9);
        EXPECT_EQ(dialog->fromPage(), 2);
        EXPECT_EQ(dialog->toPage(), 4);
        EXPECT_EQ(seen->copyCount(), 3);
        if (accept) {
            dialog->show(); // as exec() does: the dialog's page fields take the values
            dialog->accept();
        }
    });
    EXPECT_EQ(callMethod(*print, "Execute"), "False");
    EXPECT_EQ(seen, &PrinterObject::instance()->printer());
    accept = true;
    EXPECT_EQ(callMethod(*print, "Execute"), "True");
    EXPECT_EQ(getProperty(*print, "PrintRange"), "prPageNums");
    EXPECT_EQ(getProperty(*print, "FromPage"), "2");
    EXPECT_EQ(getProperty(*print, "ToPage"), "4");

    std::unique_ptr<TMPrinterSetupDialog> setup(createByName<TMPrinterSetupDialog>(u"TMPrinterSetupDialog"));
    ASSERT_TRUE(setup);
    ScopedDialogRunner setupRunner([&](QDialog &d) {
        auto *dialog = qobject_cast<QPageSetupDialog *>(&d);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->printer(), &PrinterObject::instance()->printer());
        dialog->accept();
    });
    EXPECT_EQ(callMethod(*setup, "Execute"), "True");
}

TEST_F(DialogsTest, ShowAndCloseAreSentAroundEveryDialog)
{
    for (const char16_t *name : {u"TMFontDialog", u"TMColorDialog", u"TMPrintDialog", u"TMPrinterSetupDialog",
                                 u"TMOpenDialog", u"TMSaveDialog"}) {
        SCOPED_TRACE(QString::fromUtf16(name).toStdString());
        std::unique_ptr<TMComponent> dialog(FindClass(name).Create(nullptr));
        QStringList events;
        dialog->OnEvent = [&](TMComponent *, const QString &event, QByteArray &) { events << event; };
        ScopedDialogRunner runner([&](QDialog &) { events << QStringLiteral("<shown>"); });
        EXPECT_EQ(callMethod(*dialog, "Execute"), "False");
        EXPECT_EQ(events, (QStringList{"OnShow", "<shown>", "OnClose"}));
    }
}

TEST_F(DialogsTest, AnOwnerFreedWhileItsDialogRunsEndsTheDialogAsCancelled)
{
    for (const char16_t *name : {u"TMOpenDialog", u"TMFontDialog"}) {
        SCOPED_TRACE(QString::fromUtf16(name).toStdString());
        auto *form = new QWidget;
        QPointer<TMComponent> dialog = FindClass(name).Create(form);
        // The server closes the form from inside the dialog (a callback while it runs).
        ScopedDialogRunner runner([&](QDialog &d) {
            EXPECT_EQ(d.parentWidget(), form);
            delete form;
            form = nullptr;
        });
        EXPECT_EQ(callMethod(*dialog, "Execute"), "False");
        EXPECT_TRUE(dialog.isNull());
    }
}

// ---- The class walk -----------------------------------------------------------------------------

TEST_F(DialogsTest, EveryDialogFileAndPrinterClassSurvivesTheWalk)
{
    for (const char16_t *name : {u"TMFontDialog", u"TMColorDialog", u"TMPrintDialog", u"TMPrinterSetupDialog",
                                 u"TMOpenDialog", u"TMSaveDialog", u"TMFileStream", u"TMPrinter"}) {
        const TMClassInfo *info = GetClass(name);
        ASSERT_TRUE(info) << QString::fromUtf16(name).toStdString();
        EXPECT_TRUE(info->IsCreatable());
        EXPECT_TRUE(info->InheritsFrom(TMComponent::staticClassInfo()));
    }
    EXPECT_GE(walkEveryRegisteredClass(), 16);
    EXPECT_FALSE(PrinterObject::instance()->Printing());
}

} // namespace
} // namespace rttest
