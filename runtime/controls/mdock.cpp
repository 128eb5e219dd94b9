#include "runtime/controls/mdock.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/ventilexception.h"

namespace mdock_p {
namespace {

// A method argument that must name a form wrapper (its window).
QWidget *formArgument(const TMArgs &args, int i)
{
    TMComponent *wrapper = args.Wrapper(i);
    QWidget *form = wrapper ? wrapper->Wrapped<QWidget>() : nullptr;
    if (!form || !form->isWindow())
        throw EVentilException(QStringLiteral("Argument %1 is not the handle of a form").arg(i));
    return form;
}

// A method argument that must name a control wrapper (its widget).
QWidget *controlArgument(const TMArgs &args, int i)
{
    auto *wrapper = dynamic_cast<TMControl *>(args.Wrapper(i));
    if (!wrapper || !wrapper->Control())
        throw EVentilException(QStringLiteral("Argument %1 is not the handle of a control").arg(i));
    return wrapper->Control();
}

QString dockOref(vcl::Dock *dock)
{
    return orefNumber(dock ? wrapperOfObject(dock) : nullptr);
}

} // namespace
} // namespace mdock_p

// ---- TMDock -------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMDock)

void TMDock::declare(TMClassBuilder<TMDock> &c)
{
    c.property("AllowDrag", [](TMDock &w) { return w.Dock().allowDrag; }, [](TMDock &w, bool v) { w.Dock().allowDrag = v; })
        .property("Background", &TMDock::Background,
                  [](TMDock &w, TMBitmap *v) {
                      if (v && v != w.Background())
                          w.Background()->Assign(v);
                  })
        .property("BackgroundOnToolbars", [](TMDock &w) { return w.Dock().backgroundOnToolbars(); },
                  [](TMDock &w, bool v) { w.Dock().setBackgroundOnToolbars(v); })
        .property("BackgroundTransparent", [](TMDock &w) { return w.Dock().backgroundTransparent(); },
                  [](TMDock &w, bool v) { w.Dock().setBackgroundTransparent(v); })
        .property("BoundLines", [](TMDock &w) { return TDockBoundLines::fromBits(w.Dock().boundLines()); },
                  [](TMDock &w, TDockBoundLines v) { w.Dock().setBoundLines(v.bits()); })
        .property("FixAlign", [](TMDock &w) { return w.Dock().fixAlign; }, [](TMDock &w, bool v) { w.Dock().fixAlign = v; })
        .property("LimitToOneRow", [](TMDock &w) { return w.Dock().limitToOneRow(); },
                  [](TMDock &w, bool v) { w.Dock().setLimitToOneRow(v); })
        .property("Position", [](TMDock &w) { return TDockPosition(int(w.Dock().position())); },
                  [](TMDock &w, TDockPosition v) { w.Dock().setPosition(vcl::Dock::Position(int(v))); })
        .event("OnInsertRemoveBar")
        .event("OnRequestDock")
        .event("OnResize")
        .method("BeginUpdate", [](TMDock &w) { w.Dock().beginUpdate(); })
        .method("EndUpdate", [](TMDock &w) { w.Dock().endUpdate(); });
}

TMDock::TMDock(QObject *owner) : TMWinControl(owner)
{
    auto *dock = new vcl::Dock();
    SetControl(dock, owner);
    QPointer<vcl::Dock> shown(dock);
    FBackground = makePictureWrapper(*this, dock, [shown](const QImage &image) {
        if (shown)
            shown->setBackground(image);
    });
    QPointer<TMDock> self(this);
    dock->insertRemoveBar = [self](bool inserting, vcl::Toolbar *toolbar) {
        if (self)
            self->DoInsertRemoveBar(inserting, toolbar);
    };
    dock->requestDock = [self](vcl::Toolbar *toolbar) { return self ? self->DoRequestDock(toolbar) : true; };
}

void TMDock::SetConnection(TMConnect *connection)
{
    TMWinControl::SetConnection(connection);
    FBackground->SetConnection(connection);
}

void TMDock::SetProject(const QString &name)
{
    TMWinControl::SetProject(name);
    FBackground->SetProject(name);
}

void TMDock::DoInsertRemoveBar(bool inserting, vcl::Toolbar *toolbar)
{
    FireEvent(QStringLiteral("OnInsertRemoveBar"), {inserting, static_cast<const QObject *>(toolbar)});
}

