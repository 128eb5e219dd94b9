// The stand-ins that are the run-time engine's controls themselves: the label, the panel, the bevel,
// the radio group, the shape, the image, the paint box, the speed button, the scroll and track bars,
// the splitter, the grids, the tab and page controls with their sheets, the notebook with its pages,
// the status bar, docks, toolbars and their separators, the scroll box, and the embedded-object
// container.
//
// Each stand-in is made as the engine makes the control when a form plays: through the wrapper
// class the server creates (named here by its type, so no wrapper family needs registering first),
// whose widget then shows on the surface. The design's stored values go through the same published
// properties the generated form code sets when it plays, so the engine's own reading of a value (a
// tab list, column widths, a panel's bevel) is the one the surface shows; collections (status
// panels, button grid columns) get their items the way the engine adds them, and a design's
// pictures go into the engine's pictures as the played form streams them in. The values are set
// while the control is loading, as they are when a form plays (an item index set before the items
// comes into force with them). What the surface owns itself stays out: bounds, alignment, the font
// (set before, followed up the parents), visibility, events and references to other components.
// Mouse and keyboard never reach the widgets (the surface's overlay takes them); a click on a tab
// is answered by turning it into the design change it stands for.

#include "ide/designer/standins.h"

#include "runtime/controls/mbars.h"
#include "runtime/controls/mbuttongrid.h"
#include "runtime/controls/mbuttons.h"
#include "runtime/controls/mgraphiccontrols.h"
#include "runtime/controls/mcontrol.h"
#include "runtime/controls/mdock.h"
#include "runtime/controls/mrxdrawgrid.h"
#include "runtime/controls/mscrollbox.h"
#include "runtime/controls/mstatusbar.h"
#include "runtime/controls/mstdcontrols.h"
#include "runtime/controls/mstringgrid.h"
#include "runtime/controls/mtabs.h"
#include "runtime/data/dbwrappers/mdbcontrols.h"
#include "runtime/devices/molecontainer.h"
#include "runtime/objects/classinfo.h"
#include "runtime/objects/handles.h"

#include "platform/vcl/controlloading.h"
#include "platform/vcl/docking.h"
#include "platform/vcl/newlabel.h"
#include "platform/vcl/tabset.h"

#include "core/cachelist.h"
#include "core/errors.h"
#include "core/servertext.h"

#include <QPaintEvent>
#include <QPainter>
#include <QSet>

