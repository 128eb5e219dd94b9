// The object inspector on a designed form: each kind of property edited through its row changes
// the design text as the designer writes it; event rows make and bind the form class's methods
// through the code designer; several components show what they have in common; the help pane
// finds a property's description in the server classes; custom editors are found by type, class
// and name.

#include "ide/designer/tests/designertestsupport.h"

#include "ide/designer/propertydialogs.h"
#include "platform/designer/designdialogs.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBrowser>

namespace inspectortest {
namespace {

using designersupport::DesignerBench;

class InspectorTest : public ::testing::Test {
protected:
    DesignerBench b;
    QString root() { return b.doc().Root().name; }
    TInspectorModel &model() { return b.d->ObjectInspector()->Model(); }
    QModelIndex row(const QStringList &path) { return model().IndexOfPath(path).siblingAtColumn(1); }
    QString value(const QStringList &path) { return row(path).data().toString(); }
    bool set(const QStringList &path, const QString &text) { return model().SetValueText(row(path), text); }
    void TearDown() override { TDesignDialogs::Exec = nullptr; }
};

TEST_F(InspectorTest, EachKindOfPropertyWritesTheDesign)
{
    const QString editName = b.d->InsertComponent(QStringLiteral("CEdit"), root(), QRect(16, 16, 0, 0));
    b.d->InsertComponent(QStringLiteral("CPopupMenu"), root(), QRect(300, 8, 0, 0));
    const struct {
        const char *path;
        const char *typed;
        const char *line;  // what the block holds afterwards
        const char *shown; // what the row shows afterwards
    } cases[] = {
        {"Left", "40", "Left = 40", "40"},
        {"MaxLength", "10", "MaxLength = 10", "10"},
        {"Text", "It's", "Text = 'It'#39's'", "It's"},
        {"PasswordChar", "*", "PasswordChar = '*'", "*"},
        {"PasswordChar", "#7", "PasswordChar = #7", "#7"},
        {"Enabled", "false", "Enabled = False", "False"},
        {"CharCase", "ecuppercase", "CharCase = ecUpperCase", "ecUpperCase"},
        {"Anchors/akRight", "True", "Anchors = [akLeft, akTop, akRight]", "True"},
        {"Anchors", "[akBottom, akLeft]", "Anchors = [akLeft, akBottom]", "[akLeft,akBottom]"},
        {"Color", "255", "Color = clRed", "clRed"},
        {"Color", "12345", "Color = 12345", "12345"},
        {"Color", "clbtnface", "Color = clBtnFace", "clBtnFace"},
        {"Cursor", "crHandPoint", "Cursor = crHandPoint", "crHandPoint"},
        {"PopupMenu", "popupmenu1", "PopupMenu = PopupMenu1", "PopupMenu1"},
        {"Hint", "Type here", "Hint = 'Type here'", "Type here"},
        {"ControlClass", "User.MyEdit", "ControlClass = 'User.MyEdit'", "User.MyEdit"},
        {"Static", "True", "Static = True", "True"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        b.d->SelectComponents({editName});
        const QStringList path = QString::fromLatin1(c.path).split(QLatin1Char('/'));
        ASSERT_TRUE(row(path).isValid());
        EXPECT_TRUE(set(path, QString::fromLatin1(c.typed)));
        EXPECT_TRUE(b.block(editName).contains(QStringLiteral("    ") + QLatin1String(c.line) + QLatin1Char('\n')))
            << b.block(editName).toStdString();
        EXPECT_EQ(value(path), QString::fromLatin1(c.shown));
    }
    // A value back at its default leaves the design.
    EXPECT_TRUE(set({QStringLiteral("MaxLength")}, QStringLiteral("0")));
    EXPECT_FALSE(b.block(editName).contains(QStringLiteral("MaxLength")));

    // Refused values: a message, and the design as it was.
    const QString before = b.text();
    const struct {
        const char *path;
        const char *typed;
        const char *message;
    } refused[] = {
        {"Left", "abc", "'abc' is not a valid integer value"},
        {"CharCase", "ecNothing", "Invalid property value"},
        {"Anchors", "[akLeft, akNowhere]", "Invalid property value"},
        {"PopupMenu", "Edit1", "Invalid property value"},
        {"PasswordChar", "ab", "Invalid property value"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.path);
        b.prompts->clearRecords();
        EXPECT_FALSE(set({QString::fromLatin1(r.path)}, QString::fromLatin1(r.typed)));
        EXPECT_EQ(b.promptTexts(), QStringList{QString::fromLatin1(r.message)});
        EXPECT_EQ(b.text(), before);
    }

    // Floats are written with a point whatever was typed.
    const QString number = b.d->InsertComponent(QStringLiteral("CNumberEdit"), root(), QRect(16, 60, 0, 0));
    EXPECT_TRUE(set({QStringLiteral("Value")}, QStringLiteral("1,5")));
    EXPECT_TRUE(b.block(number).contains(QStringLiteral("    Value = 1.5\n")));
    EXPECT_FALSE(set({QStringLiteral("Value")}, QStringLiteral("x")));

    // Sub-objects: a font given to a control that showed its parent's becomes a whole font of its own.
    b.d->SelectComponents({editName});
    EXPECT_EQ(value({QStringLiteral("Font")}), QStringLiteral("(TFont)"));
    EXPECT_TRUE(set({QStringLiteral("Font"), QStringLiteral("Style"), QStringLiteral("fsBold")}, QStringLiteral("True")));
    EXPECT_TRUE(b.block(editName).contains(QStringLiteral("    Font.Charset = DEFAULT_CHARSET\n    Font.Color = clWindowText\n"
                                                          "    Font.Height = -11\n    Font.Name = 'MS Sans Serif'\n"
                                                          "    Font.Style = [fsBold]\n")))
        << b.block(editName).toStdString();
    EXPECT_TRUE(b.block(editName).contains(QStringLiteral("    ParentFont = False\n")));
    EXPECT_TRUE(b.d->DesignForm()->ViewOf(editName)->font().bold());
    // ParentFont back on drops the control's own font.
    EXPECT_TRUE(set({QStringLiteral("ParentFont")}, QStringLiteral("True")));
    EXPECT_FALSE(b.block(editName).contains(QStringLiteral("Font.")));
}

TEST_F(InspectorTest, StringListsCollectionsAndPictures)
{
    const QString list = b.d->InsertComponent(QStringLiteral("CListBox"), root(), QRect(8, 8, 0, 0));
    EXPECT_EQ(value({QStringLiteral("Items")}), QStringLiteral("(TStrings)"));
    TDesignDialogs::Exec = [](QDialog &dialog) {
        static_cast<TStringsEditorDialog &>(dialog).Memo()->setPlainText(QStringLiteral("a\n\nb"));
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(model().RunEdit(row({QStringLiteral("Items")})));
    EXPECT_TRUE(b.block(list).contains(QStringLiteral("    Items.Strings = (\n      'a'\n      ''\n      'b')\n")))
        << b.block(list).toStdString();

    const QString view = b.d->InsertComponent(QStringLiteral("CListView"), root(), QRect(8, 120, 0, 0));
    TDesignDialogs::Exec = [](QDialog &dialog) {
        auto &editor = static_cast<TCollectionEditor &>(dialog);
        editor.AddItem();
        TInspectorModel &items = editor.Inspector()->Model();
        EXPECT_TRUE(items.SetValueText(items.IndexOf(QStringLiteral("Caption")).siblingAtColumn(1), QStringLiteral("Name")));
        editor.AddItem();
        EXPECT_TRUE(items.SetValueText(items.IndexOf(QStringLiteral("Width")).siblingAtColumn(1), QStringLiteral("100")));
        editor.AddItem();
        editor.DeleteItem();
        EXPECT_EQ(editor.ItemCount(), 2);
        EXPECT_EQ(editor.List()->item(0)->text(), QStringLiteral("0 - Name"));
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(model().RunEdit(row({QStringLiteral("Columns")})));
    EXPECT_TRUE(b.block(view).contains(QStringLiteral("    Columns = <\n      item\n        Caption = 'Name'\n      end\n"
                                                      "      item\n        Width = 100\n      end>\n")))
        << b.block(view).toStdString();

    // Pictures come from files: a picture keeps its kind, a glyph becomes a bitmap.
    QTemporaryDir dir;
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    const QString bmp = dir.filePath(QStringLiteral("p.bmp"));
    const QString png = dir.filePath(QStringLiteral("g.png"));
    ASSERT_TRUE(image.save(bmp, "BMP"));
    ASSERT_TRUE(image.save(png, "PNG"));
    const QString pictureBox = b.d->InsertComponent(QStringLiteral("CImage"), root(), QRect(200, 8, 0, 0));
    EXPECT_EQ(value({QStringLiteral("Picture")}), QStringLiteral("(None)"));
    TPropertyEditorHooks::ChooseFile = [bmp](const QString &) { return bmp; };
    EXPECT_TRUE(model().RunEdit(row({QStringLiteral("Picture")})));
    EXPECT_EQ(value({QStringLiteral("Picture")}), QStringLiteral("(TBitmap)"));
    const FormProperty *data = b.doc().Find(pictureBox)->findProperty(QStringLiteral("Picture.Data"));
    ASSERT_NE(data, nullptr);
    QFile file(bmp);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(data->value.bytes, designertest::pictureRecord("TBitmap", bytes));
    // The surface shows it.
    EXPECT_TRUE(set({QStringLiteral("Picture")}, QStringLiteral("(None)")));
    EXPECT_EQ(b.doc().Find(pictureBox)->findProperty(QStringLiteral("Picture.Data")), nullptr);

    const QString speed = b.d->InsertComponent(QStringLiteral("CSpeedButton"), root(), QRect(200, 150, 0, 0));
    TPropertyEditorHooks::ChooseFile = [png](const QString &) { return png; };
    EXPECT_TRUE(model().RunEdit(row({QStringLiteral("Glyph")})));
    const FormProperty *glyph = b.doc().Find(speed)->findProperty(QStringLiteral("Glyph.Data"));
    ASSERT_NE(glyph, nullptr);
    const QImage back = QImage::fromData(glyph->value.bytes.mid(4), "BMP");
    EXPECT_EQ(back.size(), QSize(8, 6));
    EXPECT_EQ(back.pixel(3, 3), qRgb(10, 20, 30));
    // A file that is no picture is refused.
    const QString text = dir.filePath(QStringLiteral("t.bmp"));
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("not a picture");
    t.close();
    TPropertyEditorHooks::ChooseFile = [text](const QString &) { return text; };
    b.prompts->clearRecords();
    EXPECT_FALSE(model().RunEdit(row({QStringLiteral("Glyph")})));
    EXPECT_EQ(b.promptTexts(), QStringList{QStringLiteral("\"t.bmp\" is not a picture file.")});
    TPropertyEditorHooks::ChooseFile = nullptr;
}

TEST_F(InspectorTest, EventCellsMakeBindRenameAndShowMethods)
{
    const QString button1 = b.d->InsertComponent(QStringLiteral("CButton"), root(), QRect(8, 8, 0, 0));
    const QString button2 = b.d->InsertComponent(QStringLiteral("CButton"), root(), QRect(8, 48, 0, 0));
    const QString edit = b.d->InsertComponent(QStringLiteral("CEdit"), root(), QRect(8, 88, 0, 0));
    b.d->SelectComponents({button1});
    b.d->ObjectInspector()->SetCurrentTab(1);
    ASSERT_FALSE(row({QStringLiteral("Caption")}).isValid());
    ASSERT_TRUE(row({QStringLiteral("OnClick")}).isValid());

    // A double click on an empty event makes the handler, binds it and shows its code.
    EXPECT_TRUE(model().RunActivate(row({QStringLiteral("OnClick")})));
    const TCacheMethod *m = b.cls.FindLoadedMethod(QStringLiteral("Button1Click"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->FormalSpec, QStringLiteral("Args:%String"));
    EXPECT_EQ(m->Implementation,
              (QStringList{QStringLiteral(" ; Args format: $lb(Sender)"), QStringLiteral(" n Sender"),
                           QStringLiteral(" s Sender=##class(%TMPersistent).GetObjOref($lg(Args,1))"),
                           QStringLiteral(" ;Beginning of user code"), QStringLiteral(" ;End of user code"),
                           QStringLiteral(" s Args=$lb(Sender)"), QStringLiteral(" q")}));
    EXPECT_EQ(b.host.shownCode, QStringList{QStringLiteral("Button1Click 4 1")});
    EXPECT_TRUE(b.block(button1).contains(QStringLiteral("    OnClick = Button1Click\n")));

    // Another button is offered the handlers that fit; the edit's key press is not.
    b.d->SelectComponents({button2});
    EXPECT_TRUE(model().EditorAt(row({QStringLiteral("OnClick")}))->GetValues().contains(QStringLiteral("Button1Click")));
    EXPECT_TRUE(set({QStringLiteral("OnClick")}, QStringLiteral("Button1Click")));
    EXPECT_TRUE(b.block(button2).contains(QStringLiteral("OnClick = Button1Click")));
    b.d->SelectComponents({edit});
    EXPECT_FALSE(model().EditorAt(row({QStringLiteral("OnKeyPress")}))->GetValues().contains(QStringLiteral("Button1Click")));

    // Typing a name makes the method; typing over a bound handler renames it wherever it is bound.
    EXPECT_TRUE(set({QStringLiteral("OnChange")}, QStringLiteral("EditChanged")));
    EXPECT_NE(b.cls.FindLoadedMethod(QStringLiteral("EditChanged")), nullptr);
    b.d->SelectComponents({button1});
    EXPECT_TRUE(set({QStringLiteral("OnClick")}, QStringLiteral("Pressed")));
    EXPECT_EQ(b.cls.FindLoadedMethod(QStringLiteral("Button1Click")), nullptr);
    EXPECT_NE(b.cls.FindLoadedMethod(QStringLiteral("Pressed")), nullptr);
    EXPECT_TRUE(b.block(button1).contains(QStringLiteral("OnClick = Pressed")));
    EXPECT_TRUE(b.block(button2).contains(QStringLiteral("OnClick = Pressed")));
    // A name that is no method name is refused; empty unbinds.
    b.prompts->clearRecords();
    EXPECT_FALSE(set({QStringLiteral("OnClick")}, QStringLiteral("1st")));
    EXPECT_EQ(b.promptTexts(), QStringList{QStringLiteral("'1st' is not a valid method name")});
    EXPECT_TRUE(set({QStringLiteral("OnClick")}, QString()));
    EXPECT_FALSE(b.block(button1).contains(QStringLiteral("OnClick")));

    // A double click on a bound event shows the handler without making another.
    b.host.shownCode.clear();
    b.d->SelectComponents({button2});
    EXPECT_TRUE(model().RunActivate(row({QStringLiteral("OnClick")})));
    EXPECT_EQ(b.host.shownCode, QStringList{QStringLiteral("Pressed 4 1")});
    // The form's own events are named after the form; a double click on the surface's button
    // makes its OnClick handler.
    b.d->SelectComponents({root()});
    EXPECT_TRUE(model().RunActivate(row({QStringLiteral("OnCreate")})));
    EXPECT_NE(b.cls.FindLoadedMethod(QStringLiteral("FormCreate")), nullptr);
    b.d->EditComponent(edit);
    EXPECT_NE(b.cls.FindLoadedMethod(QStringLiteral("Edit1Click")), nullptr);
}

TEST_F(InspectorTest, SeveralComponentsShowWhatTheyShare)
{
    const QString button = b.d->InsertComponent(QStringLiteral("CButton"), root(), QRect(8, 8, 0, 0));
    const QString edit = b.d->InsertComponent(QStringLiteral("CEdit"), root(), QRect(100, 16, 0, 0));
    b.d->SelectComponents({button, edit});
    EXPECT_EQ(b.d->ObjectInspector()->CurrentComponent(), button);
    EXPECT_TRUE(row({QStringLiteral("Left")}).isValid());
    EXPECT_TRUE(row({QStringLiteral("Font")}).isValid());
    // Names and what only one of them has are not shown.
    EXPECT_FALSE(row({QStringLiteral("Name")}).isValid());
    EXPECT_FALSE(row({QStringLiteral("Caption")}).isValid());
    EXPECT_FALSE(row({QStringLiteral("Text")}).isValid());
    // Values they disagree on show empty; one typed value goes to both, as one undo step.
    EXPECT_EQ(value({QStringLiteral("Left")}), QString());
    EXPECT_EQ(value({QStringLiteral("Enabled")}), QStringLiteral("True"));
    EXPECT_TRUE(set({QStringLiteral("Top")}, QStringLiteral("40")));
    EXPECT_TRUE(b.block(button).contains(QStringLiteral("Top = 40")));
    EXPECT_TRUE(b.block(edit).contains(QStringLiteral("Top = 40")));
    EXPECT_EQ(value({QStringLiteral("Top")}), QStringLiteral("40"));
    b.d->Undo();
    EXPECT_TRUE(b.block(button).contains(QStringLiteral("Top = 8")));
    EXPECT_TRUE(b.block(edit).contains(QStringLiteral("Top = 16")));
    // The events they share.
    b.d->ObjectInspector()->SetCurrentTab(1);
    EXPECT_TRUE(row({QStringLiteral("OnClick")}).isValid());
    EXPECT_FALSE(row({QStringLiteral("OnChange")}).isValid());
}

TEST_F(InspectorTest, VetoesAndWhatMarksTheDesignModified)
{
    const QString tree = b.d->InsertComponent(QStringLiteral("CTreeView"), root(), QRect(8, 8, 0, 0));
    ASSERT_TRUE(row({QStringLiteral("Items")}).isValid());
    ASSERT_TRUE(model().EditAllowed);
    EXPECT_FALSE(model().EditAllowed(*model().EditorAt(row({QStringLiteral("Items")}))));
    EXPECT_FALSE(model().RunEdit(row({QStringLiteral("Items")})));
    Q_UNUSED(tree);

    const QString report = b.d->InsertComponent(QStringLiteral("CFReport"), root(), QRect(300, 8, 0, 0));
    QBuffer saved;
    saved.open(QIODevice::ReadWrite);
    b.d->FormDesignerSaveForm(saved);
    EXPECT_FALSE(b.d->Modified());
    // The report's Data follows its name by itself; typing it is no change of the design.
    b.d->SelectComponents({report});
    b.d->InspectorPropertyChanged(QStringLiteral("Data"), QStringLiteral("String"));
    EXPECT_FALSE(b.d->Modified());
    b.d->InspectorPropertyChanged(QStringLiteral("Title"), QStringLiteral("String"));
    EXPECT_TRUE(b.d->Modified());
}

TEST_F(InspectorTest, HelpPaneReadsTheDescriptionUpTheServerClasses)
{
    TCacheClass button, control, persistent;
    designertest::prepareOffline(button, QStringLiteral("%TMButton"));
    button.Super = QStringLiteral("%TMControl");
    button.AddProperty(QStringLiteral("Default"))->Description = QStringLiteral("Pressed by Enter.");
    designertest::prepareOffline(control, QStringLiteral("%TMControl"));
    control.Super = QStringLiteral("%TMPersistent");
    control.AddProperty(QStringLiteral("Caption"))->Description = QStringLiteral("The text on the control.");
    designertest::prepareOffline(persistent, QStringLiteral("%TMPersistent"));
    persistent.AddProperty(QStringLiteral("Left"))->Description = QStringLiteral("never read");
    b.host.serverClasses = {{QStringLiteral("%TMButton"), &button},
                            {QStringLiteral("%TMControl"), &control},
                            {QStringLiteral("%TMPersistent"), &persistent}};

    const QString name = b.d->InsertComponent(QStringLiteral("CButton"), root(), QRect(8, 8, 0, 0));
    b.d->SelectComponents({name});
    TObjectInspector *inspector = b.d->ObjectInspector();
    inspector->SetHelpMode(true);
    EXPECT_TRUE(inspector->HelpPane()->isVisibleTo(inspector));
    inspector->SetActiveProperty(QStringLiteral("Caption"));
    EXPECT_EQ(inspector->HelpPane()->toPlainText(), QStringLiteral("Caption\nThe text on the control."));
    EXPECT_EQ(b.d->LastHelpKey(), QStringLiteral("%TMButton.Caption"));
    EXPECT_EQ(b.host.opened, (QStringList{QStringLiteral("%TMButton"), QStringLiteral("%TMControl")}));
    // The same key again asks no class.
    b.host.opened.clear();
    b.d->ObjectInspectorActivePropertyChanged();
    EXPECT_TRUE(b.host.opened.isEmpty());
    // The search stops at %TMPersistent.
    inspector->SetActiveProperty(QStringLiteral("Left"));
    EXPECT_EQ(inspector->HelpPane()->toPlainText(), QStringLiteral("Left\n"));
    EXPECT_FALSE(b.host.opened.contains(QStringLiteral("%TMPersistent")));
    // The form reads as %TMForm; a class that cannot be read ends the search without a message
    // and without remembering the key.
    b.host.failingClass = QStringLiteral("%TMForm");
    b.prompts->clearRecords();
    b.d->SelectComponents({root()});
    inspector->SetActiveProperty(QStringLiteral("Caption"));
    EXPECT_TRUE(b.host.opened.contains(QStringLiteral("%TMForm")));
    EXPECT_NE(b.d->LastHelpKey(), QStringLiteral("%TMForm.Caption"));
    EXPECT_TRUE(b.promptTexts().isEmpty());
    // Without help mode nothing is looked up.
    inspector->SetHelpMode(false);
    b.host.opened.clear();
    b.d->SelectComponents({name});
    inspector->SetActiveProperty(QStringLiteral("Default"));
    EXPECT_TRUE(b.host.opened.isEmpty());
}

// A custom editor that says which registration made it.
class MarkedEditor : public TIntegerPropertyEditor {
public:
    MarkedEditor(const TDesignEditContext &c, QString mark) : TIntegerPropertyEditor(c), FMark(std::move(mark)) {}
    QString TypeName() const override { return FMark; }

private:
    QString FMark;
};

TEST_F(InspectorTest, CustomEditorsByTypeClassAndName)
{
    TPropertyEditorRegistry &registry = TPropertyEditorRegistry::instance();
    auto marked = [](const char *mark) {
        return [mark](const TDesignEditContext &c) { return std::make_unique<MarkedEditor>(c, QString::fromLatin1(mark)); };
    };
    registry.Register(QStringLiteral("Integer"), QString(), QStringLiteral("Left"), marked("any class, Left"));
    registry.Register(QStringLiteral("Integer"), QStringLiteral("TControl"), QString(), marked("TControl"));
    registry.Register(QStringLiteral("Integer"), QStringLiteral("TButton"), QString(), marked("TButton"));
    registry.Register(QStringLiteral("Integer"), QStringLiteral("TButton"), QStringLiteral("Left"), marked("TButton, Left"));
    registry.Register(QStringLiteral("Integer"), QStringLiteral("TWinControl"), QString(), marked("TWinControl"));
    registry.Register(QStringLiteral("integer"), QStringLiteral("tbutton"), QString(), marked("TButton again"));
    const QString button = b.d->InsertComponent(QStringLiteral("CButton"), root(), QRect(8, 8, 0, 0));
    const QString label = b.d->InsertComponent(QStringLiteral("CLabel"), root(), QRect(8, 40, 0, 0));
    auto typeOf = [&](const QString &component, const char *property) {
        b.d->SelectComponents({component});
        return model().EditorAt(row({QString::fromLatin1(property)}))->TypeName();
    };
    EXPECT_EQ(typeOf(button, "Left"), QStringLiteral("TButton, Left"));
    EXPECT_EQ(typeOf(button, "Width"), QStringLiteral("TButton again"));
    EXPECT_EQ(typeOf(label, "Left"), QStringLiteral("TControl"));
    EXPECT_EQ(typeOf(label, "Caption"), QStringLiteral("TCaption"));
    registry.Clear();
    EXPECT_EQ(typeOf(button, "Left"), QStringLiteral("Integer"));
}

} // namespace
} // namespace inspectortest