bool TMDock::DoRequestDock(vcl::Toolbar *toolbar)
{
    return FireEvent(QStringLiteral("OnRequestDock"), {static_cast<const QObject *>(toolbar), true}).Bool(3);
}

// ---- TMToolbar ----------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMToolbar)

void TMToolbar::declare(TMClassBuilder<TMToolbar> &c)
{
    using Bar = vcl::Toolbar;
    c.property("ActivateParent", [](TMToolbar &w) { return w.Toolbar().activateParent; },
               [](TMToolbar &w, bool v) { w.Toolbar().activateParent = v; })
        .property("BorderStyle", [](TMToolbar &w) { return w.Toolbar().singleBorder() ? bsSingle : bsNone; },
                  [](TMToolbar &w, TBorderStyle v) { w.Toolbar().setSingleBorder(v == bsSingle); })
        .property("CloseButton", [](TMToolbar &w) { return w.Toolbar().closeButton(); },
                  [](TMToolbar &w, bool v) { w.Toolbar().setCloseButton(v); })
        .property("CloseButtonWhenDocked", [](TMToolbar &w) { return w.Toolbar().closeButtonWhenDocked(); },
                  [](TMToolbar &w, bool v) { w.Toolbar().setCloseButtonWhenDocked(v); })
        .orefProperty("DefaultDock", &TMToolbar::DefaultDock, &TMToolbar::SetDefaultDock)
        .property("DockableTo", [](TMToolbar &w) { return TDockableTo::fromBits(w.Toolbar().dockableTo); },
                  [](TMToolbar &w, TDockableTo v) { w.Toolbar().dockableTo = v.bits(); })
        .property("DockMode", [](TMToolbar &w) { return TToolWindowDockMode(int(w.Toolbar().dockMode)); },
                  [](TMToolbar &w, TToolWindowDockMode v) { w.Toolbar().dockMode = Bar::DockMode(int(v)); })
        .property("DragHandleStyle", [](TMToolbar &w) { return TDragHandleStyle(int(w.Toolbar().handleStyle())); },
                  [](TMToolbar &w, TDragHandleStyle v) { w.Toolbar().setHandleStyle(Bar::HandleStyle(int(v))); })
        .property("FloatingMode", [](TMToolbar &w) { return TToolWindowFloatingMode(int(w.Toolbar().floatingMode())); },
                  [](TMToolbar &w, TToolWindowFloatingMode v) { w.Toolbar().setFloatingMode(Bar::FloatingMode(int(v))); })
        .property("FullSize", [](TMToolbar &w) { return w.Toolbar().fullSize(); },
                  [](TMToolbar &w, bool v) { w.Toolbar().setFullSize(v); })
        .property("HideWhenInactive", [](TMToolbar &w) { return w.Toolbar().hideWhenInactive; },
                  [](TMToolbar &w, bool v) { w.Toolbar().hideWhenInactive = v; })
        .orefProperty("LastDock", &TMToolbar::LastDock, &TMToolbar::SetLastDock)
        .property("ShowCaption", [](TMToolbar &w) { return w.Toolbar().showCaption(); },
                  [](TMToolbar &w, bool v) { w.Toolbar().setShowCaption(v); })
        .property("UseLastDock", [](TMToolbar &w) { return w.Toolbar().useLastDock; },
                  [](TMToolbar &w, bool v) { w.Toolbar().useLastDock = v; })
        .property("Docked", [](TMToolbar &w) { return w.Toolbar().docked(); })
        .orefProperty("DockedTo", &TMToolbar::DockedTo, &TMToolbar::SetDockedTo)
        .property("DockPos", [](TMToolbar &w) { return w.Toolbar().dockPos(); },
                  [](TMToolbar &w, int v) { w.Toolbar().setDockPos(v); })
        .property("DockRow", [](TMToolbar &w) { return w.Toolbar().dockRow(); },
                  [](TMToolbar &w, int v) { w.Toolbar().setDockRow(v); })
        .event("OnClose")
        .event("OnCloseQuery")
        .event("OnDockChanged")
        .event("OnDockChanging")
        .event("OnDockChangingEx")
        .event("OnDockChangingHidden")
        .event("OnMove")
        .event("OnRecreated")
        .event("OnRecreating")
        .event("OnResize")
        .event("OnVisibleChanged")
        .method("AddDockForm", [](TMToolbar &w, const TMArgs &a) { w.Toolbar().addDockForm(mdock_p::formArgument(a, 1)); })
        .method("RemoveDockForm",
                [](TMToolbar &w, const TMArgs &a) { w.Toolbar().removeDockForm(mdock_p::formArgument(a, 1)); })
        .method("BeginMoving", [](TMToolbar &w, const TMArgs &a) { w.Toolbar().beginMoving(QPoint(a.Int(1), a.Int(2))); })
        .method("BeginUpdate", [](TMToolbar &w) { w.Toolbar().beginUpdate(); })
        .method("EndUpdate", [](TMToolbar &w) { w.Toolbar().endUpdate(); })
        .method("SetSlaveControl", [](TMToolbar &w, const TMArgs &a) {
            QWidget *topBottom = mdock_p::controlArgument(a, 1);
            QWidget *leftRight = mdock_p::controlArgument(a, 2);
            w.Toolbar().setSlaveControls(topBottom, leftRight);
        });
}

