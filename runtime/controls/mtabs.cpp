#include "runtime/controls/mtabs.h"

#include "runtime/controls/widgetstrings.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/imagelist.h"
#include "runtime/objects/ventilexception.h"

#include "platform/vcl/vclcolors.h"
#include "platform/vcl/vcllayout.h"

#include "core/cachelist.h"

#include <QEvent>

namespace mtabs_p {
namespace {

// The notebook's pages as a list of captions: adding a line adds a page, deleting one frees it.
class NotebookPagesStrings : public StringsObject {
public:
    explicit NotebookPagesStrings(vcl::Notebook *notebook) : StringsObject(notebook), FNotebook(notebook) {}

    int count() const override { return FNotebook ? FNotebook->count() : 0; }
    QString get(int index) const override { return FNotebook->page(index)->caption(); }
    int objectAt(int) const override { return 0; }
    void put(int index, const QString &text) override { FNotebook->page(index)->setCaption(text); }
    void putObject(int, int) override {}
    void insertItem(int index, const QString &text, int) override
    {
        if (FNotebook)
            FNotebook->addPage(index, text);
    }
    void deleteItem(int index) override { FNotebook->deletePage(index); }
    void clearItems() override
    {
        if (FNotebook)
            FNotebook->clear();
    }

private:
    QPointer<vcl::Notebook> FNotebook;
};

template <typename W>
void declareTabProperties(TMClassBuilder<W> &c)
{
    using Control = vcl::TabControl;
    c.property("Canvas", [](W &w) { return w.Canvas(); }, [](W &w, TMCanvas *v) { w.SetCanvas(v); })
        .property("Images", [](W &w) { return w.Images(); }, [](W &w, TMImageList *v) { w.SetImages(v); })
        .property("HotTrack", [](W &w) { return w.TabControlRef().hotTrack; },
                  [](W &w, bool v) { w.TabControlRef().hotTrack = v; })
        .property("MultiLine", [](W &w) { return w.TabControlRef().multiLine(); },
                  [](W &w, bool v) { w.TabControlRef().setMultiLine(v); })
        .property("OwnerDraw", [](W &w) { return w.TabControlRef().ownerDraw(); },
                  [](W &w, bool v) { w.TabControlRef().setOwnerDraw(v); })
        .property("RaggedRight", [](W &w) { return w.TabControlRef().raggedRight(); },
                  [](W &w, bool v) { w.TabControlRef().setRaggedRight(v); })
        .property("ScrollOpposite", [](W &w) { return w.TabControlRef().scrollOpposite(); },
                  [](W &w, bool v) { w.TabControlRef().setScrollOpposite(v); })
        .property("Style", [](W &w) { return TTabStyle(int(w.TabControlRef().tabStyle())); },
                  [](W &w, TTabStyle v) { w.TabControlRef().setTabStyle(Control::Style(int(v))); })
        .property("TabHeight", [](W &w) { return w.TabControlRef().tabHeight(); },
                  [](W &w, int v) { w.TabControlRef().setTabHeight(v); })
        .property("TabPosition", [](W &w) { return TTabPosition(int(w.TabControlRef().tabPosition())); },
                  [](W &w, TTabPosition v) { w.TabControlRef().setTabPosition(Control::Position(int(v))); })
        .property("TabWidth", [](W &w) { return w.TabControlRef().tabWidth(); },
                  [](W &w, int v) { w.TabControlRef().setTabWidth(v); })
        .event("OnChange")
        .event("OnChanging")
        .event("OnDrawTab")
        .event("OnGetImageIndex");
}

// A method argument that must name a sheet: null for no wrapper, an error for another kind.
vcl::TabSheet *sheetArgument(const TMArgs &args, int i)
{
    TMComponent *wrapper = args.Wrapper(i);
    if (!wrapper)
        return nullptr;
    auto *sheet = dynamic_cast<TMTabSheet *>(wrapper);
    if (!sheet)
        throw EVentilException(QStringLiteral("%1 is not a tab sheet").arg(wrapper->ClassName()));
    return &sheet->Sheet();
}

} // namespace
} // namespace mtabs_p

// ---- TabWrapperParts ----------------------------------------------------------------------------

