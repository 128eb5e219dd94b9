#include "platform/vcl/tabs.h"

#include "platform/vcl/vcllayout.h"

#include <QPainter>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStyleOption>
#include <QStylePainter>

namespace vcl {

// ---- TabBar -------------------------------------------------------------------------------------

TabBar::TabBar(QWidget *parent) : QTabBar(parent)
{
    setDrawBase(false);
    setUsesScrollButtons(true);
    setElideMode(Qt::ElideNone);
    // Each tab as wide as its caption, the rest of the row left empty.
    setExpanding(false);
}

QSize TabBar::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    const bool vertical = shape() == RoundedWest || shape() == RoundedEast;
    // The fixed sizes count along and across the tab row, whichever way it runs.
    if (fixedTabWidth > 0)
        (vertical ? size.rheight() : size.rwidth()) = fixedTabWidth;
    if (fixedTabHeight > 0)
        (vertical ? size.rwidth() : size.rheight()) = fixedTabHeight;
    return size;
}

void TabBar::paintEvent(QPaintEvent *event)
{
    if (!ownerDraw) {
        QTabBar::paintEvent(event);
        return;
    }
    // The platform's tab shapes without their text, then the owner's face over each.
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        option.text.clear();
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
    }
    for (int i = 0; i < count(); ++i)
        ownerDraw(painter, i, tabRect(i), i == currentIndex());
}

// ---- TabControl ---------------------------------------------------------------------------------

TabControl::TabControl(QWidget *parent) : QWidget(parent), FTabBar(new TabBar(this))
{
    resize(289, 193);
    connect(FTabBar, &QTabBar::currentChanged, this, [this](int index) { barChanged(index); });
    layoutTabs();
}

QStringList TabControl::tabs() const
{
    QStringList list;
    for (int i = 0; i < FTabBar->count(); ++i)
        list << FTabBar->tabText(i);
    return list;
}

void TabControl::setTabs(const QStringList &tabs)
{
    rebuildTabs(tabs, FIndex < tabs.size() ? FIndex : int(tabs.size()) - 1);
}

void TabControl::rebuildTabs(const QStringList &tabs, int selected, bool pickFirst)
{
    FRebuilding = true;
    while (FTabBar->count() > tabs.size())
        FTabBar->removeTab(FTabBar->count() - 1);
    for (int i = 0; i < tabs.size(); ++i) {
        if (i < FTabBar->count())
            FTabBar->setTabText(i, tabs.at(i));
        else
            FTabBar->addTab(tabs.at(i));
    }
    if (selected < 0 && !tabs.isEmpty() && pickFirst)
        selected = 0;
    if (selected >= 0)
        FTabBar->setCurrentIndex(selected);
    FIndex = tabs.isEmpty() || selected < 0 ? -1 : FTabBar->currentIndex();
    FRebuilding = false;
    layoutTabs();
}

void TabControl::setTabIndex(int index)
{
    if (index < -1 || index >= FTabBar->count())
        return;
    FRebuilding = true;
    if (index >= 0)
        FTabBar->setCurrentIndex(index);
    FIndex = index;
    FRebuilding = false;
    tabTaken();
    update();
}

void TabControl::setTabIcon(int tab, const QIcon &icon)
{
    if (tab >= 0 && tab < FTabBar->count())
        FTabBar->setTabIcon(tab, icon);
}

void TabControl::setTabPosition(Position value)
{
    FPosition = value;
    layoutTabs();
}

void TabControl::setTabStyle(Style value)
{
    FStyle = value;
    FTabBar->setDocumentMode(value != Style::Tabs);
    update();
}

void TabControl::setTabHeight(int value)
{
    FTabBar->fixedTabHeight = qMax(0, value);
    layoutTabs();
}

void TabControl::setTabWidth(int value)
{
    FTabBar->fixedTabWidth = qMax(0, value);
    layoutTabs();
}

void TabControl::setOwnerDraw(bool value)
{
    FOwnerDraw = value;
    if (value) {
        QPointer<TabControl> self(this);
        FTabBar->ownerDraw = [self](QPainter &painter, int index, const QRect &rect, bool active) {
            if (self && self->drawTab)
                self->drawTab(painter, index, rect, active);
        };
    } else {
        FTabBar->ownerDraw = nullptr;
    }
    FTabBar->update();
}

bool TabControl::pickTab(int index)
{
    if (index < 0 || index >= FTabBar->count())
        return false;
    if (index == FIndex)
        return true;
    FTabBar->setCurrentIndex(index);
    return FIndex == index;
}

