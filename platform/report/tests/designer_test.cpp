// The report designer driven as a user drives it: commands, mouse gestures on the band canvas,
// the property grid, the closing question, the restriction flags and the editors.
#include "core/prompts.h"
#include "platform/report/designercanvas.h"
#include "platform/report/designereditors.h"
#include "platform/report/designerform.h"
#include "platform/report/reportdesigner.h"
#include "platform/report/reportobjects.h"
#include "platform/report/reportprepared.h"
#include "platform/report/reporttemplate.h"
#include "platform/report/selectimage.h"
#include "platform/report/tests/reportfixtures.h"
#include "platform/report/tests/tabledata.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// The hooks that replace a person at the designer's dialogs, put back when the test ends.
struct DialogHooks {
    DialogHooks() = default;
    ~DialogHooks()
    {
        // The hooks are static and mostly hold lambdas that capture a test's locals by reference,
        // so one left behind would be called by a later test with dangling references.
        DesignerDialogs::ExecHook = nullptr;
        DesignerDialogs::FileNameHook = nullptr;
    }
    // A copy would clear the hooks when it is destroyed, while the test still needs them.
    DialogHooks(const DialogHooks &) = delete;
    DialogHooks &operator=(const DialogHooks &) = delete;
};

// Scripted message boxes for the length of a test.
struct PromptScript {
    // Must stand before scope: the initializer of scope writes this pointer, and a member declared
    // after it would be set back to null by its own initializer.
    ScriptedUserPrompts *prompts = nullptr;
    // The lambda runs at once: it keeps the raw pointer for the test to read records from and
    // hands the ownership to the scope.
    ScopedUserPrompts scope{[this]() {
        auto p = std::make_unique<ScriptedUserPrompts>();
        prompts = p.get();
        return p;
    }()};
};

// A designer over a report of the sales data, with a save hook that stores the template as the
// report editor does, and scripted message boxes.
struct DesignerFixture {
    // The order of the members matters, because they are destroyed in reverse: the form goes
    // before the hooks, the message boxes, the settings and the report it works on, and the data
    // goes last since the report's lookup hook refers to it.
    SalesData data;
    TfrReport report;
    TfrDesigner settings;
    PromptScript script;
    ScriptedUserPrompts *prompts = script.prompts;
    DialogHooks hooks;
    std::unique_ptr<TfrDesignerForm> form;
    QByteArray stored;
    QStringList saveCalls;

    DesignerFixture()
    {
        // The name turns up again in the save records ("Sales plain") and in the closing question.
        report.Filename = QStringLiteral("Sales");
        // This hook and the save hook capture the fixture's address, so a fixture has to stay
        // where it was constructed.
        report.OnFindDataSource = [this](const QString &name) { return data.find(name); };
        settings.OnSaveReport = [this](TfrReport *r, QString &name, bool saveAs, bool &saved) {
            saveCalls << QStringLiteral("%1 %2").arg(name, saveAs ? QStringLiteral("as") : QStringLiteral("plain"));
            // Storing the wrapped bytes lets a test read them back the way a host does, with
            // unwrap and then load.
            stored = ReportTemplate::wrap(ReportTemplate::save(*r), ReportTemplate::EditorVersion);
            // Reports success to the designer, which then counts as unmodified.
            saved = true;
        };
    }
    // Creates the form, so it has to run before canvas, viewport, drag, click or bandWithMemo. It
    // overwrites both settings with its arguments: a restriction written into settings beforehand
    // is lost when open is called without one.
    TfrDesignerForm &open(int restrictions = 0, bool hide = true)
    {
        settings.Restrictions = restrictions;
        settings.HideDisabledButtons = hide;
        form = std::make_unique<TfrDesignerForm>(&report, &settings);
        form->show();
        return *form;
    }
    TfrDesignerCanvas *canvas() const { return form->canvas(); }
    QWidget *viewport() const { return form->canvas()->viewport(); }
    // Tests reckon in scene points, the units of Left, Top, Width and Height; mouse events need
    // viewport pixels.
    QPoint at(const QPointF &scenePoint) const { return canvas()->viewportPoint(scenePoint); }
    void drag(const QPointF &from, const QPointF &to) const
    {
        QTest::mousePress(viewport(), Qt::LeftButton, {}, at(from));
        // The pointer passes the midpoint before the end, so the canvas gets more than one move
        // between press and release; a drag by (24, 12) goes through (12, 6).
        QTest::mouseMove(viewport(), at((from + to) / 2));
        QTest::mouseMove(viewport(), at(to));
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at(to));
    }
    void click(const QPointF &scenePoint) const { QTest::mouseClick(viewport(), Qt::LeftButton, {}, at(scenePoint)); }
    // One band "MasterData1" with one memo "Memo1" at (8, 0), 96 by 16, made before the designer
    // opens.
    TfrMemoView *presetMemo()
    {
        // Without a text addBand makes no memo of its own, so the one added below is the band's
        // single view. The refusal checks count on that.
        TfrBand *band = addBand(report.Pages().first(), "MasterData1", TfrBand::btMasterData, 20, nullptr);
        auto *memo = new TfrMemoView;
        memo->SetName(QStringLiteral("Memo1"));
        memo->Left = 8;
        memo->Width = 96;
        // The band takes the memo over. Top and Height are not set here; the sizing checks expect
        // the default height of 16.
        band->AddView(memo);
        return memo;
    }
    // A master data band with one memo, placed through the commands and the mouse.
    TfrMemoView *bandWithMemo()
    {
        form->action(QStringLiteral("actInsertBand_btMasterData"))->trigger();
        // A band just inserted is the selected one, which is how the test gets hold of it.
        auto *band = qobject_cast<TfrBand *>(canvas()->selected());
        form->action(QStringLiteral("actInsertMemo"))->trigger();
        // The action only arms the insertion and the click places the memo. The point (20, 2)
        // inside the band becomes Left 20 and Top 0 on the grid.
        click(canvas()->bandRect(band).topLeft() + QPointF(20, 2));
        // Gives null when the click selected something other than a memo, so callers assert on it
        // before they go on.
        return qobject_cast<TfrMemoView *>(canvas()->selected());
    }
};

// Every text item of the prepared pages.
QStringList preparedTexts(const TfrReport &report)
{
    QStringList out;
    for (const TfrPreparedPage &page : report.Prepared().pages)
        for (const TfrDisplayItem &item : page.items)
            if (item.kind == TfrDisplayItem::Text)
                out << item.text;
    return out;
}

