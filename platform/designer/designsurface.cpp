/*
 * Shows a form under design as live widgets and turns mouse and key input over them into edits of
 * the document. Rebuild makes views for the control blocks and glyphs for the named components
 * that are not controls, then raises an overlay above them that takes the input while the designer
 * is active. A press on the overlay chooses a drag mode, moves update an outline or band, and the
 * release writes the outcome to FDocument. The document's Changed signal comes back to
 * documentChanged, which rebuilds the views and trims the selection. The selection is therefore
 * kept by name, while the maps between views and blocks hold pointers that are good until the next
 * rebuild. Places that the layout gives to controls flow the other way, from the views into the
 * document.
 */
#include "platform/designer/designsurface.h"

#include "platform/designer/designlayout.h"
#include "platform/vcl/vcllayout.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

#include <cmath>

namespace designsurface_p {
namespace {

// Even, so that handleRects can centre a handle on an edge by subtracting half of it: 3 pixels lie
// before the edge and 3 from it onwards.
constexpr int HandleSize = 6;
// Serves two tests: how far the mouse travels before a press turns into a move, and how large a
// band has to be, in both directions, before it sizes a new component instead of counting as a
// click.
constexpr int DragThreshold = 3;
// Written beside plain text when copying and asked for first when pasting.
const char *const DesignMime = "application/x-korvel-design";

// Keys of FViews and FGlyphs are made here, which lets lookups ignore case. An insert or lookup
// that skipped this step would miss entries whose names have capitals.
QString lower(const QString &name) { return name.toLower(); }

// Reads the Align property through the client. A missing property, one that is not an identifier,
// and an unknown identifier give None.
vcl::Align alignOfBlock(const IDesignerClient &client, const FormObject &block)
{
    const std::optional<FormValue> p = client.PropertyValue(block, QStringLiteral("Align"));
    if (!p || p->kind != FormValue::Kind::Identifier)
        return vcl::Align::None;
    // The index found here is cast to vcl::Align, so the order has to match that enumeration:
    // "alLeft" is found at 3 and becomes vcl::Align(3).
    static const char *const names[] = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"};
    for (int i = 0; i < 7; ++i) {
        if (p->text.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return vcl::Align(i);
    }
    return vcl::Align::None;
}

// Whether an alignment stretches a control across its parent's width (height).
bool alignGivesWidth(vcl::Align align)
{
    // Client appears both here and in alignGivesHeight, so layoutBounds keeps neither stored
    // length for a control that fills its parent.
    return align == vcl::Align::Top || align == vcl::Align::Bottom || align == vcl::Align::Client;
}

// The counterpart for height: a left or right aligned control takes its height from the parent and
// keeps its own width.
bool alignGivesHeight(vcl::Align align)
{
    return align == vcl::Align::Left || align == vcl::Align::Right || align == vcl::Align::Client;
}

// A missing property and an empty set differ here: without the property the defaults apply, while
// an empty set gives 0, no anchors at all. Members with unknown names are passed over, so [akLeft,
// akRight] gives the two horizontal flags and nothing for the vertical direction.
vcl::Anchors anchorsOfBlock(const IDesignerClient &client, const FormObject &block)
{
    const std::optional<FormValue> p = client.PropertyValue(block, QStringLiteral("Anchors"));
    if (!p || p->kind != FormValue::Kind::Set)
        return vcl::DefaultAnchors;
    vcl::Anchors anchors = 0;
    for (const QString &m : p->members) {
        const QString t = m.trimmed();
        if (t.compare(QLatin1String("akLeft"), Qt::CaseInsensitive) == 0)
            anchors |= vcl::AnchorLeft;
        else if (t.compare(QLatin1String("akTop"), Qt::CaseInsensitive) == 0)
            anchors |= vcl::AnchorTop;
        else if (t.compare(QLatin1String("akRight"), Qt::CaseInsensitive) == 0)
            anchors |= vcl::AnchorRight;
        else if (t.compare(QLatin1String("akBottom"), Qt::CaseInsensitive) == 0)
            anchors |= vcl::AnchorBottom;
    }
    return anchors;
}

// Takes focus from a view and the widgets below it as they are at this moment, so that keys keep
// going to the overlay. Widgets added later are not covered, which is why buildChildren calls this
// after UpdateView and again for nested views.
void noFocus(QWidget *view)
{
    view->setFocusPolicy(Qt::NoFocus);
    for (QWidget *w : view->findChildren<QWidget *>())
        w->setFocusPolicy(Qt::NoFocus);
}

// The form's client area: its colour (set by the client) and the designer's grid.
class ClientArea : public QWidget {
public:
    // Keeps the surface so that painting can ask for the current grid size and active state;
    // nothing needs to be pushed here when they change, a repaint is enough.
    explicit ClientArea(TDesignSurface *surface) : QWidget(surface), FSurface(surface)
    {
        setObjectName(QStringLiteral("DesignClient"));
        // The form paints its own colour, whatever the area around the surface paints.
        setBackgroundRole(QPalette::Window);
        // A plain child widget lets its parent show through, and the surface fills its whole
        // rectangle with the button colour. This flag is what puts the form's own colour there
        // instead.
        setAutoFillBackground(true);
    }

protected:
    // Dots sit at multiples of the grid size counted from the client area's corner, the same
    // origin that snapping uses for controls lying directly on the form. An inactive designer
    // draws none, so the form looks as it does when running.
    void paintEvent(QPaintEvent *) override
    {
        if (!FSurface->IsActive())
            return;
        QPainter p(this);
        const int g = FSurface->GridSize();
        // SetGridSize admits 2 and 3 as well. Dots that close would almost cover the form, so they
        // are left out, though snapping still works with those sizes.
        if (g < 4)
            return;
        const QColor bg = palette().color(backgroundRole());
        // Half-transparent black on light forms and white on dark ones, so the dots stay visible
        // whatever colour the design chooses.
        p.setPen(bg.lightness() > 96 ? QColor(0, 0, 0, 140) : QColor(255, 255, 255, 140));
        for (int y = 0; y < height(); y += g) {
            for (int x = 0; x < width(); x += g)
                p.drawPoint(x, y);
        }
    }

private:
    TDesignSurface *FSurface;
};

// A component that is not a control: a framed glyph with its caption under it.
class GlyphView : public QWidget {
public:
    GlyphView(QWidget *parent, QPixmap glyph, QString caption) : QWidget(parent), FGlyph(std::move(glyph)), FCaption(std::move(caption))
    {
        setObjectName(QStringLiteral("DesignGlyph"));
    }
    // Takes the place of the box, not of the widget. The widget is widened to hold the caption and
    // the box centred in it, so the widget has to start further left. With a box of 28, say, and a
    // caption needing 66, FBoxLeft is 19; a box wanted at x 100 puts the widget at x 81.
    void place(const QPoint &boxTopLeft, bool captions)
    {
        FCaptions = captions;
        const QFontMetrics fm(font());
        const int textWidth = captions ? fm.horizontalAdvance(FCaption) + 6 : 0;
        const int w = std::max(TDesignSurface::GlyphBox, textWidth);
        const int h = TDesignSurface::GlyphBox + (captions ? fm.height() + 2 : 0);
        FBoxLeft = (w - TDesignSurface::GlyphBox) / 2;
        setGeometry(boxTopLeft.x() - FBoxLeft, boxTopLeft.y(), w, h);
    }
    // Undoes the shift made by place, giving the box in the parent's coordinates. Hit tests,
    // handles and outlines use this, so the caption text does not count as part of the component.
    QRect boxRect() const { return QRect(x() + FBoxLeft, y(), TDesignSurface::GlyphBox, TDesignSurface::GlyphBox); }

protected:
    // Lines in the light colour along the top and left and dark ones along the bottom and right
    // make the box look raised. The box starts at FBoxLeft, the same offset that place used for
    // the geometry.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect box(FBoxLeft, 0, TDesignSurface::GlyphBox, TDesignSurface::GlyphBox);
        p.fillRect(box, palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(box.topLeft(), box.topRight());
        p.drawLine(box.topLeft(), box.bottomLeft());
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(box.bottomLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomRight());
        // The pixmap is scaled to 24 by 24 whatever its own size, and centred. A class without a
        // glyph shows an empty box.
        if (!FGlyph.isNull())
            p.drawPixmap(box.left() + (box.width() - 24) / 2, box.top() + (box.height() - 24) / 2, 24, 24, FGlyph);
        if (FCaptions) {
            p.setPen(palette().color(QPalette::WindowText));
            // QRect::bottom() is the last row inside the box, so one more is the first row free
            // for the caption.
            p.drawText(QRect(0, box.bottom() + 1, width(), height() - box.height()), Qt::AlignHCenter | Qt::AlignTop, FCaption);
        }
    }

private:
    QPixmap FGlyph;
    QString FCaption;
    // Set by place and needed by both boxRect and painting. It is 0 when the caption is hidden or
    // narrower than the box.
    int FBoxLeft = 0;
    bool FCaptions = true;
};

} // namespace
} // namespace designsurface_p

// ---- The overlay ------------------------------------------------------------------------------------

class TDesignOverlay : public QWidget {
public:
    // Tracking makes move events arrive with no button held, which overlayMove needs to change the
    // cursor over handles. The focus policy lets the overlay take the keyboard.
    explicit TDesignOverlay(TDesignSurface *surface, QWidget *parent) : QWidget(parent), FSurface(surface)
    {
        setObjectName(QStringLiteral("DesignOverlay"));
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }

protected:
    // Draws no background of its own, so the views beneath stay visible between the handles and
    // outlines.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        FSurface->paintOverlay(p);
    }
    // Events pass on unchanged. The overlay covers FClient from its corner, so its positions are
    // client coordinates already and need no mapping.
    void mousePressEvent(QMouseEvent *e) override { FSurface->overlayPress(e); }
    void mouseMoveEvent(QMouseEvent *e) override { FSurface->overlayMove(e); }
    void mouseReleaseEvent(QMouseEvent *e) override { FSurface->overlayRelease(e); }
    void mouseDoubleClickEvent(QMouseEvent *e) override { FSurface->overlayDoubleClick(e); }
    void keyPressEvent(QKeyEvent *e) override { FSurface->overlayKey(e); }
    void contextMenuEvent(QContextMenuEvent *e) override { FSurface->overlayContextMenu(e->pos(), e->globalPos()); }
    // Stops Tab and Shift+Tab from carrying the focus out of the overlay to some other widget.
    bool focusNextPrevChild(bool) override { return false; }

private:
    TDesignSurface *FSurface;
};

