// The form designer driven as a developer drives it: components inserted by class name and from
// the palette with the mouse, moved and sized with the grid, renamed, deleted, undone and redone,
// copied between two forms; after each step the design text is what the designer must write.

#include "ide/designer/tests/designertestsupport.h"

#include "ide/designer/designclient.h"
#include "ide/designer/standins.h"
#include "platform/designer/designdialogs.h"
#include "platform/designer/formbinary.h"
#include "platform/vcl/bars.h"
#include "platform/vcl/graphiccontrols.h"
#include "platform/vcl/newlabel.h"
#include "platform/vcl/speedbutton.h"
#include "platform/vcl/tabs.h"
#include "platform/vcl/vclpanel.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace formdesignertest {
namespace {

using designersupport::DesignerBench;

// This is the part of the design text every expected form begins with, up to but not including the
// closing "end", so component blocks can follow it. The text must match character by character:
// two-space indents, CRLF line ends and this property order. The outer size exceeds the client
// area by 8 in width (408 to 400) and 27 in height (327 to 300).
const char *const EmptyForm = "object DesignForm: TDesignForm\r\n"
                              "  Left = 0\r\n"
                              "  Top = 0\r\n"
                              "  Width = 408\r\n"
                              "  Height = 327\r\n"
                              "  Caption = 'Form1'\r\n"
                              "  ClientHeight = 300\r\n"
                              "  ClientWidth = 400\r\n"
                              "  Font.Charset = DEFAULT_CHARSET\r\n"
                              "  Font.Color = clWindowText\r\n"
                              "  Font.Height = -11\r\n"
                              "  Font.Name = 'MS Sans Serif'\r\n"
                              "  Font.Style = []\r\n"
                              "  OldCreateOrder = False\r\n"
                              "  PixelsPerInch = 96\r\n"
                              "  TextHeight = 13\r\n";

// Joins the form's header, the given blocks and the closing "end" into a whole design text. The
// blocks must stand in document order and each must end with its own CRLF. An empty string gives
// the text of a form without components.
QString form(const QString &blocks) { return QString::fromLatin1(EmptyForm) + blocks + QStringLiteral("end\r\n"); }

// Builds the expected text of a button directly on the form, hence the two-space indent. The
// caption defaults to the name, as it does after an insertion. A test passes it separately once a
// rename has made the two differ.
QString button(const char *name, int left, int top, int width, int height, int tabOrder, const char *caption = nullptr)
{
    // QString::arg fills the lowest numbered marker still left, so the calls must follow %1 to %7.
    // The caption therefore goes in before the tab order, although the parameters come the other
    // way round.
    return QStringLiteral("  object %1: CButton\r\n    Left = %2\r\n    Top = %3\r\n    Width = %4\r\n    Height = %5\r\n"
                          "    Caption = '%6'\r\n    TabOrder = %7\r\n  end\r\n")
        .arg(QLatin1String(name))
        .arg(left)
        .arg(top)
        .arg(width)
        .arg(height)
        .arg(QLatin1String(caption ? caption : name))
        .arg(tabOrder);
}

// Builds the expected text of an edit with the size of one inserted without bounds, 121 by 21. The
// marker %1 occurs twice and one arg call fills both, so the text is the name. A test that needs
// another size or a further property writes the block itself or checks single lines.
QString edit(const char *name, int left, int top, int tabOrder)
{
    return QStringLiteral("  object %1: CEdit\r\n    Left = %2\r\n    Top = %3\r\n    Width = 121\r\n    Height = 21\r\n"
                          "    TabOrder = %4\r\n    Text = '%1'\r\n  end\r\n")
        .arg(QLatin1String(name))
        .arg(left)
        .arg(top)
        .arg(tabOrder);
}

class FormDesignerTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so each starts with its own form,
    // class, clipboard actions and undo steps on this bench, and names begin again at Button1.
    DesignerBench b;
    // The form's own name, which serves as the parent when a component is put directly on the
    // form. It is read from the document at each call, so it fits whatever design is loaded at the
    // time.
    QString root() { return b.doc().Root().name; }
};

TEST_F(FormDesignerTest, NewFormAndInsertionByClassName)
{
    // The starting point has to be exact, since the later expected texts are built on the same
    // header; opening a new form must not count as a change either.
    EXPECT_EQ(b.text(), form(QString()));
    EXPECT_FALSE(b.d->Modified());

    // A width and height of zero ask for the class's default size, so this button comes out as 75
    // by 25. The next one gives 90 by 30 and keeps it.
    EXPECT_EQ(b.d->InsertComponent(QStringLiteral("CButton"), root(), QRect(16, 16, 0, 0)), QStringLiteral("Button1"));
    EXPECT_EQ(b.d->InsertComponent(QStringLiteral("CButton"), root(), QRect(16, 48, 90, 30)), QStringLiteral("Button2"));
    EXPECT_EQ(b.d->InsertComponent(QStringLiteral("CEdit"), root(), QRect(120, 16, 0, 0)), QStringLiteral("Edit1"));
    // Tab orders run 0, 1, 2 in the order of insertion, across different classes.
    EXPECT_EQ(b.text(), form(button("Button1", 16, 16, 75, 25, 0) + button("Button2", 16, 48, 90, 30, 1) + edit("Edit1", 120, 16, 2)));
    EXPECT_TRUE(b.d->Modified());
    EXPECT_EQ(b.d->Selection(), QStringList{QStringLiteral("Edit1")});

    // Each component became a property of the form class, typed by its server class.
    ASSERT_NE(b.cls.FindProperty(QStringLiteral("Button2")), nullptr);
    // The designer's class name and the server's differ: CEdit in the design text is %TMEdit as a
    // property type.
    EXPECT_EQ(b.cls.FindProperty(QStringLiteral("Edit1"))->Type, QStringLiteral("%TMEdit"));

    // The first free number is taken again once its component is gone.
    b.d->DeleteControl(QStringLiteral("Button1"));
    EXPECT_EQ(b.d->InsertComponent(QStringLiteral("CButton"), root(), QRect(200, 200, 0, 0)), QStringLiteral("Button1"));

    // Components that are not controls stand on the form as glyphs with their caption.
    const QString timer = b.d->InsertComponent(QStringLiteral("CTimer"), QStringLiteral("Button2"), QRect(300, 8, 0, 0));
    EXPECT_EQ(timer, QStringLiteral("Timer1"));
    // block() gives one component's text with plain line feeds and no final line break, unlike
    // text(), which has CRLF. No Width or Height is written for the timer; its 28 by 28 glyph size
    // exists only on the surface.
    EXPECT_EQ(b.block(timer), QStringLiteral("  object Timer1: CTimer\n    Left = 300\n    Top = 8\n  end"));
    EXPECT_EQ(b.d->DesignForm()->ComponentRect(timer).size(), QSize(28, 28));
    EXPECT_EQ(DesignerComponentCaption(timer, QStringLiteral("CTimer")), QStringLiteral("Timer1: %TMTimer"));
    EXPECT_EQ(DesignerComponentCaption(QStringLiteral("Button1"), QStringLiteral("CButton")), QStringLiteral("Button1: %TMButton"));
    // Without a component name there is no caption at all, not a lone class name.
    EXPECT_EQ(DesignerComponentCaption(QString(), QStringLiteral("CButton")), QString());

    // An unknown class is refused and nothing changes.
    const QString before = b.text();
    // The text was taken before this call, so the comparison after it shows that the refused
    // insertion left no half-made component behind.
    EXPECT_THROW(b.d->InsertComponent(QStringLiteral("CNoSuchThing"), root(), QRect()), EDesignError);
    EXPECT_EQ(b.text(), before);
}

