#pragma once
// The plain containers and frames of the server's forms: the panel (a caption over raised or
// lowered bevels, whose client area lies inside its border and bevels), the bevel (a box, frame or
// line drawn in the button shadow and highlight colours) and the radio group (a group box whose
// radio buttons are made from a list of captions and laid out in columns).

#include "platform/vcl/controlloading.h"

#include <QGroupBox>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QPainter;
class QPalette;
class QRadioButton;

namespace vcl {

// A raised or lowered edge: highlight on the top and left, shadow on the bottom and right (raised),
// or the other way round; `width` pixels deep, drawn inside `rect`, which shrinks by it.
enum class BevelCut { None, Lowered, Raised, Space };
void drawBevelCut(QPainter &painter, QRect &rect, BevelCut cut, int width, const QPalette &palette);

class Panel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    enum class HAlign { Left, Right, Center };

    explicit Panel(QWidget *parent = nullptr);

    QString text() const { return FText; }
    void setText(const QString &text);
    HAlign alignment() const { return FAlignment; }
    void setAlignment(HAlign value);
    BevelCut bevelInner() const { return FBevelInner; }
    void setBevelInner(BevelCut value);
    BevelCut bevelOuter() const { return FBevelOuter; }
    void setBevelOuter(BevelCut value);
    int bevelWidth() const { return FBevelWidth; }
    void setBevelWidth(int value);
    int borderWidth() const { return FBorderWidth; }
    void setBorderWidth(int value);
    bool singleBorder() const { return FSingleBorder; }
    void setSingleBorder(bool value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateMargins();

    QString FText;
    HAlign FAlignment = HAlign::Center;
    BevelCut FBevelInner = BevelCut::None;
    BevelCut FBevelOuter = BevelCut::Raised;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    bool FSingleBorder = false;
};

class Bevel : public QWidget {
public:
    enum class Shape { Box, Frame, TopLine, BottomLine, LeftLine, RightLine, Spacer };

    explicit Bevel(QWidget *parent = nullptr);

    Shape shape() const { return FShape; }
    void setShape(Shape value);
    bool raised() const { return FRaised; }
    void setRaised(bool value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Shape FShape = Shape::Box;
    bool FRaised = false;
};

class RadioGroup : public QGroupBox, public ControlLoadingSteps {
    Q_OBJECT

public:
    explicit RadioGroup(QWidget *parent = nullptr);

    // One radio button per caption; the checked item stays checked while it exists.
    void setItems(const QStringList &items);
    QStringList items() const { return FItems; }
    int columns() const { return FColumns; }
    // At least 1 (and at most 16, as many as a group shows side by side).
    void setColumns(int value);
    // -1: none checked.
    int itemIndex() const { return FItemIndex; }
    // An index outside the items checks none; while the group is loading it is kept until items
    // reach it (a form sets the index before the items), and dropped if none do by the end.
    void setItemIndex(int index);
    QRadioButton *button(int index) const;

    void BeginLoadingSteps() override {}
    void EndLoadingSteps() override { setItemIndex(FItemIndex); }

Q_SIGNALS:
    // The user checked another item.
    void itemClicked(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void arrangeButtons();

    QStringList FItems;
    QList<QPointer<QRadioButton>> FButtons;
    int FColumns = 1;
    int FItemIndex = -1;
    bool FUpdating = false;
};

} // namespace vcl