void TabControl::barChanged(int index)
{
    if (FRebuilding || index == FIndex)
        return;
    QPointer<TabControl> self(this);
    const bool allowed = !changing || changing();
    if (!self)
        return;
    if (!allowed) {
        // The old tab stays; the bar had moved already.
        FRebuilding = true;
        if (FIndex >= 0 && FIndex < FTabBar->count())
            FTabBar->setCurrentIndex(FIndex);
        FRebuilding = false;
        return;
    }
    FIndex = FTabBar->currentIndex();
    tabTaken();
    update();
    if (changed)
        changed();
}

void TabControl::layoutTabs()
{
    const QSize bar = FTabBar->sizeHint();
    QTabBar::Shape shape = QTabBar::RoundedNorth;
    QRect barRect;
    QMargins margins(2, 2, 2, 2);
    switch (FPosition) {
    case Position::Top:
        shape = QTabBar::RoundedNorth;
        barRect = QRect(2, 0, qMax(0, width() - 4), bar.height());
        margins.setTop(bar.height() + 2);
        break;
    case Position::Bottom:
        shape = QTabBar::RoundedSouth;
        barRect = QRect(2, height() - bar.height(), qMax(0, width() - 4), bar.height());
        margins.setBottom(bar.height() + 2);
        break;
    case Position::Left:
        shape = QTabBar::RoundedWest;
        barRect = QRect(0, 2, bar.width(), qMax(0, height() - 4));
        margins.setLeft(bar.width() + 2);
        break;
    case Position::Right:
        shape = QTabBar::RoundedEast;
        barRect = QRect(width() - bar.width(), 2, bar.width(), qMax(0, height() - 4));
        margins.setRight(bar.width() + 2);
        break;
    }
    if (FTabBar->shape() != shape)
        FTabBar->setShape(shape);
    // Without tabs the display area takes the whole control less its frame.
    if (FTabBar->count() == 0) {
        margins = QMargins(2, 2, 2, 2);
        FTabBar->hide();
    } else {
        FTabBar->show();
        FTabBar->setGeometry(barRect);
        FTabBar->raise();
    }
    if (contentsMargins() != margins) {
        setContentsMargins(margins);
        // Children aligned to the client follow the display area.
        realign(this);
    }
    update();
}

void TabControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTabs();
}

void TabControl::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = contentsRect().adjusted(-2, -2, 2, 2);
    frame.shape = FTabBar->shape();
    frame.tabBarSize = FTabBar->isVisible() ? FTabBar->size() : QSize();
    frame.tabBarRect = FTabBar->isVisible() ? FTabBar->geometry() : QRect();
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}

// ---- TabSheet -----------------------------------------------------------------------------------

TabSheet::TabSheet(QWidget *parent) : QWidget(parent) {}

TabSheet::~TabSheet()
{
    if (PageControl *control = FPageControl.data())
        control->removeSheet(this);
}

void TabSheet::setCaption(const QString &caption)
{
    FCaption = caption;
    if (FPageControl)
        FPageControl->updateTabs();
}

void TabSheet::setPageControl(PageControl *control)
{
    if (control == FPageControl.data())
        return;
    if (PageControl *old = FPageControl.data())
        old->removeSheet(this);
    if (control) {
        if (parentWidget() != control) {
            setParent(control);
            show();
        }
        control->insertSheet(this, control->pageCount());
    }
}

void TabSheet::setTabVisible(bool value)
{
    FTabVisible = value;
    if (FPageControl)
        FPageControl->updateTabs();
}

void TabSheet::setImageIndex(int value)
{
    FImageIndex = value;
    if (FPageControl)
        FPageControl->updateTabs();
}

int TabSheet::pageIndex() const
{
    return FPageControl ? FPageControl->indexOfPage(this) : -1;
}

void TabSheet::setPageIndex(int index)
{
    PageControl *control = FPageControl.data();
    if (!control)
        return;
    const int from = control->indexOfPage(this);
    const int to = qBound(0, index, control->pageCount() - 1);
    if (from < 0 || from == to)
        return;
    control->FPages.move(from, to);
    control->updateTabs();
}

int TabSheet::tabIndex() const
{
    PageControl *control = FPageControl.data();
    if (!control || !FTabVisible)
        return -1;
    int tab = 0;
    for (const QPointer<TabSheet> &sheet : std::as_const(control->FPages)) {
        if (sheet == this)
            return tab;
        if (sheet && sheet->FTabVisible)
            ++tab;
    }
    return -1;
}