TEST_F(FormDesignerTest, RenameAndItsRefusals)
{
    b.d->InsertComponent(QStringLiteral("CButton"), root(), QRect(16, 16, 0, 0));
    b.d->InsertComponent(QStringLiteral("CButton"), root(), QRect(16, 48, 0, 0));
    // A property with no component behind it. The check among the form's components cannot find
    // this name, so it takes the check against the class to refuse it.
    b.cls.AddProperty(QStringLiteral("Taken"));
    const QString expected = form(button("Button1", 16, 16, 75, 25, 0) + button("Button2", 16, 48, 75, 25, 1));
    ASSERT_EQ(b.text(), expected);

    // Through the inspector's Name row: each refusal is a message and the old name stays.
    b.d->SelectComponents({QStringLiteral("Button1")});
    TInspectorModel &model = b.d->ObjectInspector()->Model();
    // Column 0 of the inspector holds the property names and column 1 the values, so the edit must
    // go to the sibling cell in column 1.
    const QModelIndex name = model.IndexOf(QStringLiteral("Name")).siblingAtColumn(1);
    ASSERT_TRUE(name.isValid());
    // One row for each way a name can fail: it starts with a digit, it belongs to another
    // component, it differs from another component's name only in case, or it is a property of the
    // class. The messages repeat the name as typed, so "button2" appears in lower case although
    // the component is Button2.
    const struct {
        const char *name;
        const char *message;
    } refused[] = {
        {"1Button", "'1Button' is not a valid component name."},
        {"Button2", "A component named Button2 already exists."},
        {"button2", "A component named button2 already exists."},
        {"Taken", "Property with the same name already exists!"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.name);
        // The records are emptied on each round so that the list compared below holds exactly the
        // one message of this attempt.
        b.prompts->clearRecords();
        EXPECT_FALSE(model.SetValueText(name, QString::fromLatin1(r.name)));
        EXPECT_EQ(b.promptTexts(), QStringList{QString::fromLatin1(r.message)});
        EXPECT_EQ(b.text(), expected);
        // The component and its class property carry the same name and must change together. A
        // refusal therefore has to leave the property under its old name as well as the design
        // text.
        EXPECT_NE(b.cls.FindProperty(QStringLiteral("Button1")), nullptr);
    }

    // Only the name changes: the caption stays "Button1", which is why the expected block passes
    // it on its own. The old property must be gone and the new one present, and the selection
    // follows the new name.
    EXPECT_TRUE(model.SetValueText(name, QStringLiteral("ButtonOk")));
    EXPECT_EQ(b.text(), form(button("ButtonOk", 16, 16, 75, 25, 0, "Button1") + button("Button2", 16, 48, 75, 25, 1)));
    EXPECT_EQ(b.cls.FindProperty(QStringLiteral("Button1")), nullptr);
    EXPECT_NE(b.cls.FindProperty(QStringLiteral("ButtonOk")), nullptr);
    EXPECT_EQ(b.d->Selection(), QStringList{QStringLiteral("ButtonOk")});
    // The Name row is looked up again here rather than read through the index from before the
    // rename, so the check sees what the inspector shows now.
    EXPECT_EQ(b.d->ObjectInspector()->Model().IndexOf(QStringLiteral("Name")).siblingAtColumn(1).data().toString(),
              QStringLiteral("ButtonOk"));

    // The class editor's rename: a refused name is kept silently.
    b.prompts->clearRecords();
    b.d->RenameControl(QStringLiteral("ButtonOk"), QStringLiteral("Taken"));
    b.d->RenameControl(QStringLiteral("ButtonOk"), QStringLiteral("no way"));
    // Both calls above fail for different reasons, a name the class already has and one with a
    // space in it, and neither may bring up a message on this path.
    EXPECT_TRUE(b.promptTexts().isEmpty());
    EXPECT_NE(b.doc().Find(QStringLiteral("ButtonOk")), nullptr);
    b.d->RenameControl(QStringLiteral("ButtonOk"), QStringLiteral("ButtonYes"));
    EXPECT_NE(b.doc().Find(QStringLiteral("ButtonYes")), nullptr);
    // The form keeps its name.
    EXPECT_THROW(b.doc().RenameComponent(root(), QStringLiteral("Other")), EDesignError);
}

TEST_F(FormDesignerTest, DeleteTakesInnerComponentsAndReferences)
{
    // The returned name is kept because the edit below needs it as its parent; the edit's position
    // is then relative to the panel and not to the form.
    const QString panel = b.d->InsertComponent(QStringLiteral("CPanel"), root(), QRect(8, 8, 200, 100));
    b.d->InsertComponent(QStringLiteral("CEdit"), panel, QRect(8, 8, 0, 0));
    b.d->InsertComponent(QStringLiteral("CPopupMenu"), root(), QRect(300, 8, 0, 0));
    b.d->SelectComponents({QStringLiteral("Edit1")});
    // The reference is set through the inspector as a developer would set it, and must succeed,
    // because the deletion below proves nothing without it.
    ASSERT_TRUE(b.d->ObjectInspector()->Model().SetValueText(
        b.d->ObjectInspector()->Model().IndexOf(QStringLiteral("PopupMenu")).siblingAtColumn(1), QStringLiteral("PopupMenu1")));
    EXPECT_TRUE(b.block(QStringLiteral("Edit1")).contains(QStringLiteral("PopupMenu = PopupMenu1")));

    // The popup's deletion clears the reference to it; the panel's takes the edit inside it.
    b.d->DeleteControl(QStringLiteral("PopupMenu1"));
    // One search covers both the deleted component and the reference: its class name, its own name
    // and the edit's property all contain this word.
    EXPECT_FALSE(b.text().contains(QStringLiteral("PopupMenu")));
    EXPECT_EQ(b.cls.FindProperty(QStringLiteral("PopupMenu1")), nullptr);
    b.d->SelectComponents({panel});
    // Only the panel is selected, yet the form must come out empty. The edit inside goes too, and
    // the class loses the properties of both.
    b.d->DeleteSelection();
    EXPECT_EQ(b.text(), form(QString()));
    EXPECT_EQ(b.cls.FindProperty(QStringLiteral("Edit1")), nullptr);
    EXPECT_EQ(b.cls.FindProperty(QStringLiteral("Panel1")), nullptr);
    // The form itself is never deleted.
    b.d->SelectComponents({root()});
    // With the form selected the call does nothing and raises no error, so the text is still that
    // of an empty form.
    b.d->DeleteSelection();
    EXPECT_EQ(b.text(), form(QString()));
}