// ---- The surface ------------------------------------------------------------------------------------

TDesignSurface::TDesignSurface(TDesignDocument &document, QWidget *parent) : QWidget(parent), FDocument(document)
{
    setObjectName(QStringLiteral("DesignForm"));
    setMouseTracking(true);
    setBackgroundRole(QPalette::Window);
    // The client area is made first because the overlay becomes its child. Living there keeps the
    // overlay in client coordinates, but also means Rebuild has to spare it when it deletes
    // FClient's children.
    FClient = new designsurface_p::ClientArea(this);
    FOverlay = new TDesignOverlay(this, FClient);
    connect(&FDocument, &TDesignDocument::Changed, this, &TDesignSurface::documentChanged);
    connect(&FDocument, &TDesignDocument::ComponentRenamed, this, &TDesignSurface::renamed);
    auto *toggle = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12), this);
    // The focus usually sits in the overlay, two levels below the surface, so the shortcut has to
    // cover child widgets as well.
    toggle->setContext(Qt::WidgetWithChildrenShortcut);
    connect(toggle, &QShortcut::activated, this, [this] { ToggleActive(); });
    // Both widgets have to exist by now, since Rebuild places them and raises the overlay.
    Rebuild();
}

TDesignSurface::~TDesignSurface() = default;

QWidget *TDesignSurface::Overlay() const { return FOverlay; }

// Looks among the controls first and then the glyphs. Null is the answer for an unknown name and
// for the form itself, which has no entry in either map.
QWidget *TDesignSurface::ViewOf(const QString &name) const
{
    const QString key = designsurface_p::lower(name);
    if (QWidget *view = FViews.value(key))
        return view;
    return FGlyphs.value(key);
}

// Height of what lies above the client area. It depends on whether the form has a main menu, so it
// is asked of the document on each call and not stored.
int TDesignSurface::ClientTop() const
{
    const bool menu = !FDocument.Client().MenuBarCaptions(FDocument.Root()).isEmpty();
    return FrameBorder + TitleHeight + (menu ? MenuBarHeight : 0);
}

// A stored client size wins; otherwise it is derived from the outer size by taking off the frame,
// title and menu bar. With no width stored at all the client gets 320 less two borders. The clamp
// keeps a design with absurd numbers from giving an empty or gigantic widget.
QSize TDesignSurface::clientSizeOf(const FormObject &root) const
{
    const int extraH = ClientTop() + FrameBorder;
    const int w = int(TDesignDocument::IntegerOf(root, QStringLiteral("ClientWidth"),
                                                  TDesignDocument::IntegerOf(root, QStringLiteral("Width"), 320) - 2 * FrameBorder));
    const int h = int(TDesignDocument::IntegerOf(root, QStringLiteral("ClientHeight"),
                                                  TDesignDocument::IntegerOf(root, QStringLiteral("Height"), 240) - extraH));
    return QSize(std::clamp(w, 16, 8000), std::clamp(h, 16, 8000));
}

// Makes the surface as large as the client area plus its frame, the reverse of the subtraction in
// clientSizeOf. mouseMoveEvent repeats this arithmetic while the form is being resized, so the two
// have to stay in step.
void TDesignSurface::layoutFrame()
{
    const QSize client = clientSizeOf(FDocument.Root());
    setFixedSize(client.width() + 2 * FrameBorder, client.height() + ClientTop() + FrameBorder);
    FClient->setGeometry(FrameBorder, ClientTop(), client.width(), client.height());
    // Placed at FClient's own rectangle, which keeps overlay positions equal to client positions.
    FOverlay->setGeometry(FClient->rect());
}

// The order matters: old widgets and maps go first, then the frame gets its size, controls are
// built, glyphs go over them, and the layout is read back once everything stands. Painting is held
// off meanwhile so that no half-built form appears.
void TDesignSurface::Rebuild()
{
    FRebuilding = true;
    setUpdatesEnabled(false);
    // Views are made anew: the tree they were made from may have been replaced.
    const QObjectList children = FClient->children();
    // Goes through a copy of the list, because deleting a widget removes it from FClient's own
    // list during the loop.
    for (QObject *child : children) {
        if (child != FOverlay && child->isWidgetType())
            delete child;
    }
    // The maps hold addresses of deleted widgets and of blocks that may be gone, so they are
    // emptied before anything new is entered.
    FViews.clear();
    FGlyphs.clear();
    FBlocksOfViews.clear();
    FViewsOfBlocks.clear();
    const FormObject &root = FDocument.Root();
    layoutFrame();
    FDocument.Client().UpdateView(FClient, root, {});
    QList<const FormObject *> ancestors;
    buildChildren(root, FClient, ancestors);
    buildGlyphs(root, true);
    // Needs the finished widgets and filled maps, as it compares where the controls ended up with
    // what the blocks store.
    adoptLayoutBounds(root);
    FOverlay->setVisible(FActive);
    // Widgets made after the overlay stack above it and would catch the mouse, so it is brought
    // back to the top after every rebuild.
    FOverlay->raise();
    setUpdatesEnabled(true);
    FRebuilding = false;
    update();
    FOverlay->update();
}

// Works depth first. ancestors is one list shared by the whole recursion: the block is added on
// entry and taken off at the end, so UpdateView sees the path from the form down to the parent of
// the view it fills. An early return between the two would leave the path wrong for the blocks
// that follow.
void TDesignSurface::buildChildren(const FormObject &block, QWidget *host, QList<const FormObject *> &ancestors)
{
    IDesignerClient &client = FDocument.Client();
    ancestors.append(&block);
    // Alignment rests until the children are in place, so that it works on the complete set and
    // not once per child added.
    vcl::disableAlign(host);
    for (const FormObject &child : block.children) {
        // Components that are not controls are left to buildGlyphs, and what they contain gets no
        // views.
        if (!client.IsControl(child.className))
            continue;
        QWidget *view = client.CreateView(child, host);
        // Without a view there is no host for its children, so the whole branch is passed over.
        if (!view)
            continue;
        // Unnamed blocks enter these two maps but not FViews. hitAt can therefore walk through a
        // page without a name, while lookups by name do not see it.
        FBlocksOfViews.insert(view, &child);
        FViewsOfBlocks.insert(&child, view);
        if (!child.name.isEmpty())
            FViews.insert(designsurface_p::lower(child.name), view);
        // Comes before the alignment because an aligned control keeps part of this size: one
        // aligned to the top takes its width from the parent but its height from here.
        vcl::setBounds(view, TDesignDocument::BoundsOf(child));
        client.UpdateView(view, child, ancestors);
        designsurface_p::noFocus(view);
        vcl::setAnchors(view, designsurface_p::anchorsOfBlock(client, child));
        vcl::setAlign(view, designsurface_p::alignOfBlock(client, child));
        // A child widget made under a parent that is already shown stays hidden until told
        // otherwise, so visibility is set explicitly even for ordinary controls.
        view->setVisible(client.ShowsChild(block, child));
        // The children may belong in an inner widget of the view and not in the view itself. hitAt
        // asks ChildHost for the same widget and compares parents with it.
        buildChildren(child, client.ChildHost(view), ancestors);
    }
    // The recursion above has ended, so inner hosts get their alignment back before the outer one
    // does.
    vcl::enableAlign(host);
    ancestors.removeLast();
}

// Walks through the controls to find named components that are not controls, however deep they
// lie. Their stored places count from the form's client area, so the glyphs become children of
// FClient whatever block holds the component.
void TDesignSurface::buildGlyphs(const FormObject &block, bool parentShows)
{
    IDesignerClient &client = FDocument.Client();
    for (const FormObject &child : block.children) {
        if (client.IsControl(child.className)) {
            buildGlyphs(child, true);
            continue;
        }
        // Blocks inside a component that is not a control (menu items) are its own business.
        if (!parentShows || child.name.isEmpty() || !allowed(atShow, child.name))
            continue;
        // Width and height stored in the block are not read: the size of a glyph follows from its
        // box and caption alone.
        auto *glyph = new designsurface_p::GlyphView(FClient, client.Glyph(child.className), client.Caption(child));
        glyph->place(QPoint(int(TDesignDocument::IntegerOf(child, QStringLiteral("Left"))),
                            int(TDesignDocument::IntegerOf(child, QStringLiteral("Top")))),
                     FShowCaptions);
        glyph->show();
        FGlyphs.insert(designsurface_p::lower(child.name), glyph);
        // There is no entry in FViewsOfBlocks, so viewOfBlock gives null for a glyph and
        // overlayPress does not offer clicks on it to DesignClick.
        FBlocksOfViews.insert(glyph, &child);
    }
}

