#pragma once
// Tabbed containers of the server's forms.
//
// TabControl: a row of tabs over a display area in which the server places controls (the area is
// the widget's contents rectangle, so children aligned to the client fill it). A tab the user
// picks is first offered to `changing`, which may veto it: the old tab then stays selected and
// `changed` is not called. Changing TabIndex from code asks nobody. With ownerDraw, every tab is
// drawn by `drawTab` over the platform's empty tab shape.
//
// With multiLine, tabs that do not fit the row wrap onto further rows (columns when the tabs run
// down a side) instead of scrolling. The row holding the selected tab sits next to the display
// area and the others follow it outwards in turn, so picking a tab of another row turns the rows
// round. Unless raggedRight, the tabs of every row are widened to fill it when there is more than
// one row. With scrollOpposite as well, the rows keep their order instead: those before the selected
// tab's row move across to the far side of the display area, nearest first, so the selected row
// still touches the area and the area gives up room on both sides.
//
// PageControl: the same with one TabSheet per tab; the active sheet is the only one shown. A sheet
// whose tab is hidden keeps its place in the page order but has no tab.

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

#include <functional>

class QPainter;

namespace vcl {

class TabBar : public QTabBar {
public:
    explicit TabBar(QWidget *parent = nullptr);

    // 0: the tab's own size.
    int fixedTabHeight = 0;
    int fixedTabWidth = 0;
    // Set: the tab's face is drawn by it (index, tab rectangle, active).
    std::function<void(QPainter &, int, const QRect &, bool)> ownerDraw;

    // Tabs in rows rather than one scrolling row.
    bool multiRow() const { return FMultiRow; }
    void setMultiRow(bool value);
    // Rows as long as the bar, their tabs widened to fill them (more than one row only).
    bool justifyRows() const { return FJustify; }
    void setJustifyRows(bool value);
    // Rows before the selected one lie beyond the page, on the bar's far side (multiRow only).
    bool scrollOpposite() const { return FScrollOpposite; }
    void setScrollOpposite(bool value);
    // How many rows the tabs take (1 without multiRow).
    int rowCount() const;
    // The row (0 the first in tab order) a tab is in; -1 for no tab.
    int rowOf(int index) const;
    // How deep the rows are, across them, when they are `length` long (the bar's width for tabs on
    // top or bottom, its height for tabs on a side).
    int rowsDepth(int length) const;
    // How deep, of those, the rows beyond the page are (0 when every row is on the tabs' side).
    int oppositeDepth(int length) const;
    // As QTabBar's, and right when the tabs run in rows too.
    QRect tabRect(int index) const;
    int tabAt(const QPoint &position) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    struct Rows {
        QList<QRect> rects;
        QList<int> rowOfTab;
        int count = 1;
        int depth = 0;
        int across = 0;
        // Rows 0 .. opposite - 1 lie beyond the page.
        int opposite = 0;
    };
    bool vertical() const;
    // The tabs laid into rows `length` long; the rectangles in the bar's coordinates.
    Rows layRows(int length) const;
    int rowLength() const { return vertical() ? height() : width(); }

    bool FMultiRow = false;
    bool FJustify = true;
    bool FScrollOpposite = false;
};

class TabControl : public QWidget {
public:
    enum class Position { Top, Bottom, Left, Right };
    enum class Style { Tabs, Buttons, FlatButtons };

    explicit TabControl(QWidget *parent = nullptr);

    TabBar *tabBar() const { return FTabBar; }

    QStringList tabs() const;
    // The tabs anew; the selected tab stays while it exists.
    void setTabs(const QStringList &tabs);
    // -1: none.
    int tabIndex() const { return FIndex; }
    void setTabIndex(int index);
    void setTabIcon(int tab, const QIcon &icon);