// Each gesture starts from the bounds the one before it left, and the undo steps at the end walk
// back through the same texts, so the gestures cannot be reordered or dropped singly.
TEST_F(FormDesignerTest, MouseMovesAndSizesOnTheGridAndUndoRedo)
{
    b.d->InsertComponent(QStringLiteral("CButton"), root(), QRect(16, 16, 0, 0));
    b.d->InsertComponent(QStringLiteral("CEdit"), root(), QRect(120, 16, 0, 0));
    const QString start = form(button("Button1", 16, 16, 75, 25, 0) + edit("Edit1", 120, 16, 1));
    ASSERT_EQ(b.text(), start);

    // A click selects; a drag by (13, 9) lands the button on the grid at (32, 24).
    b.click(QPoint(20, 20));
    EXPECT_EQ(b.d->Selection(), QStringList{QStringLiteral("Button1")});
    // The grid has a step of 8 and takes the nearest point. The new corner would be (16 + 13, 16 +
    // 9) = (29, 25), which gives (32, 24). The component's corner is snapped, not the mouse
    // position.
    b.drag(QPoint(20, 20), QPoint(33, 29));
    const QString moved = form(button("Button1", 32, 24, 75, 25, 0) + edit("Edit1", 120, 16, 1));
    EXPECT_EQ(b.text(), moved);

    // The bottom right handle: the corner (107, 49) dragged by (10, 2) snaps to (120, 48).
    b.drag(QPoint(32 + 75, 24 + 25), QPoint(117, 51));
    // Sizing snaps the dragged corner and not the width and height: 120 - 32 = 88 and 48 - 24 =
    // 24. The top left corner stays where it was.
    const QString sized = form(button("Button1", 32, 24, 88, 24, 0) + edit("Edit1", 120, 16, 1));
    EXPECT_EQ(b.text(), sized);

    // With Alt the grid lets go.
    b.drag(QPoint(40, 30), QPoint(43, 31), Qt::AltModifier);
    // The movement of (3, 1) is taken as it is: 32 + 3 = 35 and 24 + 1 = 25. The button now stands
    // off the grid, which the next move depends on.
    EXPECT_EQ(b.text(), form(button("Button1", 35, 25, 88, 24, 0) + edit("Edit1", 120, 16, 1)));

    // Shift adds to the selection; both move together, the first one on the grid.
    b.click(QPoint(130, 20), Qt::ShiftModifier);
    EXPECT_EQ(b.d->Selection(), (QStringList{QStringLiteral("Button1"), QStringLiteral("Edit1")}));
    // The mouse takes hold of the edit, but the button was selected first and is the one that
    // snaps. It would go from (35, 25) to (35, 65) and lands on (32, 64), a shift of (-3, 39). The
    // edit gets that same shift, from (120, 16) to (117, 55), so the distance between them is kept
    // and the edit itself ends up off the grid.
    b.drag(QPoint(130, 20), QPoint(130, 60));
    EXPECT_EQ(b.text(), form(button("Button1", 32, 64, 88, 24, 0) + edit("Edit1", 117, 55, 1)));

    // Undo goes back step by step, redo forward again.
    b.d->Undo();
    // One drag is one undo step however many components it moved, so a single undo brings both
    // back.
    EXPECT_EQ(b.text(), form(button("Button1", 35, 25, 88, 24, 0) + edit("Edit1", 120, 16, 1)));
    b.d->Undo();
    EXPECT_EQ(b.text(), sized);
    b.d->Undo();
    EXPECT_EQ(b.text(), moved);
    b.d->Undo();
    EXPECT_EQ(b.text(), start);
    b.d->Redo();
    EXPECT_EQ(b.text(), moved);

    // Undoing an insertion takes the class's property too, and redoing brings it back.
    b.d->Undo();
    // Two undos are needed: the first takes back the move just redone, the second the insertion of
    // the edit.
    b.d->Undo();
    EXPECT_EQ(b.text(), form(button("Button1", 16, 16, 75, 25, 0)));
    EXPECT_EQ(b.cls.FindProperty(QStringLiteral("Edit1")), nullptr);
    b.d->Redo();
    EXPECT_EQ(b.text(), start);
    EXPECT_NE(b.cls.FindProperty(QStringLiteral("Edit1")), nullptr);
}

TEST_F(FormDesignerTest, RubberBandKeysAndNudges)
{
    b.d->InsertComponent(QStringLiteral("CButton"), root(), QRect(16, 16, 0, 0));
    b.d->InsertComponent(QStringLiteral("CButton"), root(), QRect(16, 64, 0, 0));
    b.d->InsertComponent(QStringLiteral("CEdit"), root(), QRect(200, 200, 0, 0));
    // A band over the two buttons from the form's empty area selects them and not the edit.
    b.drag(QPoint(8, 8), QPoint(60, 80));
    // Touching is enough; the band need not enclose a control. It ends at (60, 80), while the
    // buttons reach to x = 91 and the second one down to y = 89.
    EXPECT_EQ(b.d->Selection(), (QStringList{QStringLiteral("Button1"), QStringLiteral("Button2")}));
    // Ctrl+arrows move by a pixel, Shift+arrows size by one.
    designersupport::key(b.overlay(), Qt::Key_Right, Qt::ControlModifier);
    designersupport::key(b.overlay(), Qt::Key_Down, Qt::ShiftModifier);
    // The slice leaves out the "object" line and takes the four bounds. Left went from 16 to 17 by
    // the move, and Height from 25 to 26 by the sizing, both off the grid.
    EXPECT_EQ(b.block(QStringLiteral("Button1")).split(QLatin1Char('\n')).mid(1, 4),
              (QStringList{QStringLiteral("    Left = 17"), QStringLiteral("    Top = 16"), QStringLiteral("    Width = 75"),
                           QStringLiteral("    Height = 26")}));
    // The keys act on the whole selection, so the second button moved as well.
    EXPECT_TRUE(b.block(QStringLiteral("Button2")).contains(QStringLiteral("Left = 17")));
    // Delete deletes the selection; Escape selects the form.
    designersupport::key(b.overlay(), Qt::Key_Delete);
    // The form itself is not among the component names, so the edit is the only one left.
    EXPECT_EQ(b.doc().ComponentNames(), QStringList{QStringLiteral("Edit1")});
    b.d->SelectComponents({QStringLiteral("Edit1")});
    designersupport::key(b.overlay(), Qt::Key_Escape);
    EXPECT_EQ(b.d->Selection(), QStringList{root()});
}

