#pragma once
// The splash shown while the main window and the long-lived dialogs are made at start-up: the
// product picture, borderless, centred on the screen. Closing it frees it.

#include <QWidget>

class QLabel;

class TLogoForm : public QWidget {
    Q_OBJECT
public:
    explicit TLogoForm(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;
};
