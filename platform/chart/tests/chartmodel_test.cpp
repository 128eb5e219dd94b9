#include "platform/chart/mchart.h"

#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>

#include <gtest/gtest.h>

TEST(ChartModel, Builds)
{
    MChart chart;
    chart.resize(400, 300);
    auto *line = new TLineSeries(&chart);
    line->SetParentChart(&chart);
    for (int i = 0; i < 10; ++i)
        line->Add(i * i, QStringLiteral("L%1").arg(i));
    auto *bar = new TBarSeries(&chart);
    bar->SetParentChart(&chart);
    for (int i = 0; i < 10; ++i)
        bar->Add(50 + i * 3);
    chart.Title()->SetText({QStringLiteral("Hello"), QStringLiteral("World")});
    chart.layoutChart();
    const QImage image = chart.grab().toImage();
    image.save(QStringLiteral("/tmp/i37-first.png"));
    const QRect plot = chart.ChartRect();
    const QPointF qtPos = chart.mapToChart(*line, 5, 25);
    EXPECT_NEAR(qtPos.x(), line->CalcXPos(5), 1.0) << plot.x() << "," << plot.y() << " " << plot.width() << "x" << plot.height();
    EXPECT_NEAR(qtPos.y(), line->CalcYPos(5), 1.0);
    EXPECT_EQ(chart.Page(), 1);
}