TEST_F(FormDesignerTest, PaletteInsertionRefusesSelectionAndEndsWithTheArrow)
{
    // The bar has no parent and owns the buttons and the panel through Qt's parent relation. They
    // are deleted with it when the test body ends, while the fixture's bench still exists.
    QWidget bar;
    auto *categories = new QToolButton(&bar);
    auto *arrow = new QToolButton(&bar);
    auto *panel = new QWidget(&bar);
    // The palette works on widgets it is given: a button that names the current page, the arrow,
    // and the panel that holds the class buttons. They are attached first, and the build then
    // fills them.
    b.d->AttachPalette(categories, arrow, panel);
    b.d->BuildComponentPalette({});
    b.d->InsertComponent(QStringLiteral("CButton"), root(), QRect(16, 16, 0, 0));
    // The form is selected so that the click on the button further down would show in the
    // selection if it did select.
    b.d->SelectComponents({root()});

    TComponentPalette *palette = b.d->Palette();
    ASSERT_EQ(categories->text(), QStringLiteral("Standard"));
    QToolButton *editButton = palette->ButtonOf(QStringLiteral("CEdit"));
    ASSERT_NE(editButton, nullptr);
    EXPECT_EQ(editButton->toolTip(), QStringLiteral("%TMEdit"));
    EXPECT_EQ(palette->ButtonOf(QStringLiteral("CButton"))->toolTip(), QStringLiteral("%TMButton"));
    // The class buttons stand in a row of 27 by 27 squares without gaps. CButton is the sixth, so
    // its left edge is at 5 * 27 = 135.
    EXPECT_EQ(palette->ButtonOf(QStringLiteral("CButton"))->geometry(), QRect(5 * 27, 0, 27, 27));
    editButton->click();
    EXPECT_EQ(b.d->PaletteInsertClass(), QStringLiteral("CEdit"));
    // The arrow and the class buttons exclude each other: choosing a class releases the arrow, and
    // the insertion presses it again.
    EXPECT_FALSE(arrow->isChecked());

    // The click on the button does not select it: it inserts the edit at the grid point there.
    b.click(QPoint(30, 27));
    // The point (30, 27) lies inside Button1 and snaps to (32, 24). The edit still becomes a child
    // of the form and not of the button, and takes its default size because the mouse did not
    // move.
    EXPECT_EQ(b.d->Selection(), QStringList{QStringLiteral("Edit1")});
    EXPECT_EQ(b.text(), form(button("Button1", 16, 16, 75, 25, 0) + edit("Edit1", 32, 24, 1)));
    // One click, one component: the arrow is pressed again.
    EXPECT_TRUE(arrow->isChecked());
    EXPECT_TRUE(b.d->PaletteInsertClass().isEmpty());
    EXPECT_FALSE(editButton->isChecked());
    // Whether a component may be selected depends on the palette's state, so the answer turns to
    // yes as soon as no class is chosen.
    EXPECT_TRUE(b.d->FormDesignerActionAllowed(atSelect, QStringLiteral("Button1")));

    // While a class is chosen, selecting is refused.
    palette->ButtonOf(QStringLiteral("CLabel"))->click();
    // The label is still the chosen class here. The refusal is reported by the return value, and
    // the selection stays with the edit.
    EXPECT_FALSE(b.d->DesignForm()->SetSelection({QStringLiteral("Button1")}));
    EXPECT_EQ(b.d->Selection(), QStringList{QStringLiteral("Edit1")});
    // A drag gives the size, its corners on the grid.
    palette->ButtonOf(QStringLiteral("CPanel"))->click();
    // Choosing the panel has replaced the label as the chosen class. Both corners snap: (200, 100)
    // to (200, 104), as 100 lies halfway and goes up, and (262, 121) to (264, 120). That leaves a
    // width of 64 and a height of 16.
    b.drag(QPoint(200, 100), QPoint(262, 121));
    EXPECT_EQ(b.block(QStringLiteral("Panel1")),
              QStringLiteral("  object Panel1: CPanel\n    Left = 200\n    Top = 104\n    Width = 64\n    Height = 16\n"
                             "    Caption = 'Panel1'\n    TabOrder = 2\n  end"));
    // The arrow takes a choice back without inserting.
    palette->ButtonOf(QStringLiteral("CMemo"))->click();
    arrow->click();
    EXPECT_TRUE(b.d->PaletteInsertClass().isEmpty());
    // The click falls on an empty part of the form, where a class still chosen would have been
    // inserted.
    b.click(QPoint(300, 250));
    EXPECT_EQ(b.doc().Find(QStringLiteral("Memo1")), nullptr);

    // Pages: the category menu rebuilds the buttons.
    palette->PaletteCategoryClick(2);
    EXPECT_EQ(categories->text(), QStringLiteral("Win32"));
    EXPECT_NE(palette->ButtonOf(QStringLiteral("CPageControl")), nullptr);
    // The palette holds buttons for the current page only, so a class of another page is not found
    // and gives null.
    EXPECT_EQ(palette->ButtonOf(QStringLiteral("CButton")), nullptr);
    EXPECT_EQ(categories->menu()->actions().size(), 6);
}

TEST_F(FormDesignerTest, PaletteOffersTheSerialPortOnlyOnServersThatHaveIt)
{
    QWidget bar;
    auto *categories = new QToolButton(&bar);
    b.d->AttachPalette(categories, new QToolButton(&bar), new QWidget(&bar));
    // Lists the class names on the palette's second page. It asks the palette anew at each call,
    // because every build may change the page's entries. The page must exist, since at() does not
    // allow an index out of range.
    auto additional = [&] {
        QStringList names;
        for (const TPaletteEntry &e : b.d->Palette()->Pages().at(1).Items)
            names.append(e.ClassName);
        return names;
    };
    b.d->BuildComponentPalette({QStringLiteral("%Library.TMForm")});
    EXPECT_FALSE(additional().contains(QStringLiteral("CComPort")));
    // The server's form of the name: version 5 knows it as %Library.TMComPort.
    b.d->BuildComponentPalette({QStringLiteral("%TMComPort")});
    EXPECT_FALSE(additional().contains(QStringLiteral("CComPort")));
    b.d->BuildComponentPalette({QStringLiteral("%Library.TMComPort")});
    // The full name is what counts, so the short form above added nothing. The entry goes to the
    // end of the page.
    EXPECT_EQ(additional().last(), QStringLiteral("CComPort"));
}

