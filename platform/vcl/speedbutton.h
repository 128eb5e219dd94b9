#pragma once
// The toolbar button of the server's forms (also placed on forms by itself): a flat or raised
// button showing a glyph, a caption or both, that can stay down as one of a group, repeat while
// held, and drop a menu down from an arrow.
//
// Glyphs come as a strip of NumGlyphs equal images side by side: up, disabled, clicked, down; a
// strip without a disabled image gets a greyed copy of the up image. An image from an image list,
// when one is given, takes the glyph's place.
//
// Group rule: buttons of one parent with the same GroupIndex (not 0) are down one at a time; the
// down one can be clicked up only when AllowAllUp is set (which the whole group shares); with
// GroupIndex 0 a button is never down.

#include <QAbstractButton>
#include <QImage>
#include <QPointer>

#include <functional>

#include <QMenu>

namespace vcl {

class SpeedButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Layout { GlyphLeft, GlyphRight, GlyphTop, GlyphBottom };
    enum class DisplayMode { Both, GlyphOnly, TextOnly };
    enum class HAlign { Left, Right, Center };

    explicit SpeedButton(QWidget *parent = nullptr);

    // ---- Look ---------------------------------------------------------------------------------
    QImage glyph() const { return FGlyph; }
    void setGlyph(const QImage &strip);
    // White where the glyph is transparent.
    void setGlyphMask(const QImage &mask);
    int numGlyphs() const { return FNumGlyphs; }
    void setNumGlyphs(int value);
    // An image from an image list, shown instead of the glyph (a null image: none).
    void setListImage(const QImage &image);
    DisplayMode displayMode() const { return FDisplayMode; }
    void setDisplayMode(DisplayMode value);
    Layout glyphLayout() const { return FLayout; }
    void setGlyphLayout(Layout value);
    HAlign alignment() const { return FAlignment; }
    void setAlignment(HAlign value);
    // -1: the glyph and caption are centred together.
    int margin() const { return FMargin; }
    void setMargin(int value);
    int spacing() const { return FSpacing; }
    void setSpacing(int value);
    bool flat() const { return FFlat; }
    void setFlat(bool value);
    bool noBorder() const { return FNoBorder; }
    void setNoBorder(bool value);
    bool showBorderWhenInactive() const { return FShowBorderWhenInactive; }
    void setShowBorderWhenInactive(bool value);
    bool opaque() const { return FOpaque; }
    void setOpaque(bool value);
    bool highlightWhenDown() const { return FHighlightWhenDown; }
    void setHighlightWhenDown(bool value);
    bool oldDisabledStyle() const { return FOldDisabledStyle; }
    void setOldDisabledStyle(bool value);
    bool wordWrap() const { return FWordWrap; }
    void setWordWrap(bool value);

    // ---- Group --------------------------------------------------------------------------------
    int groupIndex() const { return FGroupIndex; }
    void setGroupIndex(int value);
    bool allowAllUp() const { return FAllowAllUp; }
    void setAllowAllUp(bool value);
    // Down as a grouped button stays down (the button's Down); not the pressed look of a click.
    bool downState() const { return FDown; }
    // Refused (false) when the group rule does not allow it.
    bool setDownState(bool value);

    // ---- Drop-down ----------------------------------------------------------------------------
    QMenu *dropdownMenu() const { return FMenu.data(); }
    void setDropdownMenu(QMenu *menu);
    bool dropdownArrow() const { return FDropdownArrow; }
    void setDropdownArrow(bool value);
    int dropdownArrowWidth() const { return FDropdownArrowWidth; }
    void setDropdownArrowWidth(int value);
    // Acts as a drop-down button even without a menu.
    bool dropdownAlways() const { return FDropdownAlways; }
    void setDropdownAlways(bool value);
    // The arrow is a part of its own: the rest of the button clicks as usual.
    bool dropdownCombo() const { return FDropdownCombo; }
    void setDropdownCombo(bool value);
    bool isDropdownButton() const { return FMenu || FDropdownAlways; }
    // Asked before the menu drops down: showMenu and removeClicks come back as decided.
    std::function<void(bool &showMenu, bool &removeClicks)> dropdownRequested;
    // Shows the drop-down menu at that screen point (set: used instead of running the menu here).
    std::function<void(const QPoint &at)> showMenu;
    // The drop-down as a press on the arrow makes it (tests and keyboard use it too).
    void dropDown();

    // Entering and leaving with the mouse.
    std::function<void()> mouseEntered;
    std::function<void()> mouseLeft;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    QList<SpeedButton *> groupMembers() const;
    bool onArrow(const QPoint &pos) const;
    QImage stateImage() const;
    void drawFrame(QPainter &painter, const QRect &rect) const;

    QImage FGlyph;
    QImage FGlyphMask;
    QImage FListImage;
    int FNumGlyphs = 1;
    DisplayMode FDisplayMode = DisplayMode::Both;
    Layout FLayout = Layout::GlyphLeft;
    HAlign FAlignment = HAlign::Center;
    int FMargin = -1;
    int FSpacing = 4;
    bool FFlat = true;
    bool FNoBorder = false;
    bool FShowBorderWhenInactive = false;
    bool FOpaque = true;
    bool FHighlightWhenDown = true;
    bool FOldDisabledStyle = false;
    bool FWordWrap = false;
    int FGroupIndex = 0;
    bool FAllowAllUp = false;
    bool FDown = false;
    QPointer<QMenu> FMenu;
    bool FDropdownArrow = true;
    int FDropdownArrowWidth = 9;
    bool FDropdownAlways = false;
    bool FDropdownCombo = false;
    bool FHovered = false;
    bool FDroppedDown = false;
};

} // namespace vcl
