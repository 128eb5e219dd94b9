#include "platform/vcl/inplaceeditor.h"

#include "platform/vcl/drawgrid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QToolButton>

namespace vcl {

TInplaceEditor::TInplaceEditor(TDrawGrid *grid) : QFrame(grid->viewport()), FGrid(grid)
{
    setObjectName(QStringLiteral("inplaceEditor"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("inplaceEdit"));
    FEdit->setFrame(false);
    // The grid keeps the focus; the edit gets the keys the grid hands on.
    FEdit->setFocusProxy(grid);
    FEdit->installEventFilter(this);
    layout->addWidget(FEdit);
    FButton = new QToolButton(this);
    FButton->setObjectName(QStringLiteral("inplaceButton"));
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->hide();
    layout->addWidget(FButton);
    QObject::connect(FButton, &QToolButton::clicked, this, [this] { buttonClicked(); });
    QObject::connect(FEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        FGrid->editorTextChanged(text);
    });
}

TInplaceEditor::~TInplaceEditor()
{
    if (QListWidget *list = FList.data()) {
        list->removeEventFilter(this);
        delete list;
    }
}

void TInplaceEditor::setup(const QString &text, const QString &inputMask, int maxLength, TAlignment alignment,
                           TEditStyle style, const QStringList &pickList)
{
    closeUp(false);
    FStyle = style;
    FPickList = pickList;
    FEdit->setInputMask(inputMask);
    FEdit->setMaxLength(maxLength > 0 ? maxLength : 32767);
    Qt::Alignment align = Qt::AlignLeft;
    if (alignment == taRightJustify)
        align = Qt::AlignRight;
    else if (alignment == taCenter)
        align = Qt::AlignHCenter;
    FEdit->setAlignment(align | Qt::AlignVCenter);
    FButton->setVisible(style != ieSimple);
    FButton->setText(style == ieEllipsis ? QStringLiteral("...") : QString());
    FButton->setArrowType(style == iePickList ? Qt::DownArrow : Qt::NoArrow);
    FEdit->setText(text);
    FEdit->selectAll();
}

QString TInplaceEditor::text() const
{
    return FEdit->text();
}

void TInplaceEditor::setCaretShown(bool shown)
{
    // The edit never holds the focus itself (the grid does); these events switch its caret.
    QFocusEvent focus(shown ? QEvent::FocusIn : QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(FEdit, &focus);
}

void TInplaceEditor::buttonClicked()
{
    if (FStyle == iePickList) {
        if (isDroppedDown())
            closeUp(false);
        else
            dropDown();
    } else if (FStyle == ieEllipsis && FGrid->OnEditButtonClick) {
        FGrid->OnEditButtonClick();
    }
}

void TInplaceEditor::dropDown()
{
    if (FStyle != iePickList || isDroppedDown())
        return;
    if (!FList) {
        FList = new QListWidget(this);
        FList->setObjectName(QStringLiteral("inplacePickList"));
        FList->setWindowFlags(Qt::Popup);
        FList->installEventFilter(this);
        QObject::connect(FList, &QListWidget::itemClicked, this, [this] { closeUp(true); });
    }
    FList->clear();
    FList->addItems(FPickList);
    const QList<QListWidgetItem *> same = FList->findItems(FEdit->text(), Qt::MatchExactly);
    FList->setCurrentItem(same.isEmpty() ? FList->item(0) : same.first());
    const int rows = qBound(1, int(FPickList.size()), 8);
    const int height = FList->sizeHintForRow(0) * rows + 2 * FList->frameWidth();
    const QPoint below = mapToGlobal(QPoint(0, this->height()));
    FList->setGeometry(below.x(), below.y(), qMax(width(), FList->sizeHintForColumn(0) + 24), qMax(height, 20));
    FList->show();
    FList->setFocus();
}

void TInplaceEditor::closeUp(bool accept)
{
    if (!isDroppedDown())
        return;
    QListWidgetItem *chosen = FList->currentItem();
    FList->hide();
    if (accept && chosen)
        FEdit->setText(chosen->text());
}

bool TInplaceEditor::isDroppedDown() const
{
    return FList && FList->isVisible();
}

bool TInplaceEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses matter here; the list may be on its way out for any other event.
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (FList && watched == FList.data()) {
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            closeUp(true);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            closeUp(false);
            return true;
        }
    }
    if (watched == FEdit && key->spontaneous()) {
        // Keys typed while the pointer rests on the edit still go through the grid first.
        QCoreApplication::sendEvent(FGrid, key);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void TInplaceEditor::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    FButton->setFixedWidth(qMin(height(), 20));
}

} // namespace vcl