    Position tabPosition() const { return FPosition; }
    void setTabPosition(Position value);
    Style tabStyle() const { return FStyle; }
    void setTabStyle(Style value);
    int tabHeight() const { return FTabBar->fixedTabHeight; }
    void setTabHeight(int value);
    int tabWidth() const { return FTabBar->fixedTabWidth; }
    void setTabWidth(int value);
    bool ownerDraw() const { return FOwnerDraw; }
    void setOwnerDraw(bool value);
    // The rectangle the tabs leave for the display area, in the widget's coordinates.
    QRect displayRect() const { return contentsRect(); }

    bool multiLine() const { return FTabBar->multiRow(); }
    void setMultiLine(bool value);
    bool raggedRight() const { return !FTabBar->justifyRows(); }
    void setRaggedRight(bool value);

    bool scrollOpposite() const { return FTabBar->scrollOpposite(); }
    void setScrollOpposite(bool value);

    bool hotTrack = false;
    bool multiSelect = false;

    // The user picks another tab: false keeps the old one.
    std::function<bool()> changing;
    std::function<void()> changed;
    // Owner-drawn tabs (index, rectangle in the tab bar, active).
    std::function<void(QPainter &, int, const QRect &, bool)> drawTab;

    // A pick of `index` as the user makes it (vetoable); true when it was taken.
    bool pickTab(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // A tab was taken (by the user or by code): descendants show the matching page.
    virtual void tabTaken() {}
    void layoutTabs();
    // pickFirst: with nothing selected, the first tab is.
    void rebuildTabs(const QStringList &tabs, int selected, bool pickFirst = true);

private:
    void barChanged(int index);
    void relayOpposite();

    TabBar *FTabBar;
    int FIndex = -1;
    Position FPosition = Position::Top;
    Style FStyle = Style::Tabs;
    bool FOwnerDraw = false;
    bool FRebuilding = false;
    // Where the rows on the tabs' side of the page lie, in the widget's coordinates.
    QRect FNearRows;
};

class PageControl;

class TabSheet : public QWidget {
public:
    explicit TabSheet(QWidget *parent = nullptr);
    ~TabSheet() override;

    QString caption() const { return FCaption; }
    void setCaption(const QString &caption);
    PageControl *pageControl() const { return FPageControl.data(); }
    // Leaves its page control (if any) and joins `control` as its last page (null: none).
    void setPageControl(PageControl *control);
    bool tabVisible() const { return FTabVisible; }
    void setTabVisible(bool value);
    int imageIndex() const { return FImageIndex; }
    void setImageIndex(int value);
    // The place among its page control's pages; -1 without one.
    int pageIndex() const;
    void setPageIndex(int index);
    // The place among the shown tabs; -1 when its tab is hidden or it has no page control.
    int tabIndex() const;

private:
    friend class PageControl;
    QString FCaption;
    QPointer<PageControl> FPageControl;
    bool FTabVisible = true;
    int FImageIndex = -1;
};

class PageControl : public TabControl {
public:
    explicit PageControl(QWidget *parent = nullptr);
    ~PageControl() override;

    int pageCount() const;
    TabSheet *page(int index) const;
    int indexOfPage(const TabSheet *sheet) const;
    TabSheet *activePage() const { return FActive.data(); }
    // Shows the sheet (null: none) without asking anybody.
    void setActivePage(TabSheet *sheet);
    // The next page after `current` (before it when not forward), wrapping round, skipping pages
    // with hidden tabs when asked; null when there is none.
    TabSheet *findNextPage(TabSheet *current, bool goForward, bool checkTabVisible) const;
    // The next page with a tab becomes active, when `changing` allows it; then `changed`.
    void selectNextPage(bool goForward);
    // The sheet behind a tab; null when none.
    TabSheet *sheetOfTab(int tab) const;

    // The sheets' tabs, images and order changed.
    void updateTabs();
    std::function<QIcon(TabSheet *sheet, int tab)> tabIcon;

protected:
    void tabTaken() override;

private:
    friend class TabSheet;
    void insertSheet(TabSheet *sheet, int index);
    void removeSheet(TabSheet *sheet);
    void showActive();

    QList<QPointer<TabSheet>> FPages;
    QPointer<TabSheet> FActive;
};

} // namespace vcl