// The same colour gives the same bytes each time, so tests can compare a stored picture with a
// fresh call.
QByteArray pngBytes(const QColor &color)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Follows one memo from the mouse to the printed page: insert, bind to a field, move, size, save,
// load into a second report and prepare. The numbers add up along the way, so a changed step
// shifts the expectations after it, down to the printed rectangle.
TEST(ReportDesigner, BuildsABandAndAFieldMemoWithTheMouseSavesAndTheReloadedReportPrintsTheField)
{
    DesignerFixture f;
    TfrDesignerForm &form = f.open();
    TfrMemoView *memo = f.bandWithMemo();
    ASSERT_NE(memo, nullptr);
    TfrBand *band = memo->Band();
    EXPECT_EQ(band->BandType, TfrBand::btMasterData);
    EXPECT_EQ(band->Name(), "MasterData1");
    EXPECT_EQ(memo->Name(), "Memo1");
    // Placed where clicked, on the grid.
    EXPECT_EQ(memo->Left, 20);
    EXPECT_EQ(memo->Top, 0);
    EXPECT_TRUE(form.isModified());

    // The band runs over the customers; the memo takes a field from the field list.
    f.canvas()->select(band);
    // The field list offers the data sets the bands use, so the band needs its data set before the
    // memo editor opens.
    ASSERT_TRUE(form.propertyGrid()->apply(QStringLiteral("DataSet"), QStringLiteral("Customers")));
    f.canvas()->select(memo);
    int editors = 0;
    // Stands in for the person at the memo editor: it runs in place of showing the dialog, works
    // on the dialog's widgets by object name and returns the result the dialog would have ended
    // with.
    DesignerDialogs::ExecHook = [&](QDialog &dialog) {
        ++editors;
        auto *tree = dialog.findChild<QTreeWidget *>(QStringLiteral("FieldList"));
        // The fields are children of their data set, hence the recursive search. One match is
        // expected because Customers is the single data set a band names here.
        auto found = tree->findItems(QStringLiteral("Name"), Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1);
        if (found.isEmpty())
            return int(QDialog::Rejected);
        // Clears what the new memo holds, so the text checked afterwards is the inserted reference
        // alone.
        dialog.findChild<QPlainTextEdit *>(QStringLiteral("MemoText"))->clear();
        Q_EMIT tree->itemDoubleClicked(found.first(), 0);
        dialog.accept();
        return dialog.result();
    };
    QTest::mouseDClick(f.viewport(), Qt::LeftButton, {}, f.at(f.canvas()->sceneRectOf(memo).center()));
    // Counts the dialogs, since a double click that opened nothing would otherwise show up only as
    // a wrong text.
    EXPECT_EQ(editors, 1);
    EXPECT_EQ(memo->Memo, QStringList{"[Customers.\"Name\"]"});

    // Move by 24 points right and 12 down (into the band's own height), then widen and heighten.
    band->Height = 40;
    // The height was written straight into the band, past the designer, so the canvas has to be
    // told before its rectangles are read again.
    f.canvas()->refresh();
    QRectF r = f.canvas()->sceneRectOf(memo);
    // Dragging from the middle moves the memo: Left 20 + 24 = 44 and Top 0 + 12 = 12.
    f.drag(r.center(), r.center() + QPointF(24, 12));
    EXPECT_EQ(memo->Left, 44);
    EXPECT_EQ(memo->Top, 12);
    // Read again because the memo has moved; the old rectangle's corner no longer lies on it.
    r = f.canvas()->sceneRectOf(memo);
    // Dragging the bottom right corner sizes instead of moving: 96 + 48 = 144 wide and 16 + 12 =
    // 28 high, with Left and Top staying put.
    f.drag(r.bottomRight(), r.bottomRight() + QPointF(48, 12));
    EXPECT_EQ(memo->Width, 96 + 48);
    EXPECT_EQ(memo->Height, 16 + 12);
    // The band's bottom edge sizes the band.
    f.drag(QPointF(f.canvas()->bandRect(band).center().x(), f.canvas()->bandRect(band).bottom()),
           QPointF(f.canvas()->bandRect(band).center().x(), f.canvas()->bandRect(band).bottom() + 12));
    // The height set above plus the drag: 40 + 12 = 52.
    EXPECT_EQ(band->Height, 52);

    // Save goes through the host's hook with the report's name; the designer is then unmodified.
    form.action(QStringLiteral("actSave"))->trigger();
    EXPECT_EQ(f.saveCalls, QStringList{"Sales plain"});
    EXPECT_FALSE(form.isModified());

    // A second report, filled from the stored bytes alone, shows that the document carries the
    // whole layout. It gets its own data lookup, which the template does not bring along.
    TfrReport reloaded;
    ReportTemplate::load(reloaded, ReportTemplate::unwrap(f.stored));
    SalesData data;
    reloaded.OnFindDataSource = [&](const QString &name) { return data.find(name); };
    ASSERT_TRUE(reloaded.PrepareReport());
    EXPECT_EQ(preparedTexts(reloaded), (QStringList{"Ann", "Bob"}));
    const TfrDisplayItem &first = reloaded.Prepared().pages[0].items[0];
    const TfrPage *page = reloaded.Pages().first();
    // Page margins plus the memo's place in its band: 44 across and 12 down, 144 by 28, exactly as
    // the drags left it.
    EXPECT_EQ(first.rect, QRectF(page->LeftMargin + 44, page->TopMargin + 12, 144, 28));
}

TEST(ReportDesigner, AViewDroppedOverAnotherBandMovesIntoIt)
{
    DesignerFixture f;
    TfrDesignerForm &form = f.open();
    form.insertBand(TfrBand::btReportTitle);
    auto *title = qobject_cast<TfrBand *>(f.canvas()->selected());
    TfrMemoView *memo = f.bandWithMemo();
    ASSERT_NE(memo, nullptr);
    TfrBand *data = memo->Band();
    // The title stands above the data band whatever order they were made in.
    EXPECT_LT(f.canvas()->bandRect(title).top(), f.canvas()->bandRect(data).top());
    const QRectF r = f.canvas()->sceneRectOf(memo);
    // Gripped 6 points inside the corner, so that the memo is moved and not sized. The pointer
    // ends 9 points above the data band, which is inside the title.
    f.drag(r.topLeft() + QPointF(6, 6), r.topLeft() + QPointF(6 + 12, 6 - 15));
    EXPECT_EQ(memo->Band(), title);
    // Where it stands on the page is kept (the title is 20 points high; up 15 snaps to 16).
    EXPECT_EQ(memo->Left, 32);
    // The memo's top was the title's top plus 20; moved up by the snapped 16 it stands at plus 4.
    // Left goes from 20 to 32.
    EXPECT_EQ(f.canvas()->sceneRectOf(memo).top(), f.canvas()->bandRect(title).top() + 4);

    // The edge between the two bands sizes the upper one; the lower one moves down with it.
    const double edge = f.canvas()->bandRect(title).bottom();
    // The shared edge belongs to the band above it: the title grows from 20 to 32 while the data
    // band keeps its 20.
    f.drag(QPointF(300, edge), QPointF(300, edge + 12));
    EXPECT_EQ(title->Height, 32);
    EXPECT_EQ(data->Height, 20);
    EXPECT_EQ(f.canvas()->bandRect(data).top(), f.canvas()->bandRect(title).bottom());
}

