// Grabs the import check list and the overwrite question to PNG files, for a look by eye:
//   korvel_transfer_shots CHECKLIST.png QUESTION.png

#include "ide/transfer/transferforms.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QTreeWidget>

int main(int argc, char **argv)
{
    // Made before the arguments are counted: QApplication takes its own options, such as -platform
    // offscreen, out of argc and argv, so the two file names are left at positions 1 and 2. No
    // widget may be built before it.
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    TImportCDLForm list;
    list.setWindowTitle(QStringLiteral("Import XML"));
    list.AddItem(QStringLiteral("Sample.Person"), ikClass, QStringLiteral("/home/dev/export/people.xml"));
    list.AddItem(QStringLiteral("KRVSAMPLE.MAC"), ikRoutine, QStringLiteral("/home/dev/export/people.xml"));
    list.AddItem(QStringLiteral("^Settings"), ikGlobal, QStringLiteral("/home/dev/export/settings.xml"));
    list.AddItem(QStringLiteral("/csp/user/welcome.csp"), ikCSP, QStringLiteral("/home/dev/export/pages.xml"));
    list.AddItem(QStringLiteral("Orders"), ikProject, QStringLiteral("/home/dev/export/orders.xml"));
    // Row 1 is the routine; unticking it puts both check states in the picture.
    list.lvItems->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    list.show();
    // Lets the pending show and layout events run, so that the grab gets the laid-out window.
    QApplication::processEvents();
    list.grab().save(QString::fromLocal8Bit(argv[1]));

    TOverwriteForm question;
    question.setWindowTitle(QStringLiteral("Korvel Studio"));
    question.lblMessage->setText(QStringLiteral("Class 'Sample.Person' already exists. Overwrite it?"));
    question.show();
    QApplication::processEvents();
    question.grab().save(QString::fromLocal8Bit(argv[2]));
    return 0;
}