void TDesignSurface::adoptLayoutBounds(const FormObject &)
{
    // Alignment places controls itself, and so do controls that arrange what they hold (a dock its
    // toolbars, a toolbar its buttons); the design keeps the places they got.
    const QHash<QString, QRect> placed = layoutBounds();
    // layoutBounds lists just the controls whose place differs from the design, so a form whose
    // layout has settled adopts nothing.
    for (auto it = placed.cbegin(); it != placed.cend(); ++it)
        FDocument.AdoptBounds(it.key(), it.value());
}

// Collects, by name, the controls whose widget stands somewhere other than the block says. Rebuild
// uses it to adopt the outcome of alignment, mouseReleaseEvent to store what resizing the form
// did. Unnamed blocks are not reported, as FViews does not hold them.
QHash<QString, QRect> TDesignSurface::layoutBounds() const
{
    QHash<QString, QRect> placed;
    for (auto it = FViews.cbegin(); it != FViews.cend(); ++it) {
        QWidget *view = it.value();
        const FormObject *block = FBlocksOfViews.value(view);
        if (!view || !block)
            continue;
        // Relative to the widget that hosts the view, the same system in which the block's bounds
        // were applied.
        QRect bounds = view->geometry();
        // A view that sizes itself leaves the block its stored size, except along the edge its
        // alignment stretches it: that length follows the parent as any aligned control's does.
        const FormObject *parent = FDocument.ParentOf(block->name);
        // Take a self-sizing control aligned to the top, shown 300 by 28 but stored as 200 by 25.
        // The alignment gives the width, so 300 stays; the height goes back to 25, and 300 by 25
        // is reported.
        if (parent && FDocument.Client().SizesItself(*parent, *block)) {
            const QSize stored = TDesignDocument::BoundsOf(*block).size();
            const vcl::Align align = vcl::alignOf(view);
            if (!designsurface_p::alignGivesWidth(align))
                bounds.setWidth(stored.width());
            if (!designsurface_p::alignGivesHeight(align))
                bounds.setHeight(stored.height());
        }
        if (bounds != TDesignDocument::BoundsOf(*block))
            placed.insert(block->name, bounds);
    }
    return placed;
}

// Rebuilds before touching the selection, so that whoever hears SelectionChanged finds views that
// match the document.
void TDesignSurface::documentChanged()
{
    Rebuild();
    QStringList kept;
    for (const QString &name : FSelection) {
        // Names the document no longer has drop out, and the others take the spelling it uses.
        if (const FormObject *found = FDocument.Find(name))
            kept.append(found->name);
    }
    // An edit that leaves the selected names as they were, such as a move, sends no signal. When
    // nothing is left the form itself is selected, provided it has a name and the host permits it;
    // otherwise the selection stays empty.
    if (kept != FSelection) {
        FSelection = kept;
        if (FSelection.isEmpty() && !FDocument.Root().name.isEmpty() && allowed(atSelect, FDocument.Root().name))
            FSelection = {FDocument.Root().name};
        Q_EMIT SelectionChanged();
    }
}

// Follows the component under its new name. A stale name would not be found by the next
// documentChanged and would fall out of the selection.
void TDesignSurface::renamed(const QString &oldName, const QString &newName)
{
    bool changed = false;
    for (QString &name : FSelection) {
        if (name.compare(oldName, Qt::CaseInsensitive) == 0) {
            name = newName;
            changed = true;
        }
    }
    if (changed)
        Q_EMIT SelectionChanged();
}

// ---- Geometry ---------------------------------------------------------------------------------------

QWidget *TDesignSurface::viewOfBlock(const FormObject *block) const
{
    // Null for the form and for components shown as glyphs, since buildChildren enters neither.
    const QPointer<QWidget> view = FViewsOfBlocks.value(block);
    return view.data();
}

// Gives the full rectangle in client coordinates, even where a scroll box cuts part of it off;
// shownRectOf does the clipping. A glyph gives its box without the caption. The form, unknown
// names and hidden controls give a null rectangle, which callers test for.
QRect TDesignSurface::clientRectOf(const QString &name) const
{
    const QString key = designsurface_p::lower(name);
    if (auto *glyph = static_cast<designsurface_p::GlyphView *>(FGlyphs.value(key).data()))
        return glyph->boxRect();
    QWidget *view = FViews.value(key);
    // Asks about visibility up to FClient and no further, so a control counts as visible even
    // while the window around the surface is not shown yet.
    if (!view || !view->isVisibleTo(FClient))
        return QRect();
    return QRect(view->mapTo(FClient, QPoint(0, 0)), view->size());
}

// The same rectangle in the surface's own coordinates. The form answers with the whole surface,
// frame and title included.
QRect TDesignSurface::ComponentRect(const QString &name) const
{
    if (FDocument.IsRoot(name))
        return rect();
    const QRect r = clientRectOf(name);
    return r.isNull() ? r : r.translated(FClient->pos());
}

// What to add to a component's stored bounds to get client coordinates. A button stored at (8, 8)
// in a panel whose host starts at (100, 50) is outlined at (108, 58). Glyphs are not in FViews and
// get (0, 0), which suits them because their places count from the form already.
QPoint TDesignSurface::parentOffset(const QString &name) const
{
    QWidget *view = FViews.value(designsurface_p::lower(name));
    if (!view || !view->parentWidget())
        return QPoint(0, 0);
    return view->parentWidget()->mapTo(FClient, QPoint(0, 0));
}

QRect TDesignSurface::shownRectOf(const QWidget *view) const
{
    // A view shows only where every widget it lies in does: a scroll box's viewport clips the
    // controls of its client area, and its bars lie over them.
    QRect shown(view->mapTo(FClient, QPoint(0, 0)), view->size());
    // Each step cuts the rectangle with one more surrounding widget, and an empty one remains when
    // nothing shows. A view 200 wide at x 150 inside a viewport 250 wide at x 0 keeps 100 pixels,
    // from 150 to 249.
    for (const QWidget *w = view->parentWidget(); w && w != FClient; w = w->parentWidget())
        shown &= QRect(w->mapTo(FClient, QPoint(0, 0)), w->size());
    return shown;
}

QRect TDesignSurface::seenRectOf(const QString &name) const
{
    // Asked first because it also sorts out unknown and hidden views: shownRectOf below uses the
    // widget it is given without testing it.
    const QRect r = clientRectOf(name);
    const QString key = designsurface_p::lower(name);
    // A glyph shows whole, a view as far as what it lies in shows it.
    if (r.isNull() || FGlyphs.contains(key))
        return r;
    return shownRectOf(FViews.value(key));
}

// Painting and handleAt both ask this, so a handle that is not drawn cannot be grabbed either.
// Glyphs and controls lying directly on the form pass without a test.
bool TDesignSurface::handleShows(const QString &name, const QRect &handle) const
{
    if (FGlyphs.contains(designsurface_p::lower(name)))
        return true;
    QWidget *view = FViews.value(designsurface_p::lower(name));
    QWidget *parent = view ? view->parentWidget() : nullptr;
    if (!parent || parent == FClient)
        return true;
    // Where the parent shows, or on its edge.
    const int h = designsurface_p::HandleSize;
    // Judged by the centre of the handle, with the parent's visible part widened by one handle
    // size. A control flush with its parent's edge keeps its handles, while one scrolled well out
    // of sight loses them.
    return shownRectOf(parent).adjusted(-h, -h, h, h).contains(handle.center());
}

TDesignSurface::Hit TDesignSurface::hitAt(const QPoint &clientPos) const
{
    // Gives two answers: block is the deepest one under the point, name that of the nearest block
    // around it that has a name. On the bare part of an unnamed page inside a notebook, block is
    // the page and name is the notebook's. With no control under the point both stand for the
    // form.
    Hit hit;
    // Glyphs lie above the controls.
    for (auto it = FGlyphs.cbegin(); it != FGlyphs.cend(); ++it) {
        auto *glyph = static_cast<designsurface_p::GlyphView *>(it.value().data());
        // Tests the box alone, so a click on a glyph's caption goes to whatever lies beneath it.
        if (glyph && glyph->boxRect().contains(clientPos)) {
            hit.block = FBlocksOfViews.value(glyph);
            hit.name = hit.block ? hit.block->name : QString();
            return hit;
        }
    }
    const FormObject *block = &FDocument.Root();
    QString named = block->name;
    QWidget *host = FClient;
    for (;;) {
        const FormObject *found = nullptr;
        QWidget *foundView = nullptr;
        // Backwards, because later children were created later and lie on top of earlier ones
        // where they overlap.
        for (auto c = block->children.crbegin(); c != block->children.crend(); ++c) {
            QWidget *view = viewOfBlock(&*c);
            // Controls on a page that is not showing are skipped here, as are views that do not
            // sit directly in the expected host.
            if (!view || view->parentWidget() != host || !view->isVisibleTo(FClient))
                continue;
            // Uses the clipped rectangle, so a part of a control that is scrolled out of its box
            // cannot be hit.
            if (shownRectOf(view).contains(clientPos)) {
                found = &*c;
                foundView = view;
                break;
            }
        }
        if (!found)
            break;
        block = found;
        if (!found->name.isEmpty())
            named = found->name;
        // The next level's views have this widget as their parent; going on with the old host
        // would reject them all.
        host = FDocument.Client().ChildHost(foundView);
    }
    hit.block = block;
    hit.name = named;
    return hit;
}

