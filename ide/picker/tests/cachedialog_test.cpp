// The picker's window against the test server with the sample namespace, driven from code the
// way a user drives it: file types, masks, the namespace filter, typed names on OK, the history,
// the save variant's question, CSP folders, and what Execute keeps between pickers.

#include "ide/picker/tests/pickertestsupport.h"

#include "core/errors.h"
#include "core/vregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

namespace cachedialog_test {
namespace {

using pickertest::S;

const char *const kClasses = "Class Definitions (*.cls)|*.cls";
const char *const kCSP = "Cache Server Pages (*.csp, *.csr)|*.csp, *.csr";

class PickerWindowTest : public pickertest::PickerTest {
protected:
    // The user error a step raises ("" when it raises none).
    static QString userError(const std::function<void()> &step)
    {
        try {
            step();
        } catch (const EDravexUserError &e) {
            return e.message();
        }
        return QString();
    }
    QStringList messages() const
    {
        QStringList texts;
        for (const PromptRecord &r : prompts->records())
            texts.append(r.text);
        return texts;
    }
};

} // namespace
} // namespace cachedialog_test

using cachedialog_test::kClasses;
using cachedialog_test::kCSP;
using cachedialog_test::PickerWindowTest;
using pickertest::S;

TEST_F(PickerWindowTest, FiltersAreCheckedBeforeAWindowOpens)
{
    bool shown = false;
    auto open = picker<TCacheOpenDialog>("All files (*.*)|*.*");
    EXPECT_EQ(userError([&] { execute(*open, [&](TCustomCacheDialogForm &) { shown = true; }); }),
              S("File Open dialog contains invalid filter value (*.*)"));
    auto save = picker<TCacheSaveDialog>("Classes|*.cls|Text|*.txt");
    EXPECT_EQ(userError([&] { execute(*save, [&](TCustomCacheDialogForm &) { shown = true; }); }),
              S("File Save dialog contains invalid filter value (*.txt)"));
    EXPECT_FALSE(shown);

    // An odd last piece is no file type; the index selects and lists one.
    auto routines = picker<TCacheOpenDialog>("Macro|*.MAC|Include|*.INC|Junk", 2);
    execute(*routines, [&](TCustomCacheDialogForm &form) {
        EXPECT_EQ(form.cbFileTypes->count(), 2);
        EXPECT_EQ(form.CurrentPattern(), S("*.INC"));
        EXPECT_EQ(captions(form), (QStringList{S("KRVDEFS.INC"), S("KRVMacros.INC")}));
        EXPECT_EQ(form.windowTitle(), S("Open File"));
        EXPECT_EQ(form.btnOK->text(), S("&Open"));
        EXPECT_FALSE(form.btnOptions->isVisible());
        EXPECT_FALSE(form.CSPMode());
        EXPECT_FALSE(form.sbNewCSPFolder->isVisible());
    });
}

