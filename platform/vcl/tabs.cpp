#include "platform/vcl/tabs.h"

#include "platform/vcl/vcllayout.h"

#include <QCursor>
#include <QMouseEvent>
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
    // The fixed sizes count along and across the tab row, whichever way it runs.
    if (fixedTabWidth > 0)
        (vertical() ? size.rheight() : size.rwidth()) = fixedTabWidth;
    if (fixedTabHeight > 0)
        (vertical() ? size.rwidth() : size.rheight()) = fixedTabHeight;
    return size;
}

namespace {

QTabBar::Shape oppositeShape(QTabBar::Shape shape)
{
    switch (shape) {
    case QTabBar::RoundedNorth:
        return QTabBar::RoundedSouth;
    case QTabBar::RoundedSouth:
        return QTabBar::RoundedNorth;
    case QTabBar::RoundedWest:
        return QTabBar::RoundedEast;
    case QTabBar::RoundedEast:
        return QTabBar::RoundedWest;
    case QTabBar::TriangularNorth:
        return QTabBar::TriangularSouth;
    case QTabBar::TriangularSouth:
        return QTabBar::TriangularNorth;
    case QTabBar::TriangularWest:
        return QTabBar::TriangularEast;
    case QTabBar::TriangularEast:
        return QTabBar::TriangularWest;
    }
    return shape;
}

} // namespace

bool TabBar::vertical() const
{
    const Shape s = shape();
    return s == RoundedWest || s == RoundedEast || s == TriangularWest || s == TriangularEast;
}

void TabBar::setMultiRow(bool value)
{
    if (FMultiRow == value)
        return;
    FMultiRow = value;
    // Rows leave nothing to scroll to.
    setUsesScrollButtons(!value);
    updateGeometry();
    update();
}

void TabBar::setJustifyRows(bool value)
{
    if (FJustify == value)
        return;
    FJustify = value;
    update();
}

void TabBar::setScrollOpposite(bool value)
{
    if (FScrollOpposite == value)
        return;
    FScrollOpposite = value;
    updateGeometry();
    update();
}

TabBar::Rows TabBar::layRows(int length) const
{
    Rows rows;
    const int n = count();
    rows.rects.resize(n);
    rows.rowOfTab.resize(n);
    if (n == 0) {
        rows.count = 0;
        return rows;
    }
    const bool down = vertical();
    // Along the row and across it, whichever way the tabs run.
    QList<int> along(n);
    int across = 0;
    for (int i = 0; i < n; ++i) {
        const QSize size = tabSizeHint(i);
        along[i] = down ? size.height() : size.width();
        across = qMax(across, down ? size.width() : size.height());
    }
    // A tab that does not fit after the others of its row starts the next one; a tab longer than
    // the row has a row of its own.
    QList<int> firstOfRow;
    int used = 0;
    for (int i = 0; i < n; ++i) {
        if (firstOfRow.isEmpty() || (used > 0 && used + along.at(i) > length)) {
            firstOfRow << i;
            used = 0;
        }
        used += along.at(i);
        rows.rowOfTab[i] = int(firstOfRow.size()) - 1;
    }
    rows.count = int(firstOfRow.size());
    rows.across = across;
    rows.depth = rows.count * across;
    const int current = currentIndex();
    const int selectedRow = current >= 0 && current < n ? rows.rowOfTab.at(current) : 0;
    rows.opposite = FScrollOpposite ? selectedRow : 0;
    const int near = rows.count - rows.opposite;
    // With rows beyond the page the bar spans the page too, the rows of each side at its own end.
    const int extent = rows.opposite > 0 ? qMax(rows.depth, down ? width() : height()) : rows.depth;
    const Shape s = shape();
    // The page lies below the rows for tabs on top, to their right for tabs on the left.
    const bool pageAfter = s == RoundedNorth || s == TriangularNorth || s == RoundedWest || s == TriangularWest;
    // Where a row lies across the bar: how far it is from the page, and on which side.
    const auto offsetOf = [&](int row) {
        if (row >= rows.opposite) {
            // The selected row touches the page and the others follow it outwards, in turn.
            const int distance = FScrollOpposite ? row - selectedRow : (row - selectedRow + rows.count) % rows.count;
            return pageAfter ? (near - 1 - distance) * across : extent - (near - distance) * across;
        }
        // Beyond the page the row before the selected one comes first.
        const int distance = rows.opposite - 1 - row;
        return pageAfter ? extent - (rows.opposite - distance) * across : (rows.opposite - 1 - distance) * across;
    };
    for (int row = 0; row < rows.count; ++row) {
        const int first = firstOfRow.at(row);
        const int end = row + 1 < rows.count ? firstOfRow.at(row + 1) : n;
        int total = 0;
        for (int i = first; i < end; ++i)
            total += along.at(i);
        const int extra = FJustify && rows.count > 1 ? qMax(0, length - total) : 0;
        const int tabs = end - first;
        const int offset = offsetOf(row);
        int position = 0;
        for (int i = first; i < end; ++i) {
            const int k = i - first;
            // The widening shared out, the odd pixels to the first tabs.
            const int size = along.at(i) + extra / tabs + (k < extra % tabs ? 1 : 0);
            rows.rects[i] = down ? QRect(offset, position, across, size) : QRect(position, offset, size, across);
            position += size;
        }
    }
    return rows;
}

