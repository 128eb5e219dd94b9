#pragma once
// The component palette: pages of buttons, one per class a component can be inserted of, on a
// panel beside a drop-down button naming the current page (its menu lists the pages) and the
// arrow button that stands for "no class chosen". Pressing a class's button chooses it for the
// next insertion on the design surface; the arrow (or an insertion) takes the choice back.
//
// The palette works on buttons and a panel its host has made, so they can sit in any tool
// window; it fills the panel itself.

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QToolButton>

struct TPaletteEntry {
    QString ClassName;
    QString Hint;
    QPixmap Glyph;
};

struct TPaletteCategory {
    QString Name;
    QList<TPaletteEntry> Items;
};

class TComponentPalette : public QObject {
    Q_OBJECT
public:
    static constexpr int ButtonSize = 27;

    // categories: the drop-down button whose menu lists the pages; arrow: the "no class" button;
    // panel: where the page's buttons go.
    TComponentPalette(QToolButton *categories, QToolButton *arrow, QWidget *panel, QObject *parent = nullptr);

    // The pages (BuildComponentPalette); rebuilds the category menu (BuildPaletteCategoryMenu),
    // captions the drop-down with the first page and shows it.
    void SetPages(const QList<TPaletteCategory> &pages);
    const QList<TPaletteCategory> &Pages() const { return FPages; }
    // Makes the buttons of a page (ShowPalettePage).
    void ShowPalettePage(int index);
    int CurrentPage() const { return FCurrentPage; }
    // A page chosen from the category menu (PaletteCategoryClick).
    void PaletteCategoryClick(int index);
    QList<QToolButton *> PaletteButtons() const;
    QToolButton *ButtonOf(const QString &className) const;

    // The class chosen for insertion; empty when none (PaletteInsertClass).
    QString PaletteInsertClass() const { return FInsertClass; }
    // A class button was pressed (PaletteButtonClick): its class becomes the chosen one.
    void PaletteButtonClick(QToolButton *button);
    // No class (tbArrowClick): the choice is taken back and every button released.
    void tbArrowClick();

    QToolButton *Categories() const { return FCategories; }
    QToolButton *Arrow() const { return FArrow; }
    QWidget *Panel() const { return FPanel; }

Q_SIGNALS:
    void InsertClassChanged(const QString &className);

private:
    QPointer<QToolButton> FCategories;
    QPointer<QToolButton> FArrow;
    QPointer<QWidget> FPanel;
    QList<TPaletteCategory> FPages;
    QList<QPointer<QToolButton>> FButtons;
    QString FInsertClass;
    int FCurrentPage = -1;
};