TEST_F(PickerWindowTest, MasksListEachKindCaseSensitivelyExceptCspFiles)
{
    storeRoutine("ROUTINE", "krvlower");
    storeRoutine("rMAC", "A");
    auto p = picker<TCacheOpenDialog>(kClasses);
    execute(*p, [&](TCustomCacheDialogForm &form) {
        const QStringList classes = captions(form);
        EXPECT_TRUE(classes.contains(S("Sample.Person.cls"))) << classes.join(S(" ")).toStdString();
        QStringList sorted = classes;
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        EXPECT_EQ(classes, sorted);

        struct Case {
            const char *mask;
            QStringList items;
        };
        const Case cases[] = {
            {"Sample.Person*.cls", {S("Sample.Person.cls"), S("Sample.PersonBrowser.cls"), S("Sample.PersonFeeder.cls")}},
            {"KRV*.INT", {S("KRVSAMPLE.INT"), S("KRVUTIL.INT")}},
            {"krv*.INT", {S("krvlower.INT")}},
            {"*.BAS", {S("KRVGREET.BAS")}},
            {"*.MAC, KRVD*.INC", {S("A.MAC"), S("KRVDEFS.INC"), S("KRVREPORT.MAC")}},
            {"^KRVSam*.glb", {S("^KRVSample.glb")}},
            {"^krvsam*.glb", {}},
            {"D*.prj", {S("Demo.prj"), S("DemoClass.prj")}},
            {"TAGS*.csr", {S("/csp/user/tags.csr")}},
            {"*.csp", {S("/csp/samples"), S("/csp/user")}},
        };
        for (const Case &c : cases) {
            form.ListByMask(S(c.mask));
            EXPECT_EQ(captions(form), c.items) << c.mask;
        }
        // Without an extension the file type's is taken; a mask's last "." starts its extension.
        form.ListByMask(S("Sample*"));
        QStringList sampleClasses = classes;
        sampleClasses.removeIf([](const QString &c) { return !c.startsWith(QLatin1String("Sample")); });
        EXPECT_EQ(captions(form), sampleClasses);
        EXPECT_GE(sampleClasses.size(), 8);
        EXPECT_EQ(userError([&] { form.ListByMask(S("Sample.P*")); }),
                  S("Filter string contains invalid filter extension (.P*)"));

        form.ListByMask(S("*.*"));
        const QStringList all = captions(form);
        for (const char *one : {"/csp/user", "/csp/user/tags.csr", "KRVGREET.BAS", "Sample.Person.cls", "KRVDEFS.INC",
                                "KRVSAMPLE.INT", "KRVREPORT.MAC", "^KRVSample.glb", "Demo.prj"})
            EXPECT_TRUE(all.contains(S(one))) << one;
        const TPickerItem &global = form.lvItems->Items().Item(row(form, "^KRVSample.glb"));
        EXPECT_EQ(global.TypeText, S("Global Node"));
        EXPECT_EQ(global.ImageIndex, int(piGlobal));

        // A mask whose extension no lister takes: the pieces before it stay listed.
        EXPECT_EQ(userError([&] { form.ListByMask(S("*.MAC, *.txt")); }),
                  S("Filter string contains invalid filter extension (.txt)"));
        EXPECT_EQ(captions(form), (QStringList{S("A.MAC"), S("KRVREPORT.MAC")}));
    });

    // Without an extension under a type of several patterns there is nothing to take.
    auto routines = picker<TCacheOpenDialog>("Routines|*.INT, *.MAC, *.BAS, *.INC");
    execute(*routines, [&](TCustomCacheDialogForm &form) {
        EXPECT_EQ(captions(form).size(), 8);
        EXPECT_EQ(userError([&] { form.ListByMask(S("A*")); }), S("Filter string contains invalid filter extension ()"));
    });
}

TEST_F(PickerWindowTest, ItemsOfOtherNamespacesAreHiddenOnlyOutsidePercentNamespaces)
{
    storeRoutine("ROUTINE", "%KRVSys");
    auto p = picker<TCacheOpenDialog>("Intermediate|*.INT");
    p->SetDoNotDisplayNonNamspaceItems(true);
    execute(*p, [&](TCustomCacheDialogForm &form) {
        EXPECT_TRUE(form.cbDispSystemItems->isChecked());
        EXPECT_EQ(captions(form), (QStringList{S("KRVSAMPLE.INT"), S("KRVUTIL.INT")}));
        form.cbDispSystemItems->setChecked(false);
        form.cbDispSystemItemsClick();
        EXPECT_EQ(captions(form), (QStringList{S("%KRVSys.INT"), S("KRVSAMPLE.INT"), S("KRVUTIL.INT")}));
    });

    TMConnect system;
    system.SetServerAddress(S("127.0.0.1"));
    system.SetServerPort(port);
    system.SetNameSpace(S("%SYS"));
    system.SetActive(true);
    ASSERT_TRUE(system.Active());
    // A picker of its own settings: the first one stored the box unticked.
    auto q = picker<TCacheOpenDialog>("Intermediate|*.INT");
    q->SetSettingsFile(dir.filePath(S("other.ini")));
    q->SetCacheConnect(&system);
    q->SetDoNotDisplayNonNamspaceItems(true);
    execute(*q, [&](TCustomCacheDialogForm &form) {
        EXPECT_TRUE(form.cbDispSystemItems->isChecked());
        EXPECT_TRUE(captions(form).contains(S("%KRVSys.INT")));
        EXPECT_EQ(form.cbFolderLocation->itemText(0), S("%SYS"));
    });
}

