// The design-time class registry: the 73 designer classes and CQuery, the palette, the order,
// defaults and stored rules of published properties, sub-object and collection classes, the
// identifiers of enumerations, sets, colours and cursors, and event parameter lists.

#include "ide/designer/designregistry.h"
#include "runtime/controls/controltypes.h"
#include "platform/designer/formtext.h"

#include <gtest/gtest.h>

namespace {

const TDesignRegistry &reg() { return TDesignRegistry::instance(); }

QStringList names(const QList<const TDesignProperty *> &props)
{
    QStringList out;
    for (const TDesignProperty *p : props)
        out.append(p->Name());
    return out;
}

FormValue valueOf(const QByteArray &text)
{
    return readFormText("object A: T\r\n  V = " + text + "\r\nend\r\n").properties.front().value;
}

TEST(DesignRegistry, HoldsEveryDesignerClassAndThePalette)
{
    QStringList designer;
    for (const TDesignClass *c : reg().DesignerClasses())
        designer.append(c->Name());
    EXPECT_EQ(designer.size(), 74) << designer.join(QLatin1Char(' ')).toStdString(); // 73 and CQuery
    for (const char *name : {"CMenuItem", "CTabSheet", "CQuery", "CButton", "CChart", "CDBGrid", "CComPort", "CSaveDialog"})
        EXPECT_TRUE(designer.contains(QLatin1String(name))) << name;

    const QList<TPalletePage> pages = reg().PalettePages(true);
    QStringList pageNames;
    int items = 0;
    for (const TPalletePage &p : pages) {
        pageNames.append(p.Name);
        items += int(p.Items.size());
        for (const TPalleteItem &i : p.Items) {
            const TDesignClass *c = reg().FindClass(i.ClassName);
            ASSERT_NE(c, nullptr) << i.ClassName.toStdString();
            EXPECT_EQ(c->PalettePage(), p.Name);
            EXPECT_EQ(c->ImageIndex(), i.ImageIndex);
        }
    }
    EXPECT_EQ(pageNames, (QStringList{"Standard", "Additional", "Win32", "Report", "Data Controls", "Dialogs"}));
    EXPECT_EQ(items, 71); // with CMenuItem and CTabSheet, the 73 designer classes
    EXPECT_EQ(pages.at(0).Items.first().ClassName, QStringLiteral("CMainMenu"));
    EXPECT_EQ(pages.at(1).Items.last().ClassName, QStringLiteral("CComPort"));
    // Without the server class %TMComPort the serial port is not offered.
    EXPECT_EQ(reg().PalettePages(false).at(1).Items.last().ClassName, QStringLiteral("CBevel"));

    EXPECT_EQ(ServerClassForVclClass(QStringLiteral("CButton")), QStringLiteral("%TMButton"));
    EXPECT_EQ(ServerClassForVclClass(QStringLiteral("CMenuItem")), QStringLiteral("%TMMenuItem"));
    EXPECT_EQ(DesignerClassForServerClass(QStringLiteral("%TMButton")), QStringLiteral("CButton"));
    EXPECT_EQ(reg().ClassByName(u"cbutton").ServerClassName(), QStringLiteral("%TMButton"));
    EXPECT_THROW(reg().ClassByName(u"CNoSuchThing"), EDesignRegistryError);
}

// The designer classes add ControlClass and Static after every property of their base, in the
// order ControlClass, Query, Static, DesignerRestrictions; a redeclared base property keeps its
// place.
TEST(DesignRegistry, DesignerClassesAddTheirMembersWhereTheDesignExpectsThem)
{
    const QStringList button = names(reg().ClassByName(u"CButton").PublishedProperties());
    EXPECT_EQ(button.mid(0, 7), (QStringList{"Left", "Top", "Width", "Height", "Cursor", "Hint", "HelpContext"}));
    EXPECT_EQ(button.mid(button.size() - 2), (QStringList{"ControlClass", "Static"}));
    EXPECT_LT(button.indexOf(QStringLiteral("TabOrder")), button.indexOf(QStringLiteral("OnClick")));
    EXPECT_EQ(reg().ClassByName(u"CButton").FindProperty(u"TabOrder")->Stored(), TDesignStored::Always);
    EXPECT_EQ(reg().ClassByName(u"TButton").FindProperty(u"TabOrder")->Stored(), TDesignStored::Default);
    EXPECT_EQ(reg().ClassByName(u"CSplitter").FindProperty(u"Align")->Stored(), TDesignStored::Always);

    const QStringList listBox = names(reg().ClassByName(u"CListBox").PublishedProperties());
    EXPECT_EQ(listBox.mid(listBox.size() - 3), (QStringList{"ControlClass", "Query", "Static"}));
    const QStringList designer = names(reg().ClassByName(u"CFDesigner").PublishedProperties());
    EXPECT_EQ(designer.mid(designer.size() - 3), (QStringList{"ControlClass", "Static", "DesignerRestrictions"}));

    // CListView's own ReadOnly, MultiSelect and ColumnClick stand where the list view's did,
    // default False.
    const TDesignClass &lv = reg().ClassByName(u"CListView");
    const QStringList lvNames = names(lv.PublishedProperties());
    const QStringList baseNames = names(reg().ClassByName(u"TListView").PublishedProperties());
    for (const char *n : {"ReadOnly", "MultiSelect", "ColumnClick"}) {
        EXPECT_EQ(lvNames.indexOf(QLatin1String(n)), baseNames.indexOf(QLatin1String(n))) << n;
        EXPECT_EQ(lv.FindProperty(QString::fromLatin1(n))->Owner(), &lv);
        EXPECT_FALSE(lv.FindProperty(QString::fromLatin1(n))->IsStoredValue(valueOf("False")));
        EXPECT_TRUE(lv.FindProperty(QString::fromLatin1(n))->IsStoredValue(valueOf("True")));
    }
    EXPECT_TRUE(reg().ClassByName(u"TListView").FindProperty(u"ColumnClick")->IsStoredValue(valueOf("False")));

    // CFReport's five events replace the report's own, with the designer's parameter lists.
    const TDesignClass &report = reg().ClassByName(u"CFReport");
    EXPECT_EQ(report.FindProperty(u"OnGetValue")->EventType()->Name, QStringLiteral("TDetailEvent"));
    EXPECT_EQ(report.FindProperty(u"OnGetValue")->EventType()->ParamNames(), QStringLiteral("ParName,ParValue,Empty"));
    EXPECT_EQ(report.FindProperty(u"OnBeforePrint")->EventType()->ParamNames(), QStringLiteral("Memo,View"));

    const TDesignClass &query = reg().ClassByName(u"CQuery");
    EXPECT_EQ(names(query.PublishedProperties()), (QStringList{"QueryClass", "QueryName", "QueryFields", "IdField"}));
    EXPECT_EQ(reg().ClassByName(u"CComboBox").FindProperty(u"Query")->ClassType(), &query);
}

TEST(DesignRegistry, TypesDefaultsAndStoredRules)
{
    const TDesignClass &edit = reg().ClassByName(u"CEdit");
    const TDesignProperty *color = edit.FindProperty(u"Color");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->Kind(), TDesignKind::Integer);
    EXPECT_EQ(color->Identifiers(), &reg().Colours());
    // Written unless it is the default or the parent's colour is used; clWindow and its number
    // are the same value.
    EXPECT_FALSE(color->IsStoredValue(valueOf("clWindow")));
    EXPECT_FALSE(color->IsStoredValue(valueOf("-16777211")));
    EXPECT_TRUE(color->IsStoredValue(valueOf("clRed")));
    EXPECT_FALSE(color->IsStoredValue(valueOf("clRed"), true));

