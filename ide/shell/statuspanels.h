#pragma once
// The main window's status bar: nine panels in a row. Panel 0 takes status texts and the long
// part of hints and gets whatever width the other panels leave; panel 1 is the gauge of long
// operations; panels 3 and 4 show the keyboard's Caps and Num state; panel 5 the read-only mark
// of the current editor (a double click on it asks the object lock service to toggle the lock);
// panel 7 the caret position.

#include <QStatusBar>

#include <functional>

class QLabel;
class QProgressBar;

class TStatusPanels : public QStatusBar {
    Q_OBJECT
public:
    static constexpr int PanelCount = 9;

    explicit TStatusPanels(QWidget *parent = nullptr);

    static int PanelWidth(int panel);

    QString PanelText(int panel) const;
    void SetPanelText(int panel, const QString &text);
    QWidget *Panel(int panel) const { return FPanels[panel]; }

    QProgressBar *Gauge() const { return FGauge; }
    void ProgressOn();
    void ProgressOff();
    void SetProgress(int position);

    // Panel 5 was double-clicked.
    std::function<void()> OnReadOnlyPanelDoubleClick;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *FPanels[PanelCount] = {};
    QProgressBar *FGauge = nullptr;
};
