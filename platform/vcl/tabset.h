#pragma once
// The older tabbed containers: the tab set, a strip of slanted tabs hanging from its top edge
// (usually under a notebook), and the notebook, a stack of named pages of which one shows.
//
// TabSet: every change of the selected tab, by the user or by code, is first offered to
// `changing` with the new index, which may refuse it. Owner-drawn tab sets ask `measureTab` for
// each tab's width and leave each tab's face to `drawTab`. With AutoScroll, tabs that do not fit
// are reached through two scroll arrows, FirstIndex being the first tab shown.

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QPainter;

namespace vcl {

class TabSet : public QWidget {
public:
    explicit TabSet(QWidget *parent = nullptr);

    QStringList tabs() const { return FTabs; }
    // The selected tab stays selected while it exists (else none is).
    void setTabs(const QStringList &tabs);
    int tabIndex() const { return FTabIndex; }
    // Offered to `changing` first; false when refused or out of range.
    bool setTabIndex(int index);
    // The neighbouring tab, wrapping round.
    void selectNext(bool forward);
    int firstIndex() const { return FFirstIndex; }
    void setFirstIndex(int index);
    // How many tabs show from FirstIndex on.
    int visibleTabs() const;
    // -1 when no tab is there.
    int itemAtPos(const QPoint &pos) const;
    // Empty for a tab that does not show.
    QRect itemRect(int index) const;

    bool autoScroll() const { return FAutoScroll; }
    void setAutoScroll(bool value);
    void setColors(const QColor &background, const QColor &selected, const QColor &unselected);
    bool ditherBackground() const { return FDither; }
    void setDitherBackground(bool value);
    int startMargin() const { return FStartMargin; }
    void setStartMargin(int value);
    int endMargin() const { return FEndMargin; }
    void setEndMargin(int value);
    int tabHeight() const { return FTabHeight; }
    void setTabHeight(int value);
    bool ownerDraw() const { return FOwnerDraw; }
    void setOwnerDraw(bool value);

    std::function<bool(int newTab)> changing;
    // Owner draw: the tab's width as proposed, changed as the owner wants.
    std::function<void(int index, int &width)> measureTab;
    std::function<void(QPainter &, const QRect &, int index, bool selected)> drawTab;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Placed {
        int index;
        QRect rect;
    };
    // The tabs that show, from FirstIndex, with their rectangles.
    QList<Placed> layout() const;
    int tabWidth(int index) const;
    bool scrollButtonsShown() const;
    QRect scrollButtonRect(bool right) const;

    QStringList FTabs;
    int FTabIndex = -1;
    int FFirstIndex = 0;
    bool FAutoScroll = true;
    bool FDither = true;
    int FStartMargin = 5;
    int FEndMargin = 15;
    int FTabHeight = 20;
    bool FOwnerDraw = false;
    QColor FBackground;
    QColor FSelected;
    QColor FUnselected;
};

class Notebook;

class NotebookPage : public QWidget {
public:
    explicit NotebookPage(QWidget *parent = nullptr);
    ~NotebookPage() override;

    QString caption() const { return FCaption; }
    void setCaption(const QString &caption) { FCaption = caption; }
    Notebook *notebook() const { return FNotebook.data(); }

private:
    friend class Notebook;
    QString FCaption;
    QPointer<Notebook> FNotebook;
};

class Notebook : public QWidget {
public:
    // A notebook starts with one page of its own, "Default".
    explicit Notebook(QWidget *parent = nullptr);
    ~Notebook() override;

    int count() const;
    NotebookPage *page(int index) const;
    int indexOf(const NotebookPage *page) const;
    // Makes the page (parented to the notebook) its page at `index` (count(): the last).
    void insertPage(int index, NotebookPage *page);
    // A new page with that caption.
    NotebookPage *addPage(int index, const QString &caption);
    // Frees the page.
    void deletePage(int index);
    void clear();

    int pageIndex() const { return FPageIndex; }
    // Shows that page; `pageChanged` follows a change. Out of range: nothing happens.
    void setPageIndex(int index);
    // The caption of the shown page; setting it shows the first page of that caption.
    QString activePage() const;
    void setActivePage(const QString &caption);

    std::function<void()> pageChanged;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class NotebookPage;
    void pageGone(NotebookPage *page);
    void showCurrent();

    QList<QPointer<NotebookPage>> FPages;
    int FPageIndex = -1;
};

} // namespace vcl