TEST_F(FormDesignerTest, CopyAndPasteBetweenTwoForms)
{
    // A second bench with its own document and class. The two forms share only the clipboard, so
    // whatever arrives here came through it.
    DesignerBench other(QStringLiteral("Test.Form2"));
    b.d->InsertComponent(QStringLiteral("CButton"), root(), QRect(16, 16, 0, 0));
    b.d->InsertComponent(QStringLiteral("CEdit"), root(), QRect(120, 16, 0, 0));
    b.d->InsertComponent(QStringLiteral("CPopupMenu"), root(), QRect(300, 16, 0, 0));
    b.d->SelectComponents({QStringLiteral("Edit1")});
    // The reference is set before copying, so the copied text holds a link between two of the
    // copied components, which the paste has to carry over.
    b.d->ObjectInspector()->Model().SetValueText(b.d->ObjectInspector()->Model().IndexOf(QStringLiteral("PopupMenu")).siblingAtColumn(1),
                                                 QStringLiteral("PopupMenu1"));
    // The selection order differs from the order in the document on purpose: the paste below gives
    // Button1, Edit1, PopupMenu1, the document's order.
    b.d->SelectComponents({QStringLiteral("Edit1"), QStringLiteral("Button1"), QStringLiteral("PopupMenu1")});
    b.d->CopySelection();

    // Into the other form under the same names, which become its class's properties.
    other.d->PasteFromClipboard();
    // Written out in full because the edit() helper has no place for the reference, which stands
    // between Height and TabOrder.
    const QString editWithMenu = QStringLiteral("  object Edit1: CEdit\r\n    Left = 120\r\n    Top = 16\r\n    Width = 121\r\n"
                                                "    Height = 21\r\n    PopupMenu = PopupMenu1\r\n    TabOrder = 1\r\n"
                                                "    Text = 'Edit1'\r\n  end\r\n");
    const QString menu = QStringLiteral("  object PopupMenu1: CPopupMenu\r\n    Left = 300\r\n    Top = 16\r\n  end\r\n");
    // The shared header carries the caption of the first form, so it is exchanged for the second
    // form's. Positions and tab orders arrive unchanged.
    EXPECT_EQ(other.text(), form(button("Button1", 16, 16, 75, 25, 0) + editWithMenu + menu).replace(QStringLiteral("'Form1'"), QStringLiteral("'Form2'")));
    EXPECT_EQ(other.d->Selection(), (QStringList{QStringLiteral("Button1"), QStringLiteral("Edit1"), QStringLiteral("PopupMenu1")}));
    EXPECT_NE(other.cls.FindProperty(QStringLiteral("Edit1")), nullptr);

    // Into the same form again: new names, and the pasted edit refers to the pasted menu.
    b.d->SelectComponents({root()});
    b.d->PasteFromClipboard();
    // All three names are taken in this form, so each component gets the next free number of its
    // own.
    EXPECT_EQ(b.d->Selection(), (QStringList{QStringLiteral("Button2"), QStringLiteral("Edit2"), QStringLiteral("PopupMenu2")}));
    // References are renamed along with the components pasted beside them: Edit2 points to
    // PopupMenu2, while the original edit keeps PopupMenu1. The caption is plain text and stays
    // 'Button1'.
    EXPECT_TRUE(b.block(QStringLiteral("Edit2")).contains(QStringLiteral("PopupMenu = PopupMenu2")));
    EXPECT_TRUE(b.block(QStringLiteral("Edit1")).contains(QStringLiteral("PopupMenu = PopupMenu1")));
    EXPECT_TRUE(b.block(QStringLiteral("Button2")).contains(QStringLiteral("Caption = 'Button1'")));

    // Cut takes them away; paste puts them back under their names.
    b.d->SelectComponents({QStringLiteral("Button2")});
    b.d->CutSelection();
    EXPECT_EQ(b.doc().Find(QStringLiteral("Button2")), nullptr);
    // The cut has freed the name Button2, so this paste needs no new number.
    b.d->PasteFromClipboard();
    EXPECT_NE(b.doc().Find(QStringLiteral("Button2")), nullptr);
}

// The loads run one after another on the same designer, so each also shows what happens to the
// design that was there before.
TEST_F(FormDesignerTest, LoadingAndSavingTheClassesDesign)
{
    // No class: the message, and the surface as it was.
    try {
        b.d->LoadDesignIntoDesigner(nullptr);
        // FAIL leaves the test at once if nothing was thrown. The try block is used because the
        // message is compared too, which EXPECT_THROW alone does not allow.
        FAIL() << "no error";
    } catch (const EDravexUserError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannnot load design because of null active class!"));
    }

    // A design text, and the same design as a binary form resource, load alike.
    TCacheClass other;
    designertest::prepareOffline(other, QStringLiteral("Test.Other"));
    const QByteArray design = form(button("Button1", 16, 16, 75, 25, 0)).toLatin1();
    other.SetDesignBytes(design);
    b.d->LoadDesignIntoDesigner(&other);
    EXPECT_EQ(b.d->CurrentClass(), &other);
    // The bytes must come back unchanged, including the caption 'Form1': it is taken from the
    // design and not from the name of the class.
    EXPECT_EQ(b.doc().DesignText(), design);
    EXPECT_FALSE(b.d->Modified());
    EXPECT_EQ(b.d->ObjectInspector()->CurrentComponent(), root());
    // The text is parsed and written again in binary form. Nothing tells the designer which of the
    // two it gets, so it has to recognise the format from the bytes.
    other.SetDesignBytes(writeFormBinary(readFormText(design), true));
    b.d->LoadDesignIntoDesigner(&other);
    EXPECT_EQ(b.doc().DesignText(), design);

    // A design naming a class the designer does not know is refused; the surface stays cleared.
    other.SetDesignBytes(QByteArrayLiteral("object DesignForm: TDesignForm\r\n  object X1: CNoSuch\r\n  end\r\nend\r\n"));
    EXPECT_THROW(b.d->LoadDesignIntoDesigner(&other), EFormStreamError);
    // The button of the earlier design is gone too: a failed load does not bring the former
    // contents back.
    EXPECT_TRUE(b.doc().ComponentNames().isEmpty());
    // A broken text raises the streaming error.
    other.SetDesignBytes(QByteArrayLiteral("object DesignForm: TDesignForm\r\n  Left = \r\n"));
    // The text breaks off where a value is expected, and the final "end" is absent.
    EXPECT_THROW(b.d->LoadDesignIntoDesigner(&other), EFormStreamError);

    // An empty design gives an empty form; saving writes its text into the class.
    other.SetDesignBytes(QByteArray());
    b.d->LoadDesignIntoDesigner(&other);
    b.d->InsertComponent(QStringLiteral("CButton"), root(), QRect(16, 16, 0, 0));
    // The flag is cleared so that the check below can only succeed if saving sets it. Saving marks
    // the class as changed and the designer as unchanged.
    other.Modified = false;
    b.d->SaveDesignerIntoClass();
    EXPECT_TRUE(other.Modified);
    EXPECT_FALSE(b.d->Modified());
    // With no design to load, the form's caption came from the class name, the part after the last
    // dot: Test.Other gives 'Other'.
    EXPECT_EQ(QString::fromLatin1(other.DesignBytes()),
              form(button("Button1", 16, 16, 75, 25, 0)).replace(QStringLiteral("'Form1'"), QStringLiteral("'Other'")));
    // The stream stands at its start after saving, so the next reader gets the design from its
    // first byte.
    EXPECT_EQ(other.Design.pos(), 0);

    b.d->FormDesignerClearForm();
    EXPECT_TRUE(b.doc().ComponentNames().isEmpty());
}

