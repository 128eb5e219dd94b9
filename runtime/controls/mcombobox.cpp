#include "runtime/controls/mcombobox.h"

#include "runtime/controls/widgetstrings.h"

#include "runtime/objects/classbuilder.h"

#include "platform/vcl/simplecombo.h"
#include "platform/vcl/vclcolors.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

namespace mcombobox_p {
namespace {

// Owner-drawn items: the server draws each one on the combo's canvas and, for the variable style,
// says how high it is. Heights are asked once per item and kept until the items change.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    OwnerDrawDelegate(TMComboBox *wrapper, QComboBox *combo) : QStyledItemDelegate(combo), FWrapper(wrapper)
    {
        const auto forget = [this] { FHeights.clear(); };
        QAbstractItemModel *model = combo->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, forget);
        connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
        connect(model, &QAbstractItemModel::modelReset, this, forget);
        connect(model, &QAbstractItemModel::dataChanged, this, forget);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        TMComboBox *wrapper = FWrapper.data();
        if (!wrapper || !(wrapper->Style() == csOwnerDrawFixed || wrapper->Style() == csOwnerDrawVariable)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        TOwnerDrawState state;
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            state.include(odSelected);
        if (option.state & QStyle::State_HasFocus)
            state.include(odFocused);
        if (!(option.state & QStyle::State_Enabled))
            state.include(odDisabled);
        // What the platform shows for an item, which the server's drawing may cover.
        painter->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data(Qt::DisplayRole).toString());
        wrapper->DoDrawItem(index.row(), option.rect, state, *painter);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        TMComboBox *wrapper = FWrapper.data();
        if (!wrapper)
            return size;
        if (wrapper->Style() == csOwnerDrawFixed) {
            size.setHeight(wrapper->ItemHeight());
        } else if (wrapper->Style() == csOwnerDrawVariable) {
            // Heights asked for another proposed height no longer hold.
            if (FHeightsFor != wrapper->ItemHeight()) {
                FHeights.clear();
                FHeightsFor = wrapper->ItemHeight();
            }
            const int row = index.row();
            if (!FHeights.contains(row))
                FHeights.insert(row, wrapper->DoMeasureItem(row, wrapper->ItemHeight()));
            size.setHeight(FHeights.value(row));
        }
        return size;
    }

private:
    QPointer<TMComboBox> FWrapper;
    mutable QHash<int, int> FHeights;
    mutable int FHeightsFor = -1;
};

} // namespace
} // namespace mcombobox_p

KORVEL_DEFINE_WRAPPER(TMComboBox)

void TMComboBox::declare(TMClassBuilder<TMComboBox> &c)
{
    c.property("Canvas", &TMComboBox::Canvas,
               [](TMComboBox &w, TMCanvas *v) {
                   if (v && w.Canvas() && v != w.Canvas())
                       w.Canvas()->Assign(v);
               })
        .property("CharCase", &TMComboBox::CharCase, &TMComboBox::SetCharCase)
        .property("DropDownCount", [](TMComboBox &w) { return w.Combo().maxVisibleItems(); },
                  [](TMComboBox &w, int v) { w.Combo().setMaxVisibleItems(qMax(1, v)); })
        .property("DroppedDown", [](TMComboBox &w) { return w.Combo().view()->isVisible(); },
                  [](TMComboBox &w, bool v) {
                      // The simple style's list is always shown: nothing drops down.
                      if (v && w.Style() != csSimple)
                          w.Combo().showPopup();
                      else
                          w.Combo().hidePopup();
                  })
        .property("ItemHeight", &TMComboBox::ItemHeight, &TMComboBox::SetItemHeight)
        .property("ItemIndex", [](TMComboBox &w) { return w.Combo().currentIndex(); },
                  [](TMComboBox &w, int v) { w.Combo().setCurrentIndex(v < 0 || v >= w.Combo().count() ? -1 : v); })
        .property("Items", &TMComboBox::Items, [](TMComboBox &w, TMStrings *v) { copyStringsFrom(*w.Items(), v); })
        .property("MaxLength",
                  [](TMComboBox &w) {
                      const QLineEdit *edit = w.Combo().lineEdit();
                      return edit && edit->maxLength() < 32767 ? edit->maxLength() : 0;
                  },
                  [](TMComboBox &w, int v) {
                      if (QLineEdit *edit = w.Combo().lineEdit())
                          edit->setMaxLength(v <= 0 ? 32767 : v);
                  })
        .property("SelLength", &TMComboBox::SelLength, &TMComboBox::SetSelLength)
        .property("SelStart", &TMComboBox::SelStart, &TMComboBox::SetSelStart)
        .property("SelText",
                  [](TMComboBox &w) {
                      const QLineEdit *edit = w.Combo().lineEdit();
                      return edit ? edit->selectedText() : QString();
                  },
                  [](TMComboBox &w, const QString &v) {
                      if (QLineEdit *edit = w.Combo().lineEdit())
                          edit->insert(v);
                  })
        .property("Sorted", &TMComboBox::Sorted, &TMComboBox::SetSorted)
        .property("Style", &TMComboBox::Style, &TMComboBox::SetStyle)
        .event("OnChange")
        .event("OnDrawItem")
        .event("OnDropDown")
        .event("OnMeasureItem")
        .method("Clear", [](TMComboBox &w) {
            w.Combo().clear();
            if (QLineEdit *edit = w.Combo().lineEdit())
                edit->clear();
        })
        .method("SelectAll", [](TMComboBox &w) {
            if (QLineEdit *edit = w.Combo().lineEdit())
                edit->selectAll();
        });
}

TMComboBox::TMComboBox(QObject *owner) : TMWinControl(owner)
{
    auto *combo = new QComboBox();
    combo->setEditable(true);
    combo->resize(145, 21);
    SetControl(combo, owner);
    setUp(combo);
}