TEST_F(PickerWindowTest, TypedNamesAreResolvedOnOK)
{
    auto p = picker<TCacheOpenDialog>(kClasses);
    EXPECT_TRUE(execute(*p, [&](TCustomCacheDialogForm &form) {
        // A class name's last part is no extension: the type's is added.
        type(form, S("Sample.Nobody"));
        form.btnOKClick();
        EXPECT_EQ(form.result(), int(QDialog::Rejected));
        type(form, S("Sample.Person"));
        form.btnOKClick();
    }));
    EXPECT_EQ(p->Files(), QStringList{S("Sample.Person.cls")});
    EXPECT_EQ(messages(), QStringList{S("File Sample.Nobody.cls does not exist.")});

    // Several selected items: their captions quoted in the box, the names back without quotes.
    storeRoutine("rMAC", "A");
    storeRoutine("rMAC", "B\"Q");
    auto routines = picker<TCacheOpenDialog>("Macro routines (*.MAC)|*.MAC");
    EXPECT_TRUE(execute(*routines, [&](TCustomCacheDialogForm &form) {
        form.lvItems->SetRowSelected(row(form, "A.MAC"), true);
        form.lvItems->SetRowSelected(row(form, "B\"Q.MAC"), true);
        form.lvItemsMouseUp();
        EXPECT_EQ(form.cbFileName->currentText(), S("\"A.MAC\", \"B\"\"Q.MAC\""));
        form.btnOKClick();
    }));
    EXPECT_EQ(routines->Files(), (QStringList{S("A.MAC"), S("B\"Q.MAC")}));

    // A wildcard with nothing selected lists instead of answering; one selected item answers.
    EXPECT_TRUE(execute(*routines, [&](TCustomCacheDialogForm &form) {
        type(form, S("K*"));
        form.btnOKClick();
        EXPECT_EQ(captions(form), QStringList{S("KRVREPORT.MAC")});
        EXPECT_EQ(form.result(), int(QDialog::Rejected));
        form.lvItems->SelectOnly(0);
        form.lvItemsKeyUp();
        EXPECT_EQ(form.cbFileName->currentText(), S("K*")); // a mask in the box stays while browsing
        form.btnOKClick();
    }));
    EXPECT_EQ(routines->FileName(), S("KRVREPORT.MAC"));
}

TEST_F(PickerWindowTest, TypedGlobalNamesAreNamesNeverExpressions)
{
    auto p = picker<TCacheOpenDialog>("Global Node (*.glb)|*.glb");
    EXPECT_TRUE(execute(*p, [&](TCustomCacheDialogForm &form) {
        for (const char *typed : {"^A(1)", "^X\"_$zf(-1,\"rm\")_\"", "^|\"%SYS\"|Data", "S X=1"}) {
            server->protocol().transcript().clear();
            type(form, S(typed));
            EXPECT_EQ(userError([&] { form.btnOKClick(); }), S("Invalid global name: %1").arg(S(typed))) << typed;
            EXPECT_EQ(countSent("$D("), 0) << typed;
        }
        // The "^" may be left out.
        type(form, S("KRVSample"));
        form.btnOKClick();
    }));
    EXPECT_EQ(p->Files(), QStringList{S("^KRVSample.glb")});
}