TEST_F(FormDesignerTest, StandInsShowTheDesignAndFollowAlignment)
{
    const QString panel = b.d->InsertComponent(QStringLiteral("CPanel"), root(), QRect(8, 8, 200, 41));
    b.d->InsertComponent(QStringLiteral("CEdit"), root(), QRect(16, 100, 0, 0));
    b.d->InsertComponent(QStringLiteral("CButton"), root(), QRect(16, 140, 0, 0));
    b.d->InsertComponent(QStringLiteral("CCheckBox"), root(), QRect(16, 180, 0, 0));
    b.d->InsertComponent(QStringLiteral("CLabel"), root(), QRect(16, 220, 0, 0));
    // The bar is given neither place nor size. Its default alignment sets the full client width of
    // 400 and puts its top at 300 - 19 = 281.
    b.d->InsertComponent(QStringLiteral("CStatusBar"), root(), QRect(0, 0, 0, 0));

    // The engine's own widgets where it has them.
    auto *editView = qobject_cast<QLineEdit *>(b.d->DesignForm()->ViewOf(QStringLiteral("Edit1")));
    ASSERT_NE(editView, nullptr);
    EXPECT_EQ(editView->text(), QStringLiteral("Edit1"));
    EXPECT_EQ(editView->geometry(), QRect(16, 100, 121, 21));
    // Being under design must not make a control look disabled: it keeps the enabled state and the
    // ordinary background colour.
    EXPECT_TRUE(editView->isEnabled());
    EXPECT_EQ(editView->palette().color(QPalette::Base), editView->style()->standardPalette().color(QPalette::Base));
    auto *buttonView = qobject_cast<QPushButton *>(b.d->DesignForm()->ViewOf(QStringLiteral("Button1")));
    ASSERT_NE(buttonView, nullptr);
    EXPECT_EQ(buttonView->text(), QStringLiteral("Button1"));
    EXPECT_NE(qobject_cast<QCheckBox *>(b.d->DesignForm()->ViewOf(QStringLiteral("CheckBox1"))), nullptr);
    EXPECT_EQ(qobject_cast<TNewLabel *>(b.d->DesignForm()->ViewOf(QStringLiteral("Label1")))->text(), QStringLiteral("Label1"));
    EXPECT_EQ(buttonView->focusPolicy(), Qt::NoFocus);

    // The status bar aligns to the bottom by its class's default, and the design keeps the place.
    EXPECT_EQ(b.block(QStringLiteral("StatusBar1")),
              QStringLiteral("  object StatusBar1: CStatusBar\n    Left = 0\n    Top = 281\n    Width = 400\n    Height = 19\n  end"));

    // Align on top: the panel takes the form's width at the top, whatever its bounds were.
    b.d->SelectComponents({panel});
    TInspectorModel &model = b.d->ObjectInspector()->Model();
    ASSERT_TRUE(model.SetValueText(model.IndexOf(QStringLiteral("Align")).siblingAtColumn(1), QStringLiteral("alTop")));
    // Alignment decides the position and the width, but the height stays the panel's own 41. The
    // result is written into the design as well, not just shown.
    EXPECT_EQ(b.d->DesignForm()->ViewOf(panel)->geometry(), QRect(0, 0, 400, 41));
    EXPECT_TRUE(b.block(panel).startsWith(QStringLiteral("  object Panel1: CPanel\n    Left = 0\n    Top = 0\n    Width = 400\n")));

    // Font and colour follow the parent until the control has its own.
    ASSERT_TRUE(model.SetValueText(model.IndexOf(QStringLiteral("Color")).siblingAtColumn(1), QStringLiteral("clRed")));
    b.d->InsertComponent(QStringLiteral("CLabel"), panel, QRect(8, 8, 0, 0));
    QWidget *inner = b.d->DesignForm()->ViewOf(QStringLiteral("Label2"));
    // The label has no colour or font of its own: red comes from the panel, and the 11 pixels come
    // from the form's Font.Height of -11, where a negative value means the character height in
    // pixels.
    EXPECT_EQ(inner->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(inner->font().pixelSize(), 11);

    // Anchored right, an edit follows the form's right edge when the form is sized by its frame.
    b.d->SelectComponents({QStringLiteral("Edit1")});
    ASSERT_TRUE(model.SetValueText(model.IndexOf(QStringLiteral("Anchors")).siblingAtColumn(1), QStringLiteral("[akLeft,akTop,akRight]")));
    TDesignSurface *surface = b.d->DesignForm();
    // A point two pixels inside the bottom right corner lies in the frame drawn around the client
    // area. The events therefore go to the surface itself, in its own coordinates.
    const QPoint corner(surface->width() - 2, surface->height() - 2);
    designersupport::mouse(surface, QEvent::MouseButtonPress, corner, {});
    designersupport::mouse(surface, QEvent::MouseMove, corner + QPoint(40, 0), {});
    designersupport::mouse(surface, QEvent::MouseButtonRelease, corner + QPoint(40, 0), {});
    EXPECT_TRUE(b.text().contains(QStringLiteral("  ClientWidth = 440\r\n")));
    // The form grew by 40, from 400 to 440, and so did the edit, from 121 to 161. It is anchored
    // on the left as well, so it widens instead of moving.
    EXPECT_TRUE(b.block(QStringLiteral("Edit1")).contains(QStringLiteral("Width = 161")));
}

// The engine's platform widgets stand in for their controls and show what the inspector sets.
TEST_F(FormDesignerTest, EngineWidgetsStandInAndFollowTheInspector)
{
    // One property to try: the design class, the path of the inspector row, the text to enter, and
    // a test of whether a widget shows the value.
    struct Case {
        const char *cls;
        const char *property;
        const char *value;
        std::function<bool(QWidget *)> shows;
    };
    const Case cases[] = {
        {"CPanel", "BevelOuter", "bvLowered",
         [](QWidget *v) { auto *p = qobject_cast<vcl::Panel *>(v); return p && p->bevelOuter() == vcl::BevelCut::Lowered; }},
        {"CPanel", "Caption", "Totals",
         [](QWidget *v) { auto *p = qobject_cast<vcl::Panel *>(v); return p && p->text() == QStringLiteral("Totals"); }},
        {"CBevel", "Shape", "bsBottomLine",
         [](QWidget *v) { auto *b = dynamic_cast<vcl::Bevel *>(v); return b && b->shape() == vcl::Bevel::Shape::BottomLine; }},
        {"CShape", "Shape", "stCircle",
         [](QWidget *v) { auto *s = dynamic_cast<vcl::ShapeBox *>(v); return s && s->shape() == vcl::ShapeType::Circle; }},
        {"CShape", "Brush/Color", "clRed",
         [](QWidget *v) { auto *s = dynamic_cast<vcl::ShapeBox *>(v); return s && s->brush().color() == QColor(Qt::red); }},
        {"CRadioGroup", "Columns", "2",
         [](QWidget *v) { auto *g = qobject_cast<vcl::RadioGroup *>(v); return g && g->columns() == 2; }},
        {"CSpeedButton", "Flat", "False",
         [](QWidget *v) { auto *b = qobject_cast<vcl::SpeedButton *>(v); return b && !b->flat(); }},
        {"CScrollBar", "Kind", "sbVertical",
         [](QWidget *v) { auto *s = dynamic_cast<vcl::ScrollBar *>(v); return s && s->orientation() == Qt::Vertical; }},
        {"CTrackBar", "Max", "40",
         [](QWidget *v) { auto *t = dynamic_cast<vcl::TrackBar *>(v); return t && t->maximum() == 40; }},
        {"CImage", "Stretch", "True",
         [](QWidget *v) { auto *i = dynamic_cast<vcl::ImageBox *>(v); return i && i->stretch(); }},
    };
    TInspectorModel &model = b.d->ObjectInspector()->Model();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + c.property);
        const QString name = b.d->InsertComponent(QString::fromLatin1(c.cls), root(), QRect(8, 8, 0, 0));
        QWidget *view = b.d->DesignForm()->ViewOf(name);
        ASSERT_NE(view, nullptr);
        // Without this check a value that happens to be the default would pass even if the
        // inspector's change never reached the widget.
        EXPECT_FALSE(c.shows(view)) << "shows the value before it is set";
        b.d->SelectComponents({name});
        // A slash leads into a nested property: "Brush/Color" becomes the row Color below Brush. A
        // name without a slash gives a path of one step.
        const QModelIndex row = model.IndexOfPath(QString::fromLatin1(c.property).split(QLatin1Char('/')));
        ASSERT_TRUE(row.isValid());
        ASSERT_TRUE(model.SetValueText(row.siblingAtColumn(1), QString::fromLatin1(c.value)));
        // The view is asked for again instead of using the earlier pointer, so the check also
        // holds if the designer replaced the widget for the new value.
        EXPECT_TRUE(c.shows(b.d->DesignForm()->ViewOf(name)));
        // The component goes before the next round, so each class is tried on an otherwise empty
        // form.
        b.d->DeleteControl(name);
    }
}

