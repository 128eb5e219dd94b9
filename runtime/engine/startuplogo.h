#pragma once
// The project splash: the project's logo picture (a BLOB on the server) or the built-in one, in
// a white borderless window with a black frame, centred and on top, for the project's logo time.
// It does not wait: the start-up goes on while it shows, and it closes and frees itself when its
// timer fires.

#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;
class TMConnect;

class TPlayerLogoForm : public QWidget {
    Q_OBJECT
public:
    explicit TPlayerLogoForm(QWidget *parent = nullptr);

    // The picture shown; a null image keeps the built-in one.
    void setPicture(const QImage &picture);
    QLabel *pictureControl() const { return FPicture; }
    QTimer *timer() const { return FTimer; }

    static QImage builtInPicture();
    // Width and height of the frame around the picture.
    static constexpr int ExtraWidth = 6;
    static constexpr int ExtraHeight = 25;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *FPicture = nullptr;
    QTimer *FTimer = nullptr;
};

// The splash time of the "AppLogoTime" text in milliseconds: 0 for exactly "0" (no splash), the
// number of seconds when it is a whole number above 0, else 2 seconds.
int LogoIntervalMs(const QString &timeText);

// Reads the project's logo nodes and shows the splash; null when the project asks for none. The
// form deletes itself when its time is up.
TPlayerLogoForm *ShowProjectLogo(TMConnect &connection, const QString &project);
