#pragma once
// TNewLabel: the label the server's forms show. It measures and draws its text itself, the way a
// desktop label does: tabs expanded, words wrapped when asked, "&" marking the accelerator character
// (which moves the focus to the label's focus control) unless ShowAccelChar is off, a sunken look
// when disabled, and, with AutoSize, bounds that follow the text (a right-justified label keeps its
// right edge). An empty caption still measures one line.

#include <QPointer>
#include <QWidget>

class QShortcut;

class TNewLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    enum class HAlign { Left, Right, Center };
    enum class Layout { Top, Center, Bottom };

    explicit TNewLabel(QWidget *parent = nullptr);

    QString text() const { return FText; }
    void setText(const QString &text);
    HAlign alignment() const { return FAlignment; }
    void setAlignment(HAlign value);
    Layout layout() const { return FLayout; }
    void setLayout(Layout value);
    bool autoSize() const { return FAutoSize; }
    void setAutoSize(bool value);
    bool wordWrap() const { return FWordWrap; }
    void setWordWrap(bool value);
    bool showAccelChar() const { return FShowAccelChar; }
    void setShowAccelChar(bool value);
    // Transparent: the parent shows through; otherwise the label fills itself with its colour.
    bool transparent() const { return FTransparent; }
    void setTransparent(bool value);
    QWidget *focusControl() const { return FFocusControl.data(); }
    void setFocusControl(QWidget *control);

    // The text's extent laid out as the label lays it out, starting from `rect` (its width bounds
    // wrapped text); what AutoSize takes.
    QRect measureText(const QRect &rect) const;
    // The AutoSize rule, applied now (nothing while loading or with AutoSize off).
    void adjustBounds();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    int textFlags() const;
    QString shownText(bool measuring) const;
    void updateShortcut();

    QString FText;
    HAlign FAlignment = HAlign::Left;
    Layout FLayout = Layout::Top;
    bool FAutoSize = true;
    bool FWordWrap = false;
    bool FShowAccelChar = true;
    bool FTransparent = false;
    QPointer<QWidget> FFocusControl;
    QShortcut *FShortcut = nullptr;
};