namespace standinsengine_p {
namespace {

using standins::is;

// The engine's wrapper behind a stand-in's widget (a TMPageControl behind a page control's).
TMControl *wrapperOf(const QWidget *view) { return dynamic_cast<TMControl *>(wrapperOfObject(view)); }

// Makes the engine's control of that wrapper class on `parent`. The wrapper lives as long as its
// widget: the surface drops widgets when it builds its views anew, and their wrappers go with them.
QWidget *createControl(const TMClassInfo &wrapperClass, QWidget *parent)
{
    auto *wrapper = dynamic_cast<TMControl *>(wrapperClass.Create(parent));
    QWidget *view = wrapper ? wrapper->Control() : nullptr;
    if (!view) {
        delete wrapper;
        return nullptr;
    }
    wrapper->setParent(nullptr);
    // The widget is on its way out when it says so: the wrapper lets go of it before it goes too.
    QObject::connect(view, &QObject::destroyed, [wrapper] {
        wrapper->ReleaseWrappedObject();
        delete wrapper;
    });
    return view;
}

// Properties the surface sets itself or that have no meaning on it.
bool surfaceOwns(const QString &name)
{
    static const QSet<QString> names = {
        QStringLiteral("left"),       QStringLiteral("top"),          QStringLiteral("width"),
        QStringLiteral("height"),     QStringLiteral("clientwidth"),  QStringLiteral("clientheight"),
        QStringLiteral("align"),      QStringLiteral("anchors"),      QStringLiteral("visible"),
        QStringLiteral("enabled"),    QStringLiteral("taborder"),     QStringLiteral("tabstop"),
        QStringLiteral("font"),       QStringLiteral("parentfont"),   QStringLiteral("hint"),
        QStringLiteral("showhint"),   QStringLiteral("parentshowhint"), QStringLiteral("cursor"),
        QStringLiteral("dragcursor"), QStringLiteral("dragmode"),     QStringLiteral("dragkind"),
        QStringLiteral("autosize"),   QStringLiteral("constraints"),  QStringLiteral("helpcontext"),
        QStringLiteral("activepage"), QStringLiteral("popupmenu"),    QStringLiteral("query"),
        QStringLiteral("datasource"),
    };
    return names.contains(name.toLower());
}

// A colour, cursor or character set named in the design, as the number the engine takes.
std::optional<qint64> identNumber(const QString &ident)
{
    const TDesignRegistry &registry = TDesignRegistry::instance();
    qint64 number = 0;
    if (registry.Colours().IdentToInt(ident, &number))
        return qint64(standins::platformColor(number)); // signed, as the server writes it
    if (registry.Cursors().IdentToInt(ident, &number) || registry.Charsets().IdentToInt(ident, &number))
        return number;
    return std::nullopt;
}

// The value as the server hands it to the property: the form the generated code writes it in.
std::optional<QByteArray> propertyText(const TMPropertyInfo &info, const FormValue &value)
{
    switch (value.kind) {
    case FormValue::Kind::Integer:
        return QByteArray::number(value.integer);
    case FormValue::Kind::Float:
        return toServer(value.text);
    case FormValue::Kind::String:
        return toServer(value.text);
    case FormValue::Kind::Identifier:
        if (info.Kind() == TMPropertyKind::Integer || info.Kind() == TMPropertyKind::Int64) {
            const std::optional<qint64> number = identNumber(value.text);
            return number ? std::optional<QByteArray>(QByteArray::number(*number)) : std::nullopt;
        }
        return toServer(value.text);
    case FormValue::Kind::Set: {
        std::vector<TCacheList::Value> members;
        for (const QString &m : value.members)
            members.emplace_back(m.trimmed());
        return TCacheList::Build(std::span<const TCacheList::Value>(members));
    }
    case FormValue::Kind::List: {
        // A string list's lines, or a list of numbers (column widths).
        if (info.Kind() == TMPropertyKind::String && is(info.Name(), "Strings")) {
            QStringList lines;
            for (const FormValue &item : value.items)
                lines.append(item.text);
            return toServer(lines.join(QStringLiteral("\r\n")));
        }
        std::vector<TCacheList::Value> items;
        for (const FormValue &item : value.items) {
            if (item.kind == FormValue::Kind::Integer)
                items.emplace_back(int(item.integer));
            else
                items.emplace_back(item.text);
        }
        return TCacheList::Build(std::span<const TCacheList::Value>(items));
    }
    default:
        return std::nullopt;
    }
}

// The engine's picture behind a published picture property of the wrapper (an image's Picture, a
// speed button's Glyph); null when it has none.
GraphicObject *pictureObject(TMComponent &wrapper, const QString &name)
{
    if (auto *image = dynamic_cast<TMImage *>(&wrapper); image && is(name, "Picture"))
        return &image->PictureObject();
    const TMPropertyInfo *info = wrapper.classInfo().FindProperty(name);
    if (!info || info->Kind() != TMPropertyKind::ObjectHandle || !info->CanRead())
        return nullptr;
    auto *graphic = dynamic_cast<TMGraphic *>(info->Read(wrapper).object);
    return graphic ? graphic->Graphic() : nullptr;
}

// A design picture ("Picture.Data", "Glyph.Data"): the bytes the played form streams into the
// engine's picture, put there. A picture record names its graphic class first; bitmaps do not.
void writePicture(TMComponent &wrapper, const QStringList &parts, const FormValue &value)
{
    if (parts.size() != 2 || !is(parts.at(1), "Data"))
        return;
    if (GraphicObject *picture = pictureObject(wrapper, parts.at(0)))
        picture->setImage(standins::pictureOf(value, is(parts.at(0), "Picture")).toImage());
}

// Writes one stored value through the wrapper's published property of that path ("Tabs.Strings"
// reaches the tab list's Strings). A path the engine does not publish, or a value it refuses, is
// left out: the design keeps it, and the surface shows what the engine would.
void writeProperty(TMComponent &wrapper, const QString &path, const FormValue &value)
{
    const QStringList parts = path.split(QLatin1Char('.'));
    if (value.kind == FormValue::Kind::Binary) {
        writePicture(wrapper, parts, value);
        return;
    }
    TMComponent *target = &wrapper;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        const TMPropertyInfo *step = target->classInfo().FindProperty(parts.at(i));
        if (!step || step->Kind() != TMPropertyKind::ObjectHandle || !step->CanRead())
            return;
        target = step->Read(*target).object;
        if (!target)
            return;
    }
    const TMPropertyInfo *info = target->classInfo().FindProperty(parts.last());
    if (!info || info->IsEvent() || !info->CanWrite() || info->Kind() == TMPropertyKind::ObjectHandle
        || info->Kind() == TMPropertyKind::ObjectOref)
        return;
    // Server text is 8-bit; a caption beyond it is still shown as designed.
    auto *control = dynamic_cast<TMControl *>(target);
    if (control && value.kind == FormValue::Kind::String && (is(info->Name(), "Caption") || is(info->Name(), "Text"))
        && fromServer(toServer(value.text)) != value.text) {
        control->SetText(value.text);
        return;
    }
    const std::optional<QByteArray> text = propertyText(*info, value);
    if (!text)
        return;
    try {
        info->SetText(*target, *text);
    } catch (const KorvelError &) {
        // A value the engine refuses shows as the engine's default.
    }
}

// A control's values, less those the surface owns; a collection item's (a panel's Width) all.
void writeProperties(TMComponent &wrapper, const std::vector<FormProperty> &properties, bool control = true)
{
    for (const FormProperty &p : properties) {
        if ((control && surfaceOwns(p.name.section(QLatin1Char('.'), 0, 0))) || p.value.kind == FormValue::Kind::Collection)
            continue;
        writeProperty(wrapper, p.name, p.value);
    }
}

const std::vector<FormCollectionItem> *collectionOf(const TStandInContext &c, const char *name)
{
    const FormProperty *p = c.Block().findProperty(QString::fromLatin1(name));
    return p && p->value.kind == FormValue::Kind::Collection ? &p->value.collection : nullptr;
}

// The engine's control brought in line with the design: every stored value it publishes, set while
// the control is loading.
void applyStored(QWidget *view, const TStandInContext &c)
{
    TMControl *wrapper = wrapperOf(view);
    if (!wrapper)
        return;
    BeginControlLoading(view);
    writeProperties(*wrapper, c.Block().properties);
    EndControlLoading(view);
}

using Step = std::function<void(QWidget *, const TStandInContext &)>;

// Where the design's children of a control go: where the engine puts the controls made on it (a
// scroll box's client area, so that its bars follow them as they do when the form plays).
QWidget *childHost(QWidget *view)
{
    TMControl *wrapper = wrapperOf(view);
    QWidget *host = wrapper ? wrapper->ChildHost() : nullptr;
    return host ? host : view;
}

// The stand-in made through wrapper W; `made` runs on the new widget, `after` once the stored
// values are set.
template <typename W>
TStandIn engineStandIn(Step after = {}, std::function<void(QWidget *)> made = {})
{
    const TMClassInfo &cls = W::staticClassInfo();
    return {[&cls, made](QWidget *parent) {
                QWidget *view = createControl(cls, parent);
                if (view && made)
                    made(view);
                return view;
            },
            [after](QWidget *view, const TStandInContext &c) {
                applyStored(view, c);
                if (after)
                    after(view, c);
            },
            childHost,
            {}};
}

// The same, where a value may turn the control and its size with it (a vertical scroll bar): the
// design's bounds are the ones the surface shows.
TStandIn keepingBounds(TStandIn standIn)
{
    standIn.Apply = [apply = standIn.Apply](QWidget *view, const TStandInContext &c) {
        const QRect bounds = view->geometry();
        apply(view, c);
        view->setGeometry(bounds);
    };
    return standIn;
}

// ---- Per control --------------------------------------------------------------------------------

// A frame around a windowless control that may show nothing of its own (an image without a
// picture, a paint box), drawn over what the control paints, so that it can be found and grabbed.
class DashedOutline : public QObject {
public:
    explicit DashedOutline(QWidget *view) : QObject(view) { view->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || FPainting)
            return false;
        auto *view = static_cast<QWidget *>(watched);
        FPainting = true;
        static_cast<QObject *>(view)->event(event);
        FPainting = false;
        QPainter p(view);
        QPen dashed(view->palette().color(QPalette::Dark));
        dashed.setStyle(Qt::DashLine);
        p.setPen(dashed);
        p.drawRect(view->rect().adjusted(0, 0, -1, -1));
        return true;
    }

private:
    bool FPainting = false;
};

