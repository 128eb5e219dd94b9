// The custom editors of this system's components: the master fields dialog's list and its
// refusals, the button grid's column count that typing does not change, the serial ports offered
// sorted, the data set's logical name that cannot be typed, the notebook's page picked by its
// caption, and the chart series dialog with the naming and ordering under it.

#include "ide/designer/tests/designertestsupport.h"

#include "ide/designer/designereditors.h"
#include "platform/chart/customchart.h"
#include "platform/designer/designdialogs.h"
#include "platform/designer/designsurface.h"

#include <QListWidget>
#include <QImage>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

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
    // The chart's view on the design surface.
    TCustomChart *chartView(const QString &chart) { return qobject_cast<TCustomChart *>(b.d->DesignForm()->ViewOf(chart)); }
    DesignerBench b;
    QString master, source, detail;
};

// How many pixels of the image show the colour's hue, strongly enough that neither grey lines nor
// white or black count; a thin smoothed line keeps its hue where it loses its exact colour.
int pixelsOf(const QImage &image, const QColor &color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            const int distance = qAbs(p.hsvHue() - color.hsvHue());
            n += p.hsvSaturation() > 80 && p.value() > 60 && qMin(distance, 360 - distance) < 12 ? 1 : 0;
        }
    }
    return n;
}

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

TEST_F(DesignerEditors, NotebookActivePageIsPickedByCaption)
{
    const QString notebook = b.d->InsertComponent(QStringLiteral("CNotebook"), root(), QRect(8, 8, 150, 150));
    b.doc().Edit(QStringLiteral("page"), [&](FormObject &form) {
        for (FormObject &c : form.children) {
            if (c.name == notebook) {
                FormObject page;
                page.className = QStringLiteral("TPage");
                page.setProperty(QStringLiteral("Caption"), FormValue::stringValue(QStringLiteral("Second")));
                c.children.push_back(page);
            }
        }
    });
    TPropertyEditor *e = editor(notebook, "ActivePage");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Attributes(), unsigned(paValueList | paNotTyped));
    EXPECT_EQ(e->GetValues(), (QStringList{"Default", "Second"}));
    EXPECT_EQ(e->GetValue(), QStringLiteral("Default"));
    e->SetValue(QStringLiteral("Second"));
    EXPECT_EQ(TDesignDocument::IntegerOf(*b.doc().Find(notebook), QStringLiteral("PageIndex")), 1);
    EXPECT_EQ(editor(notebook, "ActivePage")->GetValue(), QStringLiteral("Second"));
    // The caption is never written: the page index is what the notebook keeps.
    EXPECT_EQ(b.doc().Find(notebook)->findProperty(QStringLiteral("ActivePage")), nullptr);
    EXPECT_THROW(editor(notebook, "ActivePage")->SetValue(QStringLiteral("Third")), EDravexUserError);
    EXPECT_EQ(TDesignDocument::IntegerOf(*b.doc().Find(notebook), QStringLiteral("PageIndex")), 1);

    // Without a notebook to read there is no page to name.
    TActivePageProperty loose(TDesignEditContext{});
    EXPECT_EQ(loose.GetValue(), QStringLiteral("Unknown"));
}

