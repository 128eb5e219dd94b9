#include "platform/vcl/tabset.h"

#include "platform/vcl/vclcolors.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace vcl {

namespace tabset_p {
namespace {
// The slanted edge of each tab, and the width of one scroll arrow.
constexpr int EdgeWidth = 9;
constexpr int ArrowWidth = 16;
} // namespace
} // namespace tabset_p

// ---- TabSet -------------------------------------------------------------------------------------

TabSet::TabSet(QWidget *parent) : QWidget(parent)
{
    resize(185, 21);
    setColors(ColorToQColor(clBtnFace, palette()), ColorToQColor(clBtnFace, palette()),
              ColorToQColor(clWindow, palette()));
}

void TabSet::setTabs(const QStringList &tabs)
{
    const QString selected = FTabIndex >= 0 && FTabIndex < FTabs.size() ? FTabs.at(FTabIndex) : QString();
    FTabs = tabs;
    if (FTabIndex >= tabs.size() || (FTabIndex >= 0 && tabs.at(FTabIndex) != selected))
        FTabIndex = -1;
    if (FFirstIndex >= tabs.size())
        FFirstIndex = qMax(0, int(tabs.size()) - 1);
    update();
}

bool TabSet::setTabIndex(int index)
{
    if (index < -1 || index >= FTabs.size())
        return false;
    if (index == FTabIndex)
        return true;
    QPointer<TabSet> self(this);
    if (changing && !changing(index))
        return false;
    if (!self)
        return false;
    FTabIndex = index;
    // The selected tab is brought into view.
    if (index >= 0 && index < FFirstIndex)
        FFirstIndex = index;
    while (index >= 0 && FFirstIndex < index && itemRect(index).isEmpty())
        ++FFirstIndex;
    update();
    return true;
}

void TabSet::selectNext(bool forward)
{
    const int count = int(FTabs.size());
    if (count <= 1)
        return;
    int next = FTabIndex + (forward ? 1 : -1);
    if (next >= count)
        next = 0;
    else if (next < 0)
        next = count - 1;
    setTabIndex(next);
}

void TabSet::setFirstIndex(int index)
{
    if (index < 0 || index >= qMax(1, int(FTabs.size())))
        return;
    FFirstIndex = index;
    update();
}

void TabSet::setAutoScroll(bool value)
{
    FAutoScroll = value;
    update();
}

void TabSet::setColors(const QColor &background, const QColor &selected, const QColor &unselected)
{
    FBackground = background;
    FSelected = selected;
    FUnselected = unselected;
    update();
}

void TabSet::setDitherBackground(bool value)
{
    FDither = value;
    update();
}

void TabSet::setStartMargin(int value)
{
    FStartMargin = qMax(0, value);
    update();
}

void TabSet::setEndMargin(int value)
{
    FEndMargin = qMax(0, value);
    update();
}

void TabSet::setTabHeight(int value)
{
    FTabHeight = qMax(1, value);
    update();
}

void TabSet::setOwnerDraw(bool value)
{
    FOwnerDraw = value;
    update();
}

int TabSet::tabWidth(int index) const
{
    int width = QFontMetrics(font()).horizontalAdvance(FTabs.at(index)) + 2 * tabset_p::EdgeWidth;
    if (FOwnerDraw && measureTab)
        measureTab(index, width);
    return qMax(1, width);
}

bool TabSet::scrollButtonsShown() const
{
    if (!FAutoScroll || FTabs.isEmpty())
        return false;
    if (FFirstIndex > 0)
        return true;
    int x = FStartMargin;
    for (int i = 0; i < FTabs.size(); ++i)
        x += tabWidth(i);
    return x > width() - FEndMargin;
}

QRect TabSet::scrollButtonRect(bool right) const
{
    const int x = width() - 2 * tabset_p::ArrowWidth + (right ? tabset_p::ArrowWidth : 0);
    return QRect(x, 0, tabset_p::ArrowWidth, qMin(height(), FTabHeight));
}

QList<TabSet::Placed> TabSet::layout() const
{
    QList<Placed> placed;
    const int limit = width() - FEndMargin - (scrollButtonsShown() ? 2 * tabset_p::ArrowWidth : 0);
    int x = FStartMargin;
    for (int i = FFirstIndex; i < FTabs.size(); ++i) {
        const int w = tabWidth(i);
        if (x + w > limit && !placed.isEmpty())
            break;
        placed.append({i, QRect(x, 0, w, FTabHeight)});
        x += w;
    }
    return placed;
}

int TabSet::visibleTabs() const
{
    return int(layout().size());
}

int TabSet::itemAtPos(const QPoint &pos) const
{
    for (const Placed &tab : layout()) {
        if (tab.rect.contains(pos))
            return tab.index;
    }
    return -1;
}

QRect TabSet::itemRect(int index) const
{
    for (const Placed &tab : layout()) {
        if (tab.index == index)
            return tab.rect;
    }
    return QRect();
}

