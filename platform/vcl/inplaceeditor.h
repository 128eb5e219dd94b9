#pragma once
// The draw grid's in-place editor: a line edit over the current cell, with an optional "..." button
// or a drop-down list of choices. The grid keeps the keyboard focus while the editor is open and
// hands it the keys it does not act on itself, so the grid's key events (and the wrapper's) see
// every key, as they see the keys of a cell being edited.

#include "platform/vcl/gridtypes.h"

#include <QFrame>
#include <QListWidget>
#include <QPointer>
#include <QStringList>

class QLineEdit;
class QToolButton;

namespace vcl {

class TDrawGrid;

class TInplaceEditor : public QFrame {
    Q_OBJECT

public:
    explicit TInplaceEditor(TDrawGrid *grid);
    ~TInplaceEditor() override;

    // Sets everything the editor shows for one cell (the text last, so no change is reported).
    void setup(const QString &text, const QString &inputMask, int maxLength, TAlignment alignment,
               TEditStyle style, const QStringList &pickList);
    QLineEdit *edit() const { return FEdit; }
    QString text() const;
    TEditStyle style() const { return FStyle; }
    QToolButton *button() const { return FButton; }
    QStringList pickList() const { return FPickList; }

    // The pick list: opens below the editor with the entry equal to the text selected.
    void dropDown();
    // Closes it; accept takes the chosen entry as the text.
    void closeUp(bool accept);
    bool isDroppedDown() const;
    QListWidget *pickListWidget() const { return FList; }

    // The grid gained or lost the focus while the editor is open: the edit shows its caret or not.
    void setCaretShown(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buttonClicked();

    TDrawGrid *FGrid;
    QLineEdit *FEdit;
    QToolButton *FButton;
    QPointer<QListWidget> FList;
    TEditStyle FStyle = ieSimple;
    QStringList FPickList;
};

} // namespace vcl
