#pragma once
// The smaller debug windows: the objects window "Process objects", the object details window
// "View object details", the variable dialog TVariableEdit, and the capture of the server's
// terminal output that the listings and the dump are read from.
//
// All windows stay on top and free themselves when closed; a window opened from another one is
// owned by it and dies with it. GUI thread only.

#include "core/mconnect.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QFont;
class QTreeWidget;

// Collects the terminal output of the connection's requests for its lifetime, in the data
// module's terminal buffer when the connection belongs to one (TDM), else in its own; the
// connection's previous handler is put back at the end, also when a request fails.
class TerminalCapture {
public:
    explicit TerminalCapture(TMConnect &connection);
    ~TerminalCapture();
    TerminalCapture(const TerminalCapture &) = delete;
    TerminalCapture &operator=(const TerminalCapture &) = delete;

    // What was collected; the buffer is emptied.
    QByteArray take();

private:
    QPointer<TMConnect> FConnection;
    TMConnect::TMTerminalEvent FPrevious;
    QByteArray FOwnBuffer;
    QByteArray *FBuffer = nullptr;
};

// An object list with the columns "Oref" (100) and "Class name" (130): read-only, whole rows
// selected, no column buttons.
QTreeWidget *newObjectList(QWidget *parent);
// An always-on-top window that frees itself when closed.
void makeWatchWindow(QDialog *window, const QString &caption);
// The font dialog preset with the font; true with *font the choice on OK.
bool chooseFont(QWidget *parent, QFont *font);

// The window filled by its member fill; a window whose filling fails is freed and the failure
// passes on.
template <typename Window>
Window *filledWindow(Window *window, void (Window::*fill)())
{
    QPointer<Window> guard(window);
    try {
        (window->*fill)();
    } catch (...) {
        delete guard.data();
        throw;
    }
    return window;
}

// "View object details": the server's dump of one object in a memo.
class TViewObjectForm : public QDialog {
    Q_OBJECT
public:
    // The reference is the object's oref number (blanks around it are dropped).
    TViewObjectForm(QWidget *owner, TMConnect *connection, const QString &oref);

    const QString &Oref() const { return FOref; }
    QPlainTextEdit *Memo() const { return FMemo; }

    // Runs the dump in terminal mode and shows its output. A reference that is not a number
    // raises EDravexUserError before anything is sent.
    void RefreshDump();
    void SelectFont();

private:
    QPointer<TMConnect> FConnection;
    QString FOref;
    QPlainTextEdit *FMemo = nullptr;
};

// "Process objects": every object of the server process.
class TObjectsWatchForm : public QDialog {
    Q_OBJECT
public:
    TObjectsWatchForm(QWidget *owner, TMConnect *connection);

    QTreeWidget *List() const { return FList; }

    void RefreshObjects();
    // Opens the details window of the selected row; nothing without one.
    TViewObjectForm *ViewDetails();
    void SelectFont();

private:
    QPointer<TMConnect> FConnection;
    QTreeWidget *FList = nullptr;
};

// The dialog for a variable's name and value; the caller sets its caption. OK is refused, with a
// message, while the name is not a local variable a server command may name.
class TVariableEdit : public QDialog {
    Q_OBJECT
public:
    explicit TVariableEdit(QWidget *parent = nullptr);

    QLineEdit *NameEdit() const { return FName; }
    QLineEdit *ValueEdit() const { return FValue; }
    QPushButton *OkButton() const { return FOk; }

    void accept() override;

private:
    QLineEdit *FName = nullptr;
    QLineEdit *FValue = nullptr;
    QPushButton *FOk = nullptr;
};

// The text of the message shown when a typed name is refused.
QString InvalidVariableNameText(const QString &name);