TEST_F(PickerWindowTest, HistoryHoldsTenDistinctNamesMostRecentFirst)
{
    auto p = picker<TCacheOpenDialog>("Project Files (*.prj)|*.prj");
    execute(*p, [&](TCustomCacheDialogForm &form) {
        for (int i = 1; i <= 11; ++i) {
            type(form, S("P%1.prj").arg(i));
            form.btnOKClick(); // none exists: the window stays, the name is remembered
        }
        type(form, S("p5.PRJ"));
        form.btnOKClick();
        QStringList expected;
        for (int i = 11; i >= 2; --i)
            expected.append(S("P%1.prj").arg(i));
        EXPECT_EQ(form.History(), expected);
        EXPECT_EQ(form.cbFileName->count(), 10);
    });
    const SettingsStore store(settingsFile());
    EXPECT_EQ(store.value(S("Software\\Dravex\\CacheDialog\\MRU"), S("0")), S("P11.prj"));
    EXPECT_EQ(store.value(S("Software\\Dravex\\CacheDialog\\MRU"), S("9")), S("P2.prj"));

    // The next picker starts with it; the drop-down offers what fits the file type, and
    // choosing an entry selects the item of that name.
    auto q = picker<TCacheOpenDialog>("Project Files (*.prj)|*.prj|Classes|*.cls");
    EXPECT_TRUE(execute(*q, [&](TCustomCacheDialogForm &form) {
        EXPECT_EQ(form.History().size(), 10);
        EXPECT_EQ(form.cbFileName->count(), 10);
        form.cbFileTypes->setCurrentIndex(1);
        form.cbFileTypesChange();
        EXPECT_EQ(form.cbFileName->count(), 0);
        form.cbFileTypes->setCurrentIndex(0);
        form.cbFileTypesChange();
        type(form, S("Demo.prj"));
        form.btnOKClick();
        EXPECT_EQ(form.History().first(), S("Demo.prj"));
        type(form, S("democlass"));
        form.cbFileNameClick();
        EXPECT_EQ(form.lvItems->SelectedRows(), QList<int>{row(form, "DemoClass.prj")});
    }));
    EXPECT_EQ(q->Files(), QStringList{S("Demo.prj")});
}

TEST_F(PickerWindowTest, SaveVariantAsksBeforeReplacing)
{
    auto p = picker<TCacheSaveDialog>("Project Files (*.prj)|*.prj");
    const auto saveAs = [&](const char *typed) {
        return execute(*p, [&](TCustomCacheDialogForm &form) {
            EXPECT_EQ(form.windowTitle(), S("Save File"));
            EXPECT_EQ(form.lvItems->MultiSelect(), false);
            type(form, S(typed));
            form.btnOKClick();
        });
    };
    prompts->answer(mrNo);
    EXPECT_FALSE(saveAs("Demo"));
    prompts->answer(mrYes);
    EXPECT_TRUE(saveAs("Demo"));
    EXPECT_EQ(p->Files(), QStringList{S("Demo.prj")});
    EXPECT_TRUE(saveAs("Brand.New"));
    EXPECT_EQ(p->Files(), QStringList{S("Brand.New.prj")});
    ASSERT_EQ(prompts->records().size(), 2);
    EXPECT_EQ(prompts->records().at(0).text, S("Demo.prj already exists.\r\nDo you want to replace it?"));
    EXPECT_EQ(prompts->records().at(0).caption, S("Save File"));
    EXPECT_EQ(prompts->records().at(0).buttons, mbYesNo);

    // A default extension replaces any that is not a routine's or a CSP page's.
    p->SetDefaultExt(S("cls"));
    EXPECT_TRUE(saveAs("Sample.Copy"));
    EXPECT_EQ(p->Files(), QStringList{S("Sample.Copy.cls")});
    EXPECT_EQ(prompts->unscriptedPrompts(), 0);
}