TEST(ReportDesigner, PropertyGridAppliesValuesAndRefusesBadOnesWithAMessage)
{
    DesignerFixture f;
    TfrDesignerForm &form = f.open();
    TfrMemoView *memo = f.bandWithMemo();
    // Inserting the band and the memo has set the flag; it is cleared so that the check further
    // down proves the grid's edit sets it.
    form.setModified(false);
    TfrPropertyGrid *grid = form.propertyGrid();
    ASSERT_EQ(grid->object(), memo);
    ASSERT_GE(grid->rowOf(QStringLiteral("Height")), 0);

    // Typing into the cell commits through the model's conversion.
    QTableWidgetItem *height = grid->item(grid->rowOf(QStringLiteral("Height")), 1);
    height->setText(QStringLiteral("30"));
    // Lets whatever the cell edit may have queued run before the memo is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(memo->Height, 30);
    EXPECT_TRUE(form.isModified());

    struct Case {
        const char *name, *value, *message;
    };
    // One case for each kind of refusal: a number, an enumeration and a boolean that do not
    // convert, a name the band already holds, and a name of nothing but a space.
    const Case bad[] = {{"Height", "tall", "'tall' is not a valid value for the property 'Height'"},
                        {"Alignment", "taSideways", "'taSideways' is not a valid value for the property 'Alignment'"},
                        {"FontBold", "maybe", "'maybe' is not a valid value for the property 'FontBold'"},
                        {"Name", "MasterData1", "An object named \"MasterData1\" already exists"},
                        {"Name", " ", "An object needs a name"}};
    for (const Case &c : bad) {
        SCOPED_TRACE(c.name);
        const QString before = memo->propertyText(QString::fromLatin1(c.name));
        // Each case must produce one message of its own, so earlier records are dropped first.
        f.prompts->clearRecords();
        EXPECT_FALSE(grid->apply(QString::fromLatin1(c.name), QString::fromLatin1(c.value)));
        ASSERT_EQ(f.prompts->records().size(), 1);
        EXPECT_EQ(f.prompts->records().first().text, QString::fromLatin1(c.message));
        EXPECT_EQ(memo->propertyText(QString::fromLatin1(c.name)), before);
        // The refused text must not stay in the cell either; the grid shows the object's value
        // again.
        EXPECT_EQ(grid->item(grid->rowOf(QString::fromLatin1(c.name)), 1)->text(), before);
    }
}

// How many dialogs the call opened (each one answered with OK).
int dialogsDuring(const std::function<void()> &call)
{
    int shown = 0;
    // The comma counts the dialog and then yields the answer. The hook is taken out again below
    // because it refers to the local counter.
    DesignerDialogs::ExecHook = [&](QDialog &) { return ++shown, int(QDialog::Accepted); };
    call();
    DesignerDialogs::ExecHook = nullptr;
    return shown;
}

// Each flag: the commands it disables, and a gesture or command call that it must refuse (true
// when the report stayed as it was).
struct RestrictionCase {
    int flag;
    QStringList actions;
    std::function<bool(DesignerFixture &)> refused;
};

// The checks assume the fixture as presetMemo leaves it: one page, one band, and Memo1 at Left 8,
// 96 by 16. They call the form's methods directly as well, because a disabled action alone would
// not show that the method behind it refuses.
std::vector<RestrictionCase> restrictionCases()
{
    using R = TfrDesigner;
    // Looks the memo up by name each time; a kept pointer would dangle if a delete or a new report
    // did go through.
    auto memoOf = [](DesignerFixture &f) { return f.report.FindObject(QStringLiteral("Memo1")); };
    return {
        {R::frdrDontEditObj, {"actEditObject"},
         [memoOf](DesignerFixture &f) {
             f.canvas()->select(memoOf(f));
             // Three ways in are tried: the editor dialog, the grid's read-only state and a value
             // applied from code.
             return dialogsDuring([&]() { f.form->editObject(memoOf(f)); }) == 0 &&
                    f.form->propertyGrid()->isReadOnly() &&
                    !f.form->propertyGrid()->apply(QStringLiteral("Width"), QStringLiteral("10"));
         }},
        {R::frdrDontModifyObj, {"actEditObject"},
         [memoOf](DesignerFixture &f) {
             auto *memo = static_cast<TfrView *>(memoOf(f));
             const QRectF r = f.canvas()->sceneRectOf(memo);
             // Forbidding changes covers moving too, so a drag by 24 has to leave Left at 8.
             f.drag(r.center(), r.center() + QPointF(24, 0));
             return memo->Left == 8 && f.form->propertyGrid()->isReadOnly();
         }},
        {R::frdrDontSizeObj, {},
         [memoOf](DesignerFixture &f) {
             auto *memo = static_cast<TfrView *>(memoOf(f));
             const QRectF r = f.canvas()->sceneRectOf(memo);
             // The same corner drag without a flag widens the memo, as the unrestricted test
             // further down shows.
             f.drag(r.bottomRight(), r.bottomRight() + QPointF(24, 12));
             return memo->Width == 96 && memo->Height == 16;
         }},
        {R::frdrDontMoveObj, {},
         [memoOf](DesignerFixture &f) {
             auto *memo = static_cast<TfrView *>(memoOf(f));
             const QRectF r = f.canvas()->sceneRectOf(memo);
             f.drag(r.center(), r.center() + QPointF(24, 0));
             return memo->Left == 8;
         }},
        {R::frdrDontDeleteObj, {"actDelete"},
         [memoOf](DesignerFixture &f) {
             f.canvas()->select(memoOf(f));
             // The key on the canvas and the form's method are separate ways to delete, and both
             // must refuse.
             QTest::keyClick(f.canvas(), Qt::Key_Delete);
             f.form->deleteSelected();
             return memoOf(f) != nullptr;
         }},
        {R::frdrDontCreateObj,
         {"actInsertBand", "actInsertBand_btMasterData", "actInsertBand_btPageFooter", "actInsertMemo",
          "actInsertPicture", "actInsertLine", "actInsertRect"},
         [](DesignerFixture &f) {
             TfrBand *band = f.report.Pages().first()->Bands().first();
             f.canvas()->setInsertKind(QStringLiteral("Memo"));
             f.click(f.canvas()->bandRect(band).topLeft() + QPointF(60, 2));
             f.form->insertBand(TfrBand::btReportTitle);
             // Still one view and one band: neither the memo nor the title was made.
             return band->Views().size() == 1 && f.report.Pages().first()->Bands().size() == 1;
         }},
        {R::frdrDontDeletePage, {"actDeletePage"},
         [](DesignerFixture &f) {
             // A second page is added first, so that the refusal cannot come from the page being
             // the last one. Two pages at the end show both that the adding worked and that the
             // deleting did not.
             f.form->addPage();
             f.form->deletePage();
             return f.report.Pages().size() == 2;
         }},
        {R::frdrDontCreatePage, {"actAddPage"},
         [](DesignerFixture &f) {
             f.form->addPage();
             return f.report.Pages().size() == 1;
         }},
        {R::frdrDontEditPage, {"actPageOptions"},
         [](DesignerFixture &f) {
             // With nothing selected the grid shows the page, so its read-only state speaks for
             // the page's settings.
             f.canvas()->select(nullptr);
             return dialogsDuring([&]() { f.form->pageOptions(); }) == 0 &&
                    f.form->propertyGrid()->object() == f.report.Pages().first() &&
                    f.form->propertyGrid()->isReadOnly();
         }},
        {R::frdrDontChangeReportOptions, {"actReportOptions"},
         [](DesignerFixture &f) {
             return dialogsDuring([&]() { f.form->reportOptions(); }) == 0;
         }},
        {R::frdrDontEditVariables, {"actVariables"},
         [](DesignerFixture &f) {
             return dialogsDuring([&]() { f.form->editVariables(); }) == 0;
         }},
        {R::frdrDontPreviewReport, {"actPreview"},
         [](DesignerFixture &f) {
             // Besides opening no window, the refused preview must not have prepared any pages.
             return dialogsDuring([&]() { f.form->previewReport(); }) == 0 && f.report.Prepared().count() == 0;
         }},
        {R::frdrDontSaveReport, {"actSave", "actSaveAs"},
         [](DesignerFixture &f) { return !f.form->saveReport(false) && f.saveCalls.isEmpty(); }},
        {R::frdrDontLoadReport, {"actOpen"},
         [](DesignerFixture &f) {
             int asked = 0;
             // Installed only to count: a refused open must not reach the host at all. It is
             // removed afterwards because it refers to the local counter.
             f.settings.OnLoadReport = [&](TfrReport *, QString &, bool &opened) { ++asked, opened = true; };
             f.form->openReport();
             f.settings.OnLoadReport = nullptr;
             return asked == 0;
         }},
        {R::frdrDontCreateReport, {"actNew"},
         [memoOf](DesignerFixture &f) {
             f.form->newReport();
             return memoOf(f) != nullptr;
         }},
    };
}