void TabWrapperParts::setUpTabs(TMWinControl &self, vcl::TabControl *control)
{
    FSelf = &self;
    FCanvas = makeControlCanvas(self, control);
    FCanvasRef = FCanvas.wrapper;
    control->changing = [this, guard = QPointer<TMWinControl>(&self)] { return guard ? DoChanging() : true; };
    control->changed = [this, guard = QPointer<TMWinControl>(&self)] {
        if (guard)
            DoChange();
    };
    control->drawTab = [this, guard = QPointer<TMWinControl>(&self)](QPainter &painter, int index, const QRect &rect,
                                                                     bool active) {
        if (guard)
            DoDrawTab(painter, index, rect, active);
    };
}

TMImageList *TabWrapperParts::Images() const
{
    return FImages ? dynamic_cast<TMImageList *>(wrapperOfObject(FImages.data())) : nullptr;
}

void TabWrapperParts::SetImages(TMImageList *images)
{
    FImages = images ? images->List() : nullptr;
    updateTabImages();
}

QImage TabWrapperParts::listImage(int index) const
{
    if (!FImages || index < 0 || index >= FImages->count())
        return QImage();
    return FImages->image(index);
}

bool TabWrapperParts::DoChanging()
{
    return FSelf ? FSelf->FireEvent(QStringLiteral("OnChanging"), {true}).Bool(2) : true;
}

void TabWrapperParts::DoChange()
{
    if (FSelf)
        FSelf->FireEvent(QStringLiteral("OnChange"));
}

void TabWrapperParts::DoDrawTab(QPainter &painter, int tabIndex, const QRect &rect, bool active)
{
    if (!FSelf || !FCanvas.canvas)
        return;
    const CanvasObject::PaintScope scope(*FCanvas.canvas, painter);
    FSelf->FireEvent(QStringLiteral("OnDrawTab"), {tabIndex, rect, active});
}

int TabWrapperParts::DoGetImageIndex(int tabIndex, int imageIndex)
{
    if (!FSelf)
        return imageIndex;
    const TMEventReply reply = FSelf->FireEvent(QStringLiteral("OnGetImageIndex"), {tabIndex, imageIndex});
    int answered = imageIndex;
    return parseArgInt(reply.Bytes(3), &answered) ? answered : imageIndex;
}

// ---- TMTabControl -------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMTabControl)

void TMTabControl::declare(TMClassBuilder<TMTabControl> &c)
{
    mtabs_p::declareTabProperties(c);
    c.property("MultiSelect", [](TMTabControl &w) { return w.TabControlRef().multiSelect; },
               [](TMTabControl &w, bool v) { w.TabControlRef().multiSelect = v; })
        // The display area follows from the tabs: a written rectangle is read and dropped.
        .property("DisplayRect", [](TMTabControl &w) { return RectToList(w.TabControlRef().displayRect()); },
                  [](TMTabControl &, const QByteArray &v) { (void)ListToRect(v); })
        .property("TabIndex", [](TMTabControl &w) { return w.TabControlRef().tabIndex(); },
                  [](TMTabControl &w, int v) { w.TabControlRef().setTabIndex(v); })
        .property("Tabs", &TMTabControl::Tabs, [](TMTabControl &w, TMStrings *v) { copyStringsFrom(*w.Tabs(), v); });
}

TMTabControl::TMTabControl(QObject *owner) : TMWinControl(owner)
{
    auto *control = new vcl::TabControl();
    SetControl(control, owner);
    setUpTabs(*this, control);
    QPointer<TMTabControl> self(this);
    auto *list = new NotifyingStrings(control, [self](const QStringList &tabs) {
        if (!self)
            return;
        self->TabControlRef().setTabs(tabs);
        self->updateTabImages();
    });
    FTabs = createWrapper<TMStrings>(this);
    FTabs->AttachStrings(list);
}