void outline(QWidget *view) { new DashedOutline(view); }

// Whether the surface shows the block in its parent (a page control's active sheet, a notebook's
// page at its index).
bool shownInParent(const TStandInContext &c)
{
    return !c.Ancestors().isEmpty() && standins::showsChild(*c.Ancestors().last(), c.Block());
}

// The page that shows is the one the notebook turns to, as the engine's notebook does once its
// pages are made.
void applyNotebookPage(QWidget *view, const TStandInContext &c)
{
    auto *page = static_cast<vcl::NotebookPage *>(view);
    if (vcl::Notebook *notebook = page->notebook(); notebook && shownInParent(c))
        notebook->setPageIndex(notebook->indexOf(page));
}

// A label keeps the bounds of its design (they are the auto-sized ones already).
void keepLabelBounds(QWidget *view) { static_cast<TNewLabel *>(view)->setAutoSize(false); }

// A data label shows its name, as it does at design time.
void applyLabel(QWidget *view, const TStandInContext &c)
{
    if (c.Class() && c.Class()->Name().startsWith(QLatin1String("CDB"), Qt::CaseInsensitive))
        static_cast<TNewLabel *>(view)->setText(c.Name());
}

void applyStatusPanels(QWidget *view, const TStandInContext &c)
{
    auto *wrapper = dynamic_cast<TMStatusBar *>(wrapperOf(view));
    if (!wrapper)
        return;
    vcl::StatusBar &bar = wrapper->Bar();
    while (bar.count() > 0)
        bar.removePanel(bar.count() - 1);
    if (const std::vector<FormCollectionItem> *items = collectionOf(c, "Panels")) {
        for (const FormCollectionItem &item : *items) {
            auto *panel = createWrapper<TMStatusPanel>(wrapper->Panels(), bar.add());
            writeProperties(*panel, item.properties, false);
        }
    }
}

