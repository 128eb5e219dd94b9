#pragma once
// TMComboBox: the wrapper of a combo box. Its styles: a drop-down with an edit, a simple one (the
// edit over a list that is always shown, the control's height deciding how many items show), a
// list to pick from, and two owner-drawn lists whose items the server draws ("OnDrawItem") and,
// for the variable one, measures ("OnMeasureItem"). "OnChange" reports what the user changes: a
// pick from the list or typing in the edit.

#include "runtime/controls/mcontrol.h"
#include "runtime/controls/subwrappers.h"

#include "runtime/objects/strings.h"

#include <QComboBox>
#include <QHash>

class ComboItemsStrings;

class TMComboBox : public TMWinControl {
    KORVEL_WRAPPER(TMComboBox, TMWinControl)
public:
    explicit TMComboBox(QObject *owner);
    // Over a combo box the caller made (a data-aware one); it joins the owner when that is a widget.
    TMComboBox(QObject *owner, QComboBox *combo);

    QComboBox &Combo() const { return WrappedRef<QComboBox>(); }
    TMStrings *Items() const { return FItems; }
    TMCanvas *Canvas() const { return FCanvas.wrapper.data(); }
    void BindEvents() override;

    QString Text() const override;
    void SetText(const QString &value) override;
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle value);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase value);
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int value);
    bool Sorted() const;
    void SetSorted(bool value);
    int SelStart() const;
    void SetSelStart(int value);
    int SelLength() const;
    void SetSelLength(int value);

    // ---- Forwarders ---------------------------------------------------------------------------
    void DoChange();
    void DoDropDown();
    // The height as the server answers: a reply that is no number keeps the proposed height.
    int DoMeasureItem(int index, int height);
    void DoDrawItem(int index, const QRect &rect, TOwnerDrawState state, QPainter &painter);

protected:
    int DefaultColor() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUp(QComboBox *combo);
    // The edit's typing reaches "OnChange" (again, after anything hooked before).
    void hookEdit();
    bool ownerDrawn() const { return FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable; }

    TComboBoxStyle FStyle = csDropDown;
    TEditCharCase FCharCase = ecNormal;
    int FItemHeight = 16;
    TMStrings *FItems = nullptr;
    ComboItemsStrings *FList = nullptr;
    ControlCanvas FCanvas;
    QPointer<QWidget> FPopupWatched;
    bool FCasing = false;
};
