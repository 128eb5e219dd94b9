// The grid locator: where it places the edit and the list, which columns it offers, and the
// incremental search.

#include "platform/vcl/locator.h"

#include "gridtesting.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace vcl::locatortest {
namespace {

using gridtesting::row;

class LocatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.resize(500, 400);
        grid = new TButtonGrid(&form);
        edit = new QLineEdit(&form);
        combo = new QComboBox(&form);
        grid->setGeometry(10, 20, 301, 200);
        grid->SetFixedButtons(true);
        grid->AddColumn(QStringLiteral("Name"), 80, taLeftJustify, ctString, csRead);
        grid->AddColumn(QStringLiteral("Born"), 80, taLeftJustify, ctDate, csRead);
        grid->AddColumn(QStringLiteral("Town"), 80, taLeftJustify, ctString, csRead);
        grid->AddColumn(QStringLiteral("Secret"), 80, taLeftJustify, ctString, csRead);
        grid->Columns()->Items(3)->SetVisible(false);
        grid->AddObject(row({"Lovelace", "1", "London"}), QStringLiteral("1"));
        grid->AddObject(row({"Hopper", "2", "New York"}), QStringLiteral("2"));
        grid->AddObject(row({"Dijkstra", "3", "Rotterdam"}), QStringLiteral("3"));
        grid->AddObject(row({"Hamilton", "4", "Paoli"}), QStringLiteral("4"));
        form.show();
        locator.SetGrid(grid);
        locator.SetEdit(edit);
        locator.SetComboBox(combo);
    }
    void choose(const QString &caption)
    {
        combo->setCurrentIndex(combo->findText(caption));
        Q_EMIT combo->activated(combo->currentIndex());
    }
    QString currentName() const { return grid->GetCells(1, grid->Row()); }

    QWidget form;
    TButtonGrid *grid = nullptr;
    QLineEdit *edit = nullptr;
    QComboBox *combo = nullptr;
    TLocator locator;
};

TEST_F(LocatorTest, EditAndListShareTheWidthBelowTheGrid)
{
    EXPECT_EQ(edit->geometry().topLeft(), QPoint(10, 220));
    EXPECT_EQ(edit->width(), 150);
    EXPECT_EQ(combo->geometry().topLeft(), QPoint(160, 220));
    EXPECT_EQ(combo->width(), 150);
    grid->resize(400, 100);
    EXPECT_EQ(edit->geometry(), QRect(10, 120, 200, edit->height()));
    EXPECT_EQ(combo->x(), 210);
}

TEST_F(LocatorTest, TheListOffersColumnsThatAreNeitherDatesNorHidden)
{
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Name"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Town"));
    // Filled again, the entry shown stays chosen although a date column stands before it.
    choose(QStringLiteral("Town"));
    grid->Columns()->Items(3)->SetVisible(true);
    locator.SetComboBox(combo);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Town"));
}

TEST_F(LocatorTest, TypingLocatesTheFirstRowThatBeginsWithTheText)
{
    int changes = 0;
    locator.OnChange = [&](QObject *sender) {
        EXPECT_EQ(sender, combo);
        ++changes;
    };
    edit->setText(QStringLiteral("h"));
    EXPECT_EQ(grid->Row(), 1) << "no column chosen yet: nothing happens";
    EXPECT_EQ(locator.LocatedColumn(), 0);

    choose(QStringLiteral("Name"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(locator.LocatedColumn(), 1);
    EXPECT_EQ(grid->SortedColumn(), 0);
    // Sorted by name, and the text already typed is located at once.
    EXPECT_EQ(grid->GetCells(1, 1), QStringLiteral("Dijkstra"));
    EXPECT_EQ(currentName(), QStringLiteral("Hamilton"));
    edit->setText(QStringLiteral("HO"));
    EXPECT_EQ(currentName(), QStringLiteral("Hopper"));
    edit->setText(QStringLiteral("x"));
    EXPECT_EQ(currentName(), QStringLiteral("Hopper")) << "no match keeps the row";
    choose(QStringLiteral("Town"));
    edit->setText(QStringLiteral("pa"));
    EXPECT_EQ(currentName(), QStringLiteral("Hamilton"));
}

TEST_F(LocatorTest, HeaderClicksChooseTheirColumnWithoutSortingTwice)
{
    QList<QPoint> clicks;
    QList<QObject *> senders;
    locator.OnFixedCellClick = [&](QObject *sender, int col, int row) {
        EXPECT_EQ(sender, grid);
        clicks << QPoint(col, row);
    };
    locator.OnChange = [&](QObject *sender) { senders << sender; };
    edit->setText(QStringLiteral("r"));
    gridtesting::clickCell(*grid, 2, 0);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Town"));
    EXPECT_EQ(locator.LocatedColumn(), 3);
    EXPECT_EQ(grid->Cells().Keys().Items(), QList<int>{3}) << "sorted once, ascending";
    EXPECT_EQ(currentName(), QStringLiteral("Dijkstra"));
    EXPECT_EQ(senders, QList<QObject *>{grid});

    // A date column has no entry: the list and the search text stay, the click is still reported.
    gridtesting::clickCell(*grid, 1, 0);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Town"));
    EXPECT_EQ(edit->text(), QStringLiteral("r"));
    EXPECT_EQ(clicks, (QList<QPoint>{{2, 0}, {1, 0}}));
    EXPECT_EQ(senders.size(), 1);
}

TEST_F(LocatorTest, ClearingTheGridEmptiesTheSearchAndLettingGoUnhooks)
{
    choose(QStringLiteral("Name"));
    edit->setText(QStringLiteral("Lo"));
    grid->ClearGrid();
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(combo->currentIndex(), -1);

    locator.SetGrid(nullptr);
    EXPECT_FALSE(grid->OnClearGrid);
    EXPECT_FALSE(grid->OnFixedCellClick);
    EXPECT_FALSE(grid->OnResize);
    // Another locator may take the controls; the first one no longer reacts to them.
    locator.SetEdit(nullptr);
    edit->setText(QStringLiteral("x"));
    EXPECT_EQ(locator.Edit(), nullptr);
}

} // namespace
} // namespace vcl::locatortest