TEST(ChartSeriesImages, AreTheNearestKindAClassIsOrInheritsFrom)
{
    const struct {
        const char *cls;
        int image;
    } cases[] = {
        {"TLineSeries", 0},  {"TAreaSeries", 1},  {"TPointSeries", 2},   {"TBarSeries", 3},      {"THorizBarSeries", 4},
        {"TPieSeries", 5},   {"TChartShape", 6},  {"TFastLineSeries", 7}, {"TArrowSeries", 8},   {"TGanttSeries", 9},
        {"TBubbleSeries", 10}, {"TCustomSeries", 0}, {"TCustomBarSeries", 0}, {"TNoSuchSeries", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChartSeriesImage(QString::fromLatin1(c.cls)), c.image) << c.cls;
    ASSERT_EQ(ChartSeriesKinds().size(), 11);
    EXPECT_STREQ(ChartSeriesKinds().at(4).MenuText, "Horizontal Bar Series");
}

TEST_F(DesignerEditors, ChartSeriesTakeTheFirstFreeNameAndMoveWithinTheChart)
{
    const QString chart = b.d->InsertComponent(QStringLiteral("CChart"), root(), QRect(8, 8, 300, 200));
    EXPECT_EQ(AddChartSeries(b.doc(), chart, 0), QStringLiteral("LineSeries1"));
    EXPECT_EQ(AddChartSeries(b.doc(), chart, 0), QStringLiteral("LineSeries2"));
    EXPECT_EQ(AddChartSeries(b.doc(), chart, 6), QStringLiteral("ChartShape1"));
    EXPECT_EQ(AddChartSeries(b.doc(), chart, 11), QString());
    b.doc().DeleteComponents({QStringLiteral("LineSeries1")});
    EXPECT_EQ(AddChartSeries(b.doc(), chart, 0), QStringLiteral("LineSeries1"));
    EXPECT_EQ(ChartSeriesNames(b.doc(), chart), (QStringList{"LineSeries2", "ChartShape1", "LineSeries1"}));
    EXPECT_EQ(b.doc().Find(QStringLiteral("ChartShape1"))->className, QStringLiteral("TChartShape"));

    EXPECT_FALSE(MoveChartSeries(b.doc(), chart, QStringLiteral("LineSeries2"), -1));
    EXPECT_FALSE(MoveChartSeries(b.doc(), chart, QStringLiteral("LineSeries1"), +1));
    EXPECT_FALSE(MoveChartSeries(b.doc(), chart, QStringLiteral("Nothing"), +1));
    EXPECT_TRUE(MoveChartSeries(b.doc(), chart, QStringLiteral("LineSeries1"), -1));
    EXPECT_EQ(ChartSeriesNames(b.doc(), chart), (QStringList{"LineSeries2", "LineSeries1", "ChartShape1"}));
    // The series travel with the chart's design text in their new order.
    const QByteArray text = b.doc().DesignText();
    EXPECT_LT(text.indexOf("LineSeries2: TLineSeries"), text.indexOf("LineSeries1: TLineSeries"));
    EXPECT_LT(text.indexOf("LineSeries1: TLineSeries"), text.indexOf("ChartShape1: TChartShape"));
}

TEST_F(DesignerEditors, SeriesListDialogAddsDeletesAndReorders)
{
    const QString chart = b.d->InsertComponent(QStringLiteral("CChart"), root(), QRect(8, 8, 300, 200));
    TPropertyEditor *e = editor(chart, "SeriesList");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetValue(), QStringLiteral("(TMChartSeriesList)"));
    EXPECT_EQ(e->Attributes(), unsigned(paDialog | paNotTyped));

    QStringList rows, menu;
    QString selectedAfterDown;
    TDesignDialogs::Exec = [&](QDialog &dialog) {
        auto &d = static_cast<TSeriesListEditor &>(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Series List Editor"));
        for (QAction *a : d.AddSeries->menu()->actions())
            menu.append(a->text());
        d.AddSeries->menu()->actions().at(0)->trigger(); // LineSeries1
        d.AddSeries->menu()->actions().at(3)->trigger(); // BarSeries1
        d.AddSeries->menu()->actions().at(0)->trigger(); // LineSeries2
        EXPECT_EQ(d.Selected(), QStringLiteral("LineSeries2")); // a new series is selected

        d.SeriesList->setCurrentItem(d.SeriesList->topLevelItem(0));
        d.UpClick(); // already first
        d.DownClick();
        selectedAfterDown = d.Selected();
        d.SeriesList->setCurrentItem(d.SeriesList->topLevelItem(2));
        d.DownClick(); // already last
        d.DeleteSeriesBtnClick();
        for (int i = 0; i < d.SeriesList->topLevelItemCount(); ++i)
            rows.append(d.SeriesList->topLevelItem(i)->text(0) + QLatin1Char(' ') + d.SeriesList->topLevelItem(i)->text(1));
        return int(QDialog::Accepted);
    };
    e->Edit();
    EXPECT_EQ(menu.size(), 11);
    EXPECT_EQ(menu.value(0), QStringLiteral("Line Series"));
    EXPECT_EQ(menu.value(10), QStringLiteral("Bubble Series"));
    EXPECT_EQ(selectedAfterDown, QStringLiteral("LineSeries1"));
    EXPECT_EQ(rows, (QStringList{"TBarSeries BarSeries1", "TLineSeries LineSeries1"}));
    EXPECT_EQ(ChartSeriesNames(b.doc(), chart), (QStringList{"BarSeries1", "LineSeries1"}));
    EXPECT_EQ(b.doc().Find(QStringLiteral("LineSeries2")), nullptr);
}

TEST_F(DesignerEditors, DesignedChartDrawsEverySeriesWithSampleValuesThatTheDesignDoesNotKeep)
{
    const QString chart = b.d->InsertComponent(QStringLiteral("CChart"), root(), QRect(8, 8, 400, 250));
    ASSERT_NE(chartView(chart), nullptr);
    EXPECT_EQ(chartView(chart)->SeriesCount(), 0);
    const QColor first = chart::paintColor(chart::paletteColor(0)), second = chart::paintColor(chart::paletteColor(1));
    const QImage empty = chartView(chart)->grab().toImage();
    EXPECT_EQ(pixelsOf(empty, first), 0);
    EXPECT_EQ(pixelsOf(empty, second), 0);

    TDesignDialogs::Exec = [&](QDialog &dialog) {
        auto &d = static_cast<TSeriesListEditor &>(dialog);
        d.AddSeries->menu()->actions().at(3)->trigger(); // BarSeries1
        d.AddSeries->menu()->actions().at(0)->trigger(); // LineSeries1
        return int(QDialog::Accepted);
    };
    editor(chart, "SeriesList")->Edit();
    QApplication::processEvents();

    TCustomChart *view = chartView(chart);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->SeriesCount(), 2);
    EXPECT_EQ(view->Series(0)->objectName(), QStringLiteral("BarSeries1"));
    EXPECT_EQ(view->Series(0)->kind(), chart::SeriesKind::Bar);
    EXPECT_EQ(view->Series(1)->objectName(), QStringLiteral("LineSeries1"));
    EXPECT_EQ(view->Series(1)->kind(), chart::SeriesKind::Line);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(view->Series(i)->Count(), 12);
        EXPECT_GT(view->Series(i)->MaxYValue(), view->Series(i)->MinYValue()); // values, not one flat line
    }
    // Both series are drawn inside the plot (the legend aside): the bars fill an area in the first
    // colour, the line a trace in the second.
    const QImage drawn = view->grab().toImage();
    ASSERT_FALSE(view->ChartRect().isEmpty());
    const QImage plot = drawn.copy(view->ChartRect());
    EXPECT_GT(pixelsOf(plot, first), 1000);
    EXPECT_GT(pixelsOf(plot, second), 100);

    // The design keeps the series and their order, never their values.
    const QString text = b.block(chart);
    EXPECT_LT(text.indexOf(QStringLiteral("BarSeries1: TBarSeries")), text.indexOf(QStringLiteral("LineSeries1: TLineSeries")));
    EXPECT_FALSE(text.contains(QStringLiteral("Values"), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Data"), Qt::CaseInsensitive)) << text.toStdString();

    // Reordering and deleting in the design reach the drawing.
    ASSERT_TRUE(MoveChartSeries(b.doc(), chart, QStringLiteral("LineSeries1"), -1));
    ASSERT_EQ(chartView(chart)->SeriesCount(), 2);
    EXPECT_EQ(chartView(chart)->Series(0)->objectName(), QStringLiteral("LineSeries1"));
    b.doc().DeleteComponents({QStringLiteral("LineSeries1")});
    ASSERT_EQ(chartView(chart)->SeriesCount(), 1);
    EXPECT_EQ(chartView(chart)->Series(0)->kind(), chart::SeriesKind::Bar);
}

TEST_F(DesignerEditors, DesignedChartShowsEachKindTheEditorOffers)
{
    const QString chart = b.d->InsertComponent(QStringLiteral("CChart"), root(), QRect(8, 8, 400, 250));
    const int kinds = int(ChartSeriesKinds().size());
    for (int tag = 0; tag < kinds; ++tag)
        ASSERT_FALSE(AddChartSeries(b.doc(), chart, tag).isEmpty()) << tag;
    // A series block the chart has no class for draws as the kind it comes from.
    b.doc().Edit(QStringLiteral("Add series"), [&](FormObject &form) {
        for (FormObject &child : form.children) {
            if (child.name == chart) {
                FormObject base;
                base.className = QStringLiteral("TCustomBarSeries");
                base.name = QStringLiteral("Custom1");
                child.children.push_back(base);
            }
        }
    });
    TCustomChart *view = chartView(chart);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->SeriesCount(), kinds + 1);
    for (int tag = 0; tag < kinds; ++tag) {
        const TChartSeries *series = view->Series(tag);
        EXPECT_EQ(int(series->kind()), tag) << ChartSeriesKinds().at(tag).ClassName;
        EXPECT_EQ(series->className(), QString::fromLatin1(ChartSeriesKinds().at(tag).ClassName));
        // A shape's points are its two corners.
        EXPECT_EQ(series->Count(), series->kind() == chart::SeriesKind::Shape ? 2 : 12) << ChartSeriesKinds().at(tag).ClassName;
    }
    EXPECT_EQ(view->Series(kinds)->objectName(), QStringLiteral("Custom1"));
    EXPECT_EQ(view->Series(kinds)->kind(), chart::SeriesKind::Line);
    EXPECT_FALSE(view->grab().isNull());
}

} // namespace
} // namespace designereditorstest
