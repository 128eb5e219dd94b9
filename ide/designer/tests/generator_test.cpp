// The form-to-class generator's rules that the golden designs do not show by themselves: values
// that would not be literals or names in server code, refusals that leave the class as it was,
// event methods, splitting long methods, and the small readers of design text.

#include "ide/designer/dfmanalyzer.h"
#include "ide/designer/tests/designertesting.h"

#include "core/errors.h"

#include <gtest/gtest.h>

namespace {

void prepareFormClass(TCacheClass &cls, const QString &name = QStringLiteral("Test.Form"))
{
    designertest::prepareOffline(cls, name);
}

QByteArray form(const QByteArray &body)
{
    return "object DesignForm: TDesignForm\r\n  Left = 0\r\n" + body + "end\r\n";
}

QByteArray button(const QByteArray &properties, const QByteArray &name = "Button1", const QByteArray &cls = "CButton")
{
    return "  object " + name + ": " + cls + "\r\n" + properties + "  end\r\n";
}

QStringList code(TCacheClass &cls, const char *method)
{
    const TCacheMethod *m = cls.FindLoadedMethod(QString::fromLatin1(method));
    return m ? m->Implementation : QStringList{QStringLiteral("<missing>")};
}

// A snapshot of what the generator may change, to see that a refused run changed nothing.
QString snapshot(const TCacheClass &cls)
{
    QString s;
    for (const TCacheMethod &m : cls.Methods)
        s += m.Name + QLatin1Char('(') + m.FormalSpec + QStringLiteral("):") + m.Implementation.join(QLatin1Char('|')) + QLatin1Char('\n');
    for (const TCacheProperty &p : cls.Properties)
        s += p.Name + QLatin1Char(':') + p.Type + QLatin1Char('\n');
    s += QString::number(cls.Resources.size());
    return s;
}

// Every kind of value the generator puts into server code is checked; a value that would be
// anything but a literal or a plain name there is refused with a message naming it, and the
// class is left exactly as it was.
TEST(Generator, ValuesThatWouldInjectCodeAreRefusedAndTheClassStaysAsItWas)
{
    const struct {
        QByteArray design;
        const char *named; // the value the message names
    } cases[] = {
        {form(button("    Default = True\"),x=$$Kill()\r\n")), "True\"),x=$$Kill()"},                 // enumeration
        {form("  Color = clRed)_$$Kill(\r\n"), "clRed)_$$Kill("},                                     // identifier
        {form(button("    Cursor = 1+1\r\n")), "1+1"},                                                // integer
        {form("  object E1: CEdit\r\n    PasswordChar = '\"'_x\r\n  end\r\n"), "'\"'_x"},              // char
        {form("  object N1: CNumberEdit\r\n    Value = 1_$$Kill()\r\n  end\r\n"), "1_$$Kill()"},      // float
        {form(button("    Caption = 'open\r\n")), "'open"},                                         // string
        {form(button("    Anchors = [akLeft, \"x\"]\r\n")), "[akLeft, \"x\"]"},                       // set
        {form(button("    PopupMenu = P1).Kill(\r\n")), "P1).Kill("},                                 // reference
        {form(button("    OnClick = Go\")_$$Kill(\"\r\n")), "Go\")_$$Kill(\""},                        // event method
        {form(button("    OnClick = Button1_Click\r\n")), "Button1_Click"},                           // "_" concatenates
        {form(button("    ControlClass = 'User.Btn).Kill(x'\r\n")), "'User.Btn).Kill(x'"},            // ControlClass
        {form(button("    ControlClass = User.Btn\r\n")), "User.Btn"},                                // not a literal
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.design.constData());
        TCacheClass cls;
        prepareFormClass(cls);
        cls.AddMethod(QStringLiteral("Initialization"))->Implementation = {QStringLiteral(" q")};
        const QString before = snapshot(cls);
        try {
            TDFMAnalyzer(c.design, true, false).GenerateFormCode(cls, true);
            ADD_FAILURE() << "generated";
        } catch (const EDravexUserError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.named))) << e.message().toStdString();
        }
        EXPECT_EQ(snapshot(cls), before);
    }
    // Component names become properties and stand in code.
    for (const QByteArray &name : {QByteArray("Bad_Name"), QByteArray("X1")}) {
        TCacheClass cls;
        prepareFormClass(cls);
        const QByteArray design = form(button("    Left = 1\r\n", name));
        if (name == "X1") {
            EXPECT_NO_THROW(TDFMAnalyzer(design, true, false).GenerateFormCode(cls, false));
            continue;
        }
        try {
            TDFMAnalyzer(design, true, false).GenerateFormCode(cls, false);
            ADD_FAILURE() << "generated";
        } catch (const EDravexUserError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("Bad_Name")));
        }
    }
}