    const TDesignProperty *anchors = edit.FindProperty(u"Anchors");
    EXPECT_EQ(anchors->Kind(), TDesignKind::Set);
    EXPECT_EQ(anchors->Members(), &enumInfo<TAnchorKind>());
    EXPECT_FALSE(anchors->IsStoredValue(valueOf("[akTop, akLeft]")));
    EXPECT_TRUE(anchors->IsStoredValue(valueOf("[akLeft]")));

    const TDesignProperty *font = edit.FindProperty(u"Font");
    EXPECT_EQ(font->Kind(), TDesignKind::Class);
    EXPECT_EQ(font->Stored(), TDesignStored::UnlessParent);
    EXPECT_EQ(font->StoredUnless(), QStringLiteral("ParentFont"));
    EXPECT_EQ(font->ClassType()->FindProperty(u"Style")->Members()->Names(),
              (QList<QByteArray>{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}));
    EXPECT_EQ(font->ClassType()->FindProperty(u"Size")->Stored(), TDesignStored::Never);
    EXPECT_EQ(font->ClassType()->FindProperty(u"Charset")->Identifiers(), &reg().Charsets());
    EXPECT_EQ(edit.ResolvePath(u"Font.Color")->Identifiers(), &reg().Colours());
    EXPECT_EQ(edit.FindProperty(u"Cursor")->Identifiers(), &reg().Cursors());
    EXPECT_EQ(edit.FindProperty(u"CharCase")->Members(), &enumInfo<TEditCharCase>());
    EXPECT_EQ(edit.FindProperty(u"PasswordChar")->Kind(), TDesignKind::Char);
    EXPECT_FALSE(edit.FindProperty(u"PasswordChar")->IsStoredValue(valueOf("#0")));
    EXPECT_TRUE(edit.FindProperty(u"PasswordChar")->IsStoredValue(valueOf("'*'")));
    EXPECT_FALSE(edit.FindProperty(u"Text")->IsStoredValue(valueOf("''")));
    EXPECT_EQ(edit.FindProperty(u"OnChange")->Kind(), TDesignKind::Method);

