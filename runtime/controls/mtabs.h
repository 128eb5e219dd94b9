#pragma once
// The tab and page wrappers: a tab strip over a display area (TMTabControl), a page control with
// its sheets (TMPageControl, TMTabSheet), the older tab set (TMTabSet) and the notebook with its
// pages (TMNoteBook, TMPage). A tab the user picks is first offered to the server ("OnChanging",
// or the tab set's "OnChange"), which may keep the old one.
//
// The Canvas property of the tab control, page control and tab set is kept by the wrapper:
// writing it replaces the canvas wrapper the property reads (the first one stays the wrapper's),
// and the tab set sends the one it holds with its draw event.

#include "runtime/controls/mcontrol.h"
#include "runtime/controls/subwrappers.h"

#include "platform/vcl/tabs.h"
#include "platform/vcl/tabset.h"

#include <QPointer>

class ImageListObject;
class TMImageList;
class TMTabSheet;

// What the tab control and the page control share: the canvas the server draws owner-drawn tabs
// on, the image list of the tabs, and the forwarders of their tab events.
class TabWrapperParts {
public:
    virtual ~TabWrapperParts() = default;

    TMCanvas *Canvas() const { return FCanvasRef.data(); }
    // Null gives the wrapper's own canvas wrapper back.
    void SetCanvas(TMCanvas *canvas) { FCanvasRef = canvas ? canvas : FCanvas.wrapper.data(); }
    TMImageList *Images() const;
    void SetImages(TMImageList *images);

    // ---- Forwarders ---------------------------------------------------------------------------
    // AllowChange as the server leaves it.
    bool DoChanging();
    void DoChange();
    void DoDrawTab(QPainter &painter, int tabIndex, const QRect &rect, bool active);
    int DoGetImageIndex(int tabIndex, int imageIndex);

protected:
    void setUpTabs(TMWinControl &self, vcl::TabControl *control);
    // Every tab's image from the image list, as the server names it.
    virtual void updateTabImages() = 0;
    QImage listImage(int index) const;

    QPointer<ImageListObject> FImages;

private:
    QPointer<TMWinControl> FSelf;
    ControlCanvas FCanvas;
    QPointer<TMCanvas> FCanvasRef;
};

class TMTabControl : public TMWinControl, public TabWrapperParts {
    KORVEL_WRAPPER(TMTabControl, TMWinControl)
public:
    explicit TMTabControl(QObject *owner);

    vcl::TabControl &TabControlRef() const { return WrappedRef<vcl::TabControl>(); }
    TMStrings *Tabs() const { return FTabs; }

protected:
    void updateTabImages() override;

private:
    TMStrings *FTabs = nullptr;
};

class TMPageControl : public TMWinControl, public TabWrapperParts {
    KORVEL_WRAPPER(TMPageControl, TMWinControl)
public:
    explicit TMPageControl(QObject *owner);

    vcl::PageControl &Pages() const { return WrappedRef<vcl::PageControl>(); }
    vcl::TabControl &TabControlRef() const { return Pages(); }
    // The active sheet's server reference as a number; "0" for none.
    QString ActivePage() const;
    void SetActivePage(TMTabSheet *sheet);
    // The Oref of the sheet's wrapper; the empty text for none.
    static QString SheetOref(vcl::TabSheet *sheet);

protected:
    void updateTabImages() override;
};

class TMTabSheet : public TMWinControl {
    KORVEL_WRAPPER(TMTabSheet, TMWinControl)
public:
    explicit TMTabSheet(QObject *owner);

    vcl::TabSheet &Sheet() const { return WrappedRef<vcl::TabSheet>(); }
    QString Text() const override;
    void SetText(const QString &value) override;
    TMPageControl *PageControl() const;
    void SetPageControl(TMPageControl *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class TMTabSet : public TMWinControl {
    KORVEL_WRAPPER(TMTabSet, TMWinControl)
public:
    explicit TMTabSet(QObject *owner);

    vcl::TabSet &TabSet() const { return WrappedRef<vcl::TabSet>(); }
    TMStrings *TabsList() const { return FTabs; }
    TMCanvas *Canvas() const { return FCanvasRef.data(); }
    void SetCanvas(TMCanvas *canvas) { FCanvasRef = canvas ? canvas : FCanvas.wrapper.data(); }
    int BackgroundColor = int(0x8000000F); // clBtnFace
    int SelectedColor = int(0x8000000F);
    int UnselectedColor = int(0x80000005); // clWindow
    void applyColors();

    // ---- Forwarders ---------------------------------------------------------------------------
    bool DoChange(int newTab);
    void DoDrawTab(QPainter &painter, const QRect &rect, int index, bool selected);
    int DoMeasureTab(int index, int width);

private:
    TMStrings *FTabs = nullptr;
    ControlCanvas FCanvas;
    QPointer<TMCanvas> FCanvasRef;
};

class TMNoteBook : public TMWinControl {
    KORVEL_WRAPPER(TMNoteBook, TMWinControl)
public:
    explicit TMNoteBook(QObject *owner);

    vcl::Notebook &Notebook() const { return WrappedRef<vcl::Notebook>(); }
    TMStrings *PagesList() const { return FPages; }
    void BindEvents() override;

    void DoPageChanged();

private:
    TMStrings *FPages = nullptr;
    StringsObject *FList = nullptr;
};

class TMPage : public TMWinControl {
    KORVEL_WRAPPER(TMPage, TMWinControl)
public:
    explicit TMPage(QObject *owner);

    vcl::NotebookPage &Page() const { return WrappedRef<vcl::NotebookPage>(); }
    QString Text() const override;
    void SetText(const QString &value) override;
};
