#include "platform/designer/componentpalette.h"

#include <QLayout>
#include <QMenu>
#include <QToolButton>

TComponentPalette::TComponentPalette(QToolButton *categories, QToolButton *arrow, QWidget *panel, QObject *parent)
    : QObject(parent), FCategories(categories), FArrow(arrow), FPanel(panel)
{
    // The buttons are placed by position, 27 pixels apart.
    delete FPanel->layout();
    FArrow->setCheckable(true);
    FArrow->setChecked(true);
    connect(FArrow, &QToolButton::clicked, this, [this] { tbArrowClick(); });
    if (!FCategories->menu()) {
        auto *menu = new QMenu(FCategories);
        menu->setObjectName(QStringLiteral("pmCategories"));
        FCategories->setMenu(menu);
    }
    FCategories->setPopupMode(QToolButton::InstantPopup);
}

void TComponentPalette::SetPages(const QList<TPaletteCategory> &pages)
{
    FPages = pages;
    QMenu *menu = FCategories->menu();
    menu->clear();
    for (int i = 0; i < FPages.size(); ++i) {
        QAction *item = menu->addAction(FPages.at(i).Name);
        item->setData(i);
        connect(item, &QAction::triggered, this, [this, i] { PaletteCategoryClick(i); });
    }
    if (!FPages.isEmpty()) {
        FCategories->setText(FPages.first().Name);
        ShowPalettePage(0);
    } else {
        ShowPalettePage(-1);
    }
}

void TComponentPalette::ShowPalettePage(int index)
{
    for (const QPointer<QToolButton> &b : std::as_const(FButtons))
        delete b.data();
    FButtons.clear();
    FCurrentPage = index;
    if (index < 0 || index >= FPages.size()) {
        FPanel->setFixedWidth(0);
        return;
    }
    const QList<TPaletteEntry> &items = FPages.at(index).Items;
    FPanel->setFixedSize(ButtonSize * int(items.size()), ButtonSize);
    for (int i = 0; i < items.size(); ++i) {
        const TPaletteEntry &item = items.at(i);
        auto *button = new QToolButton(FPanel);
        button->setObjectName(QStringLiteral("Palette") + item.ClassName);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setGeometry(ButtonSize * i, 0, ButtonSize, ButtonSize);
        button->setIcon(QIcon(item.Glyph));
        button->setIconSize(QSize(24, 24));
        button->setToolTip(item.Hint);
        button->setProperty("designerClass", item.ClassName);
        connect(button, &QToolButton::clicked, this, [this, button] { PaletteButtonClick(button); });
        button->show();
        FButtons.append(button);
    }
}

void TComponentPalette::PaletteCategoryClick(int index)
{
    if (index < 0 || index >= FPages.size())
        return;
    FCategories->setText(FPages.at(index).Name);
    FArrow->setChecked(true);
    tbArrowClick();
    ShowPalettePage(index);
}

QList<QToolButton *> TComponentPalette::PaletteButtons() const
{
    QList<QToolButton *> out;
    for (const QPointer<QToolButton> &b : FButtons) {
        if (b)
            out.append(b.data());
    }
    return out;
}

QToolButton *TComponentPalette::ButtonOf(const QString &className) const
{
    for (QToolButton *b : PaletteButtons()) {
        if (b->property("designerClass").toString().compare(className, Qt::CaseInsensitive) == 0)
            return b;
    }
    return nullptr;
}

void TComponentPalette::PaletteButtonClick(QToolButton *button)
{
    // One button at a time; pressing the pressed one again lets every button up.
    if (!button->isChecked()) {
        tbArrowClick();
        return;
    }
    for (QToolButton *b : PaletteButtons()) {
        if (b != button)
            b->setChecked(false);
    }
    FArrow->setChecked(false);
    FInsertClass = button->property("designerClass").toString();
    Q_EMIT InsertClassChanged(FInsertClass);
}

void TComponentPalette::tbArrowClick()
{
    FArrow->setChecked(true);
    for (QToolButton *b : PaletteButtons())
        b->setChecked(false);
    const bool changed = !FInsertClass.isEmpty();
    FInsertClass.clear();
    if (changed)
        Q_EMIT InsertClassChanged(FInsertClass);
}
