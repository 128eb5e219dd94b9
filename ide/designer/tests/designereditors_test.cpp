// The custom editors of this system's components: the master fields dialog's list and its
// refusals, the button grid's column count that typing does not change, the serial ports offered
// sorted, and the data set's logical name that cannot be typed.

#include "ide/designer/tests/designertestsupport.h"

#include "ide/designer/designereditors.h"
#include "platform/designer/designdialogs.h"

#include <QListWidget>

namespace designereditorstest {
namespace {

using designersupport::DesignerBench;

class DesignerEditors : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Another test may have emptied the registry.
        TPropertyEditorRegistry::instance().Clear();
        RegisterKorvelDesignerEditors(TPropertyEditorRegistry::instance());
    }
    void TearDown() override { TDesignDialogs::Exec = nullptr; }
    QString root() { return b.doc().Root().name; }
    TInspectorModel &model() { return b.d->ObjectInspector()->Model(); }
    TPropertyEditor *editor(const QString &component, const char *property)
    {
        b.d->SelectComponents({component});
        return model().EditorAt(model().IndexOfPath({QString::fromLatin1(property)}).siblingAtColumn(1));
    }
    QString stored(const QString &component, const char *property)
    {
        const FormObject *block = b.doc().Find(component);
        const FormProperty *p = block ? block->findProperty(QString::fromLatin1(property)) : nullptr;
        return p ? p->value.text : QStringLiteral("<none>");
    }
    // A detail data set on a master with the fields Id, Name, City.
    void masterAndDetail(bool withSource, bool withMaster, const QStringList &fields = {"Id", "Name", "City"})
    {
        master = b.d->InsertComponent(QStringLiteral("CDataSet"), root(), QRect(8, 8, 0, 0));
        source = b.d->InsertComponent(QStringLiteral("CDataSource"), root(), QRect(40, 8, 0, 0));
        detail = b.d->InsertComponent(QStringLiteral("CDataSet"), root(), QRect(72, 8, 0, 0));
        FormValue defs = FormValue::emptyCollection();
        for (const QString &f : fields) {
            FormCollectionItem item;
            item.properties.push_back({QStringLiteral("FieldName"), FormValue::stringValue(f)});
            defs.collection.push_back(item);
        }
        if (!fields.isEmpty())
            b.doc().SetProperty({master}, QStringLiteral("FieldDefs"), defs);
        if (withMaster)
            b.doc().SetProperty({source}, QStringLiteral("DataSet"), FormValue::identifier(master));
        if (withSource)
            b.doc().SetProperty({detail}, QStringLiteral("MasterSource"), FormValue::identifier(source));
    }
    DesignerBench b;
    QString master, source, detail;
};

TEST_F(DesignerEditors, MasterFieldsListsTheMastersFieldsAndWritesTheTickedOnes)
{
    masterAndDetail(true, true);
    b.doc().SetProperty({detail}, QStringLiteral("MasterFields"), FormValue::stringValue(QStringLiteral("City,Gone,Id")));
    TPropertyEditor *e = editor(detail, "MasterFields");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetValue(), QStringLiteral("(MasterFields)"));
    EXPECT_TRUE(e->Attributes() & paDialog);
    EXPECT_TRUE(e->Attributes() & paNotTyped);

    const TMasterFieldsChoice choice = MasterFieldsChoice(b.doc(), detail);
    EXPECT_EQ(choice.Fields, (QStringList{"Id", "Name", "City"}));
    EXPECT_EQ(choice.Checked, (QStringList{"Id", "City"})); // the name the master lacks is dropped

    // Cancel changes nothing; OK writes the ticked names in list order.
    TDesignDialogs::Exec = [](QDialog &) { return int(QDialog::Rejected); };
    e->Edit();
    EXPECT_EQ(stored(detail, "MasterFields"), QStringLiteral("City,Gone,Id"));
    TDesignDialogs::Exec = [](QDialog &dialog) {
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("CheckListBox1"));
        list->item(1)->setCheckState(Qt::Checked);
        return int(QDialog::Accepted);
    };
    editor(detail, "MasterFields")->Edit();
    EXPECT_EQ(stored(detail, "MasterFields"), QStringLiteral("Id,Name,City"));
}

TEST_F(DesignerEditors, MasterFieldsRefusesAMissingSourceOrMaster)
{
    masterAndDetail(false, true);
    b.prompts->clearRecords();
    bool ran = false;
    TDesignDialogs::Exec = [&ran](QDialog &) {
        ran = true;
        return int(QDialog::Accepted);
    };
    editor(detail, "MasterFields")->Edit();
    EXPECT_FALSE(ran);
    EXPECT_EQ(b.promptTexts(), QStringList{QStringLiteral("MasterSource property is empty.")});
    // A source without a data set.
    b.doc().SetProperty({detail}, QStringLiteral("MasterSource"), FormValue::identifier(source));
    b.doc().SetProperty({source}, QStringLiteral("DataSet"), std::nullopt);
    b.prompts->clearRecords();
    editor(detail, "MasterFields")->Edit();
    EXPECT_FALSE(ran);
    EXPECT_EQ(b.promptTexts(), QStringList{QStringLiteral("MasterSource property should point to dataset object.")});
    EXPECT_EQ(stored(detail, "MasterFields"), QStringLiteral("<none>"));
}

TEST_F(DesignerEditors, AMasterWithoutFieldsGivesAnEmptyList)
{
    masterAndDetail(true, true, {});
    b.doc().SetProperty({detail}, QStringLiteral("MasterFields"), FormValue::stringValue(QStringLiteral("Id")));
    EXPECT_TRUE(MasterFieldsChoice(b.doc(), detail).Fields.isEmpty());
    TDesignDialogs::Exec = [](QDialog &) { return int(QDialog::Accepted); };
    editor(detail, "MasterFields")->Edit();
    EXPECT_EQ(stored(detail, "MasterFields"), QString());
}

TEST_F(DesignerEditors, ColumnCountPortAndLogicalName)
{
    const QString grid = b.d->InsertComponent(QStringLiteral("CButtonGrid"), root(), QRect(8, 8, 200, 100));
    TPropertyEditor *count = editor(grid, "ColCount");
    ASSERT_NE(count, nullptr);
    const QString before = count->GetValue();
    count->SetValue(QStringLiteral("9"));
    EXPECT_EQ(editor(grid, "ColCount")->GetValue(), before);

    const QString port = b.d->InsertComponent(QStringLiteral("CComPort"), root(), QRect(220, 8, 0, 0));
    TComPortProperty::AvailablePorts = [] { return QStringList{"/dev/ttyUSB0", "/dev/ttyS1", "/dev/ttyS0"}; };
    TPropertyEditor *ports = editor(port, "Port");
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(ports->GetValues(), (QStringList{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"}));
    EXPECT_TRUE(ports->Attributes() & paValueList);
    ports->SetValue(QStringLiteral("/dev/ttyS1"));
    EXPECT_EQ(stored(port, "Port"), QStringLiteral("/dev/ttyS1"));

    const QString dataSet = b.d->InsertComponent(QStringLiteral("CDataSet"), root(), QRect(260, 8, 0, 0));
    TPropertyEditor *logical = editor(dataSet, "LogicalName");
    ASSERT_NE(logical, nullptr);
    EXPECT_EQ(logical->Attributes(), unsigned(paNotTyped));
    logical->SetValue(QStringLiteral("Typed"));
    EXPECT_EQ(stored(dataSet, "LogicalName"), QStringLiteral("<none>"));
}

} // namespace
} // namespace designereditorstest
