#include "platform/vcl/simplecombo.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace vcl {
namespace {

int editHeightOf(const QComboBox *combo, const QStyle *style)
{
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, combo);
    return qMin(combo->height(), combo->fontMetrics().height() + 2 * frame + 4);
}

// The combo's parts as a simple combo has them: the edit field in a framed band at the top, no
// arrow, no label of its own (the list below is a widget of its own). One style serves every
// simple combo and lives as long as the application: a combo being destroyed may still name it.
class SimpleComboStyle : public QProxyStyle {
public:
    explicit SimpleComboStyle(QStyle *base) : QProxyStyle(base) {}

    static SimpleComboStyle *shared()
    {
        static QPointer<SimpleComboStyle> style;
        if (!style) {
            style = new SimpleComboStyle(QStyleFactory::create(QApplication::style()->name()));
            style->setParent(qApp);
        }
        return style.data();
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override
    {
        if (control != CC_ComboBox || !isOurs(widget))
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const QRect band = bandOf(option, widget);
        switch (sub) {
        case SC_ComboBoxArrow:
            return QRect();
        case SC_ComboBoxEditField: {
            const int frame = pixelMetric(PM_DefaultFrameWidth, option, widget);
            return band.adjusted(frame, frame, -frame, -frame);
        }
        default:
            return band;
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        if (control != CC_ComboBox || !isOurs(widget)) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // The edit's frame, as a line edit has it.
        QStyleOptionFrame frame;
        frame.QStyleOption::operator=(*option);
        frame.rect = bandOf(option, widget);
        frame.lineWidth = pixelMetric(PM_DefaultFrameWidth, option, widget);
        frame.midLineWidth = 0;
        frame.state |= State_Sunken;
        drawPrimitive(PE_PanelLineEdit, &frame, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_ComboBoxLabel && isOurs(widget))
            return;
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    bool isOurs(const QWidget *widget) const { return qobject_cast<const QComboBox *>(widget) != nullptr; }
    QRect bandOf(const QStyleOption *option, const QWidget *widget) const
    {
        QRect band = option->rect;
        band.setHeight(editHeightOf(static_cast<const QComboBox *>(widget), this));
        return band;
    }
};

class SimpleComboPart : public QObject {
public:
    explicit SimpleComboPart(QComboBox *combo) : QObject(combo), FCombo(combo), FList(new QListView(combo))
    {
        FWatchedCombo = combo;
        combo->setStyle(SimpleComboStyle::shared());

        FList->setModel(combo->model());
        FList->setModelColumn(combo->modelColumn());
        FList->setRootIndex(combo->rootModelIndex());
        // The edit keeps the focus; the list marks the combo's current item and nothing else.
        FList->setFocusPolicy(Qt::NoFocus);
        FList->setSelectionMode(QAbstractItemView::NoSelection);
        FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
        FList->setUniformItemSizes(true);
        FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FViewport = FList->viewport();
        FList->viewport()->installEventFilter(this);
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { showCurrent(); });
        // The list's rows may go and come back with the current item unchanged.
        connect(combo->model(), &QAbstractItemModel::modelReset, this, [this] { showCurrent(); });
        connect(combo->model(), &QAbstractItemModel::rowsInserted, this, [this] { showCurrent(); });
        if (QLineEdit *edit = combo->lineEdit())
            connect(edit, &QLineEdit::textEdited, this, [this](const QString &text) { selectTyped(text); });
        combo->installEventFilter(this);
        placeList();
        showCurrent();
        FList->show();
    }

    // The combo as it was before; the part goes after.
    void giveBack()
    {
        FCombo->removeEventFilter(this);
        FCombo->setStyle(nullptr);
        FList->viewport()->removeEventFilter(this);
        delete FList.data();
    }

    QListView *list() const { return FList.data(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The watched widgets are told of their own destruction too: they are named by address
        // only, and touched for the events below, which come while they are whole.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            if (watched != FViewport)
                return false;
            // A press on an item picks it; the list itself neither selects nor takes the focus.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                const QModelIndex index = FList->indexAt(mouse->position().toPoint());
                if (index.isValid())
                    pick(index.row());
            }
            return true;
        }
        case QEvent::Resize:
        case QEvent::FontChange:
            if (watched == FWatchedCombo)
                placeList();
            return false;
        case QEvent::KeyPress: {
            if (watched != FWatchedCombo)
                return false;
            // The keys that drop a list down: this one is always shown.
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool alt = key->modifiers() & Qt::AltModifier;
            return key->key() == Qt::Key_F4 || (alt && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up));
        }
        default:
            return false;
        }
    }

