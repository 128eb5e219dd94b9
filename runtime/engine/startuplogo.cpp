#include "runtime/engine/startuplogo.h"

#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

TPlayerLogoForm::TPlayerLogoForm(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    FPicture = new QLabel(this);
    FPicture->move(3, 2);
    setPicture(builtInPicture());

    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, &QWidget::close);
}

void TPlayerLogoForm::setPicture(const QImage &picture)
{
    if (picture.isNull())
        return;
    FPicture->setPixmap(QPixmap::fromImage(picture));
    FPicture->resize(picture.size());
}

QImage TPlayerLogoForm::builtInPicture()
{
    QImage image(324, 176, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QColor(0x20, 0x40, 0x80));
    QFont font = painter.font();
    font.setPixelSize(40);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Korvel"));
    return image;
}

void TPlayerLogoForm::showEvent(QShowEvent *event)
{
    const QSize picture = FPicture->pixmap().size();
    FPicture->resize(picture);
    resize(picture.width() + ExtraWidth, picture.height() + ExtraHeight);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(qMax(0, (area.width() - width()) / 2), qMax(0, (area.height() - height()) / 2));
    }
    FTimer->start();
    QWidget::showEvent(event);
}

void TPlayerLogoForm::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    QPen frame(Qt::black);
    frame.setWidth(3);
    frame.setJoinStyle(Qt::MiterJoin);
    painter.setPen(frame);
    painter.drawRect(QRect(QPoint(1, 1), QPoint(width() - 2, height() - 2)));
}

int LogoIntervalMs(const QString &timeText)
{
    if (timeText == QLatin1String("0"))
        return 0;
    bool ok = false;
    const int seconds = timeText.toInt(&ok);
    // More than a day is no splash time anyone meant; keep the product within the timer's range.
    if (ok && seconds > 0)
        return qMin(seconds, 86400) * 1000;
    return 2000;
}

TPlayerLogoForm *ShowProjectLogo(TMConnect &connection, const QString &project)
{
    const QString quoted = DoubleQuotes(project);
    const QString logo = fromServer(
        connection.Eval(toServer(QStringLiteral("$G(^KRVProject(\"%1\",\"AppLogo\"))").arg(quoted))));
    const QString time = fromServer(
        connection.Eval(toServer(QStringLiteral("$G(^KRVProject(\"%1\",\"AppLogoTime\"),1)").arg(quoted))));
    const int interval = LogoIntervalMs(time);
    if (interval == 0)
        return nullptr;

    auto *form = new TPlayerLogoForm;
    if (!project.isEmpty() && !logo.isEmpty()) {
        const QString blob = fromServer(connection.Eval(
            toServer(QStringLiteral("$O(^BLOB(\"%1.%2\",\"\"))").arg(quoted, DoubleQuotes(logo)))));
        bool ok = false;
        const int id = blob.toInt(&ok);
        if (ok && id != 0) {
            QBuffer data;
            data.open(QIODevice::ReadWrite);
            // A picture that cannot be read leaves the built-in one.
            if (connection.ReadBlob(id, &data) >= 0)
                form->setPicture(QImage::fromData(data.data()));
        }
    }
    form->timer()->setInterval(interval);
    form->show();
    form->repaint();
    return form;
}