// The numbers carry over from one dialog to the next, so each expected value starts from the
// result before it.
TEST_F(FormDesignerTest, LayoutDialogsAndOrders)
{
    // The three buttons get Left 16, 26, 36, Top 16, 76, 136 and Width 60, 70, 80, so that each
    // has a different value to be aligned or sized.
    for (int i = 0; i < 3; ++i)
        b.d->InsertComponent(QStringLiteral("CButton"), root(), QRect(16 + i * 10, 16 + i * 60, 60 + i * 10, 25));
    b.d->InsertComponent(QStringLiteral("CTimer"), root(), QRect(300, 8, 0, 0));
    b.d->InsertComponent(QStringLiteral("CImageList"), root(), QRect(340, 8, 0, 0));
    b.d->SelectComponents({QStringLiteral("Button2"), QStringLiteral("Button1"), QStringLiteral("Button3")});
    std::function<void(QDialog &)> answer;
    // The dialogs are run through this replaceable function, which fills in the answer and accepts
    // without showing a window. It holds a reference to "answer", so giving that variable a new
    // function before each command is enough. The reference also means it must not stay in place
    // after this test ends.
    TDesignDialogs::Exec = [&answer](QDialog &dialog) {
        answer(dialog);
        return int(QDialog::Accepted);
    };
    // Reads the Left values from the document in the order of the names, whatever the order of
    // selection.
    auto lefts = [&] {
        QList<qint64> out;
        for (const char *n : {"Button1", "Button2", "Button3"})
            out.append(TDesignDocument::IntegerOf(*b.doc().Find(QLatin1String(n)), QStringLiteral("Left")));
        return out;
    };
    // Left sides against the first selected (Button2).
    answer = [](QDialog &d) { static_cast<TAlignDialog &>(d).SetHorizontal(THorzAlign::LeftSides); };
    b.d->miAlignClick();
    // The reference is the component selected first, not the leftmost one: Button2 has 16 + 10 =
    // 26.
    EXPECT_EQ(lefts(), (QList<qint64>{26, 26, 26}));
    // Grow to the largest width, then height 30.
    answer = [](QDialog &d) {
        // The cast is unchecked and relies on the next command opening just this dialog, so an
        // answer and its command belong together.
        static_cast<TSizeDialog &>(d).SetWidth(TSizeAdjust::GrowToLargest);
        static_cast<TSizeDialog &>(d).SetHeight(TSizeAdjust::Value, 30);
    };
    b.d->miSizeClick();
    // The largest width among the selected buttons is Button3's 80, and Button1 grows to it from
    // 60.
    EXPECT_TRUE(b.block(QStringLiteral("Button1")).contains(QStringLiteral("Width = 80\n    Height = 30")));
    // Scale by 50%: every control and the client area.
    answer = [](QDialog &d) { static_cast<TScaleDialog &>(d).SetPercent(50); };
    b.d->miScaleClick();
    // Half of the values the steps before left: Left 26 to 13, Top 136 to 68, Width 80 to 40 and
    // Height 30 to 15.
    EXPECT_TRUE(b.block(QStringLiteral("Button3")).contains(QStringLiteral("Left = 13\n    Top = 68\n    Width = 40\n    Height = 15")));
    EXPECT_TRUE(b.text().contains(QStringLiteral("  ClientHeight = 150\r\n  ClientWidth = 200\r\n")));
    // The tab order: Button3 first.
    answer = [](QDialog &d) {
        auto &o = static_cast<TOrderDialog &>(d);
        // Only controls that take part in the tab order are offered; the timer and the image list
        // are absent.
        EXPECT_EQ(o.Items(), (QStringList{QStringLiteral("Button1"), QStringLiteral("Button2"), QStringLiteral("Button3")}));
        o.List()->setCurrentRow(2);
        // Button3 starts in the third row, so two moves bring it to the top and the third has to
        // be harmless.
        o.MoveCurrent(-1);
        o.MoveCurrent(-1);
        o.MoveCurrent(-1); // nothing above the first
    };
    b.d->miEditTabOrderClick();
    EXPECT_TRUE(b.block(QStringLiteral("Button3")).contains(QStringLiteral("TabOrder = 0")));
    EXPECT_TRUE(b.block(QStringLiteral("Button1")).contains(QStringLiteral("TabOrder = 1")));
    // The creation order of the glyph components; the controls keep their places.
    answer = [](QDialog &d) {
        auto &o = static_cast<TOrderDialog &>(d);
        // This list holds only the timer and the image list, so row 1 is the image list, and one
        // move puts it before the timer.
        o.List()->setCurrentRow(1);
        o.MoveCurrent(-1);
    };
    b.d->miCreationOrderClick();
    EXPECT_EQ(b.doc().ComponentNames(), (QStringList{QStringLiteral("Button1"), QStringLiteral("Button2"), QStringLiteral("Button3"),
                                                     QStringLiteral("ImageList1"), QStringLiteral("Timer1")}));
    // A cancelled dialog changes nothing.
    const QString before = b.text();
    TDesignDialogs::Exec = [](QDialog &) { return int(QDialog::Rejected); };
    b.d->miScaleClick();
    EXPECT_EQ(b.text(), before);
    // The function is static and would otherwise go on rejecting dialogs in later tests of the
    // same process.
    TDesignDialogs::Exec = nullptr;
}