TMComboBox::TMComboBox(QObject *owner, QComboBox *combo) : TMWinControl(owner)
{
    AdoptControl(combo);
    parentToOwner(combo, owner);
    FStyle = combo->isEditable() ? csDropDown : csDropDownList;
    setUp(combo);
}

void TMComboBox::setUp(QComboBox *combo)
{
    combo->setInsertPolicy(QComboBox::NoInsert);
    FList = new ComboItemsStrings(combo);
    FItems = createWrapper<TMStrings>(this);
    FCanvas = makeControlCanvas(*this, combo);
    combo->setItemDelegate(new mcombobox_p::OwnerDrawDelegate(this, combo));
    // The user's pick; a change made by code is not reported.
    QObject::connect(combo, &QComboBox::activated, this, [this] { DoChange(); });
}

void TMComboBox::BindEvents()
{
    QComboBox *combo = Wrapped<QComboBox>();
    if (combo) {
        setTag(combo, Handle());
        FItems->AttachStrings(FList);
        if (FCanvas.wrapper && FCanvas.canvas)
            FCanvas.wrapper->AttachCanvas(FCanvas.canvas.data());
        hookEdit();
        QWidget *popup = combo->view()->parentWidget();
        if (popup && popup != FPopupWatched) {
            popup->installEventFilter(this);
            FPopupWatched = popup;
        }
    }
    TMWinControl::BindEvents();
}

int TMComboBox::DefaultColor() const
{
    return vcl::clWindow;
}

bool TMComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FPopupWatched.data() && event->type() == QEvent::Show)
        DoDropDown();
    return TMWinControl::eventFilter(watched, event);
}

QString TMComboBox::Text() const
{
    const QComboBox &combo = Combo();
    return combo.lineEdit() ? combo.lineEdit()->text() : combo.currentText();
}

void TMComboBox::SetText(const QString &value)
{
    QComboBox &combo = Combo();
    if (combo.isEditable())
        combo.setEditText(value);
    else
        combo.setCurrentIndex(combo.findText(value, Qt::MatchFixedString));
}

void TMComboBox::hookEdit()
{
    if (QLineEdit *edit = Combo().lineEdit()) {
        QObject::disconnect(edit, &QLineEdit::textEdited, this, nullptr);
        QObject::connect(edit, &QLineEdit::textEdited, this, [this] { DoChange(); });
    }
}

void TMComboBox::SetStyle(TComboBoxStyle value)
{
    FStyle = value;
    QComboBox &combo = Combo();
    const bool editable = value == csDropDown || value == csSimple;
    const bool simple = value == csSimple;
    const bool simpleChanged = vcl::comboIsSimple(&combo) != simple;
    if (!simple)
        vcl::setComboSimple(&combo, false);
    const bool editableChanged = combo.isEditable() != editable;
    if (editableChanged)
        combo.setEditable(editable);
    if (simple)
        vcl::setComboSimple(&combo, true);
    if (editableChanged) {
        // A new edit part: its typing is reported too.
        BindEvents();
    } else if (simpleChanged) {
        // The simple list selects what is typed before the server hears of the typing.
        hookEdit();
    }
}

void TMComboBox::SetCharCase(TEditCharCase value)
{
    FCharCase = value;
}

void TMComboBox::SetItemHeight(int value)
{
    FItemHeight = qMax(1, value);
}

bool TMComboBox::Sorted() const
{
    return FList->sorted;
}

void TMComboBox::SetSorted(bool value)
{
    FList->sorted = value;
    if (value)
        FList->sort();
}

int TMComboBox::SelStart() const
{
    const QLineEdit *edit = Combo().lineEdit();
    if (!edit)
        return 0;
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

void TMComboBox::SetSelStart(int value)
{
    if (QLineEdit *edit = Combo().lineEdit())
        edit->setCursorPosition(qMax(0, value));
}

int TMComboBox::SelLength() const
{
    const QLineEdit *edit = Combo().lineEdit();
    return edit ? edit->selectionLength() : 0;
}

void TMComboBox::SetSelLength(int value)
{
    QLineEdit *edit = Combo().lineEdit();
    if (!edit)
        return;
    const int start = SelStart();
    if (value <= 0)
        edit->setCursorPosition(start);
    else
        edit->setSelection(start, value);
}

void TMComboBox::DoChange()
{
    if (FCasing)
        return;
    QLineEdit *edit = Combo().lineEdit();
    if (edit && FCharCase != ecNormal) {
        const QString cased = FCharCase == ecUpperCase ? edit->text().toUpper() : edit->text().toLower();
        if (cased != edit->text()) {
            FCasing = true;
            const int cursor = edit->cursorPosition();
            edit->setText(cased);
            edit->setCursorPosition(cursor);
            FCasing = false;
        }
    }
    FireEvent(QStringLiteral("OnChange"));
}

void TMComboBox::DoDropDown()
{
    FireEvent(QStringLiteral("OnDropDown"));
}

int TMComboBox::DoMeasureItem(int index, int height)
{
    const TMEventReply reply = FireEvent(QStringLiteral("OnMeasureItem"), {index, height});
    // A reply that is no number says nothing about the height: the proposed one stays.
    int answered = height;
    if (parseArgInt(reply.Bytes(3), &answered) && answered >= 0)
        return answered;
    return height;
}

void TMComboBox::DoDrawItem(int index, const QRect &rect, TOwnerDrawState state, QPainter &painter)
{
    if (!FCanvas.canvas)
        return;
    const CanvasObject::PaintScope scope(*FCanvas.canvas, painter);
    FireEvent(QStringLiteral("OnDrawItem"), {index, rect, state});
}