TMToolbar::TMToolbar(QObject *owner) : TMWinControl(owner)
{
    auto *toolbar = new vcl::Toolbar();
    SetControl(toolbar, owner);
    QPointer<TMToolbar> self(this);
    const auto fire = [self](const char *name) {
        return [self, name] {
            if (self)
                self->FireEvent(QLatin1String(name));
        };
    };
    toolbar->dockChanging = fire("OnDockChanging");
    toolbar->dockChanged = fire("OnDockChanged");
    toolbar->recreating = fire("OnRecreating");
    toolbar->recreated = fire("OnRecreated");
    toolbar->closed = fire("OnClose");
    toolbar->visibleChanged = fire("OnVisibleChanged");
    toolbar->dockChangingEx = [self](vcl::Dock *to) {
        if (self)
            self->DoDockChangingEx("OnDockChangingEx", to);
    };
    toolbar->dockChangingHidden = [self](vcl::Dock *to) {
        if (self)
            self->DoDockChangingEx("OnDockChangingHidden", to);
    };
    toolbar->closeQuery = [self] { return self ? self->DoCloseQuery() : true; };
}

QString TMToolbar::Text() const
{
    return Toolbar().caption();
}

void TMToolbar::SetText(const QString &value)
{
    Toolbar().setCaption(value);
}

QString TMToolbar::DefaultDock() const
{
    return mdock_p::dockOref(Toolbar().defaultDock());
}

void TMToolbar::SetDefaultDock(TMDock *dock)
{
    Toolbar().setDefaultDock(dock ? &dock->Dock() : nullptr);
}

QString TMToolbar::LastDock() const
{
    return mdock_p::dockOref(Toolbar().lastDock());
}

void TMToolbar::SetLastDock(TMDock *dock)
{
    Toolbar().setLastDock(dock ? &dock->Dock() : nullptr);
}

QString TMToolbar::DockedTo() const
{
    return mdock_p::dockOref(Toolbar().dockedTo());
}

void TMToolbar::SetDockedTo(TMDock *dock)
{
    Toolbar().setDockedTo(dock ? &dock->Dock() : nullptr);
}

void TMToolbar::DoDockChangingEx(const char *eventName, vcl::Dock *to)
{
    // The dock it goes to by its wrapper's reference; floating is the number 0.
    if (to)
        FireEvent(QLatin1String(eventName), {static_cast<const QObject *>(to)});
    else
        FireEvent(QLatin1String(eventName), {0});
}

bool TMToolbar::DoCloseQuery()
{
    return FireEvent(QStringLiteral("OnCloseQuery"), {true}).Bool(2);
}

// ---- TMToolbarSep -------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMToolbarSep)

void TMToolbarSep::declare(TMClassBuilder<TMToolbarSep> &c)
{
    c.property("Blank", [](TMToolbarSep &w) { return w.Sep().blank(); }, [](TMToolbarSep &w, bool v) { w.Sep().setBlank(v); })
        .property("SizeHorz", [](TMToolbarSep &w) { return w.Sep().sizeHorz(); },
                  [](TMToolbarSep &w, int v) { w.Sep().setSizeHorz(v); })
        .property("SizeVert", [](TMToolbarSep &w) { return w.Sep().sizeVert(); },
                  [](TMToolbarSep &w, int v) { w.Sep().setSizeVert(v); })
        .property("Left", &TMToolbarSep::Left, &TMToolbarSep::SetLeft)
        .property("Top", &TMToolbarSep::Top, &TMToolbarSep::SetTop);
}

TMToolbarSep::TMToolbarSep(QObject *owner) : TMControl(owner)
{
    SetControl(new vcl::ToolbarSep(), owner);
}
