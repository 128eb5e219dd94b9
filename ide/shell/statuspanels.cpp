#include "ide/shell/statuspanels.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>

namespace statuspanels_p {
namespace {

// Widths of panels 0 to 8; panel 0's is only its first width.
constexpr int widths[TStatusPanels::PanelCount] = {350, 150, 5, 38, 34, 25, 10, 60, 50};

QLabel *makePanel(QWidget *parent, int index, const QString &text, bool sunken, Qt::Alignment alignment)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("Panel%1").arg(index));
    label->setFixedWidth(widths[index]);
    label->setAlignment(alignment | Qt::AlignVCenter);
    if (sunken)
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

} // namespace
} // namespace statuspanels_p

TStatusPanels::TStatusPanels(QWidget *parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("STB"));
    setSizeGripEnabled(false);
    auto *text = statuspanels_p::makePanel(this, 0, QString(), false, Qt::AlignLeft);
    FPanels[0] = text;

    FGauge = new QProgressBar(this);
    FGauge->setObjectName(QStringLiteral("Panel1"));
    FGauge->setFixedWidth(statuspanels_p::widths[1]);
    FGauge->setRange(0, 100);
    FGauge->setValue(0);
    FGauge->setAlignment(Qt::AlignCenter);
    FGauge->setTextVisible(false);
    FGauge->setEnabled(false);
    FPanels[1] = FGauge;

    FPanels[2] = statuspanels_p::makePanel(this, 2, QString(), false, Qt::AlignLeft);
    FPanels[2]->setEnabled(false);
    FPanels[3] = statuspanels_p::makePanel(this, 3, QStringLiteral(" CAPS "), true, Qt::AlignCenter);
    FPanels[4] = statuspanels_p::makePanel(this, 4, QStringLiteral(" NUM "), true, Qt::AlignCenter);
    FPanels[5] = statuspanels_p::makePanel(this, 5, QString(), true, Qt::AlignCenter);
    FPanels[6] = statuspanels_p::makePanel(this, 6, QString(), false, Qt::AlignCenter);
    FPanels[6]->setToolTip(QStringLiteral("..."));
    FPanels[7] = statuspanels_p::makePanel(this, 7, QString(), true, Qt::AlignCenter);
    FPanels[7]->setToolTip(QStringLiteral("Code lines"));
    FPanels[8] = statuspanels_p::makePanel(this, 8, QString(), false, Qt::AlignLeft);
    // Panel 0 takes whatever width the others leave.
    text->setMinimumWidth(0);
    text->setMaximumWidth(QWIDGETSIZE_MAX);
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(text, 1);
    for (int i = 1; i < PanelCount; ++i)
        addWidget(FPanels[i]);
    FPanels[5]->installEventFilter(this);
}

int TStatusPanels::PanelWidth(int panel)
{
    return statuspanels_p::widths[panel];
}

QString TStatusPanels::PanelText(int panel) const
{
    if (auto *label = qobject_cast<QLabel *>(FPanels[panel]))
        return label->text();
    return QString();
}

void TStatusPanels::SetPanelText(int panel, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(FPanels[panel]))
        label->setText(text);
}

void TStatusPanels::ProgressOn()
{
    FGauge->setEnabled(true);
    FGauge->setTextVisible(true);
}

void TStatusPanels::ProgressOff()
{
    FGauge->setValue(0);
    FGauge->setEnabled(false);
    FGauge->setTextVisible(false);
}

void TStatusPanels::SetProgress(int position)
{
    FGauge->setValue(qBound(0, position, 100));
}

bool TStatusPanels::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FPanels[5] && event->type() == QEvent::MouseButtonDblClick && OnReadOnlyPanelDoubleClick)
        OnReadOnlyPanelDoubleClick();
    return QStatusBar::eventFilter(watched, event);
}
