#pragma once
// TLocator ties a button grid, a line edit and a combo box into an incremental search: the combo
// box offers the grid's columns by caption (date and hidden columns left out), choosing one sorts
// the grid by it, and every text typed into the edit makes the first row whose cell in that
// column begins with the text the current row. A click on a header button chooses its column too.
// The edit and the combo box sit side by side right below the grid, half its width each, and
// follow it when it is resized.
//
// The locator owns nothing. It takes over the grid's fixed-cell click, clear and resize hooks, the
// edit's text changes and focus, and the combo box's choices; letting go of a control (setting
// another one, or null) clears what it had taken.

#include "platform/vcl/buttongrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QPointer>

#include <functional>

namespace vcl {

class TLocator : public QObject {
    Q_OBJECT

public:
    explicit TLocator(QObject *owner = nullptr);
    ~TLocator() override;

    TButtonGrid *Grid() const { return FGrid.data(); }
    void SetGrid(TButtonGrid *grid);
    QLineEdit *Edit() const { return FEdit.data(); }
    void SetEdit(QLineEdit *edit);
    QComboBox *ComboBox() const { return FComboBox.data(); }
    void SetComboBox(QComboBox *comboBox);

    // The element number of the column searched (column index + 1); 0 until one is chosen.
    int LocatedColumn() const { return FLocatedColumn; }

    // Runs the column choice as if the combo box had changed (nothing without a combo box).
    void UpdateLocator();
    // Places the edit and the combo box below the grid.
    void Layout();

    // After a header click was handled: the grid, the column and the row.
    std::function<void(QObject *sender, int col, int row)> OnFixedCellClick;
    // After a column was chosen: the combo box, or the grid for a header click.
    std::function<void(QObject *sender)> OnChange;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillColumns();
    void columnChosen(QObject *sender);
    void search();
    void headerClicked(int col, int row);
    void gridCleared();
    void unhookGrid();
    void unhookEdit();
    void unhookComboBox();

    bool FSort = true;
    bool FDestroying = false;
    int FLocatedColumn = 0;
    QPointer<TButtonGrid> FGrid;
    QPointer<QLineEdit> FEdit;
    QPointer<QComboBox> FComboBox;
};

} // namespace vcl