void TMTabControl::updateTabImages()
{
    vcl::TabControl &control = TabControlRef();
    const int count = control.tabBar()->count();
    for (int i = 0; i < count; ++i) {
        // Without an image list no tab asks for an image.
        const QImage image = FImages ? listImage(DoGetImageIndex(i, i)) : QImage();
        control.setTabIcon(i, image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    }
}

// ---- TMPageControl ------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMPageControl)

void TMPageControl::declare(TMClassBuilder<TMPageControl> &c)
{
    mtabs_p::declareTabProperties(c);
    c.orefProperty("ActivePage", &TMPageControl::ActivePage, &TMPageControl::SetActivePage)
        .property("PageCount", [](TMPageControl &w) { return w.Pages().pageCount(); })
        .method("FindNextPage", [](TMPageControl &w, const TMArgs &a) {
            vcl::TabSheet *current = mtabs_p::sheetArgument(a, 1);
            return toServer(SheetOref(w.Pages().findNextPage(current, a.Bool(2), a.Bool(3))));
        })
        .method("SelectNextPage", [](TMPageControl &w, const TMArgs &a) { w.Pages().selectNextPage(a.Bool(1)); })
        .method("GetPage", [](TMPageControl &w, const TMArgs &a) {
            vcl::TabSheet *sheet = w.Pages().page(a.Int(1));
            if (!sheet)
                throw EVentilException(QStringLiteral("List index out of bounds (%1)").arg(a.Int(1)));
            return toServer(SheetOref(sheet));
        });
}

TMPageControl::TMPageControl(QObject *owner) : TMWinControl(owner)
{
    auto *control = new vcl::PageControl();
    SetControl(control, owner);
    setUpTabs(*this, control);
    QPointer<TMPageControl> self(this);
    control->tabIcon = [self](vcl::TabSheet *sheet, int tab) {
        if (!self || !self->FImages)
            return QIcon();
        const QImage image = self->listImage(self->DoGetImageIndex(tab, sheet->imageIndex()));
        return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
    };
}

QString TMPageControl::SheetOref(vcl::TabSheet *sheet)
{
    return TMComponent::OrefOf(sheet);
}

QString TMPageControl::ActivePage() const
{
    return orefNumber(wrapperOfObject(Pages().activePage()));
}

void TMPageControl::SetActivePage(TMTabSheet *sheet)
{
    Pages().setActivePage(sheet ? &sheet->Sheet() : nullptr);
}

void TMPageControl::updateTabImages()
{
    Pages().updateTabs();
}

// ---- TMTabSheet ---------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMTabSheet)

void TMTabSheet::declare(TMClassBuilder<TMTabSheet> &c)
{
    c.property("ImageIndex", [](TMTabSheet &w) { return w.Sheet().imageIndex(); },
               [](TMTabSheet &w, int v) { w.Sheet().setImageIndex(v); })
        .property("PageControl", &TMTabSheet::PageControl, &TMTabSheet::SetPageControl)
        .property("PageIndex", [](TMTabSheet &w) { return w.Sheet().pageIndex(); },
                  [](TMTabSheet &w, int v) { w.Sheet().setPageIndex(v); })
        .property("TabIndex", [](TMTabSheet &w) { return w.Sheet().tabIndex(); })
        .property("TabVisible", [](TMTabSheet &w) { return w.Sheet().tabVisible(); },
                  [](TMTabSheet &w, bool v) { w.Sheet().setTabVisible(v); })
        .event("OnHide")
        .event("OnShow");
}

TMTabSheet::TMTabSheet(QObject *owner) : TMWinControl(owner)
{
    auto *sheet = new vcl::TabSheet();
    SetControl(sheet, owner);
    vcl::PageControl *pages = dynamic_cast<vcl::PageControl *>(owner);
    if (!pages) {
        if (auto *wrapper = dynamic_cast<TMPageControl *>(owner))
            pages = &wrapper->Pages();
    }
    if (pages)
        sheet->setPageControl(pages);
    vcl::setAlign(sheet, vcl::Align::Client);
}

QString TMTabSheet::Text() const
{
    return Sheet().caption();
}

void TMTabSheet::SetText(const QString &value)
{
    Sheet().setCaption(value);
}

TMPageControl *TMTabSheet::PageControl() const
{
    return dynamic_cast<TMPageControl *>(wrapperOfObject(Sheet().pageControl()));
}

void TMTabSheet::SetPageControl(TMPageControl *control)
{
    vcl::TabSheet &sheet = Sheet();
    sheet.setPageControl(control ? &control->Pages() : nullptr);
    if (control)
        vcl::setAlign(&sheet, vcl::Align::Client);
}

bool TMTabSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Control()) {
        if (event->type() == QEvent::ShowToParent)
            FireEvent(QStringLiteral("OnShow"));
        else if (event->type() == QEvent::HideToParent)
            FireEvent(QStringLiteral("OnHide"));
    }
    return TMWinControl::eventFilter(watched, event);
}

