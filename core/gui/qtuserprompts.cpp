#include "core/gui/qtuserprompts.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <utility>
#include <vector>

namespace {

QMessageBox::Icon iconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton standardButtonOf(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: return QMessageBox::Yes;
    case mbNo: return QMessageBox::No;
    case mbOK: return QMessageBox::Ok;
    case mbCancel: return QMessageBox::Cancel;
    case mbAbort: return QMessageBox::Abort;
    case mbRetry: return QMessageBox::Retry;
    case mbIgnore: return QMessageBox::Ignore;
    case mbNoToAll: return QMessageBox::NoToAll;
    case mbYesToAll: return QMessageBox::YesToAll;
    case mbHelp: return QMessageBox::Help;
    case mbAll: return QMessageBox::NoButton; // no standard button: added by caption
    }
    return QMessageBox::NoButton;
}

void centreOnScreen(QWidget *dialog)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    dialog->adjustSize();
    const QRect available = screen->availableGeometry();
    QRect frame = dialog->frameGeometry();
    frame.moveCenter(available.center());
    dialog->move(frame.topLeft());
}

} // namespace

QString dialogCaption(const QString &caption)
{
    return caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
}

TModalResult QtUserPrompts::message(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                    const QString &caption)
{
    QMessageBox box(iconOf(type), dialogCaption(caption), text);
    std::vector<std::pair<QAbstractButton *, TModalResult>> results;
    for (int b = mbYes; b <= mbHelp; ++b) {
        const auto button = static_cast<TMsgDlgBtn>(b);
        if (!buttons.contains(button))
            continue;
        QAbstractButton *added = button == mbAll
            ? box.addButton(QStringLiteral("&All"), QMessageBox::AcceptRole)
            : box.addButton(standardButtonOf(button));
        results.emplace_back(added, modalResultOf(button));
    }
    if (results.empty())
        results.emplace_back(box.addButton(QMessageBox::Ok), mrOk);

    auto buttonFor = [&](TModalResult result) -> QAbstractButton * {
        for (const auto &[button, r] : results) {
            if (r == result)
                return button;
        }
        return nullptr;
    };
    if (auto *defaultButton = qobject_cast<QPushButton *>(buttonFor(defaultResultOf(buttons))))
        box.setDefaultButton(defaultButton);
    for (TModalResult escape : {mrCancel, mrNo, mrOk}) {
        if (QAbstractButton *button = buttonFor(escape)) {
            box.setEscapeButton(button);
            break;
        }
    }
    centreOnScreen(&box);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    for (const auto &[button, result] : results) {
        if (button == clicked)
            return result;
    }
    return mrCancel; // closed without a button
}

bool QtUserPrompts::inputQuery(const QString &caption, const QString &prompt, QString &value)
{
    QInputDialog dialog;
    dialog.setWindowTitle(dialogCaption(caption));
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    centreOnScreen(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

void installQtUserPrompts()
{
    setUserPrompts(std::make_unique<QtUserPrompts>());
}

bool noVisibleScreen()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void installProgramPrompts(const QString &program, bool console)
{
    if (console || noVisibleScreen())
        setUserPrompts(std::make_unique<ConsoleUserPrompts>(program));
    else
        installQtUserPrompts();
}