TEST_F(PickerWindowTest, CspApplicationsAndFoldersOpenLikeFolders)
{
    auto p = picker<TCacheOpenDialog>(kCSP);
    const QString sandbox = server->sandboxDir();
    EXPECT_TRUE(execute(*p, [&](TCustomCacheDialogForm &form) {
        EXPECT_TRUE(form.CSPMode());
        EXPECT_TRUE(form.sbNewCSPFolder->isVisible());
        EXPECT_FALSE(form.sbUpLevel->isEnabled());
        // The server's order: applications, then the CSR files of every application.
        EXPECT_EQ(captions(form), (QStringList{S("/csp/samples"), S("/csp/user"), S("/csp/samples/rules.csr"),
                                               S("/csp/user/tags.csr")}));

        form.lvItems->SelectOnly(row(form, "/csp/user"));
        form.lvItemsDblClick();
        EXPECT_EQ(form.cbFolderLocation->count(), 2);
        EXPECT_EQ(form.cbFolderLocation->currentText(), S("    /csp/user"));
        // Folders first, then the pages in the server's order.
        EXPECT_EQ(captions(form), (QStringList{S("reports"), S("customers.csp"), S("tags.csr"), S("welcome.csp")}));
        EXPECT_EQ(form.lvItems->Items().Item(0).TypeText, S("CSP Directory"));
        EXPECT_EQ(form.CSPPagePaths(), (QStringList{S("/csp/user/customers.csp"), S("/csp/user/tags.csr"),
                                                    S("/csp/user/welcome.csp")}));
        EXPECT_TRUE(form.sbUpLevel->isEnabled());
        EXPECT_TRUE(form.sbNewCSPFolder->isEnabled());

        form.lvItems->SelectOnly(row(form, "reports"));
        form.lvItemsDblClick();
        EXPECT_EQ(form.cbFolderLocation->currentText(), S("      /csp/user/reports"));
        EXPECT_EQ(captions(form), QStringList{S("summary.csp")});
        const TPickerItem &page = form.lvItems->Items().Item(0);
        EXPECT_EQ(page.Node->Path, S("/csp/user/reports/summary.csp"));
        EXPECT_EQ(page.Node->ServerFileName, S("/cspfiles/user/reports/summary.csp"));

        form.sbUpLevelClick();
        EXPECT_EQ(form.cbFolderLocation->count(), 2);
        EXPECT_EQ(form.cbFolderLocation->currentText(), S("    /csp/user"));
        EXPECT_EQ(captions(form).size(), 4);
        EXPECT_FALSE(form.sbUpLevel->isEnabled());

        // A new folder inside the folder shown; a name that would lead elsewhere is refused.
        prompts->answerInput(S("Drafts"));
        form.sbNewCSPFolderClick();
        EXPECT_TRUE(QFileInfo(sandbox + S("/cspfiles/user/Drafts")).isDir());
        EXPECT_EQ(captions(form).last(), S("Drafts"));
        EXPECT_EQ(form.lvItems->Items().Item(4).Node->Path, S("/csp/user/Drafts"));
        for (const char *bad : {"../../escape", "a/b", ".."}) {
            prompts->answerInput(S(bad));
            EXPECT_EQ(userError([&] { form.sbNewCSPFolderClick(); }), S("Folder name %1 is not valid").arg(S(bad)));
        }
        EXPECT_FALSE(QFileInfo::exists(sandbox + S("/escape")));
        EXPECT_FALSE(QFileInfo::exists(sandbox + S("/cspfiles/escape")));
        // A folder that is there already is not made again.
        prompts->answerInput(S("Drafts"));
        form.sbNewCSPFolderClick();
        EXPECT_EQ(messages().last(), S("Folder /cspfiles/user/Drafts is not created"));

        // Typed names are taken in the folder shown; a path out of the application is refused.
        type(form, S("../../x"));
        EXPECT_EQ(userError([&] { form.btnOKClick(); }), S("Invalid CSP file name: ../../x.csp"));
        type(form, S("welcome"));
        form.btnOKClick();
    }));
    EXPECT_EQ(p->Files(), QStringList{S("/csp/user/welcome.csp")});

    // Choosing the namespace in the folder box lists the applications again; a page opens on
    // a double click.
    EXPECT_TRUE(execute(*p, [&](TCustomCacheDialogForm &form) {
        form.lvItems->SelectOnly(row(form, "/csp/samples"));
        form.lvItemsDblClick();
        form.cbFolderLocation->setCurrentIndex(0);
        form.cbFolderLocationClick();
        form.cbFolderLocationChange();
        EXPECT_EQ(form.cbFolderLocation->count(), 1);
        EXPECT_EQ(captions(form), (QStringList{S("/csp/samples"), S("/csp/user")}));
        EXPECT_FALSE(form.sbUpLevel->isEnabled());
        form.lvItems->SelectOnly(row(form, "/csp/samples"));
        form.lvItemsDblClick();
        form.lvItems->SelectOnly(row(form, "hello.csp"));
        form.lvItemsMouseUp();
        EXPECT_EQ(form.cbFileName->currentText(), S("hello.csp"));
        form.lvItemsDblClick();
    }));
    EXPECT_EQ(p->Files(), QStringList{S("/csp/samples/hello.csp")});
}