// ---- TMTabSet -----------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMTabSet)

void TMTabSet::declare(TMClassBuilder<TMTabSet> &c)
{
    const auto color = [](int TMTabSet::*field) {
        return std::make_pair([field](TMTabSet &w) { return w.*field; },
                              [field](TMTabSet &w, int v) {
                                  w.*field = v;
                                  w.applyColors();
                              });
    };
    const auto background = color(&TMTabSet::BackgroundColor);
    const auto selected = color(&TMTabSet::SelectedColor);
    const auto unselected = color(&TMTabSet::UnselectedColor);
    c.property("FirstIndex", [](TMTabSet &w) { return w.TabSet().firstIndex(); },
               [](TMTabSet &w, int v) { w.TabSet().setFirstIndex(v); })
        .property("Canvas", &TMTabSet::Canvas, &TMTabSet::SetCanvas)
        .property("AutoScroll", [](TMTabSet &w) { return w.TabSet().autoScroll(); },
                  [](TMTabSet &w, bool v) { w.TabSet().setAutoScroll(v); })
        .property("BackgroundColor", background.first, background.second)
        .property("DitherBackground", [](TMTabSet &w) { return w.TabSet().ditherBackground(); },
                  [](TMTabSet &w, bool v) { w.TabSet().setDitherBackground(v); })
        .property("EndMargin", [](TMTabSet &w) { return w.TabSet().endMargin(); },
                  [](TMTabSet &w, int v) { w.TabSet().setEndMargin(v); })
        .property("StartMargin", [](TMTabSet &w) { return w.TabSet().startMargin(); },
                  [](TMTabSet &w, int v) { w.TabSet().setStartMargin(v); })
        .property("SelectedColor", selected.first, selected.second)
        .property("Style", [](TMTabSet &w) { return w.TabSet().ownerDraw() ? tsOwnerDraw : tsStandard; },
                  [](TMTabSet &w, TTabSetStyle v) { w.TabSet().setOwnerDraw(v == tsOwnerDraw); })
        .property("TabHeight", [](TMTabSet &w) { return w.TabSet().tabHeight(); },
                  [](TMTabSet &w, int v) { w.TabSet().setTabHeight(v); })
        .property("Tabs", &TMTabSet::TabsList, [](TMTabSet &w, TMStrings *v) { copyStringsFrom(*w.TabsList(), v); })
        .property("TabIndex", [](TMTabSet &w) { return w.TabSet().tabIndex(); },
                  [](TMTabSet &w, int v) { w.TabSet().setTabIndex(v); })
        .property("UnselectedColor", unselected.first, unselected.second)
        .property("VisibleTabs", [](TMTabSet &w) { return w.TabSet().visibleTabs(); })
        .event("OnChange")
        .event("OnDrawTab")
        .event("OnMeasureTab")
        .method("ItemAtPos", [](TMTabSet &w, const TMArgs &a) { return w.TabSet().itemAtPos(a.Point(1)); })
        .method("ItemRect", [](TMTabSet &w, const TMArgs &a) {
            if (a.Int(1) < 0 || a.Int(1) >= w.TabSet().tabs().size())
                throw EVentilException(QStringLiteral("List index out of bounds (%1)").arg(a.Int(1)));
            return RectToList(w.TabSet().itemRect(a.Int(1)));
        })
        .method("SelectNext", [](TMTabSet &w, const TMArgs &a) { w.TabSet().selectNext(a.Bool(1)); });
}