void TabSet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), FBackground);
    if (FDither)
        painter.fillRect(rect(), QBrush(ColorToQColor(clBtnHighlight, palette()), Qt::Dense4Pattern));
    const QColor line = palette().color(QPalette::WindowText);
    const QList<Placed> tabs = layout();
    // The edge the tabs hang from; the selected tab opens it.
    painter.setPen(line);
    painter.drawLine(0, 0, width(), 0);
    const auto drawOne = [&](const Placed &tab) {
        const bool selected = tab.index == FTabIndex;
        const QRect r = tab.rect;
        const int edge = qMin(tabset_p::EdgeWidth / 2 + 1, r.width() / 3);
        const QPolygon shape({QPoint(r.left(), 0), QPoint(r.left() + edge, r.bottom()),
                              QPoint(r.right() - edge, r.bottom()), QPoint(r.right(), 0)});
        painter.setPen(Qt::NoPen);
        painter.setBrush(selected ? FSelected : FUnselected);
        painter.drawPolygon(shape);
        painter.setPen(line);
        painter.drawPolyline(shape);
        if (selected) {
            painter.setPen(FSelected);
            painter.drawLine(r.left() + 1, 0, r.right() - 1, 0);
        }
        if (FOwnerDraw && drawTab) {
            drawTab(painter, r, tab.index, selected);
            return;
        }
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, FTabs.at(tab.index));
    };
    for (const Placed &tab : tabs) {
        if (tab.index != FTabIndex)
            drawOne(tab);
    }
    for (const Placed &tab : tabs) {
        if (tab.index == FTabIndex)
            drawOne(tab);
    }
    if (scrollButtonsShown()) {
        for (bool right : {false, true}) {
            const QRect r = scrollButtonRect(right);
            painter.fillRect(r, ColorToQColor(clBtnFace, palette()));
            painter.setPen(ColorToQColor(clBtnShadow, palette()));
            painter.drawRect(r.adjusted(0, 0, -1, -1));
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette().color(QPalette::ButtonText));
            const QPoint c = r.center();
            const QPolygon arrow = right ? QPolygon({c + QPoint(-2, -4), c + QPoint(2, 0), c + QPoint(-2, 4)})
                                         : QPolygon({c + QPoint(2, -4), c + QPoint(-2, 0), c + QPoint(2, 4)});
            painter.drawPolygon(arrow);
        }
    }
}

void TabSet::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (scrollButtonsShown()) {
            if (scrollButtonRect(false).contains(pos)) {
                setFirstIndex(FFirstIndex - 1);
                return;
            }
            if (scrollButtonRect(true).contains(pos)) {
                if (visibleTabs() + FFirstIndex < FTabs.size())
                    setFirstIndex(FFirstIndex + 1);
                return;
            }
        }
        const int index = itemAtPos(pos);
        if (index >= 0)
            setTabIndex(index);
    }
    QWidget::mousePressEvent(event);
}

void TabSet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}

// ---- NotebookPage -------------------------------------------------------------------------------

NotebookPage::NotebookPage(QWidget *parent) : QWidget(parent) {}

NotebookPage::~NotebookPage()
{
    if (Notebook *notebook = FNotebook.data())
        notebook->pageGone(this);
}

// ---- Notebook -----------------------------------------------------------------------------------

Notebook::Notebook(QWidget *parent) : QWidget(parent)
{
    resize(150, 150);
    addPage(0, QStringLiteral("Default"));
    FPageIndex = 0;
    showCurrent();
}

Notebook::~Notebook()
{
    for (const QPointer<NotebookPage> &page : std::as_const(FPages)) {
        if (page)
            page->FNotebook = nullptr;
    }
}

int Notebook::count() const
{
    return int(FPages.size());
}

NotebookPage *Notebook::page(int index) const
{
    return index >= 0 && index < FPages.size() ? FPages.at(index).data() : nullptr;
}

int Notebook::indexOf(const NotebookPage *page) const
{
    for (int i = 0; i < FPages.size(); ++i) {
        if (FPages.at(i) == page)
            return i;
    }
    return -1;
}

void Notebook::insertPage(int index, NotebookPage *page)
{
    if (!page || indexOf(page) >= 0)
        return;
    if (page->parentWidget() != this)
        page->setParent(this);
    page->FNotebook = this;
    page->setGeometry(contentsRect());
    const int at = qBound(0, index, count());
    FPages.insert(at, page);
    if (FPageIndex >= at && FPageIndex >= 0 && count() > 1)
        ++FPageIndex;
    if (FPageIndex < 0)
        FPageIndex = 0;
    showCurrent();
}

NotebookPage *Notebook::addPage(int index, const QString &caption)
{
    auto *page = new NotebookPage(this);
    page->setCaption(caption);
    insertPage(index, page);
    return page;
}

void Notebook::deletePage(int index)
{
    if (NotebookPage *doomed = page(index))
        delete doomed;
}

void Notebook::clear()
{
    while (count() > 0)
        deletePage(count() - 1);
}

void Notebook::pageGone(NotebookPage *page)
{
    const int index = indexOf(page);
    if (index < 0)
        return;
    FPages.removeAt(index);
    if (FPageIndex >= count())
        FPageIndex = count() - 1;
    else if (index < FPageIndex)
        --FPageIndex;
    showCurrent();
}

void Notebook::setPageIndex(int index)
{
    if (index < 0 || index >= count() || index == FPageIndex)
        return;
    FPageIndex = index;
    showCurrent();
    if (pageChanged)
        pageChanged();
}

QString Notebook::activePage() const
{
    const NotebookPage *shown = page(FPageIndex);
    return shown ? shown->caption() : QString();
}

void Notebook::setActivePage(const QString &caption)
{
    for (int i = 0; i < count(); ++i) {
        if (FPages.at(i) && FPages.at(i)->caption() == caption) {
            setPageIndex(i);
            return;
        }
    }
}

void Notebook::showCurrent()
{
    for (int i = 0; i < count(); ++i) {
        if (NotebookPage *p = FPages.at(i).data()) {
            p->setGeometry(contentsRect());
            p->setVisible(i == FPageIndex);
        }
    }
}

void Notebook::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (const QPointer<NotebookPage> &p : std::as_const(FPages)) {
        if (p)
            p->setGeometry(contentsRect());
    }
}

} // namespace vcl