    // Collections name their item classes; defined data follows the published properties.
    const TDesignClass &listView = reg().ClassByName(u"CListView");
    const TDesignClass *columns = listView.FindProperty(u"Columns")->ClassType();
    EXPECT_EQ(columns->ClassRole(), TDesignClass::Role::Collection);
    EXPECT_EQ(columns->ItemClass()->Name(), QStringLiteral("TListColumn"));
    EXPECT_EQ(names(columns->ItemClass()->PublishedProperties()),
              (QStringList{"Alignment", "AutoSize", "Caption", "ImageIndex", "MaxWidth", "MinWidth", "Width"}));
    const TDesignClass &images = reg().ClassByName(u"CImageList");
    EXPECT_EQ(images.Properties().last()->Name(), QStringLiteral("Bitmap"));
    EXPECT_TRUE(images.Properties().last()->IsDefined());
    EXPECT_EQ(images.FindPublished(u"Bitmap"), nullptr);
    EXPECT_NE(images.FindPublished(u"Width"), nullptr);
    // Non-visual components keep their position as defined Left and Top; controls publish them.
    EXPECT_TRUE(images.FindProperty(u"Left")->IsDefined());
    EXPECT_FALSE(reg().ClassByName(u"CButton").FindProperty(u"Left")->IsDefined());
    EXPECT_EQ(reg().ClassByName(u"CButton").Properties().count(reg().ClassByName(u"CButton").FindProperty(u"Left")), 1);
    EXPECT_TRUE(reg().ClassByName(u"TForm").FindProperty(u"TextHeight")->IsDefined());