TMTabSet::TMTabSet(QObject *owner) : TMWinControl(owner)
{
    auto *tabSet = new vcl::TabSet();
    SetControl(tabSet, owner);
    FCanvas = makeControlCanvas(*this, tabSet);
    FCanvasRef = FCanvas.wrapper;
    QPointer<TMTabSet> self(this);
    auto *list = new NotifyingStrings(tabSet, [self](const QStringList &tabs) {
        if (self)
            self->TabSet().setTabs(tabs);
    });
    FTabs = createWrapper<TMStrings>(this);
    FTabs->AttachStrings(list);
    tabSet->changing = [self](int newTab) { return self ? self->DoChange(newTab) : true; };
    tabSet->drawTab = [self](QPainter &painter, const QRect &rect, int index, bool selected) {
        if (self)
            self->DoDrawTab(painter, rect, index, selected);
    };
    tabSet->measureTab = [self](int index, int &width) {
        if (self)
            width = self->DoMeasureTab(index, width);
    };
    applyColors();
}

void TMTabSet::applyColors()
{
    vcl::TabSet &tabSet = TabSet();
    const QPalette &palette = tabSet.palette();
    tabSet.setColors(vcl::ColorToQColor(BackgroundColor, palette), vcl::ColorToQColor(SelectedColor, palette),
                     vcl::ColorToQColor(UnselectedColor, palette));
}

bool TMTabSet::DoChange(int newTab)
{
    return FireEvent(QStringLiteral("OnChange"), {newTab, true}).Bool(3);
}

void TMTabSet::DoDrawTab(QPainter &painter, const QRect &rect, int index, bool selected)
{
    if (!FCanvas.canvas)
        return;
    const CanvasObject::PaintScope scope(*FCanvas.canvas, painter);
    FireEvent(QStringLiteral("OnDrawTab"), {static_cast<const TMComponent *>(FCanvasRef.data()), rect, index, selected});
}

int TMTabSet::DoMeasureTab(int index, int width)
{
    const TMEventReply reply = FireEvent(QStringLiteral("OnMeasureTab"), {index, width});
    int answered = width;
    return parseArgInt(reply.Bytes(3), &answered) ? answered : width;
}

// ---- TMNoteBook ---------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMNoteBook)

void TMNoteBook::declare(TMClassBuilder<TMNoteBook> &c)
{
    c.property("ActivePage", [](TMNoteBook &w) { return w.Notebook().activePage(); },
               [](TMNoteBook &w, const QString &v) { w.Notebook().setActivePage(v); })
        .property("PageIndex", [](TMNoteBook &w) { return w.Notebook().pageIndex(); },
                  [](TMNoteBook &w, int v) { w.Notebook().setPageIndex(v); })
        .property("Pages", &TMNoteBook::PagesList,
                  [](TMNoteBook &w, TMStrings *v) { copyStringsFrom(*w.PagesList(), v); })
        .event("OnPageChanged");
}

TMNoteBook::TMNoteBook(QObject *owner) : TMWinControl(owner)
{
    auto *notebook = new vcl::Notebook();
    SetControl(notebook, owner);
    FList = new mtabs_p::NotebookPagesStrings(notebook);
    FPages = createWrapper<TMStrings>(this);
}

void TMNoteBook::BindEvents()
{
    if (vcl::Notebook *notebook = Wrapped<vcl::Notebook>()) {
        setTag(notebook, Handle());
        QPointer<TMNoteBook> self(this);
        notebook->pageChanged = [self] {
            if (self)
                self->DoPageChanged();
        };
        FPages->AttachStrings(FList);
    }
    TMWinControl::BindEvents();
}

void TMNoteBook::DoPageChanged()
{
    FireEvent(QStringLiteral("OnPageChanged"));
}

// ---- TMPage -------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMPage)

void TMPage::declare(TMClassBuilder<TMPage> &) {}

TMPage::TMPage(QObject *owner) : TMWinControl(owner)
{
    vcl::Notebook *notebook = dynamic_cast<vcl::Notebook *>(owner);
    if (!notebook) {
        if (auto *wrapper = dynamic_cast<TMNoteBook *>(owner))
            notebook = &wrapper->Notebook();
    }
    // A new notebook's own first page is taken over by the first page the server makes.
    if (notebook && notebook->count() == 1 && tagOf(notebook->page(0)) == 0) {
        AdoptControl(notebook->page(0));
        return;
    }
    auto *page = new vcl::NotebookPage();
    SetControl(page, owner);
    if (notebook)
        notebook->insertPage(notebook->count(), page);
}

QString TMPage::Text() const
{
    return Page().caption();
}

void TMPage::SetText(const QString &value)
{
    Page().setCaption(value);
}
