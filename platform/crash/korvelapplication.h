#pragma once
// The application object of every Korvel program with widgets. Its notify() is the global
// exception filter: an exception that escapes an event handler would otherwise unwind through
// Qt's event loop, which Qt does not support; here it goes to the crash layer (and through its
// hooks, so a program shows its user errors as plain messages) and the loop goes on.

#include <QApplication>

class KorvelApplication : public QApplication {
    Q_OBJECT
public:
    KorvelApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