    // A chart's parts, two levels deep.
    const TDesignProperty *titleFontColor = reg().ClassByName(u"CChart").ResolvePath(u"Title.Font.Color");
    ASSERT_NE(titleFontColor, nullptr);
    EXPECT_EQ(titleFontColor->Identifiers(), &reg().Colours());
    EXPECT_EQ(reg().ClassByName(u"CChart").ResolvePath(u"Title.Text")->ClassType()->ClassRole(), TDesignClass::Role::Strings);
    EXPECT_EQ(reg().ClassByName(u"CChart").ResolvePath(u"Title.Nothing"), nullptr);
}

TEST(DesignRegistry, IdentifierMapsAndEventTypes)
{
    qint64 v = 0;
    EXPECT_TRUE(reg().Colours().IdentToInt(u"clBtnFace", &v));
    EXPECT_EQ(v, -16777201);
    EXPECT_EQ(reg().Colours().IntToIdent(0x0000FF), QStringLiteral("clRed"));
    EXPECT_TRUE(reg().Cursors().IdentToInt(u"crHourGlass", &v));
    EXPECT_EQ(v, -11);
    EXPECT_TRUE(reg().Charsets().IdentToInt(u"DEFAULT_CHARSET", &v));
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(reg().Colours().IdentToInt(u"clNoSuchColour", &v));

    const TDesignEventType *key = reg().FindEventType(u"TKeyEvent");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->ParamNames(), QStringLiteral("Sender,Key,Shift"));
    EXPECT_EQ(key->Params.at(1).Mod, TDesignParam::Var);
    EXPECT_EQ(key->Params.at(1).TypeName, QStringLiteral("Word"));
    EXPECT_EQ(reg().FindEventType(u"TPicklistEvent")->ParamNames(), QStringLiteral("Sender,ACol,ARow,PickList"));
    EXPECT_EQ(reg().FindEventType(u"TDragOverEvent")->ParamNames(), QStringLiteral("Sender,Source,X,Y,State,Accept"));
    EXPECT_EQ(reg().ClassByName(u"CButton").FindProperty(u"OnMouseDown")->EventType()->Name,
              QStringLiteral("TMouseEvent"));
}

// Every default of every class reads as design text and is of its property's kind, and every
// enumeration or set default names members the property has.
TEST(DesignRegistry, EveryDefaultIsAValueOfItsKind)
{
    int checked = 0;
    for (const TDesignClass *cls : reg().Classes()) {
        for (const TDesignProperty *p : cls->Properties()) {
            if (!p->HasDefault())
                continue;
            SCOPED_TRACE((cls->Name() + QLatin1Char('.') + p->Name() + QLatin1String(" = ") + p->DefaultText()).toStdString());
            const FormValue v = valueOf(p->DefaultText().toLatin1());
            switch (p->Kind()) {
            case TDesignKind::Boolean:
            case TDesignKind::Enumeration:
                ASSERT_EQ(v.kind, FormValue::Kind::Identifier);
                EXPECT_GE(p->Members()->IndexOf(v.text.toLatin1()), 0);
                break;
            case TDesignKind::Set:
                ASSERT_EQ(v.kind, FormValue::Kind::Set);
                for (const QString &m : v.members)
                    EXPECT_GE(p->Members()->IndexOf(m.toLatin1()), 0) << m.toStdString();
                break;
            case TDesignKind::Integer:
            case TDesignKind::Int64: {
                qint64 n = 0;
                EXPECT_TRUE(v.kind == FormValue::Kind::Integer
                            || (p->Identifiers() && v.kind == FormValue::Kind::Identifier
                                && p->Identifiers()->IdentToInt(v.text, &n)));
                break;
            }
            case TDesignKind::Char:
            case TDesignKind::String:
                EXPECT_EQ(v.kind, FormValue::Kind::String);
                break;
            default:
                ADD_FAILURE() << "a default for a property of kind " << designKindName(p->Kind()).toStdString();
            }
            // The default itself is never written.
            EXPECT_FALSE(p->IsStoredValue(v, false) && p->Stored() == TDesignStored::Default);
            ++checked;
        }
    }
    EXPECT_GT(checked, 500);
}

} // namespace
