#include "tools/larkit/openclassform.h"

#include "tools/larkit/datamodule.h"
#include "tools/larkit/openform.h"

#include "core/launching.h"
#include "core/mconnect.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

bool LaunchEngine(const QStringList &arguments, const QString &password)
{
    return LaunchProgram(QStringLiteral("krvrt"), arguments, password);
}

TForm1::TForm1(TDM &dm, TOpenForm &chooser, TEngineLauncher launcher, QWidget *parent)
    : QMainWindow(parent), FDM(dm), FChooser(chooser), FLauncher(std::move(launcher))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Korvel Runner"));
    // Minimize and close only: the window keeps its size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    ExecChooser = [](TOpenForm &form) { return form.exec() == QDialog::Accepted; };

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    miOpenClass = file->addAction(QStringLiteral("&Open class..."), this, &TForm1::OpenClassClick);
    miOpenClass->setObjectName(QStringLiteral("miOpenClass"));
    miOpenClass->setData(int(rkClass));
    // Present for whoever needs it, but not offered.
    miOpenClass->setVisible(false);
    miOpenProject = file->addAction(QStringLiteral("Open &project..."), this, &TForm1::OpenProjectClick);
    miOpenProject->setObjectName(QStringLiteral("miOpenProject"));
    miOpenProject->setData(int(rkProject));
    miReopen = file->addMenu(QStringLiteral("&Reopen"));
    miReopen->setObjectName(QStringLiteral("miReopen"));
    miReopen->setEnabled(false);
    connect(miReopen, &QMenu::triggered, this, &TForm1::ReopenClick);
    file->addSeparator();
    miExit = file->addAction(QStringLiteral("E&xit"), this, &TForm1::ExitClick);
    miExit->setObjectName(QStringLiteral("miExit"));

    auto *hint = new QLabel(QStringLiteral("Choose File > Open project... to run a project of namespace %1.")
                                .arg(FDM.CC->NameSpace()),
                            this);
    hint->setObjectName(QStringLiteral("HintLabel"));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    hint->setMargin(12);
    setCentralWidget(hint);

    setFixedSize(340, 130);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QStringList TForm1::EngineArgumentsFor(TRunKind kind, const QString &name) const
{
    return EngineRunArguments(kind == rkProject, name, launchValuesOf(*FDM.CC));
}

void TForm1::choose(TRunKind kind, const QString &caption, const QString &label, const QStringList &names)
{
    FChooser.Prepare(caption, label, names);
    if (!ExecChooser(FChooser) || FChooser.ChosenName().isEmpty())
        return;
    Run(kind, FChooser.ChosenName());
}

void TForm1::OpenProjectClick()
{
    choose(rkProject, QStringLiteral("Open project"), QStringLiteral("Choose project to run:"), FDM.ProjectNames());
}

void TForm1::OpenClassClick()
{
    choose(rkClass, QStringLiteral("Open class"), QStringLiteral("Choose class to run:"), FDM.FormClassNames());
}

void TForm1::Run(TRunKind kind, const QString &name)
{
    miReopen->setEnabled(true);
    if (FHistory.Add(name, kind)) {
        QAction *item = miReopen->addAction(MenuCaptionOf(name));
        item->setData(name);
        item->setProperty("RunKind", int(kind));
    }
    FLauncher(EngineArgumentsFor(kind, name), FDM.CC->Authorization()->Password());
}

void TForm1::ReopenClick(QAction *item)
{
    if (!item)
        return;
    Run(item->property("RunKind").toInt() == rkClass ? rkClass : rkProject, item->data().toString());
}

void TForm1::ExitClick()
{
    close();
}
