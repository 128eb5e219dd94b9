#pragma once
// Prepared pages: per page, a display list of positioned items (text, line, rectangle, picture)
// in points. Preview, printing, PDF and every export draw or read these lists only, never the
// report model, so a prepared report saved to a file shows and exports alike after loading.

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QIODevice;
class QPainter;

struct TfrDisplayItem {
    enum Kind { Text, Line, Rect, Picture };
    Kind kind = Text;
    QRectF rect;
    QString text;
    // 0 left, 1 right, 2 centre.
    int alignment = 0;
    double fontSize = 10;
    bool bold = false;
    QString fontName;
    bool wordWrap = true;
    bool frame = false;
    QString color;
    double lineWidth = 1;
    QByteArray picture;
    // The view the item came from (its handle when prepared; 0 after loading), and its name.
    int viewHandle = 0;
    QString viewName;
    // The band the item came from, by name: exports group items of one band into one row.
    QString bandName;

    bool operator==(const TfrDisplayItem &other) const;
};

struct TfrPreparedPage {
    QSizeF size;
    QList<TfrDisplayItem> items;
    bool operator==(const TfrPreparedPage &other) const { return size == other.size && items == other.items; }
};

class TfrPreparedReport {
public:
    QList<TfrPreparedPage> pages;
    int count() const { return int(pages.size()); }
    void clear() { pages.clear(); }
    // Saves and loads the pages in the engine's prepared-report file format (XML, with a magic
    // and a version). Loading raises EReportError for anything else, and keeps the pages as they
    // were then.
    QByteArray save() const;
    void load(const QByteArray &bytes);
};

// Draws one prepared page with the painter, whose coordinates are points from the page's corner.
void paintPreparedPage(QPainter &painter, const TfrPreparedPage &page);
