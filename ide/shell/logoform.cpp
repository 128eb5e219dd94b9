#include "ide/shell/logoform.h"

#include "core/gui/guihelpers.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

TLogoForm::TLogoForm(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("LogoForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    const QPixmap picture = LoadBitmapResource(QStringLiteral("KORVELLOGO"));
    Image1->setPixmap(picture);
    Image1->resize(picture.size());
    setFixedSize(picture.isNull() ? QSize(1, 1) : picture.size());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