TEST(ReportDesigner, EachRestrictionDisablesItsCommandsAndRefusesItsGesture)
{
    const auto cases = restrictionCases();
    EXPECT_EQ(cases.size(), 15u);
    for (const RestrictionCase &c : cases) {
        // Each flag runs twice, since a disabled command is either hidden or shown greyed; 15
        // cases make 30 runs, each with a fixture of its own so that no refusal leans on an
        // earlier one.
        for (const bool hide : {true, false}) {
            SCOPED_TRACE(QStringLiteral("flag %1, hide %2").arg(c.flag).arg(hide).toStdString());
            DesignerFixture f;
            TfrMemoView *memo = f.presetMemo();
            TfrDesignerForm &form = f.open(c.flag, hide);
            // With the memo selected, Edit and Delete have something to work on, so their being
            // disabled cannot be blamed on an empty selection.
            f.canvas()->select(memo);
            for (const QString &name : c.actions) {
                QAction *a = form.action(name);
                ASSERT_NE(a, nullptr) << name.toStdString();
                EXPECT_FALSE(a->isEnabled()) << name.toStdString();
                EXPECT_EQ(a->isVisible(), !hide) << name.toStdString();
            }
            // The other flags' commands stay (Close has no flag at all).
            EXPECT_TRUE(form.action(QStringLiteral("actClose"))->isEnabled());
            // Picks a command the tested flag does not govern: Save, except for the flag that
            // forbids saving, where Open is taken.
            const QString other = c.flag == TfrDesigner::frdrDontSaveReport ? QStringLiteral("actOpen")
                                                                              : QStringLiteral("actSave");
            EXPECT_TRUE(form.action(other)->isVisible());
            EXPECT_TRUE(c.refused(f));
            DesignerDialogs::ExecHook = nullptr;
        }
    }
}

TEST(ReportDesigner, EveryFlagTogetherLeavesOnlyClosing)
{
    for (const bool hide : {true, false}) {
        DesignerFixture f;
        // 0x7FFF has its 15 low bits set, as many as the restriction table has cases.
        TfrDesignerForm &form = f.open(0x7FFF, hide);
        QStringList named, visible, enabled;
        for (QAction *a : form.findChildren<QAction *>()) {
            // Actions without an object name are not commands of the designer's own list and would
            // spoil the counts.
            if (a->objectName().isEmpty())
                continue;
            named << a->objectName();
            if (a->isVisible())
                visible << a->objectName();
            if (a->isEnabled())
                enabled << a->objectName();
        }
        EXPECT_EQ(enabled, QStringList{"actClose"});
        // Six file commands (Close among them), two edit commands, the band menu with its 15
        // kinds, four views, five report commands.
        EXPECT_EQ(named.size(), 6 + 2 + 1 + 15 + 4 + 5);
        // Visibility depends on the hide setting alone here: 1 command remains when disabled ones
        // are hidden, all 33 when they are greyed.
        EXPECT_EQ(visible, hide ? QStringList{"actClose"} : named);
        // Menus left without a command are hidden with them: only File (for Close) stays.
        QStringList menus;
        for (QMenuBar *bar : form.findChildren<QMenuBar *>())
            for (QAction *m : bar->actions())
                if (m->isVisible())
                    menus << m->text();
        EXPECT_EQ(menus, hide ? QStringList{"&File"} : (QStringList{"&File", "&Edit", "&Insert", "&Report"}));
    }
}

