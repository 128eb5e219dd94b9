// End to end from the design surface: a form is designed as a developer designs it (components
// inserted, properties typed into the inspector, an event handler made by a double click on its
// event), saved into its class, generated, saved and compiled on the test server, and played by
// the run-time engine, which shows what was designed and runs the handler on a click.

#include "ide/designer/dfmanalyzer.h"
#include "ide/designer/tests/designertestsupport.h"

#include "core/helpers.h"
#include "ide/classmodel/classcompile.h"
#include "runtime/engine/tests/playfixture.h"

#include <QLineEdit>
#include <QPushButton>

namespace designplaytest {
namespace {

class DesignedFormPlay : public playtest::PlayTest {
protected:
    using PlayTest::eval;
    using PlayTest::formOf;
    using PlayTest::widgetOf;
};

TEST_F(DesignedFormPlay, FormDesignedOnTheSurfacePlaysInTheEngine)
{
    TCacheClass cls;
    cls.Connection = &mcc();
    cls.SetClassName(QStringLiteral("Test.Surface"));
    cls.Super = QStringLiteral("%TMFormClass");
    cls.IsForm = true;
    cls.Loaded = true;
    designersupport::TestHost host;
    TFormDesigner d(host);
    host.designer = &d;
    d.LoadDesignIntoDesigner(&cls);
    TInspectorModel &inspector = d.ObjectInspector()->Model();
    auto set = [&inspector](const char *property, const QString &text) {
        const QModelIndex row = inspector.IndexOf(QString::fromLatin1(property)).siblingAtColumn(1);
        ASSERT_TRUE(row.isValid()) << property;
        ASSERT_TRUE(inspector.SetValueText(row, text)) << property;
    };

    const QString root = d.Document().Root().name;
    d.SelectComponents({root});
    set("Caption", QStringLiteral("Designed on the surface"));
    set("ClientWidth", QStringLiteral("360"));
    const QString edit = d.InsertComponent(QStringLiteral("CEdit"), root, QRect(16, 16, 0, 0));
    set("Text", QStringLiteral("typed"));
    set("MaxLength", QStringLiteral("20"));
    const QString button = d.InsertComponent(QStringLiteral("CButton"), root, QRect(152, 16, 0, 0));
    set("Caption", QStringLiteral("Go"));
    d.ObjectInspector()->SetCurrentTab(1);
    ASSERT_TRUE(inspector.RunActivate(inspector.IndexOf(QStringLiteral("OnClick")).siblingAtColumn(1)));
    d.ObjectInspector()->SetCurrentTab(0);
    // The developer's code in the handler the double click made.
    TCacheMethod *handler = cls.FindLoadedMethod(QStringLiteral("Button1Click"));
    ASSERT_NE(handler, nullptr);
    handler->Implementation.insert(UserCodeStart(handler->Implementation) + 1,
                                   QStringLiteral(" s ..Edit1.Text=\"clicked \"_..Edit1.Text"));

    d.SaveDesignerIntoClass();
    EXPECT_TRUE(cls.Modified);
    TDFMAnalyzer analyzer(cls.DesignBytes(), true, false);
    analyzer.GenerateFormCode(cls, false);
    ASSERT_TRUE(cls.SaveClassToServer());
    QStringList output;
    mcc().OnTerminalOutput = [&output](TMConnect *, const QByteArray &text) { output.append(QString::fromLatin1(text)); };
    ASSERT_TRUE(CompileClassList(mcc(), QStringLiteral("Test.Surface"), QStringLiteral("ck"))) << output.join(QString()).toStdString();
    mcc().OnTerminalOutput = nullptr;

    StartClassSteps(*dm, QStringLiteral("Test.Surface"), QString());
    execute("s MApplication.ClientState=\"Loading\",MApplication.ClientState=\"Wait\"");
    TMForm *form = formOf("KRVMainForm.Form");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Text(), QStringLiteral("Designed on the surface"));
    EXPECT_EQ(form->Form()->width(), 360);
    auto *editView = widgetOf<QLineEdit>("KRVMainForm." + edit.toLatin1());
    auto *buttonView = widgetOf<QPushButton>("KRVMainForm." + button.toLatin1());
    ASSERT_TRUE(editView && buttonView);
    EXPECT_EQ(editView->text(), QStringLiteral("typed"));
    EXPECT_EQ(editView->maxLength(), 20);
    EXPECT_EQ(editView->geometry(), QRect(16, 16, 121, 21));
    EXPECT_EQ(buttonView->text(), QStringLiteral("Go"));
    EXPECT_EQ(buttonView->geometry(), QRect(152, 16, 75, 25));
    // The designed widgets look alike on the surface and in the engine.
    EXPECT_EQ(qobject_cast<QLineEdit *>(d.DesignForm()->ViewOf(edit))->text(), editView->text());
    form->Form()->show();
    playtest::click(buttonView);
    EXPECT_EQ(editView->text(), QStringLiteral("clicked typed"));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace designplaytest
