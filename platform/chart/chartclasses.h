#pragma once
// The class registry of the chart classes: the designer's design streaming finds the classes a
// chart is built from by their names ("TLineSeries", "TChartAxis"). MChart is not among them: the
// designer names it itself.

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>

class QObject;

struct ChartClassInfo {
    QString name;
    // Makes a free-standing object of the class (a part belongs to no chart); null for the
    // classes that only stand as bases.
    std::function<QObject *()> create;
};

// Registers the thirty classes in their fixed order; later calls do nothing.
void registerChartClasses();
// The registered class of that name (exact); null when there is none.
const ChartClassInfo *findChartClass(QStringView name);
// Every registered class, in registration order.
const QList<ChartClassInfo> &registeredChartClasses();