TEST(ReportDesigner, PreviewPreparesTheReportAndShowsItOrTheFault)
{
    DesignerFixture f;
    TfrDesignerForm &form = f.open();
    TfrMemoView *memo = f.bandWithMemo();
    memo->Band()->DataSet = QStringLiteral("Customers");
    memo->SetMemoText(QStringLiteral("[Name]"));
    QString shown;
    DesignerDialogs::ExecHook = [&](QDialog &dialog) {
        // Notes the class of the dialog without showing it, which is enough to tell the preview
        // from any other window.
        shown = QString::fromLatin1(dialog.metaObject()->className());
        return int(QDialog::Accepted);
    };
    form.previewReport();
    EXPECT_EQ(shown, "TfrPreviewForm");
    // The preview prepares the designer's own report, so its pages can be read here without a
    // preparation by the test.
    EXPECT_EQ(preparedTexts(f.report), (QStringList{"Ann", "Bob"}));
    // A memo naming nothing: the fault in a message, no preview.
    shown.clear();
    // Emptying shown first matters: the name noted by the successful preview would otherwise pass
    // for a second one.
    memo->SetMemoText(QStringLiteral("[Nowhere]"));
    form.previewReport();
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_EQ(f.prompts->records().size(), 1);
    EXPECT_TRUE(f.prompts->records().first().text.contains("Unknown name \"Nowhere\""));
}

TEST(ReportDesigner, TheUnrestrictedGesturesOfTheRestrictionTableDoChangeTheReport)
{
    // The same gestures with no flag set: so a refusal above is the flag's doing.
    DesignerFixture f;
    TfrMemoView *memo = f.presetMemo();
    TfrBand *band = memo->Band();
    TfrDesignerForm &form = f.open();
    QRectF r = f.canvas()->sceneRectOf(memo);
    f.drag(r.center(), r.center() + QPointF(24, 0));
    // 8 + 24 = 32; the corner drag below then makes the width 96 + 24 = 120.
    EXPECT_EQ(memo->Left, 32);
    r = f.canvas()->sceneRectOf(memo);
    f.drag(r.bottomRight(), r.bottomRight() + QPointF(24, 0));
    EXPECT_EQ(memo->Width, 120);
    f.canvas()->setInsertKind(QStringLiteral("Line"));
    // At 200 the click is clear of the memo, which now reaches from 32 to 152.
    f.click(f.canvas()->bandRect(band).topLeft() + QPointF(200, 2));
    EXPECT_EQ(band->Views().size(), 2);
    form.addPage();
    ASSERT_EQ(f.report.Pages().size(), 2);
    // The new page's tab is current; the tabs switch the canvas between pages.
    EXPECT_EQ(form.pageTabs()->count(), 2);
    EXPECT_EQ(form.canvas()->page(), f.report.Pages()[1]);
    EXPECT_EQ(form.pageTabs()->tabText(1), f.report.Pages()[1]->Name());
    form.pageTabs()->setCurrentIndex(0);
    EXPECT_EQ(form.canvas()->page(), f.report.Pages()[0]);
    EXPECT_EQ(form.propertyGrid()->object(), f.report.Pages()[0]);
    // deletePage removes the page of the current tab, so the second tab is chosen again; otherwise
    // the page with the memo would go.
    form.pageTabs()->setCurrentIndex(1);
    form.deletePage();
    EXPECT_EQ(f.report.Pages().size(), 1);
    EXPECT_EQ(form.pageTabs()->count(), 1);
    f.canvas()->select(memo);
    QTest::keyClick(f.canvas(), Qt::Key_Delete);
    // Asked by name, because the memo pointer must not be used after the deletion.
    EXPECT_EQ(f.report.FindObject(QStringLiteral("Memo1")), nullptr);
    EXPECT_TRUE(form.saveReport(true));
    EXPECT_EQ(f.saveCalls, QStringList{"Sales as"});
}