int TabBar::rowCount() const
{
    if (!FMultiRow)
        return count() > 0 ? 1 : 0;
    return layRows(rowLength()).count;
}

int TabBar::rowOf(int index) const
{
    if (index < 0 || index >= count())
        return -1;
    return FMultiRow ? layRows(rowLength()).rowOfTab.at(index) : 0;
}

int TabBar::rowsDepth(int length) const
{
    if (!FMultiRow) {
        const QSize size = QTabBar::sizeHint();
        return vertical() ? size.width() : size.height();
    }
    return layRows(length).depth;
}

int TabBar::oppositeDepth(int length) const
{
    if (!FMultiRow)
        return 0;
    const Rows rows = layRows(length);
    return rows.opposite * rows.across;
}

QRect TabBar::tabRect(int index) const
{
    if (!FMultiRow)
        return QTabBar::tabRect(index);
    return index >= 0 && index < count() ? layRows(rowLength()).rects.at(index) : QRect();
}

int TabBar::tabAt(const QPoint &position) const
{
    if (!FMultiRow)
        return QTabBar::tabAt(position);
    const Rows rows = layRows(rowLength());
    for (int i = 0; i < rows.rects.size(); ++i) {
        if (rows.rects.at(i).contains(position))
            return i;
    }
    return -1;
}

QSize TabBar::sizeHint() const
{
    if (!FMultiRow)
        return QTabBar::sizeHint();
    const QSize single = QTabBar::sizeHint();
    const int length = rowLength() > 0 ? rowLength() : (vertical() ? single.height() : single.width());
    const int depth = layRows(length).depth;
    return vertical() ? QSize(depth, length) : QSize(length, depth);
}

QSize TabBar::minimumSizeHint() const
{
    return FMultiRow ? sizeHint() : QTabBar::minimumSizeHint();
}

void TabBar::paintEvent(QPaintEvent *event)
{
    if (!ownerDraw && !FMultiRow) {
        QTabBar::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    const int n = count();
    const int current = currentIndex();
    Rows rows;
    if (FMultiRow)
        rows = layRows(rowLength());
    const auto rectOf = [&](int i) { return FMultiRow ? rows.rects.at(i) : QTabBar::tabRect(i); };
    const int hovered = FMultiRow && underMouse() ? tabAt(mapFromGlobal(QCursor::pos())) : -1;
    const auto optionOf = [&](int i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        if (FMultiRow) {
            // Where the tab stands in its own row, not in the whole list.
            const int row = rows.rowOfTab.at(i);
            const bool first = i == 0 || rows.rowOfTab.at(i - 1) != row;
            const bool last = i == n - 1 || rows.rowOfTab.at(i + 1) != row;
            option.rect = rows.rects.at(i);
            option.position = first && last ? QStyleOptionTab::OnlyOneTab
                              : first       ? QStyleOptionTab::Beginning
                              : last        ? QStyleOptionTab::End
                                            : QStyleOptionTab::Middle;
            option.selectedPosition = !last && current == i + 1    ? QStyleOptionTab::NextIsSelected
                                      : !first && current == i - 1 ? QStyleOptionTab::PreviousIsSelected
                                                                   : QStyleOptionTab::NotAdjacent;
            option.state.setFlag(QStyle::State_MouseOver, i == hovered);
            // Beyond the page a tab faces the other way.
            if (row < rows.opposite)
                option.shape = oppositeShape(shape());
        }
        if (ownerDraw) {
            option.text.clear();
            option.icon = QIcon();
        }
        return option;
    };
    // In rows the selected tab comes last, over its neighbours.
    QList<int> order;
    for (int i = 0; i < n; ++i) {
        if (!FMultiRow || i != current)
            order << i;
    }
    if (FMultiRow && current >= 0 && current < n)
        order << current;
    // With an owner the platform's tab shapes are drawn without their text, the owner's face over each.
    for (int i : std::as_const(order))
        painter.drawControl(ownerDraw ? QStyle::CE_TabBarTabShape : QStyle::CE_TabBarTab, optionOf(i));
    if (ownerDraw) {
        for (int i = 0; i < n; ++i)
            ownerDraw(painter, i, rectOf(i), i == current);
    }
}

bool TabBar::event(QEvent *event)
{
    const bool handled = QTabBar::event(event);
    // The bar marks the hovered tab by its own single row: rows are repainted whole.
    if (FMultiRow) {
        const QEvent::Type type = event->type();
        if (type == QEvent::HoverMove || type == QEvent::HoverEnter || type == QEvent::HoverLeave)
            update();
    }
    return handled;
}

void TabBar::mousePressEvent(QMouseEvent *event)
{
    if (!FMultiRow) {
        QTabBar::mousePressEvent(event);
        return;
    }
    const int index = tabAt(event->position().toPoint());
    Q_EMIT tabBarClicked(index);
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (index >= 0 && isTabEnabled(index))
        setCurrentIndex(index);
}

void TabBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!FMultiRow) {
        QTabBar::mouseDoubleClickEvent(event);
        return;
    }
    const int index = tabAt(event->position().toPoint());
    if (index >= 0) {
        Q_EMIT tabBarDoubleClicked(index);
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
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
    relayOpposite();
}