TEST(Generator, UnknownClassStopsBeforeTheClassChanges)
{
    TCacheClass cls;
    prepareFormClass(cls);
    TDFMAnalyzer(form(button("    Caption = 'One'\r\n")), true, false).GenerateFormCode(cls, false);
    const QString generated = snapshot(cls);
    const QByteArray design = form(button("    Caption = 'Two'\r\n") + button("    Left = 1\r\n", "W1", "TWidgetFromElsewhere"));
    EXPECT_THROW(TDFMAnalyzer(design, true, false).GenerateFormCode(cls, false), EDesignRegistryError);
    EXPECT_EQ(snapshot(cls), generated);
    EXPECT_TRUE(code(cls, "Initialization").join(QLatin1Char('\n')).contains(QLatin1String("\"One\"")));
}

TEST(Generator, ValueConversions)
{
    TCacheClass cls;
    prepareFormClass(cls);
    const QByteArray design = form("  Caption = 'Line'#13#10'Two \"quoted\"'\r\n"
                                   "  Hint = \r\n"
                                   "    'joined over ' +\r\n"
                                   "    'lines'\r\n"
                                   "  object N1: CNumberEdit\r\n"
                                   "    MaxValue = 2.5\r\n"
                                   "    Value = -1E3\r\n"
                                   "  end\r\n"
                                   "  object T1: CTreeView\r\n"
                                   "    Items.Data = {\r\n"
                                   "      0102}\r\n"
                                   "    Unknown.Strings = (\r\n"
                                   "      'Width = 9')\r\n"
                                   "    Indent = 5\r\n"
                                   "  end\r\n");
    TDFMAnalyzer(design, true, false).GenerateFormCode(cls, false);
    const QStringList init = code(cls, "Initialization");
    EXPECT_TRUE(init.contains(QStringLiteral(" d %this.Form.SetMultiProperty($lb(\"Left\",\"Caption\",\"Hint\"),"
                                             "$lb(0,\"Line\"_$c(13,10)_\"Two \"\"quoted\"\"\",\"joined over lines\"),$lb(0,0,0))")))
        << init.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(init.contains(QStringLiteral(" d %this.N1.SetMultiProperty($lb(\"MaxValue\",\"Value\"),$lb(2.5,-1E3),$lb(0,0))")));
    // Binary data nothing uses and an unknown property written over several lines are passed
    // over whole: none of their lines is read as a property of the tree view.
    EXPECT_TRUE(init.contains(QStringLiteral(" d %this.T1.SetMultiProperty($lb(\"Indent\"),$lb(5),$lb(0))")))
        << init.join(QLatin1Char('\n')).toStdString();
}

TEST(Generator, EventMethodsAreCreatedOrTheirHeadersRefreshed)
{
    const QByteArray design = form(button("    OnClick = ButtonClick\r\n    OnKeyDown = ButtonKeyDown\r\n"));
    TCacheClass cls;
    prepareFormClass(cls);
    TCacheMethod *existing = cls.AddMethod(QStringLiteral("ButtonKeyDown"));
    existing->FormalSpec = QStringLiteral("Args:%String");
    existing->Implementation = {QStringLiteral(" ; Args format: $lb(Old)"), QStringLiteral(" n Old"),
                                QStringLiteral(" ;Begining of user code"), QStringLiteral(" s Key=0"),
                                QStringLiteral(" ;End of user code"), QStringLiteral(" q")};
    // Saving from the designer: the existing method's header is made anew, its code kept; the
    // missing one is not created.
    TDFMAnalyzer(design, true, false).GenerateFormCode(cls, false);
    EXPECT_EQ(cls.FindLoadedMethod(QStringLiteral("ButtonClick")), nullptr);
    EXPECT_EQ(existing->Implementation,
              (QStringList{" ; Args format: $lb(Sender,Key,Shift)", " n Sender,Key,Shift",
                           " s Sender=##class(%TMPersistent).GetObjOref($lg(Args,1))", " s Key=$lg(Args,2)",
                           " s Shift=$lg(Args,3)", " ;Beginning of user code", " s Key=0", " ;End of user code", " q"}));
    // The wizard and the imports create what is missing.
    TDFMAnalyzer(design, true, false).GenerateFormCode(cls, true);
    ASSERT_NE(cls.FindLoadedMethod(QStringLiteral("ButtonClick")), nullptr);
    EXPECT_EQ(code(cls, "ButtonClick"),
              (QStringList{" ; Args format: $lb(Sender)", " n Sender", " s Sender=##class(%TMPersistent).GetObjOref($lg(Args,1))",
                           " ;Beginning of user code", " ;End of user code", " s Args=$lb(Sender)", " q"}));
    EXPECT_EQ(cls.FindLoadedMethod(QStringLiteral("ButtonClick"))->FormalSpec, QStringLiteral("Args:%String"));
}

