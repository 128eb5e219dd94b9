#pragma once
// The dock and toolbar wrappers: a dock area on a form edge (TMDock), a toolbar that docks there or
// floats (TMToolbar) and a separator between toolbar items (TMToolbarSep). The buttons on a toolbar
// are speed buttons. Docks, as the server reads them through a toolbar (DefaultDock, LastDock,
// DockedTo), are their wrappers' server references as numbers.

#include "runtime/controls/mcontrol.h"
#include "runtime/controls/subwrappers.h"

#include "platform/vcl/docking.h"

class TMDock : public TMWinControl {
    KORVEL_WRAPPER(TMDock, TMWinControl)
public:
    explicit TMDock(QObject *owner);

    vcl::Dock &Dock() const { return WrappedRef<vcl::Dock>(); }
    TMBitmap *Background() const { return FBackground; }
    void SetConnection(TMConnect *connection) override;
    void SetProject(const QString &name) override;

    void DoInsertRemoveBar(bool inserting, vcl::Toolbar *toolbar);
    // Accept as the server leaves it.
    bool DoRequestDock(vcl::Toolbar *toolbar);

private:
    TMBitmap *FBackground = nullptr;
};

class TMToolbar : public TMWinControl {
    KORVEL_WRAPPER(TMToolbar, TMWinControl)
public:
    explicit TMToolbar(QObject *owner);

    vcl::Toolbar &Toolbar() const { return WrappedRef<vcl::Toolbar>(); }
    QString Text() const override;
    void SetText(const QString &value) override;

    QString DefaultDock() const;
    void SetDefaultDock(TMDock *dock);
    QString LastDock() const;
    void SetLastDock(TMDock *dock);
    QString DockedTo() const;
    // Null floats the toolbar.
    void SetDockedTo(TMDock *dock);

    // ---- Forwarders ---------------------------------------------------------------------------
    void DoDockChangingEx(const char *eventName, vcl::Dock *to);
    bool DoCloseQuery();
};

class TMToolbarSep : public TMControl {
    KORVEL_WRAPPER(TMToolbarSep, TMControl)
public:
    explicit TMToolbarSep(QObject *owner);

    vcl::ToolbarSep &Sep() const { return WrappedRef<vcl::ToolbarSep>(); }
};