TEST_F(FormDesignerTest, MenuDesignerBuildsTheItems)
{
    const QString menu = b.d->InsertComponent(QStringLiteral("CMainMenu"), root(), QRect(300, 8, 0, 0));
    // A double click on a menu opens its menu designer.
    b.d->EditComponent(menu);
    TMenuDesigner *md = b.d->MenuDesigner();
    ASSERT_NE(md, nullptr);
    // A new item becomes the current one, so each SetCaption names the item just added. The item's
    // name is formed from the caption: "&File" gives File1 and "&Open..." gives Open1, while "-"
    // has no letters and gives MenuItem1.
    md->AddItem();
    md->SetCaption(QStringLiteral("&File"));
    md->AddSubmenu();
    md->SetCaption(QStringLiteral("&Open..."));
    md->AddItem();
    md->SetCaption(QStringLiteral("-"));
    // AddItem adds beside the current item and AddSubmenu below it. Going back to File1 is what
    // puts Help on the top level and not into the File menu.
    md->SelectItem(QStringLiteral("File1"));
    md->AddItem();
    md->SetCaption(QStringLiteral("&Help"));
    EXPECT_EQ(b.block(menu), QStringLiteral("  object MainMenu1: CMainMenu\n    Left = 300\n    Top = 8\n"
                                            "    object File1: CMenuItem\n      Caption = '&File'\n"
                                            "      object Open1: CMenuItem\n        Caption = '&Open...'\n      end\n"
                                            "      object MenuItem1: CMenuItem\n        Caption = '-'\n      end\n"
                                            "    end\n    object Help1: CMenuItem\n      Caption = '&Help'\n    end\n  end"));
    EXPECT_NE(b.cls.FindProperty(QStringLiteral("Open1")), nullptr);
    // The chosen item is what the inspector shows.
    md->SelectItem(QStringLiteral("Open1"));
    EXPECT_EQ(b.d->ObjectInspector()->CurrentComponent(), QStringLiteral("Open1"));
    md->MoveItem(1);
    // The positions in the text show the order: Open1 went one place down and now comes after the
    // separator.
    EXPECT_TRUE(b.block(QStringLiteral("File1")).indexOf(QStringLiteral("MenuItem1")) < b.block(QStringLiteral("File1")).indexOf(QStringLiteral("Open1")));
    // The moved item is still the current one, so this deletes Open1.
    md->DeleteItem();
    EXPECT_EQ(b.doc().Find(QStringLiteral("Open1")), nullptr);
    // The form's Menu shows the bar on the surface.
    b.d->SelectComponents({root()});
    b.d->ObjectInspector()->Model().SetValueText(b.d->ObjectInspector()->Model().IndexOf(QStringLiteral("Menu")).siblingAtColumn(1), menu);
    // Only top-level items appear on the bar, with their ampersands still in the captions.
    EXPECT_EQ(b.d->Client().MenuBarCaptions(b.doc().Root()), (QStringList{QStringLiteral("&File"), QStringLiteral("&Help")}));
    // The menu bar lies between the title and the client area and pushes the latter down by its
    // own height.
    EXPECT_EQ(b.d->DesignForm()->ClientTop(), TDesignSurface::FrameBorder + TDesignSurface::TitleHeight + TDesignSurface::MenuBarHeight);
    // The menu's Items row opens the same designer.
    b.d->FormDesignerHideEditors();
    QApplication::processEvents();
    // The old menu designer must be gone at this point, otherwise the check after RunEdit could
    // find that one instead of a newly opened one.
    ASSERT_EQ(b.d->MenuDesigner(), nullptr);
    b.d->SelectComponents({menu});
    TInspectorModel &model = b.d->ObjectInspector()->Model();
    EXPECT_TRUE(model.RunEdit(model.IndexOf(QStringLiteral("Items")).siblingAtColumn(1)));
    ASSERT_NE(b.d->MenuDesigner(), nullptr);
    EXPECT_EQ(b.d->MenuDesigner()->MenuName(), menu);
    // Leaving the Design page closes it.
    b.d->FormDesignerHideEditors();
    QApplication::processEvents();
    EXPECT_EQ(b.d->MenuDesigner(), nullptr);
}

TEST_F(FormDesignerTest, PageControlsShowTheirActivePage)
{
    const QString pages = b.d->InsertComponent(QStringLiteral("CPageControl"), root(), QRect(8, 8, 289, 193));
    const QString first = b.d->NewPage(pages);
    // Each new page becomes the active one, so the second page is in front from here on.
    const QString second = b.d->NewPage(pages);
    EXPECT_EQ(second, QStringLiteral("TabSheet2"));
    EXPECT_TRUE(b.block(pages).contains(QStringLiteral("ActivePage = TabSheet2")));
    // Only the active page shows; a control dropped there goes into it.
    EXPECT_FALSE(b.d->DesignForm()->ViewOf(first)->isVisibleTo(b.d->DesignForm()));
    const QString edit = b.d->InsertComponent(QStringLiteral("CEdit"), second, QRect(8, 8, 0, 0));
    EXPECT_EQ(b.doc().ParentOf(edit)->name, second);
    // A click on the first tab brings its page up.
    const QRect area = b.d->DesignForm()->ComponentRect(pages).translated(-b.d->DesignForm()->ClientArea()->pos());
    // ComponentRect is measured on the surface, while the bench's click counts from the client
    // area, so the area was shifted by that position. Ten pixels in from the corner lies on the
    // first tab.
    b.click(area.topLeft() + QPoint(10, 10));
    EXPECT_TRUE(b.block(pages).contains(QStringLiteral("ActivePage = TabSheet1")));
    // isVisibleTo asks whether the page would show if the surface did, so the answer does not
    // depend on a window being on the screen.
    EXPECT_TRUE(b.d->DesignForm()->ViewOf(first)->isVisibleTo(b.d->DesignForm()));
    // A page fills its page control's display area below the tabs.
    auto *pagesView = dynamic_cast<vcl::PageControl *>(b.d->DesignForm()->ViewOf(pages));
    ASSERT_NE(pagesView, nullptr);
    // A page's place comes from the page control and not from bounds of its own.
    EXPECT_EQ(b.d->DesignForm()->ViewOf(first)->geometry(), pagesView->displayRect());
    EXPECT_GT(pagesView->displayRect().top(), pagesView->tabBar()->geometry().top());
}

TEST_F(FormDesignerTest, DesignerSwitchesOffWithCtrlF12AndHidesChartSeries)
{
    b.d->InsertComponent(QStringLiteral("CButton"), root(), QRect(16, 16, 0, 0));
    TDesignSurface *surface = b.d->DesignForm();
    EXPECT_TRUE(surface->IsActive());
    designersupport::key(b.overlay(), Qt::Key_F12, Qt::ControlModifier);
    EXPECT_FALSE(surface->IsActive());
    // With the designer off, the overlay that catches mouse and keys is hidden, and the inspector
    // goes back to the form.
    EXPECT_FALSE(b.overlay()->isVisible());
    EXPECT_EQ(b.d->ObjectInspector()->CurrentComponent(), root());
    surface->ToggleActive();
    EXPECT_TRUE(surface->IsActive());

    // The series is added straight to the document's tree, without InsertComponent. The parameter
    // named root is the form object and hides the fixture's method of that name inside the
    // function.
    b.doc().Edit(QStringLiteral("series"), [](FormObject &root) {
        FormObject series;
        series.name = QStringLiteral("Series1");
        series.className = QStringLiteral("TLineSeries");
        root.children.push_back(series);
    });
    EXPECT_FALSE(b.d->FormDesignerActionAllowed(atShow, QStringLiteral("Series1")));
    // The series remains in the document but has no widget, so the lookup gives null; code that
    // uses ViewOf has to expect that.
    EXPECT_EQ(surface->ViewOf(QStringLiteral("Series1")), nullptr);
    EXPECT_TRUE(b.d->FormDesignerActionAllowed(atShow, QStringLiteral("Button1")));
}

} // namespace
} // namespace formdesignertest