// Takes surface coordinates. Outside the surface the answer is empty; the frame, title and menu
// bar answer with the form's name.
QString TDesignSurface::ComponentAt(const QPoint &surfacePos) const
{
    if (!rect().contains(surfacePos))
        return QString();
    const QPoint clientPos = surfacePos - FClient->pos();
    if (!FClient->rect().contains(clientPos))
        return FDocument.Root().name;
    return hitAt(clientPos).name;
}

const FormObject *TDesignSurface::containerFor(const QString &className, const Hit &hit) const
{
    IDesignerClient &client = FDocument.Client();
    // Such components belong to the form wherever they are dropped.
    if (!client.IsControl(className))
        return &FDocument.Root();
    // The deepest block under the point that may hold the class, walking out to the form.
    QList<const FormObject *> chain;
    const FormObject *block = hit.block ? hit.block : &FDocument.Root();
    // Finds the path from the form down to the block by comparing addresses. A block is added on
    // the way in and removed again if the search below it fails, so once the target is found chain
    // holds exactly its ancestors and itself, outermost first.
    std::function<bool(const FormObject &)> collect = [&](const FormObject &b) {
        chain.append(&b);
        if (&b == block)
            return true;
        for (const FormObject &c : b.children) {
            if (collect(c))
                return true;
        }
        chain.removeLast();
        return false;
    };
    collect(FDocument.Root());
    // From the innermost outwards, so a panel inside a group box is asked before the group box.
    for (auto it = chain.crbegin(); it != chain.crend(); ++it) {
        if (client.AcceptsChild(**it, className))
            return *it;
    }
    // Reached when no block on the path accepts the class; the form then takes it.
    return &FDocument.Root();
}

// The position in the list is the handle's number. The switch in draggedRects and the cursor table
// in overlayMove rely on this order, so a change here has to be made there too. For a rectangle at
// (10, 20) of 100 by 50, the first handle starts at (7, 17), the top middle one at (57, 17) and
// the bottom right one at (107, 67).
QList<QRect> TDesignSurface::handleRects(const QRect &r) const
{
    const int h = designsurface_p::HandleSize;
    const int cx = r.left() + r.width() / 2 - h / 2;
    const int cy = r.top() + r.height() / 2 - h / 2;
    const int l = r.left() - h / 2, t = r.top() - h / 2;
    // Adds the width instead of using right(), which in QRect is one pixel short of the edge.
    const int ri = r.left() + r.width() - h / 2, b = r.top() + r.height() - h / 2;
    // Clockwise from the top left.
    return {QRect(l, t, h, h), QRect(cx, t, h, h), QRect(ri, t, h, h), QRect(ri, cy, h, h),
            QRect(ri, b, h, h), QRect(cx, b, h, h), QRect(l, b, h, h), QRect(l, cy, h, h)};
}

// Number of the handle under the point, or -1. Resizing works on a single control, so a larger
// selection, the form and a glyph have no handle to grab, although handles may be drawn for the
// first and the last of these.
int TDesignSurface::handleAt(const QPoint &clientPos) const
{
    if (FSelection.size() != 1 || FDocument.IsRoot(FSelection.first()))
        return -1;
    const FormObject *block = FDocument.Find(FSelection.first());
    if (!block || !FDocument.Client().IsControl(block->className))
        return -1;
    const QRect r = clientRectOf(FSelection.first());
    if (r.isNull())
        return -1;
    const QList<QRect> handles = handleRects(r);
    for (int i = 0; i < handles.size(); ++i) {
        if (!handleShows(FSelection.first(), handles.at(i)))
            continue;
        // One extra pixel around makes the small squares easier to catch. On a tiny control, where
        // handles overlap, the lowest number wins.
        if (handles.at(i).adjusted(-1, -1, 1, 1).contains(clientPos))
            return i;
    }
    return -1;
}

// Asks the host's callback. When none is set every action is permitted.
bool TDesignSurface::allowed(TDesignAction action, const QString &name) const
{
    return !ActionAllowed || ActionAllowed(action, name);
}

// Nearest multiple of the grid, with halves going away from zero: on a grid of 8, 11 becomes 8, 12
// becomes 16 and -12 becomes -16. The lower bound of 1 rules out a division by zero.
int TDesignSurface::snap(int value) const
{
    const int g = std::max(1, FGridSize);
    return int(std::lround(double(value) / g)) * g;
}

// Holding Alt suspends the grid for the current drag without changing the option.
bool TDesignSurface::snapping(Qt::KeyboardModifiers modifiers) const
{
    return FSnapToGrid && !(modifiers & Qt::AltModifier);
}

// ---- Selection and options --------------------------------------------------------------------------

bool TDesignSurface::SetSelection(const QStringList &names)
{
    // Names the document does not know are dropped, duplicates collapse and the rest take the
    // document's spelling. A single component that may not be selected makes the call fail and
    // leaves the old selection whole.
    QStringList found;
    for (const QString &name : names) {
        const FormObject *block = FDocument.Find(name);
        if (!block)
            continue;
        if (!allowed(atSelect, block->name))
            return false;
        if (!found.contains(block->name, Qt::CaseInsensitive))
            found.append(block->name);
    }
    // Order counts in this comparison. The first name is the primary one, so the same names in
    // another order are a change worth a signal.
    if (found == FSelection)
        return true;
    FSelection = found;
    FOverlay->update();
    Q_EMIT SelectionChanged();
    return true;
}

// Takes the components lying directly on the form; those inside containers are left out.
void TDesignSurface::SelectAll()
{
    QStringList names;
    for (const FormObject &child : FDocument.Root().children) {
        if (!child.name.isEmpty())
            names.append(child.name);
    }
    SetSelection(names);
}

// A class name here makes the next left press on the overlay start an insertion, and an empty one
// returns to selecting. finishInsert does not clear it.
void TDesignSurface::SetInsertClass(const QString &className)
{
    FInsertClass = className;
    FOverlay->setCursor(className.isEmpty() ? Qt::ArrowCursor : Qt::CrossCursor);
}

// Bounds already stored stay as they are, so repainting the dots is enough.
void TDesignSurface::SetGridSize(int size)
{
    FGridSize = std::clamp(size, 2, 32);
    FClient->update();
}

void TDesignSurface::SetShowCaptions(bool on)
{
    if (FShowCaptions == on)
        return;
    // Captions change the size of the glyph widgets as well as their painting, hence a rebuild and
    // not a repaint.
    FShowCaptions = on;
    Rebuild();
}

// The user's way of switching, which the host may veto through ActiveChanging. SetActive does not
// ask.
void TDesignSurface::ToggleActive()
{
    if (ActiveChanging && !ActiveChanging())
        return;
    SetActive(!FActive);
}

// Hiding the overlay lets the mouse reach the controls themselves, so the form can be tried out;
// showing it brings designing back.
void TDesignSurface::SetActive(bool on)
{
    if (FActive == on)
        return;
    FActive = on;
    FOverlay->setVisible(on);
    // A drag under way is dropped, since the hidden overlay would not see its release.
    FDrag = DragMode::None;
    FClient->update();
    Q_EMIT ActiveChanged(on);
}

// ---- Commands ---------------------------------------------------------------------------------------

void TDesignSurface::DeleteSelection()
{
    // The permitted names go into a list of their own, because the deletion may lead to
    // documentChanged, which replaces FSelection.
    QStringList names;
    for (const QString &name : FSelection) {
        if (!FDocument.IsRoot(name) && allowed(atDelete, name))
            names.append(name);
    }
    if (names.isEmpty())
        return;
    FDocument.DeleteComponents(names);
}

// Puts the same text on the clipboard in two formats, the designer's own and plain text, so that
// it can also be pasted into an editor. With nothing to copy, the clipboard keeps what it had.
void TDesignSurface::CopySelection()
{
    const QByteArray text = FDocument.CopyText(FSelection);
    if (text.isEmpty())
        return;
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(designsurface_p::DesignMime), text);
    data->setText(QString::fromLatin1(text));
    // The clipboard takes ownership of data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}

// Copies first, while the components still exist. Those that may not be deleted are copied all the
// same and stay on the form.
void TDesignSurface::CutSelection()
{
    CopySelection();
    DeleteSelection();
}

// Name of the block that receives a paste: the primary selection if it is the form or a container,
// else its parent. The form stands in when nothing usable is selected.
QString TDesignSurface::PasteTarget() const
{
    const QString primary = PrimarySelection();
    const FormObject *block = FDocument.Find(primary);
    if (!block)
        return FDocument.Root().name;
    // A container that holds anything takes what is pasted; otherwise its parent does.
    if (FDocument.IsRoot(primary) || FDocument.Client().IsContainer(*block))
        return block->name;
    const FormObject *parent = FDocument.ParentOf(primary);
    return parent ? parent->name : FDocument.Root().name;
}

