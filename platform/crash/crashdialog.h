#pragma once
// The dialog of an unhandled exception: what went wrong, where to send the report, and the stack
// trace, which the user can copy for a bug report.

#include "platform/crash/crashreporter.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class CrashDialog : public QDialog {
    Q_OBJECT
public:
    explicit CrashDialog(const CrashReport &report, QWidget *parent = nullptr);

    // The caption used when the program has set none.
    static QString defaultCaption() { return QStringLiteral("Unhandled exception"); }

    QLabel *messageLabel() const { return FMessage; }
    QLabel *mailLabel() const { return FMail; }
    QPlainTextEdit *traceView() const { return FTrace; }
    QPushButton *copyButton() const { return FCopy; }
    QPushButton *closeButton() const { return FClose; }

private:
    CrashReport FReport;
    QLabel *FMessage = nullptr;
    QLabel *FMail = nullptr;
    QPlainTextEdit *FTrace = nullptr;
    QPushButton *FCopy = nullptr;
    QPushButton *FClose = nullptr;
};
