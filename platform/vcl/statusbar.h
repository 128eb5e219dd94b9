#pragma once
// The status bar of the server's forms: a strip at the bottom of a form divided into panels, each
// of one kind: text (cut with an ellipsis at its end or in the middle of a path when asked), the
// state of a lock key, the date and time (kept current), a glyph with text, a progress gauge, or
// drawn by its owner. One simple panel can stand in for all of them. Hovering a panel shows its
// hint, which its owner may reword; a click on a panel is reported.
//
// Panels are numbered within their bar as collection items are: each gets the next ID when it is
// made, and keeps it. The bar has a number of its own, unique in the program. Neither is an
// address, so both may be handed to the server.

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPainter;
class QSizeGrip;
class QTimer;

namespace vcl {

class StatusBar;

class GaugeAttrs : public QObject {
public:
    enum class Style { Percent, Indeterminate, Indeterminate2 };

    explicit GaugeAttrs(QObject *parent = nullptr) : QObject(parent) {}

    Style style() const { return FStyle; }
    void setStyle(Style value);
    // 0 to 100; other values are taken to the nearer end.
    int position() const { return FPosition; }
    void setPosition(int value);
    // How fast an indeterminate gauge moves: the steps per second.
    int speed() const { return FSpeed; }
    void setSpeed(int value);
    // TColors.
    int color() const { return FColor; }
    void setColor(int value);
    int textColor() const { return FTextColor; }
    void setTextColor(int value);
    void assign(const GaugeAttrs &other);

    std::function<void()> changed;

private:
    void notify();

    Style FStyle = Style::Percent;
    int FPosition = 0;
    int FSpeed = 4;
    int FColor = int(0x8000000D);     // clHighlight
    int FTextColor = int(0x8000000E); // clHighlightText
};

class StatusPanel : public QObject {
public:
    enum class Kind { Normal, CapsLock, NumLock, ScrollLock, Date, Time, DateTime, TimeDate, EllipsisText,
                      EllipsisPath, Glyph, Gauge, OwnerDraw };
    enum class Bevel { None, Lowered, Raised };
    enum class HAlign { Left, Right, Center };

    StatusBar *bar() const;
    int id() const { return FId; }
    GaugeAttrs *gauge() const { return FGauge; }

    QString text() const { return FText; }
    void setText(const QString &value);
    HAlign alignment() const { return FAlignment; }
    void setAlignment(HAlign value);
    Bevel bevel() const { return FBevel; }
    void setBevel(Bevel value);
    bool rightToLeft() const { return FRightToLeft; }
    void setRightToLeft(bool value);
    bool parentBiDiMode() const { return FParentBiDiMode; }
    void setParentBiDiMode(bool value);
    Kind kind() const { return FKind; }
    void setKind(Kind value);
    QImage glyph() const { return FGlyph; }
    void setGlyph(const QImage &value);
    // Date and time pictures (FormatDateTime); empty: the user's short date and long time.
    QString dateFormat() const { return FDateFormat; }
    void setDateFormat(const QString &value);
    QString timeFormat() const { return FTimeFormat; }
    void setTimeFormat(const QString &value);
    bool enabled() const { return FEnabled; }
    void setEnabled(bool value);
    int width() const { return FWidth; }
    void setWidth(int value);
    // The panel is as wide as what it shows.
    bool autoFit() const { return FAutoFit; }
    void setAutoFit(bool value);
    QString hint() const { return FHint; }
    void setHint(const QString &value);

    // Every setting of the other panel, its gauge included.
    void assign(const StatusPanel &other);
    // What the panel shows as text now (the lock name, the date ...).
    QString shownText() const;

private:
    friend class StatusBar;
    StatusPanel(StatusBar *bar, int id);
    void changed();

    int FId;
    GaugeAttrs *FGauge;
    QString FText;
    HAlign FAlignment = HAlign::Left;
    Bevel FBevel = Bevel::Lowered;
    bool FRightToLeft = false;
    bool FParentBiDiMode = true;
    Kind FKind = Kind::Normal;
    QImage FGlyph;
    QString FDateFormat;
    QString FTimeFormat;
    bool FEnabled = true;
    int FWidth = 50;
    bool FAutoFit = false;
    QString FHint;
};

class StatusBar : public QWidget {
public:
    explicit StatusBar(QWidget *parent = nullptr);
    ~StatusBar() override;

    // Unique in the program for the bar's life.
    int id() const { return FId; }

    int count() const { return int(FPanels.size()); }
    StatusPanel *panel(int index) const;
    int indexOf(const StatusPanel *panel) const;
    StatusPanel *findItemID(int id) const;
    StatusPanel *add() { return insert(count()); }
    // index outside 0..count appends.
    StatusPanel *insert(int index);
    void removePanel(int index);
    // The other bar's panels, settings and all, in place of this bar's.
    void copyPanelsFrom(const StatusBar &other);

    bool simplePanel() const { return FSimplePanel; }
    void setSimplePanel(bool value);
    QString simpleText() const { return FSimpleText; }
    void setSimpleText(const QString &value);
    bool sizeGrip() const { return FSizeGripShown; }
    void setSizeGrip(bool value);
    bool useSystemFont() const { return FUseSystemFont; }
    void setUseSystemFont(bool value);
    // The long part of the hint of the control under the mouse shows in the bar.
    bool autoHint() const { return FAutoHint; }
    void setAutoHint(bool value);

    // Where the panel stands in the bar; empty when it does not show.
    QRect panelRect(int index) const;
    int panelAt(const QPoint &pos) const;

    // Owner-drawn panels.
    std::function<void(StatusPanel *, QPainter &, const QRect &)> drawPanel;
    // A panel's hint is about to show: the owner may reword it.
    std::function<void(StatusPanel *, QString &hint)> hintText;
    std::function<void(StatusPanel *)> panelClicked;
    // AutoHint showed a hint.
    std::function<void()> hintShown;

    // Called by panels and gauges when they change.
    void panelChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int autoFitWidth(const StatusPanel &panel) const;
    void paintPanel(QPainter &painter, StatusPanel &panel, const QRect &rect);
    void updateTimer();
    void placeGrip();

    int FId;
    int FNextItemId = 0;
    QList<StatusPanel *> FPanels;
    bool FSimplePanel = false;
    QString FSimpleText;
    bool FSizeGripShown = true;
    bool FUseSystemFont = true;
    bool FAutoHint = false;
    QSizeGrip *FGrip = nullptr;
    QTimer *FTimer = nullptr;
    int FStep = 0;
};

} // namespace vcl