void applyGridColumns(QWidget *view, const TStandInContext &c)
{
    auto *wrapper = dynamic_cast<TMButtonGrid *>(wrapperOf(view));
    const std::vector<FormCollectionItem> *items = collectionOf(c, "Columns");
    if (!wrapper || !items)
        return;
    TMGridColumns *columns = wrapper->Columns();
    wrapper->ClearColumns();
    for (const FormCollectionItem &item : *items)
        writeProperties(*columns->AddColumn(-1, QString()), item.properties, false);
}

// An empty dock stays as deep as the designer makes a new one, so that it can be picked.
void keepEmptyDockDepth(QWidget *view) { static_cast<vcl::Dock *>(view)->setEmptyDepth(standins::EmptyDockDepth); }

// A tab of the control under a point of its view; -1 for none.
int tabAt(const vcl::TabControl &control, const QPoint &pos)
{
    const vcl::TabBar *bar = control.tabBar();
    return bar->isVisible() ? bar->tabAt(bar->mapFrom(&control, pos)) : -1;
}

std::optional<FormProperty> clickTabControl(QWidget *view, const FormObject &, const QPoint &pos)
{
    const int tab = tabAt(*static_cast<vcl::TabControl *>(view), pos);
    if (tab < 0)
        return std::nullopt;
    return FormProperty{QStringLiteral("TabIndex"), FormValue::integerValue(tab)};
}

std::optional<FormProperty> clickPageControl(QWidget *view, const FormObject &, const QPoint &pos)
{
    auto *pages = static_cast<vcl::PageControl *>(view);
    const vcl::TabSheet *sheet = pages->sheetOfTab(tabAt(*pages, pos));
    if (!sheet || sheet->objectName().isEmpty())
        return std::nullopt;
    return FormProperty{QStringLiteral("ActivePage"), FormValue::identifier(sheet->objectName())};
}

