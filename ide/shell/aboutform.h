#pragma once
// The about box: the product title, the version and the legal text of the program, with its
// pictures. Holding Alt while typing one of its words on the OK button rolls a credits screen,
// which OK, Esc or closing the box stops; the box closes only once the credits have stopped.

#include <QDialog>
#include <QPixmap>
#include <QStringList>

#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);
    ~TAboutForm() override;

    // The words that start the credits (typed with Alt held, capital letters).
    static QStringList CreditWords();
    // The credit lines: the title with " Staff:", the staff, the maker last.
    static QStringList CreditLines();

    // Runs the credits until they end or a stop is requested.
    void ShowCredits();
    bool Idle() const { return FIdle; }
    bool CreditsRunning() const { return !FIdle && FCreditsTimer; }
    // The OK button's key handling (the key released and whether Alt was held).
    void Button1KeyUp(int key, bool altHeld);
    void SpeedButton1Click();

    // Closing waits for the credits to stop.
    void done(int result) override;

    QLabel *Image1 = nullptr;
    QFrame *Bevel2 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblCompany = nullptr;
    QFrame *Bevel1 = nullptr;
    QPushButton *Button1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scrollStep();
    void endCredits();

    bool FIdle = false;
    bool FStopRequested = false;
    bool FCloseWhenIdle = false;
    int FCloseResult = 0;
    QString FTyped;
    QLabel *FCreditsImage = nullptr;
    std::unique_ptr<QPixmap> FCredits;
    QTimer *FCreditsTimer = nullptr;
    int FScrollY = 0;
    bool FHolding = false;
};
