#include "ide/shell/aboutform.h"

#include "core/gui/guihelpers.h"
#include "core/helpers.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace aboutform_p {
namespace {

QString versionValue(const QStringList &lines, const char *key)
{
    const QString prefix = QString::fromLatin1(key) + QLatin1Char('=');
    for (const QString &line : lines) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return QString();
}

// Rounds to the nearest integer, halves to the even neighbour.
int roundEven(double value)
{
    return int(std::nearbyint(value));
}

constexpr int scrollStepMs = 20;
constexpr int holdMs = 5000;
constexpr int stopAtY = 10;

} // namespace
} // namespace aboutform_p

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(359, 222);

    Bevel2 = new QFrame(this);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    Bevel2->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel2->setGeometry(8, 8, 70, 203);
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(9, 9, 68, 201);
    Image2->setScaledContents(true);
    Image2->setPixmap(LoadBitmapResource(QStringLiteral("KORVELABOUT")));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    const QPixmap title = LoadBitmapResource(QStringLiteral("KORVELABOUTTEXT"));
    Image1->setPixmap(title);
    Image1->setGeometry(84, 8, title.width(), title.height());

    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(88, 96, 260, 16);
    lblCompany = new QLabel(this);
    lblCompany->setObjectName(QStringLiteral("lblCompany"));
    lblCompany->setGeometry(88, 112, 260, 16);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    Bevel1->setGeometry(82, 136, 268, 9);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(277, 186, 75, 25);
    Button1->setDefault(true);
    Button1->installEventFilter(this);
    connect(Button1, &QPushButton::clicked, this, &TAboutForm::SpeedButton1Click);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TAboutForm::~TAboutForm() = default;

QStringList TAboutForm::CreditWords()
{
    return {QStringLiteral("CREW"), QStringLiteral("QUILLSPARK")};
}

QStringList TAboutForm::CreditLines()
{
    return {QStringLiteral("Korvel Studio Staff:"), QStringLiteral("Server access"),
            QStringLiteral("Run-time engine"),       QStringLiteral("Class editor"),
            QStringLiteral("Form designer"),         QStringLiteral("Project manager"),
            QStringLiteral("Test server"),           QStringLiteral("Dravex")};
}

void TAboutForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    setWindowTitle(QStringLiteral("Korvel Studio"));
    QStringList version;
    ReadVersionInfo(version);
    lblCompany->setText(aboutform_p::versionValue(version, "LegalCopyright"));
    lblVersion->setText(QStringLiteral("Version %1 (Build %2)")
                            .arg(aboutform_p::versionValue(version, "ProductVersion"),
                                 aboutform_p::versionValue(version, "FileVersion")));
    FIdle = true;
    Button1->setFocus();
}

void TAboutForm::SpeedButton1Click()
{
    FStopRequested = true;
    if (FIdle)
        QDialog::done(QDialog::Accepted);
    else
        endCredits();
}

void TAboutForm::Button1KeyUp(int key, bool altHeld)
{
    if (altHeld) {
        if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
            FTyped.append(QChar(key));
        if (CreditWords().contains(FTyped) && FIdle)
            ShowCredits();
    } else {
        FTyped.clear();
    }
    if (key == Qt::Key_Escape) {
        FStopRequested = true;
        if (!FIdle)
            endCredits();
    }
}

bool TAboutForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Button1 && event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat())
            Button1KeyUp(key->key(), key->modifiers() & Qt::AltModifier);
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::keyPressEvent(QKeyEvent *event)
{
    // While the credits run, Esc only stops them; the box stays open.
    if (event->key() == Qt::Key_Escape && !FIdle) {
        FStopRequested = true;
        endCredits();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAboutForm::done(int result)
{
    FStopRequested = true;
    if (!FIdle && FCreditsTimer) {
        FCloseWhenIdle = true;
        FCloseResult = result;
        endCredits();
        return;
    }
    QDialog::done(result);
}

void TAboutForm::ShowCredits()
{
    FStopRequested = false;
    FIdle = false;
    FCreditsImage = new QLabel(this);
    FCreditsImage->setGeometry(rect());
    FCreditsImage->setStyleSheet(QStringLiteral("background: black"));
    FCreditsImage->show();
    FCreditsImage->raise();

    QFont font = this->font();
    font.setPointSize(12);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int h = metrics.horizontalAdvance(QLatin1Char(' ')) > 0 ? metrics.height() : 16;
    const QStringList lines = CreditLines();
    const int width = FCreditsImage->width();
    FCredits = std::make_unique<QPixmap>(width, int(lines.size()) * h * 2);
    FCredits->fill(Qt::black);
    {
        QPainter painter(FCredits.get());
        const int step = aboutform_p::roundEven(h / 2.0) + h;
        for (int i = 0; i < lines.size(); ++i) {
            const bool last = i == lines.size() - 1;
            QFont lineFont = font;
            if (last)
                lineFont.setPointSize(14);
            painter.setFont(lineFont);
            painter.setPen(last ? QColor(Qt::blue) : QColor(Qt::white));
            const QFontMetrics lineMetrics(lineFont);
            const int x = aboutform_p::roundEven(width / 2.0 - lineMetrics.horizontalAdvance(lines.at(i)) / 2.0);
            // The maker's line follows the staff after one more step, so it is seen too.
            const int y = step * i + (last ? step : 0);
            painter.drawText(x, y + lineMetrics.ascent(), lines.at(i));
        }
    }
    FScrollY = FCreditsImage->height();
    FHolding = false;
    if (FScrollY < aboutform_p::stopAtY) {
        endCredits();
        return;
    }
    FCreditsTimer = new QTimer(this);
    FCreditsTimer->setInterval(aboutform_p::scrollStepMs);
    connect(FCreditsTimer, &QTimer::timeout, this, &TAboutForm::scrollStep);
    scrollStep();
    FCreditsTimer->start();
}

void TAboutForm::scrollStep()
{
    if (FStopRequested || FHolding) {
        endCredits();
        return;
    }
    QPixmap frame(FCreditsImage->size());
    frame.fill(Qt::black);
    {
        QPainter painter(&frame);
        painter.drawPixmap(1, FScrollY, *FCredits);
    }
    FCreditsImage->setPixmap(frame);
    if (FScrollY <= aboutform_p::stopAtY) {
        FHolding = true;
        FCreditsTimer->setInterval(aboutform_p::holdMs);
        return;
    }
    --FScrollY;
}

void TAboutForm::endCredits()
{
    if (FIdle)
        return;
    if (FCreditsTimer) {
        FCreditsTimer->stop();
        FCreditsTimer->deleteLater();
        FCreditsTimer = nullptr;
    }
    FCredits.reset();
    if (FCreditsImage) {
        FCreditsImage->deleteLater();
        FCreditsImage = nullptr;
    }
    FIdle = true;
    FTyped.clear();
    if (FCloseWhenIdle) {
        FCloseWhenIdle = false;
        QDialog::done(FCloseResult);
    }
}
