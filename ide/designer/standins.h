#pragma once
// How a designer class looks on the design surface: one table of stand-ins by designer class.
// A stand-in makes the widget that shows a control of the class and brings it in line with the
// control's design (caption, text, items, font, colour ...). Where the run-time engine has a
// wrapper for a control, its stand-in is the engine's control made through that wrapper, so a
// form looks the same designed and played; the others draw a faithful picture of the control. A
// stand-in registered later under the same class replaces an earlier one.
//
//     TStandInTable::instance().Register(u"CStatusBar", {
//         [](QWidget *parent) { return new vcl::StatusBar(parent); },
//         [](QWidget *view, const TStandInContext &c) { ... c.Text("SimpleText") ... }});
//
// The context gives every value as it takes effect: the stored one or the class's default, the
// font and colour followed up the parents while ParentFont and ParentColor are set.

#include "ide/designer/designregistry.h"
#include "platform/designer/formstream.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

class TStandInContext {
public:
    // ancestors: from the form down to the block's parent (empty for the form itself).
    TStandInContext(const FormObject &block, const QList<const FormObject *> &ancestors);

    const FormObject &Block() const { return FBlock; }
    const QList<const FormObject *> &Ancestors() const { return FAncestors; }
    // The class the block is read as (the design surface for the form); null when unknown.
    const TDesignClass *Class() const { return FClass; }

    // A value as it takes effect: stored, else the default; null when neither.
    std::optional<FormValue> Value(const QString &path) const;
    QString Text(const QString &path) const;
    qint64 Int(const QString &path, qint64 fallback = 0) const;
    bool Bool(const QString &path, bool fallback = false) const;
    // An enumeration's identifier (empty when unset).
    QString Ident(const QString &path) const;
    QStringList SetMembers(const QString &path) const;
    // A string list ("Items" reads "Items.Strings").
    QStringList Strings(const QString &path) const;
    // A colour property as a colour to paint with; system colours are the application palette's
    // (not a control's, which may carry its parent's colour already).
    QColor Color(const QString &path) const;
    // The font and background colour the control shows, followed up its parents.
    QFont Font() const;
    QColor BackgroundColor() const;
    // The component's name ("Button1"), for controls that show it at design time.
    QString Name() const { return FBlock.name; }

    // The same for another block of the design (a parent).
    static QFont FontOf(const FormObject &block, const QList<const FormObject *> &ancestors);
    static QColor ColorOf(const FormObject &block, const QList<const FormObject *> &ancestors);
    static std::optional<FormValue> ValueOf(const FormObject &block, bool isRoot, const QString &path);

private:
    const FormObject &FBlock;
    QList<const FormObject *> FAncestors;
    const TDesignClass *FClass = nullptr;
};

struct TStandIn {
    // Makes the view, a child of parent.
    std::function<QWidget *(QWidget *parent)> Create;
    // Brings the view in line with the design. The font and colour are set before this runs.
    std::function<void(QWidget *view, const TStandInContext &context)> Apply;
    // Where children go; the view itself when unset.
    std::function<QWidget *(QWidget *view)> ChildHost;
    // A click the control answers in the designer (a tab of a page control); the change it makes
    // is returned as a property path and value for the block, or nothing.
    std::function<std::optional<FormProperty>(QWidget *view, const FormObject &block, const QPoint &pos)> Click;
};

class TStandInTable {
public:
    static TStandInTable &instance();

    // Later registrations replace earlier ones.
    void Register(const QString &designerClass, TStandIn standIn);
    // The stand-in of a class, or of the nearest ancestor that has one (every control has at
    // least TControl's: a framed box with the component's name); null when none.
    const TStandIn *Find(const TDesignClass &cls) const;
    const TStandIn *Find(const QString &designerClass) const;

private:
    TStandInTable();
    QHash<QString, TStandIn> FStandIns; // lower-case class name
};

// The stand-ins of the standard controls (standins.cpp) and the drawn box with its name that any
// other control shows (standins_drawn.cpp).
namespace standins {
// Whether a class, property or identifier name is `ident`; such names ignore letter case.
inline bool is(const QString &name, const char *ident) { return name.compare(QLatin1String(ident), Qt::CaseInsensitive) == 0; }
// How deep a dock without toolbars stays on the surface (and is made), so that it can be picked.
inline constexpr int EmptyDockDepth = 9;
// Whether `child` shows in `parent` on the surface: of a page control's sheets the one its
// ActivePage names (the first named one without), of a notebook's pages the one at its PageIndex
// (the first by default); any other child always.
bool showsChild(const FormObject &parent, const FormObject &child);
void registerWidgetStandIns(TStandInTable &table);
void registerDrawnStandIns(TStandInTable &table);
// The engine's controls made through their wrappers, the design's values set through the
// properties the played form sets (standins_engine.cpp): labels, panels, bevels, radio groups,
// shapes, images, paint boxes, speed buttons, scroll and track bars, splitters, grids, tabs, pages
// and notebooks, the status bar, docks, toolbars, the scroll box and the embedded-object container.
void registerEngineStandIns(TStandInTable &table);
// The chart: the engine's chart control with sample values in its series (standins_chart.cpp).
void registerChartStandIn(TStandInTable &table);
// Applies what every control shares: font, colour, enabled state, and the tooltip naming it.
void applyCommon(QWidget *view, const TStandInContext &context);
// The pixmap of a design picture (Picture.Data, Glyph.Data, Icon.Data bytes); null when none.
QPixmap pictureOf(const FormValue &data, bool hasClassName);
// A colour number of a design (system colours as 0xFF000000 + index) as the engine's colour
// (system colours as 0x80000000 + index).
qint32 platformColor(qint64 value);
} // namespace standins
