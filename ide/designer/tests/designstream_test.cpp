// Designs of every palette class written as the designer writes them (every published property
// set to a value other than its default), read back and written again byte for byte, through the
// design text and through the binary form; and the checks a design must pass.

#include "ide/designer/designstream.h"
#include "platform/designer/formbinary.h"
#include "platform/designer/formtext.h"

#include <gtest/gtest.h>

namespace {

const TDesignRegistry &streamRegistry() { return TDesignRegistry::instance(); }

FormValue parseValue(const QString &text)
{
    return readFormText("object A: T\r\n  V = " + text.toLatin1() + "\r\nend\r\n").properties.front().value;
}

// A value of the property's kind that is not its default.
std::optional<FormValue> sampleValue(const TDesignProperty &p, const QString &componentName)
{
    switch (p.Kind()) {
    case TDesignKind::Integer:
        if (p.Identifiers())
            return FormValue::identifier(p.Identifiers()->Entries().at(3).first);
        return FormValue::integerValue(p.DefaultText() == QLatin1String("7") ? 8 : 7);
    case TDesignKind::Int64:
        return FormValue::integerValue(5000000000LL);
    case TDesignKind::Char:
        return FormValue::stringValue(QStringLiteral("x"));
    case TDesignKind::Boolean:
        return FormValue::identifier(p.DefaultText() == QLatin1String("True") ? QStringLiteral("False")
                                                                               : QStringLiteral("True"));
    case TDesignKind::Enumeration: {
        const QList<QByteArray> &names = p.Members()->Names();
        const QString last = QString::fromLatin1(names.last());
        return FormValue::identifier(last == p.DefaultText() ? QString::fromLatin1(names.first()) : last);
    }
    case TDesignKind::Set: {
        const QList<QByteArray> &names = p.Members()->Names();
        return FormValue::set({QString::fromLatin1(names.last())});
    }
    case TDesignKind::Float:
        return FormValue::floatValue(QStringLiteral("1.5"));
    case TDesignKind::String:
        // A quote, a line break and a text longer than one line of the design.
        return FormValue::stringValue(componentName + QStringLiteral(" it's\r\n") + QString(70, QLatin1Char('s')));
    case TDesignKind::Method:
        return FormValue::identifier(componentName + p.Name());
    case TDesignKind::Binary:
        return FormValue::binary(QByteArray::fromHex("0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F2021"));
    case TDesignKind::Strings:
        return FormValue::list({FormValue::stringValue(QStringLiteral("one")), FormValue::stringValue(QString()),
                                FormValue::stringValue(QStringLiteral("three"))});
    case TDesignKind::Integers:
        return FormValue::list({FormValue::integerValue(64), FormValue::integerValue(-1)});
    case TDesignKind::Class:
        return std::nullopt;
    }
    return std::nullopt;
}

void setSamples(FormObject &object, const TDesignClass &cls, const QString &prefix, const QString &componentName,
                int depth, const QStringList &components)
{
    for (const TDesignProperty *p : cls.Properties()) {
        if (p->IsReadOnly() || p->Stored() == TDesignStored::Never)
            continue;
        const QString path = prefix.isEmpty() ? p->Name() : prefix + QLatin1Char('.') + p->Name();
        if (p->Kind() != TDesignKind::Class) {
            if (auto v = sampleValue(*p, componentName))
                object.setProperty(path, *v);
            continue;
        }
        const TDesignClass *type = p->ClassType();
        if (type->ClassRole() == TDesignClass::Role::Collection) {
            FormValue c = FormValue::emptyCollection();
            FormObject item;
            setSamples(item, *type->ItemClass(), QString(), componentName, depth + 1, components);
            c.collection.push_back(FormCollectionItem{{}, item.properties});
            c.collection.push_back(FormCollectionItem{});
            object.setProperty(path, c);
        } else if (type->IsComponent()) {
            // A reference to another component of the design, when one of a fitting class exists.
            for (const QString &name : components) {
                if (streamRegistry().ClassByName(name.section(QLatin1Char(':'), 1)).InheritsFrom(type->Name())) {
                    object.setProperty(path, FormValue::identifier(name.section(QLatin1Char(':'), 0, 0)));
                    break;
                }
            }
        } else if (depth < 3) {
            setSamples(object, *type, path, componentName, depth + 1, components);
        }
    }
}

FormObject component(const QString &name, const QString &className, const QStringList &components)
{
    FormObject o;
    o.name = name;
    o.className = className;
    setSamples(o, streamRegistry().ClassByName(className), QString(), name, 0, components);
    return o;
}

// A form holding one component of the class, with what it needs around it: a menu item inside
// a menu, a tab sheet inside a page control, a series inside a chart; and the components other
// properties can name.
FormObject designFor(const QString &className)
{
    const QStringList others = {QStringLiteral("PopupMenu1:CPopupMenu"), QStringLiteral("ImageList1:CImageList"),
                                QStringLiteral("DataSource1:CDataSource")};
    FormObject form;
    form.name = QStringLiteral("DesignForm");
    form.className = QStringLiteral("TDesignForm");
    form.setProperty(QStringLiteral("Left"), FormValue::integerValue(10));
    form.setProperty(QStringLiteral("Caption"), FormValue::stringValue(className));
    form.children.push_back(component(QStringLiteral("PopupMenu1"), QStringLiteral("CPopupMenu"), others));
    form.children.push_back(component(QStringLiteral("ImageList1"), QStringLiteral("CImageList"), others));
    form.children.push_back(component(QStringLiteral("DataSource1"), QStringLiteral("CDataSource"), others));
    FormObject subject = component(QStringLiteral("Subject1"), className, others);
    if (className == QLatin1String("CMainMenu") || className == QLatin1String("CPopupMenu")) {
        FormObject item = component(QStringLiteral("Item1"), QStringLiteral("CMenuItem"), others);
        item.children.push_back(component(QStringLiteral("Item2"), QStringLiteral("CMenuItem"), others));
        subject.children.push_back(item);
    } else if (className == QLatin1String("CPageControl")) {
        subject.children.push_back(component(QStringLiteral("Sheet1"), QStringLiteral("CTabSheet"), others));
    } else if (className == QLatin1String("CChart")) {
        subject.children.push_back(component(QStringLiteral("Series1"), QStringLiteral("TLineSeries"), others));
        subject.children.push_back(component(QStringLiteral("Series2"), QStringLiteral("TPieSeries"), others));
    } else if (className == QLatin1String("CNotebook")) {
        FormObject page = component(QString(), QStringLiteral("TPage"), others);
        subject.children.push_back(page);
    }
    form.children.push_back(subject);
    return form;
}

TEST(DesignStream, EveryPaletteClassComesBackByteForByte)
{
    int classes = 0;
    for (const TPalletePage &page : streamRegistry().PalettePages(true)) {
        for (const TPalleteItem &item : page.Items) {
            SCOPED_TRACE(item.ClassName.toStdString());
            FormObject design = designFor(item.ClassName);
            EXPECT_EQ(CheckDesign(design), QStringList());
            NormalizeDesign(design);
            const QByteArray text = writeFormText(design);
            if (qEnvironmentVariableIsSet("KORVEL_SHOW_DESIGN") && item.ClassName == qEnvironmentVariable("KORVEL_SHOW_DESIGN"))
                printf("%s", text.constData());
            EXPECT_TRUE(text.startsWith("object DesignForm: TDesignForm\r\n"));

            // Text: read, checked, ordered again and written: the same bytes.
            FormObject read = readFormText(text);
            EXPECT_EQ(CheckDesign(read), QStringList());
            NormalizeDesign(read);
            EXPECT_EQ(read, design);
            EXPECT_EQ(writeFormText(read), text);

            // Binary: the resource converts to the same text.
            const QByteArray binary = writeFormBinary(design, true);
            EXPECT_TRUE(isBinaryForm(binary));
            EXPECT_EQ(formBinaryToText(binary), text);
            ++classes;
        }
    }
    EXPECT_EQ(classes, 71);
}

TEST(DesignStream, DesignerWritesStoredRulesAndOrder)
{
    FormObject button;
    button.name = QStringLiteral("Button1");
    button.className = QStringLiteral("CButton");
    // Out of order, with defaults and a font the parent's font makes redundant.
    for (const auto &[name, value] : {std::pair{"ControlClass", "'User.Btn'"}, {"Caption", "'OK'"},
                                      {"TabOrder", "0"}, {"Enabled", "True"}, {"Font.Color", "clRed"},
                                      {"Font.Size", "9"}, {"Left", "8"}, {"Anchors", "[akLeft, akTop]"}})
        button.setProperty(QLatin1String(name), parseValue(QLatin1String(value)));
    FormObject form;
    form.name = QStringLiteral("DesignForm");
    form.className = QStringLiteral("TDesignForm");
    form.children.push_back(button);
    NormalizeDesign(form);
    EXPECT_EQ(writeFormText(form),
              "object DesignForm: TDesignForm\r\n"
              "  object Button1: CButton\r\n"
              "    Left = 8\r\n"
              "    Caption = 'OK'\r\n"
              "    TabOrder = 0\r\n"
              "    ControlClass = 'User.Btn'\r\n"
              "  end\r\n"
              "end\r\n");
    // With ParentFont off the font is written (its never-stored Size still is not).
    form.children.front().setProperty(QStringLiteral("ParentFont"), parseValue(QStringLiteral("False")));
    form.children.front().setProperty(QStringLiteral("Font.Color"), parseValue(QStringLiteral("clRed")));
    form.children.front().setProperty(QStringLiteral("Font.Size"), parseValue(QStringLiteral("9")));
    NormalizeDesign(form);
    QStringList paths;
    for (const FormProperty &p : form.children.front().properties)
        paths.append(p.name);
    EXPECT_EQ(paths, (QStringList{"Left", "Caption", "Font.Color", "ParentFont", "TabOrder", "ControlClass"}));
}

TEST(DesignStream, UnknownClassesAndPropertiesAreReported)
{
    const FormObject design = readFormText("object DesignForm: TDesignForm\r\n"
                                           "  Caption = 'x'\r\n"
                                           "  Bogus = 1\r\n"
                                           "  object Button1: CButton\r\n"
                                           "    Font.Nothing = 1\r\n"
                                           "  end\r\n"
                                           "  object W1: TWidgetFromElsewhere\r\n"
                                           "  end\r\n"
                                           "  object E1: TDBEdit\r\n"
                                           "    DataField = 'Name'\r\n"
                                           "  end\r\n"
                                           "end\r\n");
    EXPECT_EQ(CheckDesign(design), (QStringList{"DesignForm: property Bogus does not exist",
                                                "Button1: property Font.Nothing does not exist",
                                                "W1: class TWidgetFromElsewhere not found"}));
}

} // namespace