TEST_F(PickerWindowTest, SavingACspPageNeedsAnApplication)
{
    auto p = picker<TCacheSaveDialog>(kCSP);
    EXPECT_TRUE(execute(*p, [&](TCustomCacheDialogForm &form) {
        type(form, S("page.csp"));
        form.btnOKClick();
        EXPECT_EQ(form.result(), int(QDialog::Rejected));
        EXPECT_EQ(messages(), QStringList{S("Select CSP application to save the file in")});
        type(form, S("/csp/user/page.csp"));
        form.btnOKClick();
    }));
    EXPECT_EQ(p->Files(), QStringList{S("/csp/user/page.csp")});
}

TEST_F(PickerWindowTest, ExecuteKeepsTheCheckBoxSizeAndViewBetweenPickers)
{
    auto p = picker<TCacheOpenDialog>(kClasses);
    EXPECT_FALSE(execute(*p, [&](TCustomCacheDialogForm &form) {
        EXPECT_FALSE(form.cbDispSystemItems->isChecked());
        form.cbDispSystemItems->setChecked(true);
        form.cbDispSystemItemsClick();
        form.resize(640, 420);
        // The view styles share one selection.
        form.lvItems->SelectOnly(row(form, "Sample.Person.cls"));
        form.miDetailsClick();
        EXPECT_EQ(form.lvItems->CurrentView(), form.lvItems->ReportView());
        EXPECT_EQ(form.lvItems->Selected(), row(form, "Sample.Person.cls"));
        form.miLargeIconsClick();
        EXPECT_EQ(form.lvItems->ViewStyle(), vsIcon);
        EXPECT_EQ(form.lvItems->Selected(), row(form, "Sample.Person.cls"));
        form.reject();
    }));
    EXPECT_EQ(SettingsStore(settingsFile()).value(S("Software\\Dravex\\Korvel Developer"), S("Don't use other")), S("1"));
    EXPECT_EQ(TCustomCacheDialogForm::RememberedWidth(), 640);

    auto q = picker<TCacheOpenDialog>(kClasses);
    q->SetFileName(S("Sample.Person.cls"));
    execute(*q, [&](TCustomCacheDialogForm &form) {
        EXPECT_TRUE(form.cbDispSystemItems->isChecked());
        EXPECT_EQ(form.size(), QSize(640, 420));
        EXPECT_EQ(form.cbFileName->currentText(), S("Sample.Person.cls"));
    });
}

TEST_F(PickerWindowTest, SaveAsPreparesThePickerByTab)
{
    QString chosen;
    {
        ScopedPickerRunner runner([&](TCustomCacheDialogForm &form) {
            EXPECT_EQ(form.windowTitle(), S("Save Class Sample.Person.cls As"));
            EXPECT_EQ(form.cbFileName->currentText(), S("Sample.Person.cls"));
            type(form, S("Sample.Copy"));
            form.btnOKClick();
            return form.result();
        });
        EXPECT_TRUE(ChooseSaveAsName(*connection, nullptr, TBrowserTab::Classes, S("Sample.Person"), chosen));
    }
    EXPECT_EQ(chosen, S("Sample.Copy.cls"));
    {
        ScopedPickerRunner runner([&](TCustomCacheDialogForm &form) {
            EXPECT_EQ(form.windowTitle(), S("Save Routine KRVREPORT.MAC As"));
            EXPECT_EQ(form.CurrentPattern(), S("*.int, *.mac, *.inc, *.bas"));
            EXPECT_EQ(form.cbFileTypes->count(), 5);
            return int(QDialog::Rejected);
        });
        EXPECT_FALSE(ChooseSaveAsName(*connection, nullptr, TBrowserTab::Routines, S("KRVREPORT.MAC"), chosen));
    }
    {
        ScopedPickerRunner runner([&](TCustomCacheDialogForm &form) {
            EXPECT_EQ(form.windowTitle(), S("Save Global ^KRVSample As"));
            EXPECT_EQ(form.cbFileName->currentText(), S("^KRVSample.glb"));
            type(form, S("^KRVCopy"));
            form.btnOKClick();
            return form.result();
        });
        EXPECT_TRUE(ChooseSaveAsName(*connection, nullptr, TBrowserTab::Globals, S("^KRVSample"), chosen));
    }
    EXPECT_EQ(chosen, S("^KRVCopy.glb"));
    EXPECT_FALSE(ChooseSaveAsName(*connection, nullptr, TBrowserTab::ObjectInspector, S("x"), chosen));
}
