#include "platform/crash/crashdialog.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CrashDialog::CrashDialog(const CrashReport &report, QWidget *parent) : QDialog(parent), FReport(report)
{
    const QString caption = CrashReporter::instance().caption();
    setWindowTitle(caption.isEmpty() ? defaultCaption() : caption);

    QString headline = report.message;
    if (!report.exceptionClass.isEmpty())
        headline = report.exceptionClass + QStringLiteral(": ") + headline;
    FMessage = new QLabel(headline, this);
    FMessage->setWordWrap(true);
    FMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);

    const QString mail = CrashReporter::instance().mailAddress();
    FMail = new QLabel(mail.isEmpty() ? QString() : QStringLiteral("Please send this report to %1.").arg(mail), this);
    FMail->setVisible(!mail.isEmpty());
    FMail->setTextInteractionFlags(Qt::TextSelectableByMouse);

    FTrace = new QPlainTextEdit(report.text(), this);
    FTrace->setReadOnly(true);
    FTrace->setLineWrapMode(QPlainTextEdit::NoWrap);
    FTrace->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    FCopy = new QPushButton(QStringLiteral("&Copy report"), this);
    FClose = new QPushButton(QStringLiteral("C&lose"), this);
    FClose->setDefault(true);
    connect(FCopy, &QPushButton::clicked, this, [this] {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(FReport.text());
    });
    connect(FClose, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FCopy);
    buttons->addWidget(FClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FMessage);
    layout->addWidget(FMail);
    layout->addWidget(FTrace, 1);
    layout->addLayout(buttons);
    resize(640, 420);
}
