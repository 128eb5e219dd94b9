#pragma once
// Windowless graphic controls in the manner of the classic ones: an image that shows one picture
// (centred, stretched or proportionally scaled), a geometric shape drawn with a pen and a brush,
// and a paint box whose owner paints it.
//
// The paint box leaves its painting to its owner, who may keep what is drawn on it (and so draw
// at any time, not only while the box paints).

#include <QBrush>
#include <QPainter>
#include <QImage>
#include <QPen>
#include <QWidget>

#include <functional>

namespace vcl {

class ImageBox : public QWidget {
public:
    explicit ImageBox(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    const QImage &picture() const { return FPicture; }
    bool center() const { return FCenter; }
    void setCenter(bool value);
    bool proportional() const { return FProportional; }
    void setProportional(bool value);
    bool stretch() const { return FStretch; }
    void setStretch(bool value);
    // The picture's transparent colour (its bottom-left pixel) shows what lies behind.
    bool transparent() const { return FTransparent; }
    void setTransparent(bool value);
    bool incrementalDisplay = false;

    // Where the picture is drawn.
    QRect destination() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage FPicture;
    bool FCenter = false;
    bool FProportional = false;
    bool FStretch = false;
    bool FTransparent = false;
};

enum class ShapeType { Rectangle, Square, RoundRect, RoundSquare, Ellipse, Circle };

class ShapeBox : public QWidget {
public:
    explicit ShapeBox(QWidget *parent = nullptr);

    ShapeType shape() const { return FShape; }
    void setShape(ShapeType value);
    void setPen(const QPen &pen);
    void setBrush(const QBrush &brush);
    const QPen &pen() const { return FPen; }
    const QBrush &brush() const { return FBrush; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ShapeType FShape = ShapeType::Rectangle;
    QPen FPen{Qt::black};
    QBrush FBrush{Qt::white};
};

class PaintBox : public QWidget {
public:
    explicit PaintBox(QWidget *parent = nullptr);

    // Paints the box; the owner draws what it keeps for it.
    std::function<void(QPainter &painter)> onPaint;
    // True while the box paints (the owner then needs no further repaint for what it draws).
    bool isPainting() const { return FPainting; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool FPainting = false;
};

} // namespace vcl