void TabControl::setTabIcon(int tab, const QIcon &icon)
{
    if (tab < 0 || tab >= FTabBar->count())
        return;
    FTabBar->setTabIcon(tab, icon);
    // A wider tab may take another row.
    if (multiLine())
        layoutTabs();
}

void TabControl::setMultiLine(bool value)
{
    FTabBar->setMultiRow(value);
    layoutTabs();
}

void TabControl::setRaggedRight(bool value)
{
    FTabBar->setJustifyRows(!value);
    layoutTabs();
}

void TabControl::setScrollOpposite(bool value)
{
    FTabBar->setScrollOpposite(value);
    layoutTabs();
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
    relayOpposite();
    if (changed)
        changed();
}

void TabControl::relayOpposite()
{
    // Rows that cross the page change how much room it has on either side.
    if (multiLine() && scrollOpposite())
        layoutTabs();
    else
        update();
}

void TabControl::layoutTabs()
{
    QTabBar::Shape shape = QTabBar::RoundedNorth;
    switch (FPosition) {
    case Position::Top:
        shape = QTabBar::RoundedNorth;
        break;
    case Position::Bottom:
        shape = QTabBar::RoundedSouth;
        break;
    case Position::Left:
        shape = QTabBar::RoundedWest;
        break;
    case Position::Right:
        shape = QTabBar::RoundedEast;
        break;
    }
    if (FTabBar->shape() != shape)
        FTabBar->setShape(shape);
    // How deep the tabs are: one row as the bar asks, or as many rows as its length needs.
    const bool across = FPosition == Position::Top || FPosition == Position::Bottom;
    const int length = qMax(0, (across ? width() : height()) - 4);
    const int depth = FTabBar->rowsDepth(length);
    // Rows beyond the page take their depth from the far side.
    const int far = FTabBar->oppositeDepth(length);
    const int near = depth - far;
    // The bar spans the page when rows lie on both sides of it; only the rows take the mouse.
    const int span = qMax(depth, across ? height() : width());
    QRect barRect;
    QMargins margins(2, 2, 2, 2);
    switch (FPosition) {
    case Position::Top:
        FNearRows = QRect(2, 0, length, near);
        barRect = far > 0 ? QRect(2, 0, length, span) : FNearRows;
        margins = QMargins(2, near + 2, 2, far + 2);
        break;
    case Position::Bottom:
        FNearRows = QRect(2, height() - near, length, near);
        barRect = far > 0 ? QRect(2, height() - span, length, span) : FNearRows;
        margins = QMargins(2, far + 2, 2, near + 2);
        break;
    case Position::Left:
        FNearRows = QRect(0, 2, near, length);
        barRect = far > 0 ? QRect(0, 2, span, length) : FNearRows;
        margins = QMargins(near + 2, 2, far + 2, 2);
        break;
    case Position::Right:
        FNearRows = QRect(width() - near, 2, near, length);
        barRect = far > 0 ? QRect(width() - span, 2, span, length) : FNearRows;
        margins = QMargins(far + 2, 2, near + 2, 2);
        break;
    }
    // Without tabs the display area takes the whole control less its frame.
    if (FTabBar->count() == 0) {
        margins = QMargins(2, 2, 2, 2);
        FTabBar->hide();
    } else {
        FTabBar->show();
        FTabBar->setGeometry(barRect);
        FTabBar->raise();
        if (far > 0) {
            const QRect nearInBar = FNearRows.translated(-barRect.topLeft());
            const QRect farInBar = across ? QRect(0, nearInBar.top() == 0 ? span - far : 0, length, far)
                                          : QRect(nearInBar.left() == 0 ? span - far : 0, 0, far, length);
            FTabBar->setMask(QRegion(nearInBar) + QRegion(farInBar));
        } else {
            FTabBar->clearMask();
        }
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

void TabControl::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The tabs measure their captions in the new font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        layoutTabs();
}

void TabControl::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = contentsRect().adjusted(-2, -2, 2, 2);
    frame.shape = FTabBar->shape();
    frame.tabBarSize = FTabBar->isVisible() ? FNearRows.size() : QSize();
    frame.tabBarRect = FTabBar->isVisible() ? FNearRows : QRect();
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
