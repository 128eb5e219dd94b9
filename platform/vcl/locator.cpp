#include "platform/vcl/locator.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

namespace vcl {

TLocator::TLocator(QObject *owner) : QObject(owner) {}

TLocator::~TLocator()
{
    FDestroying = true;
    SetGrid(nullptr);
    SetEdit(nullptr);
    SetComboBox(nullptr);
}

// ---- Attaching ----------------------------------------------------------------------------------

void TLocator::unhookGrid()
{
    if (!FGrid)
        return;
    FGrid->OnFixedCellClick = nullptr;
    FGrid->OnClearGrid = nullptr;
    FGrid->OnResize = nullptr;
}

void TLocator::SetGrid(TButtonGrid *grid)
{
    unhookGrid();
    FGrid = grid;
    if (!grid)
        return;
    grid->OnFixedCellClick = [this](int col, int row) { headerClicked(col, row); };
    grid->OnClearGrid = [this](TButtonGrid *) { gridCleared(); };
    grid->OnResize = [this] { Layout(); };
    fillColumns();
    Layout();
}

void TLocator::unhookEdit()
{
    if (!FEdit)
        return;
    QObject::disconnect(FEdit, nullptr, this, nullptr);
    FEdit->removeEventFilter(this);
}

void TLocator::SetEdit(QLineEdit *edit)
{
    unhookEdit();
    FEdit = edit;
    if (!edit)
        return;
    QObject::connect(edit, &QLineEdit::textChanged, this, [this] { search(); });
    edit->installEventFilter(this);
    Layout();
}

void TLocator::unhookComboBox()
{
    if (!FComboBox)
        return;
    QObject::disconnect(FComboBox, nullptr, this, nullptr);
}

void TLocator::SetComboBox(QComboBox *comboBox)
{
    unhookComboBox();
    FComboBox = comboBox;
    if (!comboBox)
        return;
    // A user's choice (not the locator's own filling) chooses a column.
    QObject::connect(comboBox, &QComboBox::activated, this, [this] { columnChosen(FComboBox.data()); });
    comboBox->setEditable(false);
    fillColumns();
    Layout();
}

bool TLocator::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the edit may be on its way out for other events.
    if (event->type() == QEvent::FocusIn && FEdit && watched == FEdit.data()) {
        // After the edit has placed its caret for the click that focused it.
        QPointer<QLineEdit> edit = FEdit;
        QTimer::singleShot(0, this, [edit] {
            if (edit)
                edit->selectAll();
        });
    }
    return QObject::eventFilter(watched, event);
}

// ---- Behaviour ----------------------------------------------------------------------------------

void TLocator::fillColumns()
{
    if (!FComboBox)
        return;
    QComboBox &list = *FComboBox;
    const QSignalBlocker quiet(list);
    const QString shown = list.currentText();
    list.clear();
    list.setCurrentIndex(-1);
    if (!FGrid)
        return;
    TGridColumns *columns = FGrid->Columns();
    int selected = -1;
    for (int i = 0; i < columns->Count(); ++i) {
        const TGridColumn *column = columns->Items(i);
        if (column->ColumnType() == ctDate || !column->Visible())
            continue;
        list.addItem(column->Caption());
        if (selected < 0 && column->Caption() == shown)
            selected = list.count() - 1;
    }
    // Nothing is chosen until the user (or the remembered text) chooses.
    list.setCurrentIndex(selected);
}

void TLocator::UpdateLocator()
{
    if (FComboBox)
        columnChosen(FComboBox.data());
}

void TLocator::columnChosen(QObject *sender)
{
    if (!FComboBox || FComboBox->currentIndex() < 0)
        return;
    if (FSort && FGrid) {
        const QString caption = FComboBox->currentText();
        TGridColumns *columns = FGrid->Columns();
        for (int i = 0; i < columns->Count(); ++i) {
            if (columns->Items(i)->Caption() == caption) {
                FLocatedColumn = i + 1;
                break;
            }
        }
        FGrid->SortByColumn(FLocatedColumn - 1);
    }
    if (FEdit) {
        FEdit->setFocus();
        if (FGrid && !FEdit->text().isEmpty())
            FGrid->LocateRow(FLocatedColumn, FEdit->text());
    }
    if (OnChange)
        OnChange(sender);
}

void TLocator::search()
{
    if (FComboBox && FGrid && FEdit && !FEdit->text().isEmpty() && FComboBox->currentIndex() >= 0)
        FGrid->LocateRow(FLocatedColumn, FEdit->text());
}

void TLocator::headerClicked(int col, int row)
{
    // The grid has sorted already (its header buttons do): the choice must not sort again.
    FSort = false;
    FLocatedColumn = col + 1;
    if (FComboBox && FGrid && col >= 0 && col < FGrid->Columns()->Count()) {
        const int entry = FComboBox->findText(FGrid->Columns()->Items(col)->Caption(), Qt::MatchExactly);
        if (entry >= 0) {
            {
                const QSignalBlocker quiet(FComboBox.data());
                FComboBox->setCurrentIndex(entry);
            }
            columnChosen(FGrid.data());
        }
    }
    if (OnFixedCellClick)
        OnFixedCellClick(FGrid.data(), col, row);
    FSort = true;
}

void TLocator::gridCleared()
{
    if (FComboBox) {
        const QSignalBlocker quiet(FComboBox.data());
        FComboBox->setCurrentIndex(-1);
    }
    if (FEdit)
        FEdit->clear();
}

void TLocator::Layout()
{
    if (FDestroying || !FGrid)
        return;
    const QRect grid = FGrid->geometry();
    const int half = grid.width() / 2;
    const int top = grid.y() + grid.height();
    if (FEdit)
        FEdit->setGeometry(grid.x(), top, half, FEdit->height());
    if (FComboBox)
        FComboBox->setGeometry(grid.x() + half, top, half, FComboBox->height());
}

} // namespace vcl