void TDesignSurface::PasteFromClipboard()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data)
        return;
    // The designer's own format is preferred; plain text comes second, so a component copied as
    // text from an editor can be pasted too.
    QByteArray text = data->data(QString::fromLatin1(designsurface_p::DesignMime));
    if (text.isEmpty())
        text = data->text().toLatin1();
    if (text.trimmed().isEmpty())
        return;
    // The new components become the selection, ready to be dragged to their place.
    const QStringList names = FDocument.PasteText(text, PasteTarget());
    SetSelection(names);
}

// Includes glyphs, unlike AlignSelection and SizeSelection, since putting left and top on the grid
// makes sense for them too.
void TDesignSurface::AlignSelectionToGrid()
{
    TNamedRects items;
    for (const QString &name : FSelection) {
        if (const FormObject *b = FDocument.Find(name); b && !FDocument.IsRoot(name))
            items.append({name, TDesignDocument::BoundsOf(*b)});
    }
    if (!items.isEmpty())
        FDocument.SetBounds(AlignToGridRects(items, FGridSize));
}

// The form is taken out of the list, as it has no siblings to be stacked among.
void TDesignSurface::BringSelectionToFront()
{
    QStringList names = FSelection;
    names.removeIf([this](const QString &n) { return FDocument.IsRoot(n); });
    if (!names.isEmpty())
        FDocument.BringToFront(names);
}

void TDesignSurface::SendSelectionToBack()
{
    QStringList names = FSelection;
    names.removeIf([this](const QString &n) { return FDocument.IsRoot(n); });
    if (!names.isEmpty())
        FDocument.SendToBack(names);
}

// Moves the selection, or with resize changes its size from the right and bottom edges while left
// and top stay. A component that may not be changed is skipped and the rest go on, whereas a drag
// is called off as a whole in that case.
void TDesignSurface::NudgeSelection(int dx, int dy, bool resize)
{
    QHash<QString, QRect> bounds;
    for (const QString &name : FSelection) {
        const FormObject *b = FDocument.Find(name);
        if (!b || FDocument.IsRoot(name) || !allowed(resize ? atResize : atMove, name))
            continue;
        QRect r = TDesignDocument::BoundsOf(*b);
        if (resize) {
            // Glyphs have a fixed size, so resizing passes them over.
            if (!FDocument.Client().IsControl(b->className))
                continue;
            // Stops at 0: a control 5 wide shrunk by 8 ends with no width instead of a negative
            // one.
            r.setWidth(std::max(0, r.width() + dx));
            r.setHeight(std::max(0, r.height() + dy));
        } else {
            r.translate(dx, dy);
        }
        bounds.insert(b->name, r);
    }
    if (!bounds.isEmpty())
        FDocument.SetBounds(bounds);
}

// Bounds are relative to the parent, so they can be compared only among siblings. The first usable
// component decides the parent, and selected components lying elsewhere are left where they are.
void TDesignSurface::AlignSelection(THorzAlign horz, TVertAlign vert)
{
    TNamedRects items;
    const FormObject *parent = nullptr;
    for (const QString &name : FSelection) {
        const FormObject *b = FDocument.Find(name);
        if (!b || FDocument.IsRoot(name) || !FDocument.Client().IsControl(b->className))
            continue;
        const FormObject *p = FDocument.ParentOf(name);
        if (!parent)
            parent = p;
        if (p == parent)
            items.append({b->name, TDesignDocument::BoundsOf(*b)});
    }
    if (items.isEmpty())
        return;
    // Good for components on the form itself; the block below replaces it for those in a
    // container.
    QSize client = FClient->size();
    if (parent && parent != &FDocument.Root()) {
        if (QWidget *view = viewOfBlock(parent)) {
            // Centred in what the parent shows inside its borders: a scroll box's client area
            // reaches as far as it scrolls, and only its contents rectangle shows.
            const QRect shown = FDocument.Client().ChildHost(view)->contentsRect();
            // AlignRects centres within a size that starts at 0, so the left and top margins are
            // counted twice to move the middle to the right place. Contents starting at 2 and 96
            // wide give 100, whose middle of 50 is also that of the contents, 2 + 48.
            client = QSize(2 * shown.left() + shown.width(), 2 * shown.top() + shown.height());
        }
    }
    FDocument.SetBounds(AlignRects(items, horz, vert, client));
}

// Unlike AlignSelection this accepts components with different parents, as widths and heights can
// be compared wherever the controls lie.
void TDesignSurface::SizeSelection(TSizeAdjust widthMode, int width, TSizeAdjust heightMode, int height)
{
    TNamedRects items;
    for (const QString &name : FSelection) {
        const FormObject *b = FDocument.Find(name);
        if (b && !FDocument.IsRoot(name) && FDocument.Client().IsControl(b->className))
            items.append({b->name, TDesignDocument::BoundsOf(*b)});
    }
    if (!items.isEmpty())
        FDocument.SetBounds(SizeRects(items, widthMode, width, heightMode, height));
}

void TDesignSurface::ScaleForm(int percent)
{
    // Held to the same 25 to 400 that ScaleRects states for its percentage, so that the form and
    // its controls scale alike.
    const double f = std::clamp(percent, 25, 400) / 100.0;
    // Read before the edit, so the new form size is worked out from the size in force when the
    // command began.
    const QSize client = FClient->size();
    FDocument.Edit(QStringLiteral("Scale"), [&](FormObject &root) {
        IDesignerClient &c = FDocument.Client();
        std::function<void(FormObject &)> scale = [&](FormObject &b) {
            for (FormObject &child : b.children) {
                // Components that are not controls keep their places, and what they contain is not
                // visited.
                if (c.IsControl(child.className)) {
                    // Blocks go through ScaleRects one by one, so a single placeholder serves as
                    // key and unnamed blocks are scaled as well.
                    const QRect r = ScaleRects({{QString(), TDesignDocument::BoundsOf(child)}}, percent).value(QString());
                    child.setProperty(QStringLiteral("Left"), FormValue::integerValue(r.left()));
                    child.setProperty(QStringLiteral("Top"), FormValue::integerValue(r.top()));
                    child.setProperty(QStringLiteral("Width"), FormValue::integerValue(r.width()));
                    child.setProperty(QStringLiteral("Height"), FormValue::integerValue(r.height()));
                    scale(child);
                }
            }
        };
        scale(root);
        // A client area 300 wide scaled to 150 percent becomes 450. The outer size is then built
        // from it by adding the frame, which keeps the four stored numbers consistent with what
        // clientSizeOf reads.
        const int w = int(std::lround(client.width() * f)), h = int(std::lround(client.height() * f));
        root.setProperty(QStringLiteral("ClientWidth"), FormValue::integerValue(w));
        root.setProperty(QStringLiteral("ClientHeight"), FormValue::integerValue(h));
        root.setProperty(QStringLiteral("Width"), FormValue::integerValue(w + 2 * FrameBorder));
        root.setProperty(QStringLiteral("Height"), FormValue::integerValue(h + ClientTop() + FrameBorder));
    });
}

// Lists the components on the form that are not controls, in the order of the blocks. Controls
// have their own ordering in TabOrder.
QStringList TDesignSurface::CreationOrder() const
{
    QStringList names;
    for (const FormObject &child : FDocument.Root().children) {
        if (!child.name.isEmpty() && !FDocument.Client().IsControl(child.className))
            names.append(child.name);
    }
    return names;
}

void TDesignSurface::SetCreationOrder(const QStringList &order)
{
    FDocument.SetChildOrder(FDocument.Root().name, order);
}

// Whose children the tab order is about. A single selected container stands for itself; otherwise
// it is the nearest named block around the primary selection, so unnamed pages are passed over on
// the way out.
QString TDesignSurface::TabOrderParent() const
{
    const QString primary = PrimarySelection();
    const FormObject *b = FDocument.Find(primary);
    if (!b || FDocument.IsRoot(primary))
        return FDocument.Root().name;
    if (FSelection.size() == 1 && FDocument.Client().IsContainer(*b))
        return b->name;
    const QList<const FormObject *> ancestors = FDocument.AncestorsOf(primary);
    for (auto it = ancestors.crbegin(); it != ancestors.crend(); ++it) {
        if (!(*it)->name.isEmpty())
            return (*it)->name;
    }
    return FDocument.Root().name;
}