TEST(Generator, ArgsUnpackingByParameterKind)
{
    QStringList lines = {QStringLiteral(" s x=1")};
    const TDesignEventType *picklist = TDesignRegistry::instance().FindEventType(u"TPicklistEvent");
    EXPECT_EQ(BuildArgsUnpacking(*picklist, lines), QStringLiteral("Sender,ACol,ARow,PickList"));
    EXPECT_EQ(lines, (QStringList{" ; Args format: $lb(Sender,ACol,ARow,PickList)", " n Sender,ACol,ARow,PickList",
                                  " s Sender=##class(%TMPersistent).GetObjOref($lg(Args,1))", " s ACol=$lg(Args,2)",
                                  " s ARow=$lg(Args,3)", " s PickList=$lg(Args,4)", " ;Beginning of user code",
                                  " s x=1"}));
    // Registered classes travel as references; an event without parameters unpacks nothing.
    QStringList lv;
    BuildArgsUnpacking(*TDesignRegistry::instance().FindEventType(u"TLVColumnClickEvent"), lv);
    EXPECT_EQ(lv.at(3), QStringLiteral(" s Column=##class(%TMPersistent).GetObjOref($lg(Args,2))"));
    QStringList none;
    TCacheClass cls;
    prepareFormClass(cls);
    CreateEventMethod(cls, QStringLiteral("Began"), *TDesignRegistry::instance().FindEventType(u"TBeginDocEvent"));
    EXPECT_EQ(code(cls, "Began"), (QStringList{" ; Args format: $lb()", " ;Beginning of user code",
                                                " ;End of user code", " q"}));
    EXPECT_THROW(CreateEventMethod(cls, QStringLiteral("x y"), *picklist), EDravexUserError);
}

// A method is split once its code passes the limit: a code of exactly the limit stays whole, one
// more character moves the rest into Name1, chained with " d ..Name1(args)" and " q".
TEST(Generator, LongMethodsSplitAtTheLimit)
{
    auto methodOf = [](qint64 total) {
        // Lines of 998 characters (1000 with CR LF), the last one making up the total.
        QStringList lines;
        qint64 left = total - 4; // " q" and CR LF
        while (left > 0) {
            const qint64 n = std::min<qint64>(left, 1000) - 2;
            lines.append(QString(qsizetype(n), QLatin1Char('x')));
            left -= n + 2;
        }
        lines.append(QStringLiteral(" q"));
        return lines;
    };
    for (const qint64 total : {TDFMAnalyzer::MethodPartLimit, TDFMAnalyzer::MethodPartLimit + 1}) {
        SCOPED_TRACE(total);
        TCacheClass cls;
        prepareFormClass(cls);
        TCacheMethod *m = cls.AddMethod(QStringLiteral("Initialization"));
        m->FormalSpec = QStringLiteral("initvalue:%String");
        m->Implementation = methodOf(total);
        qint64 size = 0;
        for (const QString &l : m->Implementation)
            size += l.size() + 2;
        ASSERT_EQ(size, total);
        const qsizetype lineCount = m->Implementation.size();
        TDFMAnalyzer::SplitLongMethod(cls, m, QStringLiteral("initvalue"));
        if (total == TDFMAnalyzer::MethodPartLimit) {
            EXPECT_EQ(cls.FindLoadedMethod(QStringLiteral("Initialization1")), nullptr);
            EXPECT_EQ(m->Implementation.size(), lineCount);
            continue;
        }
        const TCacheMethod *part = cls.FindLoadedMethod(QStringLiteral("Initialization1"));
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(m->Implementation.mid(m->Implementation.size() - 2),
                  (QStringList{" d ..Initialization1(initvalue)", " q"}));
        EXPECT_EQ(part->Implementation, QStringList{QStringLiteral(" q")});
        EXPECT_EQ(part->FormalSpec, QStringLiteral("initvalue:%String"));
        EXPECT_EQ(part->PublicList, QStringLiteral("MApplication"));
        EXPECT_EQ(cls.FindLoadedMethod(QStringLiteral("Initialization2")), nullptr);
    }
}

TEST(Generator, SmallReadersOfDesignText)
{
    const QByteArray design = "object Form1: TForm1\r\n"
                              "  object R1: CFReport\r\n"
                              "    Data = 'Sales'\r\n"
                              "    ReportForm = 'Monthly'\r\n"
                              "  end\r\n"
                              "  object P1: CPanel\r\n"
                              "    object R2: CFReport\r\n"
                              "      ReportForm = 'It''s weekly'\r\n"
                              "    end\r\n"
                              "    ReportForm = 'NotAReport'\r\n"
                              "  end\r\n"
                              "end\r\n";
    TDFMAnalyzer a(design, true, false);
    EXPECT_EQ(a.GetFormClassName(), QStringLiteral("TForm1"));
    QStringList reports;
    a.ListReportForms(reports);
    EXPECT_EQ(reports, (QStringList{"Monthly", "It's weekly"}));
}

} // namespace