TEST(ReportDesigner, ClosingAModifiedReportAsksAndTheAnswerDecides)
{
    struct Case {
        TModalResult answer;
        int restrictions;
        bool closes, result, saved;
    };
    // Where the designer may not save, Yes keeps the changes in the report for the host.
    const Case cases[] = {{mrYes, 0, true, true, true},
                          {mrNo, 0, true, false, false},
                          {mrCancel, 0, false, false, false},
                          {mrYes, TfrDesigner::frdrDontSaveReport, true, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        DesignerFixture f;
        f.settings.Restrictions = c.restrictions;
        // The answer is queued before the designer runs, as the question comes up inside reject.
        f.prompts->answer(c.answer);
        bool finished = false, still = false;
        // Plays a whole session in place of the modal loop: it makes one change, tries to close
        // and reports how the form ended.
        DesignerDialogs::ExecHook = [&](QDialog &dialog) {
            auto &form = static_cast<TfrDesignerForm &>(dialog);
            QObject::connect(&form, &QDialog::finished, [&]() { finished = true; });
            form.insertBand(TfrBand::btPageHeader);
            form.reject();
            // Taken right after reject, so it tells whether the question kept the form open at
            // that moment.
            still = !finished;
            return form.result();
        };
        const bool result = DesignReport(&f.report, &f.settings);
        ASSERT_EQ(f.prompts->records().size(), 1);
        EXPECT_EQ(f.prompts->records().first().text, "Save changes to report \"Sales\"?");
        EXPECT_EQ(f.prompts->records().first().buttons, mbYesNoCancel);
        EXPECT_EQ(finished, c.closes);
        EXPECT_EQ(still, !c.closes);
        // After Cancel the form never finished, so the value DesignReport returns means nothing
        // and is not checked.
        if (c.closes) {
            EXPECT_EQ(result, c.result);
        }
        EXPECT_EQ(!f.stored.isEmpty(), c.saved);
    }
}

TEST(ReportDesigner, ClosingWithoutChangesOrWithoutCloseQueryAsksNothingAndKeepsTheReport)
{
    for (const bool modify : {false, true}) {
        DesignerFixture f;
        // The two rounds are the two ways to avoid the question: nothing changed with the query
        // on, then a band inserted with the query off.
        f.settings.CloseQuery = !modify;
        int shows = 0;
        f.settings.OnShow = [&]() { ++shows; };
        DesignerDialogs::ExecHook = [&](QDialog &dialog) {
            auto &form = static_cast<TfrDesignerForm &>(dialog);
            form.show();
            if (modify)
                form.insertBand(TfrBand::btPageHeader);
            form.reject();
            return form.result();
        };
        // Without a question the changes count as kept, so both rounds return true, as does the
        // round that changed nothing.
        EXPECT_TRUE(DesignReport(&f.report, &f.settings));
        EXPECT_TRUE(f.prompts->records().isEmpty());
        EXPECT_EQ(shows, 1);
    }
}

TEST(ReportDesigner, AReportWithoutPagesGetsOneAndNoSettingsMeanNoRestrictions)
{
    TfrReport report;
    // Takes away the page a new report starts with; the form's constructor has to make another
    // before the canvas can show one.
    delete report.Pages().first();
    // Null settings are allowed and stand for no restrictions, so the insert command checked below
    // is enabled.
    TfrDesignerForm form(&report, nullptr);
    ASSERT_EQ(report.Pages().size(), 1);
    EXPECT_EQ(form.canvas()->page(), report.Pages().first());
    EXPECT_EQ(form.pageTabs()->count(), 1);
    EXPECT_TRUE(form.action(QStringLiteral("actInsertBand_btMasterData"))->isEnabled());
}

TEST(ReportDesigner, OpenAskTheHostAndWithoutHooksFilesAreWrittenAndRead)
{
    DesignerFixture f;
    QTemporaryDir dir;
    // Without a save hook the designer asks for a file name and writes the file itself.
    f.settings.OnSaveReport = nullptr;
    TfrDesignerForm &form = f.open();
    // The returned memo is ignored on purpose: the loads below replace the page it stands on.
    f.bandWithMemo();
    const QString file = dir.filePath(QStringLiteral("sales.krt"));
    DesignerDialogs::FileNameHook = [&](const QString &, const QString &, bool save) {
        EXPECT_TRUE(save);
        return file;
    };
    ASSERT_TRUE(form.saveReport(true));
    EXPECT_EQ(f.report.Filename, file);

    // Opening through the host: the host loads, the designer shows what it loaded.
    TfrReport other;
    addBand(other.Pages().first(), "Other", TfrBand::btReportTitle, 30, "Hello");
    const QByteArray otherTemplate = ReportTemplate::save(other);
    f.settings.OnLoadReport = [&](TfrReport *r, QString &name, bool &opened) {
        // The host loads straight into the designer's report, which deletes its old pages; the
        // canvas must then move to the new first page and drop the old one.
        ReportTemplate::load(*r, otherTemplate);
        name = QStringLiteral("Other");
        opened = true;
    };
    form.openReport();
    EXPECT_EQ(f.report.Filename, "Other");
    // addBand names the memo it makes after the band, hence OtherMemo.
    EXPECT_NE(f.report.FindObject(QStringLiteral("OtherMemo")), nullptr);
    EXPECT_EQ(form.canvas()->page(), f.report.Pages().first());

    // Without the hook the file comes back; a file that is no template is refused with a message.
    f.settings.OnLoadReport = nullptr;
    DesignerDialogs::FileNameHook = [&](const QString &, const QString &, bool) { return file; };
    form.openReport();
    // Memo1 was replaced by the host's template, so finding it again proves that the saved file
    // was read.
    EXPECT_NE(f.report.FindObject(QStringLiteral("Memo1")), nullptr);
    const QString junk = dir.filePath(QStringLiteral("junk.krt"));
    QFile out(junk);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<html>not a report</html>");
    out.close();
    DesignerDialogs::FileNameHook = [&](const QString &, const QString &, bool) { return junk; };
    f.prompts->clearRecords();
    form.openReport();
    ASSERT_EQ(f.prompts->records().size(), 1);
    EXPECT_EQ(f.prompts->records().first().type, mtError);
    // After the refusal the report loaded before is still there.
    EXPECT_NE(f.report.FindObject(QStringLiteral("Memo1")), nullptr);
}

// A small orders report on an A5 page, the way a user lays one out.
std::unique_ptr<TfrReport> ordersLayout()
{
    auto report = std::make_unique<TfrReport>();
    report->Filename = QStringLiteral("Orders");
    TfrPage *page = report->Pages().first();
    page->Width = 419.53;
    page->Height = 595.28;
    // Sets name and geometry and hands the view to the band, which owns it from then on.
    auto place = [](TfrBand *band, TfrView *view, const char *name, const QRectF &r) {
        view->SetName(QString::fromUtf8(name));
        view->Left = r.left();
        view->Top = r.top();
        view->Width = r.width();
        view->Height = r.height();
        band->AddView(view);
    };
    auto memo = [&place](TfrBand *band, const char *name, double left, double width, const char *text) {
        auto *view = new TfrMemoView;
        view->SetMemoText(QString::fromUtf8(text));
        // Leaves 2 points free above and below: in a band 20 high a memo stands at Top 2 and is 16
        // high.
        place(band, view, name, QRectF(left, 2, width, band->Height - 4));
        return view;
    };
    TfrBand *header = addBand(page, "PageHeader", TfrBand::btPageHeader, 20, nullptr);
    memo(header, "HeadCustomer", 0, 120, "Customer")->FontBold = true;
    memo(header, "HeadOrder", 130, 80, "Order")->FontBold = true;
    memo(header, "HeadAmount", 280, 80, "Amount")->FontBold = true;
    place(header, new TfrLineView, "Rule", QRectF(0, 19, 360, 0));
    TfrBand *customer = addBand(page, "Customer", TfrBand::btMasterData, 20, nullptr);
    customer->DataSet = QStringLiteral("Customers");
    memo(customer, "CustomerName", 0, 160, "[Customers.\"Name\"]")->FontBold = true;
    TfrBand *order = addBand(page, "Order", TfrBand::btDetailData, 20, nullptr);
    order->DataSet = QStringLiteral("Orders");
    memo(order, "OrderNo", 130, 100, "Order [No]");
    TfrBand *item = addBand(page, "Item", TfrBand::btSubDetailData, 20, nullptr);
    item->DataSet = QStringLiteral("Items");
    memo(item, "ItemName", 140, 120, "[Item]");
    memo(item, "ItemAmount", 280, 80, "[Amount]")->Alignment = TfrMemoView::taRightJustify;
    TfrBand *itemFooter = addBand(page, "ItemFooter", TfrBand::btSubDetailFooter, 20, nullptr);
    // Reaches to 140 + 220 = 360, the right edge of ItemAmount (280 + 80) and of GrandTotal (204 +
    // 156), so the right-justified figures stand under one another.
    memo(itemFooter, "OrderTotal", 140, 220, "Order total [SUM([Amount])]")->Alignment = TfrMemoView::taRightJustify;
    TfrBand *summary = addBand(page, "Summary", TfrBand::btReportSummary, 28, nullptr);
    place(summary, new TfrRectView, "TotalBox", QRectF(200, 2, 164, 24));
    memo(summary, "GrandTotal", 204, 156, "Total [SUM([Amount], Item)]")->Alignment = TfrMemoView::taRightJustify;
    TfrBand *footer = addBand(page, "PageFooter", TfrBand::btPageFooter, 20, nullptr);
    memo(footer, "PageNo", 0, 360, "Page [PAGE#] of [TOTALPAGES]")->Alignment = TfrMemoView::taCenter;
    // The title is made last.
    TfrBand *title = addBand(page, "Title", TfrBand::btReportTitle, 36, nullptr);
    TfrMemoView *caption = memo(title, "Caption", 0, 260, "Customer orders");
    caption->FontSize = 16;
    caption->FontBold = true;
    auto *logo = new TfrPictureView;
    logo->Picture = pngBytes(QColor(0x2a, 0x6f, 0xb0));
    place(title, logo, "Logo", QRectF(304, 2, 56, 32));
    return report;
}

TEST(ReportDesigner, BandsStandInPrintOrderWithoutGapsWhateverOrderTheyWereMadeIn)
{
    auto report = ordersLayout();
    TfrDesigner settings;
    TfrDesignerForm form(report.get(), &settings);
    form.show();
    const QList<TfrBand *> bands = form.canvas()->orderedBands();
    QStringList order;
    for (TfrBand *band : bands)
        order << band->Name();
    EXPECT_EQ(order, (QStringList{"Title", "PageHeader", "Customer", "Order", "Item", "ItemFooter", "Summary",
                                  "PageFooter"}));
    const TfrPage *page = report->Pages().first();
    // The first band starts at the top margin, and the loop below ties each further band to the
    // bottom of the one before it, which rules out gaps and overlaps.
    EXPECT_EQ(form.canvas()->bandRect(bands.first()).top(), page->TopMargin);
    for (qsizetype i = 1; i < bands.size(); ++i)
        EXPECT_EQ(form.canvas()->bandRect(bands[i]).top(), form.canvas()->bandRect(bands[i - 1]).bottom());
    // A view stands inside its band, from the band's left edge.
    EXPECT_EQ(form.canvas()->sceneRectOf(report->FindObject(QStringLiteral("ItemAmount"))),
              QRectF(page->LeftMargin + 280, form.canvas()->bandRect(bands[4]).top() + 2, 80, 16));
    form.canvas()->select(report->FindObject(QStringLiteral("ItemAmount")));
    EXPECT_EQ(form.propertyGrid()->object(), report->FindObject(QStringLiteral("ItemAmount")));
    // KORVEL_SCREENSHOT names a folder for a picture of the designer.
    if (qEnvironmentVariableIsSet("KORVEL_SCREENSHOT")) {
        // Gives the window time to paint before it is grabbed.
        QTest::qWait(50);
        form.grab().save(QDir(qEnvironmentVariable("KORVEL_SCREENSHOT")).filePath("report-designer.png"));
    }
}

// ---- Editors --------------------------------------------------------------------------------------

// A data set that cannot say its fields, and counts how it was opened.
class BrokenSource : public TableSource {
public:
    BrokenSource() : TableSource({}, {}) {}
    bool GetFieldNames(QStringList &, QString *error) const override
    {
        *error = QStringLiteral("the server refused the query");
        // False together with a text is how a source reports a failure; the editor shows that text
        // as the tooltip of the entry.
        return false;
    }
};

TEST(ReportDesignerEditors, FieldListShowsEveryDataSetAndAbsentOrFailingOnesAsUnavailable)
{
    SalesData data;
    BrokenSource broken;
    TfrReport report;
    report.OnFindDataSource = [&](const QString &name) -> TfrDataSource * {
        return name == QLatin1String("Broken") ? &broken : data.find(name);
    };
    TfrPage *page = report.Pages().first();
    // The text makes addBand create a memo named AMemo, which the editor below works on.
    addBand(page, "A", TfrBand::btMasterData, 20, "x")->DataSet = QStringLiteral("Customers");
    addBand(page, "B", TfrBand::btDetailData, 20, nullptr)->DataSet = QStringLiteral("Gone");
    addBand(page, "C", TfrBand::btSubDetailData, 20, nullptr)->DataSet = QStringLiteral("Broken");
    // A second band over the same data set lists it once; a header's data set is not a source.
    addBand(page, "D", TfrBand::btMasterData, 20, nullptr)->DataSet = QStringLiteral("customers");
    addBand(page, "E", TfrBand::btMasterHeader, 20, nullptr)->DataSet = QStringLiteral("Items");
    report.Variables = {{QStringLiteral("Greeting"), QStringLiteral("'Hi'")}};
    auto *memo = qobject_cast<TfrMemoView *>(report.FindObject(QStringLiteral("AMemo")));

    TfrMemoEditor editor(memo, &report);
    QTreeWidget *tree = editor.fieldList();
    // Three data sets and the variables: "customers" counts as Customers whatever its case, and
    // Items is named by a header band only.
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    QStringList top;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        top << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(top, (QStringList{"Customers", "Gone (unavailable)", "Broken (unavailable)", "Variables"}));
    EXPECT_EQ(tree->topLevelItem(1)->toolTip(0), "The report has no data set named \"Gone\"");
    EXPECT_EQ(tree->topLevelItem(2)->toolTip(0), "the server refused the query");
    EXPECT_EQ(tree->topLevelItem(2)->childCount(), 0);
    // Each data set asked was opened and closed again.
    EXPECT_EQ(data.customers.inits, 1);
    EXPECT_EQ(data.customers.finishes, 1);
    EXPECT_EQ(broken.inits, broken.finishes);

    QTreeWidgetItem *customers = tree->topLevelItem(0);
    ASSERT_EQ(customers->childCount(), 2);
    EXPECT_EQ(TfrMemoEditor::referenceOf(customers->child(1)), "[Customers.\"Name\"]");
    // A data set's own entry gives no reference, so a double click on it has nothing to insert.
    EXPECT_EQ(TfrMemoEditor::referenceOf(customers), QString());
    EXPECT_EQ(TfrMemoEditor::referenceOf(tree->topLevelItem(3)->child(0)), "[Greeting]");

    // A double click inserts at the cursor; OK stores the lines, the last one as typed.
    editor.editor()->setPlainText(QStringLiteral("Dear "));
    // setPlainText leaves the cursor at the start, where the field would land in front of "Dear ".
    editor.editor()->moveCursor(QTextCursor::End);
    Q_EMIT tree->itemDoubleClicked(customers->child(1), 0);
    // The unavailable data set is double-clicked as well; the expected lines show that it added
    // nothing.
    Q_EMIT tree->itemDoubleClicked(tree->topLevelItem(1), 0);
    editor.editor()->appendPlainText(QStringLiteral("[Greeting]"));
    editor.accept();
    EXPECT_EQ(memo->Memo, (QStringList{"Dear [Customers.\"Name\"]", "[Greeting]"}));
}

TEST(ReportDesignerEditors, VariablesEditorRefusesBadRowsAndStoresGoodOnes)
{
    PromptScript script;
    ScriptedUserPrompts *prompts = script.prompts;
    struct Case {
        QList<QStringList> rows;
        const char *message; // null: accepted
    };
    // Names are compared without case, and an expression may be empty but not incomplete.
    const Case cases[] = {
        {{{"Tax", "0.2"}, {"tax", "1"}}, "The variable \"tax\" is named twice"},
        {{{"Two words", "1"}}, "\"Two words\" is not a valid variable name"},
        {{{"", "1"}}, "\"\" is not a valid variable name"},
        {{{"Net", "[Amount] *"}}, "The expression of \"Net\" is not valid: "},
        {{{"Tax", "0.2"}, {"Empty", ""}}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message ? c.message : "accepted");
        TfrReport report;
        report.Variables = {{QStringLiteral("Old"), QStringLiteral("1")}};
        TfrVariablesEditor editor(&report);
        ASSERT_EQ(editor.table()->rowCount(), 1);
        // Removes the row of the old variable, so that the table holds the rows of the case and
        // nothing else.
        editor.table()->removeRow(0);
        for (const QStringList &row : c.rows)
            editor.addRow(row[0], row[1]);
        prompts->clearRecords();
        editor.accept();
        if (c.message) {
            ASSERT_EQ(prompts->records().size(), 1);
            // Compared by its beginning, because the message about an expression goes on with the
            // fault's own description.
            EXPECT_TRUE(prompts->records().first().text.startsWith(QString::fromLatin1(c.message)))
                << prompts->records().first().text.toStdString();
            // Rejected is also the result of a dialog that has not ended, so this shows that
            // accept did not go through.
            EXPECT_EQ(editor.result(), QDialog::Rejected);
            EXPECT_EQ(report.Variables.size(), 1);
        } else {
            EXPECT_TRUE(prompts->records().isEmpty());
            EXPECT_EQ(editor.result(), QDialog::Accepted);
            EXPECT_EQ(report.Variables, (QList<TfrVariable>{{"Tax", "0.2"}, {"Empty", ""}}));
        }
    }
}

TEST(ReportDesignerEditors, PictureComesFromTheHostsImagesFromAFileOrIsCleared)
{
    PromptScript script;
    ScriptedUserPrompts *prompts = script.prompts;
    DialogHooks hooks;
    const QByteArray logo = pngBytes(Qt::red);
    TfrReport report;
    QStringList asked;
    report.OnImageList = [&](const QString &kind, const std::function<void(const QString &)> &add) {
        asked << "list " + kind;
        add(QStringLiteral("logo"));
        add(QStringLiteral("broken"));
    };
    report.OnImageLoad = [&](QByteArray &bytes, const QString &name, const QString &kind) {
        asked << "load " + name + " " + kind;
        // The name "broken" delivers bytes that are no image, which stands for a host handing over
        // something unusable.
        bytes = name == QLatin1String("logo") ? logo : QByteArray("not a picture");
    };
    TfrPictureView view;
    view.Picture = pngBytes(Qt::blue);
    TfrPictureEditor editor(&view, &report);

    QString pick = QStringLiteral("logo");
    DesignerDialogs::ExecHook = [&](QDialog &dialog) {
        // The cast to a reference throws if another dialog turns up, so the test cannot go on with
        // the wrong one.
        auto &select = dynamic_cast<TSelectImage &>(dialog);
        const auto items = select.ListBox1->findItems(pick, Qt::MatchExactly);
        if (items.isEmpty())
            return int(QDialog::Rejected);
        // Makes the row current and selected at once; GetSelectedImageName asks for both.
        select.ListBox1->setCurrentItem(items.first());
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(editor.loadFromHost());
    // One list request and one load request, in this order, both with the kind BMP.
    EXPECT_EQ(asked, (QStringList{"list BMP", "load logo BMP"}));
    EXPECT_EQ(editor.picture(), logo);

    // Bytes that are no picture change nothing, with a message.
    pick = QStringLiteral("broken");
    EXPECT_FALSE(editor.loadFromHost());
    ASSERT_EQ(prompts->records().size(), 1);
    EXPECT_EQ(prompts->records().first().text, "The image \"broken\" is not a picture this program can read");
    // The picture loaded before stays in the editor when the next one is refused.
    EXPECT_EQ(editor.picture(), logo);

    // From a file; a file that is no picture is refused the same way.
    QTemporaryDir dir;
    const QByteArray green = pngBytes(Qt::green);
    const QString good = dir.filePath(QStringLiteral("g.png")), bad = dir.filePath(QStringLiteral("b.png"));
    {
        // The inner block closes the file at its end, so the bytes are on disk before the editor
        // reads them.
        QFile out(good);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(green);
    }
    {
        QFile out(bad);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("plain text");
    }
    QString file = bad;
    // Refers to the variable file, so changing it below redirects the next openFile without a new
    // hook.
    DesignerDialogs::FileNameHook = [&](const QString &, const QString &, bool save) {
        EXPECT_FALSE(save);
        return file;
    };
    EXPECT_FALSE(editor.openFile());
    EXPECT_EQ(editor.picture(), logo);
    file = good;
    EXPECT_TRUE(editor.openFile());
    EXPECT_EQ(editor.picture(), green);
    // Nothing reaches the view before OK.
    EXPECT_EQ(view.Picture, pngBytes(Qt::blue));
    editor.accept();
    EXPECT_EQ(view.Picture, green);

    TfrPictureEditor again(&view, &report);
    // Clearing works on the editor's copy like loading does, and reaches the view with accept.
    again.clear();
    again.accept();
    EXPECT_TRUE(view.Picture.isEmpty());
}

TEST(ReportDesignerEditors, OptionsDialogPutsEverySettingBackOnCancel)
{
    ScopedUserPrompts scope(std::make_unique<ScriptedUserPrompts>());
    TfrReport report;
    TfrPage *page = report.Pages().first();
    {
        TfrOptionsDialog dialog(page, QStringLiteral("Page options"));
        // The grid writes into the page at once, so Cancel has to restore the earlier values and
        // not merely drop the typed ones.
        ASSERT_TRUE(dialog.grid()->apply(QStringLiteral("Width"), QStringLiteral("300")));
        ASSERT_TRUE(dialog.grid()->apply(QStringLiteral("Columns"), QStringLiteral("2")));
        EXPECT_TRUE(dialog.changed());
        dialog.reject();
    }
    // The values a new page starts with, compared exactly: the restored width must not have been
    // rounded on its way back.
    EXPECT_EQ(page->Width, 595.28);
    EXPECT_EQ(page->Columns, 1);
    TfrOptionsDialog dialog(&report, QStringLiteral("Report options"));
    ASSERT_TRUE(dialog.grid()->apply(QStringLiteral("InitialZoom"), QStringLiteral("pzOnePage")));
    // The counterpart to the block above: after OK the applied value stays in the report.
    dialog.accept();
    EXPECT_EQ(report.InitialZoom, TfrReport::pzOnePage);
}

} // namespace