// Names of the children that take a tab order, sorted by it. An unknown parent gives an empty
// list.
QStringList TDesignSurface::TabOrder(const QString &parentName) const
{
    const FormObject *parent = FDocument.Find(parentName);
    if (!parent)
        return {};
    QList<QPair<qint64, QString>> items;
    int position = 0;
    for (const FormObject &child : parent->children) {
        if (child.name.isEmpty() || !FDocument.Client().TakesTabOrder(child.className))
            continue;
        // Controls without a tab order of their own follow the others in design order.
        const qint64 order = TDesignDocument::IntegerOf(child, QStringLiteral("TabOrder"), 100000 + position);
        // Two keys in one number: the tab order decides and the position breaks ties. A control
        // with order 2 at position 2 gets 2002; one without an order at position 0 gets 100000000
        // and comes after it.
        items.append({order * 1000 + position++, child.name});
    }
    std::stable_sort(items.begin(), items.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList names;
    for (const auto &item : items)
        names.append(item.second);
    return names;
}

// Numbers the children from 0 by their place in the list. Children the list does not name keep the
// tab order they have.
void TDesignSurface::SetTabOrder(const QString &parentName, const QStringList &order)
{
    FDocument.Edit(QStringLiteral("Tab Order"), [&](FormObject &root) {
        // The parent is looked up in the tree that Edit hands over, since that is the one to be
        // changed.
        FormObject *parent = FindDesignBlock(root, parentName);
        if (!parent)
            return;
        for (FormObject &child : parent->children) {
            const int at = int(order.indexOf(child.name));
            if (at >= 0)
                child.setProperty(QStringLiteral("TabOrder"), FormValue::integerValue(at));
        }
    });
}

// ---- Painting ---------------------------------------------------------------------------------------

void TDesignSurface::paintEvent(QPaintEvent *)
{
    // Draws an imitation window around the client area: frame, title bar and menu bar. FClient
    // covers the middle as a widget of its own, so filling the whole rectangle first does no harm
    // to the form's colour.
    QPainter p(this);
    const QRect frame = rect();
    const QPalette pal = palette();
    p.fillRect(frame, pal.color(QPalette::Button));
    // A raised window frame.
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(frame.topLeft(), frame.topRight());
    p.drawLine(frame.topLeft(), frame.bottomLeft());
    p.setPen(pal.color(QPalette::Shadow));
    p.drawLine(frame.bottomLeft(), frame.bottomRight());
    p.drawLine(frame.topRight(), frame.bottomRight());
    p.setPen(pal.color(QPalette::Mid));
    // A second, softer line one pixel inside the dark one, on the right and bottom, gives the edge
    // its depth.
    p.drawLine(frame.left() + 1, frame.bottom() - 1, frame.right() - 1, frame.bottom() - 1);
    p.drawLine(frame.right() - 1, frame.top() + 1, frame.right() - 1, frame.bottom() - 1);

    // The title bar: the form's caption on the active caption's colours.
    const QRect title(FrameBorder, FrameBorder, width() - 2 * FrameBorder, TitleHeight - 1);
    QLinearGradient gradient(title.topLeft(), title.topRight());
    gradient.setColorAt(0, QColor(10, 36, 106));
    gradient.setColorAt(1, QColor(166, 202, 240));
    p.fillRect(title, gradient);
    const FormObject &root = FDocument.Root();
    QString caption;
    if (const FormProperty *c = root.findProperty(QStringLiteral("Caption")))
        caption = c->value.text;
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(Qt::white);
    const QRect icon(title.left() + 2, title.top() + 1, 16, 16);
    p.fillRect(icon.adjusted(2, 2, -2, -2), QColor(240, 240, 240));
    p.setPen(QColor(10, 36, 106));
    p.drawRect(icon.adjusted(2, 2, -3, -3));
    p.setPen(Qt::white);
    // Room for three buttons at a pitch of 16, with 4 to spare. In a title 300 wide, the caption
    // has 300 - 22 - 52 = 226 pixels before it is shortened with dots.
    const int buttons = 3 * 16 + 4;
    p.drawText(title.adjusted(22, 0, -buttons, 0), Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(caption, Qt::ElideRight, std::max(0, title.width() - 22 - buttons)));
    p.setFont(font());
    // The signs beyond ASCII are spelled as UTF-8 bytes, hence fromUtf8 where they are drawn.
    const char *const glyphs[] = {"_", "\xe2\x96\xa1", "\xc3\x97"};
    for (int i = 0; i < 3; ++i) {
        // The three boxes begin 52, 36 and 18 pixels left of the title's right edge. Being 14
        // wide, the first two stand 2 apart and the last is set off by 4.
        const QRect b(title.right() - 2 - (3 - i) * 16 - (i == 2 ? 0 : 2), title.top() + 2, 14, 13);
        p.fillRect(b, pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(b.topLeft(), b.topRight());
        p.drawLine(b.topLeft(), b.bottomLeft());
        p.setPen(pal.color(QPalette::Shadow));
        p.drawLine(b.bottomLeft(), b.bottomRight());
        p.drawLine(b.topRight(), b.bottomRight());
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawText(b, Qt::AlignCenter, QString::fromUtf8(glyphs[i]));
    }

    // The main menu's bar.
    const QStringList menus = FDocument.Client().MenuBarCaptions(root);
    // ClientTop asks the client the same question to reserve this strip, so the bar is drawn
    // exactly when there is room for it.
    if (!menus.isEmpty()) {
        const QRect bar(FrameBorder, FrameBorder + TitleHeight, width() - 2 * FrameBorder, MenuBarHeight);
        p.fillRect(bar, pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::ButtonText));
        int x = bar.left() + 6;
        for (QString text : menus) {
            // "&File" shows its accelerator underlined; here the mark is simply dropped.
            text.remove(QLatin1Char('&'));
            // Seven pixels on either side of the text; the next caption begins where this field
            // ends.
            const int w = p.fontMetrics().horizontalAdvance(text) + 14;
            p.drawText(QRect(x, bar.top(), w, bar.height()), Qt::AlignCenter, text);
            x += w;
        }
    }
}

// Draws the handles of the selection and, during a drag, the outlines or the band. The form has no
// handles here, as its own frame serves for resizing.
void TDesignSurface::paintOverlay(QPainter &p)
{
    if (!FActive)
        return;
    const bool single = FSelection.size() == 1;
    for (const QString &name : FSelection) {
        if (FDocument.IsRoot(name))
            continue;
        const QRect r = clientRectOf(name);
        if (r.isNull())
            continue;
        // The primary component, against which the others are aligned, has darker handles. A
        // single selection gets solid black ones.
        const bool primary = name == FSelection.first();
        for (const QRect &h : handleRects(r)) {
            if (!handleShows(name, h))
                continue;
            if (single) {
                p.fillRect(h, QColor(0, 0, 0));
            } else {
                p.fillRect(h, primary ? QColor(96, 96, 96) : QColor(160, 160, 160));
                p.setPen(QColor(0, 0, 0));
                p.drawRect(h.adjusted(0, 0, -1, -1));
            }
        }
    }
    QPen dashed(QColor(0, 0, 0));
    dashed.setStyle(Qt::DashLine);
    p.setPen(dashed);
    p.setBrush(Qt::NoBrush);
    if (FDrag == DragMode::Move || FDrag == DragMode::Resize) {
        // The same calculation that overlayRelease stores, so the outline shows where the
        // components will land. The modifiers are read afresh, which lets Alt switch the grid off
        // in mid-drag.
        const QHash<QString, QRect> rects = draggedRects(FCurrentPos, QApplication::keyboardModifiers());
        // draggedRects answers relative to the parents, hence the offset. The rectangle is trimmed
        // by one because drawRect with a thin pen covers one pixel more than the width and height
        // it is given.
        for (auto it = rects.cbegin(); it != rects.cend(); ++it)
            p.drawRect(it.value().translated(parentOffset(it.key())).adjusted(0, 0, -1, -1));
    } else if (FDrag == DragMode::Rubber || FDrag == DragMode::Insert) {
        if (!FBand.isNull())
            p.drawRect(FBand.adjusted(0, 0, -1, -1));
    }
}

// ---- Mouse on the overlay ---------------------------------------------------------------------------

QHash<QString, QRect> TDesignSurface::draggedRects(const QPoint &clientPos, Qt::KeyboardModifiers modifiers) const
{
    // New bounds by name, relative to each parent, for a drag that has come as far as clientPos.
    // Nothing is stored here, so it can be called at each repaint. Other drag modes give an empty
    // result.
    QHash<QString, QRect> out;
    // Measured from the press and applied to the stored bounds, not added up move by move, so
    // rounding to the grid does not accumulate.
    const QPoint delta = clientPos - FPressPos;
    const bool snapOn = snapping(modifiers);
    if (FDrag == DragMode::Move) {
        // The first selected component lands on the grid; the others keep their distance to it.
        const FormObject *primary = nullptr;
        for (const QString &name : FSelection) {
            if (!FDocument.IsRoot(name)) {
                primary = FDocument.Find(name);
                break;
            }
        }
        if (!primary)
            return out;
        const QRect pr = TDesignDocument::BoundsOf(*primary);
        QPoint d = delta;
        // With a grid of 8, a primary component at 13 dragged by 6 would reach 19 and snaps to 16.
        // The step becomes 3, and another component at 30 goes to 33, off the grid but at its old
        // distance.
        if (snapOn)
            d = QPoint(snap(pr.left() + delta.x()) - pr.left(), snap(pr.top() + delta.y()) - pr.top());
        for (const QString &name : FSelection) {
            const FormObject *b = FDocument.Find(name);
            if (!b || FDocument.IsRoot(name))
                continue;
            QRect r = TDesignDocument::BoundsOf(*b);
            // Glyphs have no size of their own in the design, so the outline takes that of the
            // box.
            if (!FDocument.Client().IsControl(b->className))
                r.setSize(QSize(GlyphBox, GlyphBox));
            out.insert(b->name, r.translated(d));
        }
    } else if (FDrag == DragMode::Resize && FSelection.size() == 1) {
        const FormObject *b = FDocument.Find(FSelection.first());
        if (!b)
            return out;
        QRect r = TDesignDocument::BoundsOf(*b);
        // right and bottom are the edges just past the control, so the width is a plain difference
        // and snapping puts the visible edge on the grid.
        int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
        auto edge = [&](int v) { return snapOn ? snap(v) : v; };
        // The numbers are those of handleRects, clockwise from the top left. A corner moves two
        // edges, a side one, and the edges not named stay put.
        switch (FHandle) {
        case 0: left = edge(left + delta.x()); top = edge(top + delta.y()); break;
        case 1: top = edge(top + delta.y()); break;
        case 2: right = edge(right + delta.x()); top = edge(top + delta.y()); break;
        case 3: right = edge(right + delta.x()); break;
        case 4: right = edge(right + delta.x()); bottom = edge(bottom + delta.y()); break;
        case 5: bottom = edge(bottom + delta.y()); break;
        case 6: left = edge(left + delta.x()); bottom = edge(bottom + delta.y()); break;
        case 7: left = edge(left + delta.x()); break;
        default: break;
        }
        // Dragging an edge past the opposite one turns the rectangle over instead of making its
        // width negative. With edges 10 and 50, pulling the right one by -60 gives -10, and after
        // the swap a control from -10 to 10.
        if (right < left)
            std::swap(left, right);
        if (bottom < top)
            std::swap(top, bottom);
        out.insert(b->name, QRect(left, top, right - left, bottom - top));
    }
    return out;
}

void TDesignSurface::overlayPress(QMouseEvent *event)
{
    // Handling runs from the most specific meaning to the least: the right button, then insertion,
    // a handle, the rubber band, a click the control wants for itself, Shift, and finally
    // selecting and moving. Focus comes first so that keys reach overlayKey afterwards.
    FOverlay->setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    FPressPos = pos;
    FCurrentPos = pos;
    FBand = QRect();
    if (event->button() == Qt::RightButton) {
        const Hit hit = hitAt(pos);
        // A right click inside the selection keeps it, so the menu applies to everything selected;
        // elsewhere it selects what was hit. While inserting, the selection is left alone.
        if (!FSelection.contains(hit.name, Qt::CaseInsensitive) && FInsertClass.isEmpty())
            SetSelection({hit.name});
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const Hit hit = hitAt(pos);
    if (!FInsertClass.isEmpty()) {
        FDrag = DragMode::Insert;
        // Kept by address, because the container may be a page without a name. The rubber band
        // below keeps a name instead.
        FBandContainer = containerFor(FInsertClass, hit);
        return;
    }
    // Comes before looking at what was hit, since handles stick out over neighbouring controls and
    // would otherwise select those.
    FHandle = handleAt(pos);
    if (FHandle >= 0 && allowed(atResize, FSelection.first())) {
        FDrag = DragMode::Resize;
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool onRoot = FDocument.IsRoot(hit.name);
    const FormObject *hitBlock = FDocument.Find(hit.name);
    // On the form a drag draws a band. On a container a plain drag moves it, so Ctrl is needed to
    // draw a band among its children.
    if (onRoot || (ctrl && hitBlock && FDocument.Client().IsContainer(*hitBlock))) {
        FDrag = DragMode::Rubber;
        FBandContainerName = hit.name;
        // With Shift the old selection survives the press, and stays if the band catches nothing.
        if (!shift && onRoot)
            SetSelection({hit.name});
        return;
    }
    if (hit.block) {
        QWidget *view = viewOfBlock(hit.block);
        // Lets the client use the click for the control itself, with the position in the view's
        // own coordinates. If it does, the component is selected and no move begins.
        if (view && FDocument.Client().DesignClick(*hit.block, view, view->mapFrom(FClient, pos))) {
            SetSelection({hit.name});
            FDrag = DragMode::None;
            return;
        }
    }
    if (shift) {
        QStringList names = FSelection;
        names.removeIf([](const QString &n) { return n.isEmpty(); });
        // Shift toggles: a component already selected leaves the selection, another one joins at
        // the end and so does not become primary. The form is dropped when something joins, as it
        // cannot be moved along with its parts.
        if (names.contains(hit.name, Qt::CaseInsensitive)) {
            names.removeIf([&](const QString &n) { return n.compare(hit.name, Qt::CaseInsensitive) == 0; });
        } else {
            names.removeIf([this](const QString &n) { return FDocument.IsRoot(n); });
            names.append(hit.name);
        }
        SetSelection(names);
        FDrag = DragMode::None;
        return;
    }
    // Pressing on a member of a larger selection keeps it whole, so the group can be dragged. If
    // the component may not be selected, no drag begins.
    if (!FSelection.contains(hit.name, Qt::CaseInsensitive) && !SetSelection({hit.name})) {
        FDrag = DragMode::None;
        return;
    }
    // Not a move yet: overlayMove waits for some distance, so a shaky click shifts nothing.
    FDrag = DragMode::PendingMove;
}

void TDesignSurface::overlayMove(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    FCurrentPos = pos;
    switch (FDrag) {
    case DragMode::None: {
        const int h = handleAt(pos);
        // Indexed by handle number in the order of handleRects; opposite handles share a shape.
        static const Qt::CursorShape shapes[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                 Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                 Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        FOverlay->setCursor(!FInsertClass.isEmpty() ? Qt::CrossCursor : h >= 0 ? shapes[h] : Qt::ArrowCursor);
        return;
    }
    case DragMode::PendingMove:
        // Counts horizontal and vertical travel together: 1 and 1 is still a click, 2 and 1 begins
        // a move.
        if ((pos - FPressPos).manhattanLength() < designsurface_p::DragThreshold)
            return;
        // One component that may not be moved calls off the whole drag, because the group keeps
        // its distances and could not leave a member behind.
        for (const QString &name : FSelection) {
            if (!FDocument.IsRoot(name) && !allowed(atMove, name)) {
                FDrag = DragMode::None;
                return;
            }
        }
        FDrag = DragMode::Move;
        break;
    case DragMode::Rubber:
    case DragMode::Insert:
        // Normalized, so a band drawn up or to the left works as well.
        FBand = QRect(FPressPos, pos).normalized();
        break;
    default: break;
    }
    FOverlay->update();
}

void TDesignSurface::finishInsert(const QPoint &clientPos, Qt::KeyboardModifiers modifiers)
{
    const QString className = FInsertClass;
    // Without a remembered container the form receives the component.
    const FormObject *container = FBandContainer ? FBandContainer : &FDocument.Root();
    // The container's origin in client coordinates.
    QPoint origin(0, 0);
    // A control's place counts from the widget that hosts it, so that origin is taken off below.
    // Other components keep form coordinates.
    if (container != &FDocument.Root() && FDocument.Client().IsControl(className)) {
        if (QWidget *view = viewOfBlock(container))
            origin = FDocument.Client().ChildHost(view)->mapTo(FClient, QPoint(0, 0));
    }
    QRect r;
    const bool snapOn = snapping(modifiers);
    const QRect band = QRect(FPressPos, clientPos).normalized();
    // Both sides have to exceed the threshold; a smaller or very thin band is a click and leaves
    // the size open.
    if (band.width() > designsurface_p::DragThreshold && band.height() > designsurface_p::DragThreshold) {
        QRect local = band.translated(-origin);
        // Snaps edges, not the last pixels: right() is one short of the edge, so 1 is added before
        // and taken off after. On a grid of 8, a band from 10 to 29 has its edges at 10 and 30,
        // which become 8 and 32, a width of 24.
        if (snapOn)
            local = QRect(QPoint(snap(local.left()), snap(local.top())), QPoint(snap(local.right() + 1) - 1, snap(local.bottom() + 1) - 1));
        r = local;
    } else {
        QPoint at = FPressPos - origin;
        if (snapOn)
            at = QPoint(snap(at.x()), snap(at.y()));
        // An empty size marks a click at this place; the branch for unnamed containers below
        // replaces it with the class's default.
        r = QRect(at, QSize(0, 0));
    }
    // Asked with no name, since the component does not have one yet.
    if (!allowed(atInsert, QString()))
        return;
    // The container may be a page without a name; the document finds it by its place.
    QString parentName = container->name;
    if (parentName.isEmpty()) {
        // An unnamed block (a notebook's page): insert through a direct edit of the tree.
        const QString name = FDocument.UniqueName(className);
        FormObject component;
        component.name = name;
        component.className = className;
        // Also catches a band that snapping has reduced to nothing.
        if (r.width() <= 0 || r.height() <= 0)
            r.setSize(FDocument.Client().DefaultSize(className));
        component.setProperty(QStringLiteral("Left"), FormValue::integerValue(r.left()));
        component.setProperty(QStringLiteral("Top"), FormValue::integerValue(r.top()));
        component.setProperty(QStringLiteral("Width"), FormValue::integerValue(r.width()));
        component.setProperty(QStringLiteral("Height"), FormValue::integerValue(r.height()));
        FDocument.Client().InitNewComponent(component, {&FDocument.Root(), container});
        FDocument.Client().ComponentInserted(name, className);
        // The page's place in the tree: found again inside the edit by its address.
        const FormObject *target = container;
        FDocument.Edit(QStringLiteral("Insert %1").arg(name), [&](FormObject &root) {
            std::function<FormObject *(FormObject &)> find = [&](FormObject &b) -> FormObject * {
                if (&b == target)
                    return &b;
                for (FormObject &c : b.children) {
                    if (FormObject *f = find(c))
                        return f;
                }
                return nullptr;
            };
            if (FormObject *into = find(root))
                into->children.push_back(std::move(component));
        });
        // Uses name and not component.name, because the component has been moved into the tree by
        // now.
        Q_EMIT AfterInsertComponent(name);
        SetSelection({name});
        return;
    }
    const QString name = FDocument.InsertComponent(className, parentName, r);
    Q_EMIT AfterInsertComponent(name);
    SetSelection({name});
}

void TDesignSurface::overlayRelease(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // The mode is put aside and cleared at once, so edits made below, and the rebuilds they cause,
    // no longer paint this drag.
    const DragMode mode = FDrag;
    FDrag = DragMode::None;
    try {
        switch (mode) {
        case DragMode::Move:
        case DragMode::Resize: {
            FDrag = mode; // draggedRects reads the mode
            // Worked out once more from the release point and its modifiers, which may differ from
            // those of the last move.
            const QHash<QString, QRect> rects = draggedRects(pos, event->modifiers());
            FDrag = DragMode::None;
            QHash<QString, QRect> changed;
            for (auto it = rects.cbegin(); it != rects.cend(); ++it) {
                const FormObject *b = FDocument.Find(it.key());
                QRect before = b ? TDesignDocument::BoundsOf(*b) : QRect();
                // The outline of a glyph has the box's size, so the old bounds get it as well;
                // otherwise a glyph that did not move would look changed.
                if (b && !FDocument.Client().IsControl(b->className))
                    before.setSize(QSize(GlyphBox, GlyphBox));
                if (b && before != it.value())
                    changed.insert(it.key(), it.value());
            }
            // A drag that ends where it began makes no edit.
            if (!changed.isEmpty())
                FDocument.SetBounds(changed);
            break;
        }
        case DragMode::Rubber: {
            const QRect band = QRect(FPressPos, pos).normalized();
            // A press and release on the spot: the selection was dealt with by the press already.
            if (band.width() < 2 && band.height() < 2)
                break;
            const FormObject *container = FDocument.Find(FBandContainerName);
            QStringList names;
            if (container) {
                // Takes the container's direct children that the band touches; it need not enclose
                // them.
                for (const FormObject &child : container->children) {
                    if (child.name.isEmpty())
                        continue;
                    // Only what shows: not a control the box scrolls away from.
                    const QRect r = seenRectOf(child.name);
                    if (!r.isEmpty() && r.intersects(band))
                        names.append(child.name);
                }
            }
            // A band that catches nothing leaves the selection as the press set it.
            if (!names.isEmpty())
                SetSelection(names);
            break;
        }
        case DragMode::Insert:
            finishInsert(pos, event->modifiers());
            break;
        default: break;
        }
    } catch (...) {
        // A failed edit reaches the caller, but first the band is cleared and DesignMouseUp sent,
        // so that listeners see the end of the drag in this case too.
        FBand = QRect();
        FOverlay->update();
        Q_EMIT DesignMouseUp();
        throw;
    }
    FBand = QRect();
    FOverlay->update();
    Q_EMIT DesignMouseUp();
}

// While a class waits to be inserted, a double click is just two presses and opens nothing.
void TDesignSurface::overlayDoubleClick(QMouseEvent *event)
{
    if (!FInsertClass.isEmpty())
        return;
    const Hit hit = hitAt(event->position().toPoint());
    if (!hit.name.isEmpty())
        Q_EMIT ComponentDoubleClicked(hit.name);
}

void TDesignSurface::overlayKey(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    int dx = 0, dy = 0;
    // Dealt with before the switch, whose default branch would turn the key away.
    if (event->key() == Qt::Key_F12 && ctrl) {
        ToggleActive();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Delete: DeleteSelection(); return;
    case Qt::Key_Escape: {
        // The nearest named block around the selection (a notebook's pages have no name).
        const QList<const FormObject *> ancestors = FDocument.AncestorsOf(PrimarySelection());
        QString parent = FDocument.Root().name;
        for (auto it = ancestors.crbegin(); it != ancestors.crend(); ++it) {
            if (!(*it)->name.isEmpty()) {
                parent = (*it)->name;
                break;
            }
        }
        SetSelection({parent});
        return;
    }
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    // Other keys are left unaccepted, so the widgets around the overlay can use them.
    default: event->ignore(); return;
    }
    // Ctrl moves and Shift resizes; with both held Shift decides. A bare arrow does nothing, but
    // counts as handled and does not scroll the area around the form.
    if (ctrl || shift)
        NudgeSelection(dx, dy, shift);
}

void TDesignSurface::overlayContextMenu(const QPoint &clientPos, const QPoint &globalPos)
{
    Q_UNUSED(clientPos);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("DesignPopup"));
    // True when something besides the form is selected. The commands it governs leave the form
    // out, so with the form alone they would have nothing to do. Paste needs no selection and
    // stays enabled.
    const bool some = !FSelection.isEmpty() && !(FSelection.size() == 1 && FDocument.IsRoot(FSelection.first()));
    menu.addAction(QStringLiteral("Align to &Grid"), this, [this] { AlignSelectionToGrid(); })->setEnabled(some);
    menu.addAction(QStringLiteral("Bring to &Front"), this, [this] { BringSelectionToFront(); })->setEnabled(some);
    menu.addAction(QStringLiteral("Send to &Back"), this, [this] { SendSelectionToBack(); })->setEnabled(some);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Cu&t"), this, [this] { CutSelection(); })->setEnabled(some);
    menu.addAction(QStringLiteral("&Copy"), this, [this] { CopySelection(); })->setEnabled(some);
    menu.addAction(QStringLiteral("&Paste"), this, [this] { PasteFromClipboard(); });
    menu.addAction(QStringLiteral("&Delete"), this, [this] { DeleteSelection(); })->setEnabled(some);
    if (ExtendContextMenu) {
        menu.addSeparator();
        // The host's entries come last. The menu lives on the stack until exec returns, so the
        // callback must not keep the reference.
        ExtendContextMenu(menu);
    }
    menu.exec(globalPos);
}

// ---- Mouse on the frame -----------------------------------------------------------------------------

void TDesignSurface::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    // The right and bottom borders resize the form. The left and top ones do not, since the form's
    // corner stays fixed on the surface.
    if (pos.x() >= width() - FrameBorder || pos.y() >= height() - FrameBorder) {
        FDrag = DragMode::FormSize;
        FPressPos = pos;
        // The size at the press, from which each later position is measured.
        FFormSizeStart = FClient->size();
        return;
    }
    // The title and the menu bar stand for the form.
    SetSelection({FDocument.Root().name});
}

void TDesignSurface::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Tracking delivers moves without a button, so this branch shows beforehand which border can
    // be dragged.
    if (FDrag != DragMode::FormSize) {
        const bool right = pos.x() >= width() - FrameBorder;
        const bool bottom = pos.y() >= height() - FrameBorder;
        setCursor(right && bottom ? Qt::SizeFDiagCursor : right ? Qt::SizeHorCursor : bottom ? Qt::SizeVerCursor : Qt::ArrowCursor);
        return;
    }
    // The client area keeps at least 32 by 16, however far the border is pulled inwards.
    const QSize size(std::max(32, FFormSizeStart.width() + pos.x() - FPressPos.x()),
                     std::max(16, FFormSizeStart.height() + pos.y() - FPressPos.y()));
    // The controls follow the new size at once, anchored ones as at run time.
    setFixedSize(size.width() + 2 * FrameBorder, size.height() + ClientTop() + FrameBorder);
    // Resizing the live widget is what moves the controls. The document is not touched until
    // mouseReleaseEvent reads the outcome.
    FClient->resize(size);
    FOverlay->setGeometry(FClient->rect());
}

void TDesignSurface::mouseReleaseEvent(QMouseEvent *event)
{
    if (FDrag != DragMode::FormSize)
        return;
    FDrag = DragMode::None;
    Q_UNUSED(event);
    // Size and places are read before the edit, while the widgets still stand as the drag left
    // them; a rebuild following the edit would replace them.
    const QSize client = FClient->size();
    const QHash<QString, QRect> placed = layoutBounds();
    const int extraH = ClientTop() + FrameBorder;
    // The form's new size and the places its controls took are written in one edit, so the
    // document does not pass through a state where they disagree. Both client and outer size are
    // stored, as clientSizeOf prefers the first and falls back on the second.
    FDocument.Edit(QStringLiteral("Size"), [&](FormObject &root) {
        root.setProperty(QStringLiteral("Width"), FormValue::integerValue(client.width() + 2 * FrameBorder));
        root.setProperty(QStringLiteral("Height"), FormValue::integerValue(client.height() + extraH));
        root.setProperty(QStringLiteral("ClientWidth"), FormValue::integerValue(client.width()));
        root.setProperty(QStringLiteral("ClientHeight"), FormValue::integerValue(client.height()));
        std::function<void(FormObject &)> adopt = [&](FormObject &b) {
            for (FormObject &c : b.children) {
                // Unnamed blocks are not written, but the walk still goes through them to reach
                // the named controls they hold.
                if (!c.name.isEmpty() && placed.contains(c.name)) {
                    const QRect r = placed.value(c.name);
                    c.setProperty(QStringLiteral("Left"), FormValue::integerValue(r.left()));
                    c.setProperty(QStringLiteral("Top"), FormValue::integerValue(r.top()));
                    c.setProperty(QStringLiteral("Width"), FormValue::integerValue(r.width()));
                    c.setProperty(QStringLiteral("Height"), FormValue::integerValue(r.height()));
                }
                adopt(c);
            }
        };
        adopt(root);
    });
    Q_EMIT DesignMouseUp();
}