// A sheet joins its page control as the engine's sheets do (it is made on it); the one that shows
// is the control's active page.
void applySheet(QWidget *view, const TStandInContext &c)
{
    auto *sheet = static_cast<vcl::TabSheet *>(view);
    sheet->setObjectName(c.Name());
    if (vcl::PageControl *pages = sheet->pageControl(); pages && shownInParent(c))
        pages->setActivePage(sheet);
}

} // namespace
} // namespace standinsengine_p

void standins::registerEngineStandIns(TStandInTable &table)
{
    namespace p = standinsengine_p;
    const TStandIn label = p::engineStandIn<TMLabel>(p::applyLabel, p::keepLabelBounds);
    table.Register(QStringLiteral("CLabel"), label);
    table.Register(QStringLiteral("CDBLabel"), label);
    table.Register(QStringLiteral("CStringGrid"), p::engineStandIn<TMStringGrid>());
    table.Register(QStringLiteral("CRxDrawGrid"), p::engineStandIn<TMRxDrawGrid>());
    table.Register(QStringLiteral("CButtonGrid"), p::engineStandIn<TMButtonGrid>(p::applyGridColumns));
    table.Register(QStringLiteral("CDBGrid"), p::engineStandIn<TMDBGrid>());
    TStandIn tabs = p::engineStandIn<TMTabControl>();
    tabs.Click = p::clickTabControl;
    table.Register(QStringLiteral("CTabControl"), tabs);
    TStandIn pages = p::engineStandIn<TMPageControl>();
    pages.Click = p::clickPageControl;
    table.Register(QStringLiteral("CPageControl"), pages);
    table.Register(QStringLiteral("CTabSheet"), p::engineStandIn<TMTabSheet>(p::applySheet));
    table.Register(QStringLiteral("CTabSet"), p::engineStandIn<TMTabSet>());
    table.Register(QStringLiteral("CStatusBar"), p::engineStandIn<TMStatusBar>(p::applyStatusPanels));
    table.Register(QStringLiteral("CDock"), p::engineStandIn<TMDock>({}, p::keepEmptyDockDepth));
    table.Register(QStringLiteral("CToolbar"), p::engineStandIn<TMToolbar>());
    table.Register(QStringLiteral("CToolbarSep"), p::engineStandIn<TMToolbarSep>());
    table.Register(QStringLiteral("CPanel"), p::engineStandIn<TMPanel>());
    table.Register(QStringLiteral("CBevel"), p::engineStandIn<TMBevel>());
    table.Register(QStringLiteral("CRadioGroup"), p::engineStandIn<TMRadioGroup>());
    table.Register(QStringLiteral("CDBRadioGroup"), p::engineStandIn<TMDBRadioGroup>());
    table.Register(QStringLiteral("CShape"), p::engineStandIn<TMShape>());
    table.Register(QStringLiteral("CImage"), p::engineStandIn<TMImage>({}, p::outline));
    table.Register(QStringLiteral("CDBImage"), p::engineStandIn<TMDBImage>({}, p::outline));
    table.Register(QStringLiteral("CPaintBox"), p::engineStandIn<TMPaintBox>({}, p::outline));
    table.Register(QStringLiteral("CSpeedButton"), p::engineStandIn<TMSpeedButton>());
    table.Register(QStringLiteral("CScrollBar"), p::keepingBounds(p::engineStandIn<TMScrollBar>()));
    table.Register(QStringLiteral("CTrackBar"), p::keepingBounds(p::engineStandIn<TMTrackBar>()));
    table.Register(QStringLiteral("CSplitter"), p::engineStandIn<TMSplitter>());
    table.Register(QStringLiteral("CNotebook"), p::engineStandIn<TMNoteBook>());
    table.Register(QStringLiteral("TPage"), p::engineStandIn<TMPage>(p::applyNotebookPage));
    table.Register(QStringLiteral("CScrollBox"), p::engineStandIn<TMScrollBox>());
    table.Register(QStringLiteral("COleContainer"), p::engineStandIn<TMOleContainer>());
}
