// The sample namespace's report demo: its form loads the template "People" from ^BLOB and its
// Preview button prepares the report over the people of Sample.Person and shows it.
#include "runtime/engine/tests/playfixture.h"

#include "platform/report/reportpreview.h"
#include "platform/report/reportprepared.h"
#include "runtime/objects/dialogobjects.h"
#include "runtime/reports/mfreport.h"

#include <QDir>
#include <QPixmap>

namespace reportdemo_test {
namespace {

class ReportDemoTest : public playtest::PlayTest {};

TEST_F(ReportDemoTest, ThePreviewButtonShowsThePeopleReport)
{
    EnsureApplication(*dm, dm.get());
    execute("s F=##class(Sample.ReportDemo).%New($lb(MApplication.Address,0))");
    auto *report = dynamic_cast<TMFReport *>(HandleRegistry::find(eval("F.Report.Address").toInt()));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(eval("F.Report.ReportForm"), "People");
    ASSERT_NE(report->ReportRef().FindObject("PersonName"), nullptr);

    int shown = 0;
    const DialogRunner previous = setDialogRunner([&](QDialog &dialog) {
        auto *preview = qobject_cast<TfrPreviewForm *>(&dialog);
        ASSERT_NE(preview, nullptr);
        ++shown;
        EXPECT_EQ(preview->windowTitle(), QStringLiteral("People"));
        // KORVEL_SCREENSHOT names a folder for a picture of the preview.
        if (qEnvironmentVariableIsSet("KORVEL_SCREENSHOT")) {
            preview->resize(760, 600);
            preview->show();
            preview->setZoom(TfrPreviewForm::ZoomPageWidth);
            playtest::waitMs(50);
            preview->grab().save(QDir(qEnvironmentVariable("KORVEL_SCREENSHOT")).filePath("report-preview.png"));
        }
    });
    playtest::click(widgetOf<QWidget>("F.ButtonPreview"));
    setDialogRunner(previous);
    EXPECT_EQ(shown, 1);

    QStringList texts;
    for (const TfrDisplayItem &item : report->ReportRef().Prepared().pages.value(0).items)
        if (item.kind == TfrDisplayItem::Text)
            texts << item.text;
    EXPECT_TRUE(texts.contains("Smith"));
    EXPECT_TRUE(texts.contains("Meyer"));
    EXPECT_TRUE(texts.contains("2 people, average age 39.5"));
    EXPECT_TRUE(texts.contains("Page 1 of 1"));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join('|').toStdString();
}

} // namespace
} // namespace reportdemo_test