// ---- PageControl --------------------------------------------------------------------------------

PageControl::PageControl(QWidget *parent) : TabControl(parent) {}

PageControl::~PageControl()
{
    // The sheets are freed after this part of the control is gone: they must not call back.
    for (const QPointer<TabSheet> &sheet : std::as_const(FPages)) {
        if (sheet)
            sheet->FPageControl = nullptr;
    }
}

int PageControl::pageCount() const
{
    int count = 0;
    for (const QPointer<TabSheet> &sheet : FPages)
        count += sheet ? 1 : 0;
    return count;
}

TabSheet *PageControl::page(int index) const
{
    int i = 0;
    for (const QPointer<TabSheet> &sheet : FPages) {
        if (!sheet)
            continue;
        if (i++ == index)
            return sheet.data();
    }
    return nullptr;
}

int PageControl::indexOfPage(const TabSheet *sheet) const
{
    int i = 0;
    for (const QPointer<TabSheet> &page : FPages) {
        if (!page)
            continue;
        if (page == sheet)
            return i;
        ++i;
    }
    return -1;
}

TabSheet *PageControl::sheetOfTab(int tab) const
{
    if (tab < 0)
        return nullptr;
    int i = 0;
    for (const QPointer<TabSheet> &sheet : FPages) {
        if (!sheet || !sheet->FTabVisible)
            continue;
        if (i++ == tab)
            return sheet.data();
    }
    return nullptr;
}

void PageControl::insertSheet(TabSheet *sheet, int index)
{
    FPages.removeAll(QPointer<TabSheet>());
    FPages.insert(qBound(0, index, int(FPages.size())), sheet);
    sheet->FPageControl = this;
    // The first page to arrive is shown; the others wait behind it.
    if (!FActive)
        FActive = sheet;
    updateTabs();
    showActive();
}

void PageControl::removeSheet(TabSheet *sheet)
{
    FPages.removeAll(QPointer<TabSheet>(sheet));
    FPages.removeAll(QPointer<TabSheet>());
    sheet->FPageControl = nullptr;
    if (FActive == sheet) {
        FActive.clear();
        // As the platform's page control does: the next page takes the place of the one that left.
        FActive = findNextPage(nullptr, true, true);
    }
    updateTabs();
    showActive();
}

void PageControl::setActivePage(TabSheet *sheet)
{
    if (sheet && sheet->FPageControl != this)
        return;
    FActive = sheet;
    updateTabs();
    showActive();
}

TabSheet *PageControl::findNextPage(TabSheet *current, bool goForward, bool checkTabVisible) const
{
    const int count = pageCount();
    if (count == 0)
        return nullptr;
    int start = indexOfPage(current);
    if (start < 0)
        start = goForward ? count - 1 : 0;
    int i = start;
    do {
        if (goForward) {
            if (++i == count)
                i = 0;
        } else {
            if (i == 0)
                i = count;
            --i;
        }
        TabSheet *candidate = page(i);
        if (!checkTabVisible || candidate->FTabVisible)
            return candidate;
    } while (i != start);
    return nullptr;
}

void PageControl::selectNextPage(bool goForward)
{
    TabSheet *next = findNextPage(FActive.data(), goForward, true);
    if (!next || next == FActive)
        return;
    QPointer<PageControl> self(this);
    if (changing && !changing())
        return;
    if (!self)
        return;
    setActivePage(next);
    if (changed)
        changed();
}

void PageControl::updateTabs()
{
    QStringList captions;
    QList<TabSheet *> shown;
    for (const QPointer<TabSheet> &sheet : std::as_const(FPages)) {
        if (sheet && sheet->FTabVisible) {
            captions << sheet->FCaption;
            shown << sheet.data();
        }
    }
    const int selected = FActive ? int(shown.indexOf(FActive.data())) : -1;
    rebuildTabs(captions, selected, false);
    for (int i = 0; i < shown.size(); ++i)
        setTabIcon(i, tabIcon ? tabIcon(shown.at(i), i) : QIcon());
}

void PageControl::tabTaken()
{
    if (TabSheet *sheet = sheetOfTab(tabIndex()))
        FActive = sheet;
    showActive();
}

void PageControl::showActive()
{
    for (const QPointer<TabSheet> &sheet : std::as_const(FPages)) {
        if (sheet)
            sheet->setVisible(sheet == FActive);
    }
}

} // namespace vcl