private:
    void placeList()
    {
        const int top = editHeightOf(FCombo.data(), FCombo->style());
        FList->setGeometry(0, top, FCombo->width(), qMax(0, FCombo->height() - top));
    }

    void showCurrent()
    {
        const int row = FCombo->currentIndex();
        QItemSelectionModel *selection = FList->selectionModel();
        if (row < 0) {
            selection->clear();
            return;
        }
        const QModelIndex index = FCombo->model()->index(row, FCombo->modelColumn(), FCombo->rootModelIndex());
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        FList->scrollTo(index);
    }

    void pick(int row)
    {
        if (row < 0 || row >= FCombo->count())
            return;
        QPointer<QComboBox> combo(FCombo);
        if (combo->focusPolicy() & Qt::ClickFocus)
            combo->setFocus(Qt::MouseFocusReason);
        // The current item picked again still puts its text back into the edit.
        if (row == combo->currentIndex())
            combo->setEditText(combo->itemText(row));
        else
            combo->setCurrentIndex(row);
        if (!combo)
            return;
        Q_EMIT combo->activated(row);
        if (combo)
            Q_EMIT combo->textActivated(combo->itemText(row));
    }

    void selectTyped(const QString &text)
    {
        QLineEdit *edit = FCombo->lineEdit();
        if (!edit)
            return;
        int row = -1;
        if (!text.isEmpty()) {
            for (int i = 0; i < FCombo->count(); ++i) {
                if (FCombo->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
                    row = i;
                    break;
                }
            }
        }
        if (row == FCombo->currentIndex())
            return;
        // A new current item puts its text into the edit: what was typed goes back, with the
        // cursor and selection where they were.
        const QString typed = edit->text();
        const int cursor = edit->cursorPosition();
        const int selectionStart = edit->selectionStart();
        const int selectionLength = edit->selectionLength();
        QPointer<QComboBox> combo(FCombo);
        combo->setCurrentIndex(row);
        if (!combo || edit->text() == typed)
            return;
        edit->setText(typed);
        if (selectionLength > 0)
            edit->setSelection(selectionStart, selectionLength);
        else
            edit->setCursorPosition(cursor);
    }

    QPointer<QComboBox> FCombo;
    QPointer<QListView> FList;
    const QObject *FWatchedCombo = nullptr;
    const QObject *FViewport = nullptr;
};

SimpleComboPart *partOf(const QComboBox *combo)
{
    if (!combo)
        return nullptr;
    for (QObject *child : combo->children()) {
        if (auto *part = dynamic_cast<SimpleComboPart *>(child))
            return part;
    }
    return nullptr;
}

} // namespace

void setComboSimple(QComboBox *combo, bool simple)
{
    SimpleComboPart *part = partOf(combo);
    if (simple == (part != nullptr) || !combo)
        return;
    if (simple) {
        new SimpleComboPart(combo);
    } else {
        part->giveBack();
        delete part;
    }
    combo->update();
}

bool comboIsSimple(const QComboBox *combo)
{
    return partOf(combo) != nullptr;
}

QListView *simpleComboList(const QComboBox *combo)
{
    SimpleComboPart *part = partOf(combo);
    return part ? part->list() : nullptr;
}

int simpleComboEditHeight(const QComboBox *combo)
{
    return combo ? editHeightOf(combo, combo->style()) : 0;
}

} // namespace vcl
