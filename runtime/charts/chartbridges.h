#pragma once
// The engine's drawing objects over the chart's own: the font, brush, string and picture wrappers
// of the engine attach to FontObject, BrushObject, StringsObject and GraphicObject, while a chart
// keeps its fonts, brushes, title lines and back image itself. Each function gives the engine's
// object standing for a chart object: made once (a child of the chart object, so it dies with it)
// and kept in step both ways.

#include "runtime/objects/graphicsobjects.h"
#include "runtime/objects/strings.h"

#include <QStringList>

#include <functional>

class TChartBrush;
class TChartFont;
class TCustomChart;

FontObject *chartFontObject(TChartFont *font);
BrushObject *chartBrushObject(TChartBrush *brush);
// The back image as a bitmap: changing the bitmap changes the chart's image.
GraphicObject *chartBackImage(TCustomChart *chart);

// Lines kept by their owner (a title's text, a shape's text), read and written as a whole.
class ChartLinesObject : public StringsObject {
public:
    ChartLinesObject(QObject *parent, std::function<QStringList()> get, std::function<void(const QStringList &)> set);

    int count() const override { return int(FGet().size()); }
    QString get(int index) const override { return FGet().at(index); }
    int objectAt(int index) const override { return index < FObjects.size() ? FObjects.at(index) : 0; }
    void put(int index, const QString &text) override;
    void putObject(int index, int object) override;
    void insertItem(int index, const QString &text, int object) override;
    void deleteItem(int index) override;
    void clearItems() override;

private:
    std::function<QStringList()> FGet;
    std::function<void(const QStringList &)> FSet;
    QList<int> FObjects;
};

// The lines object of a chart object (made once, a child of `owner`).
ChartLinesObject *chartLinesObject(QObject *owner, std::function<QStringList()> get,
                                   std::function<void(const QStringList &)> set);
