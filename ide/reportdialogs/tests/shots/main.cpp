// Grabs the reports dialog (save mode, a class with a few reports on the in-process test
// server), the copy dialog and the rename dialog to PNG files, for a look by eye:
//   korvel_reportdialogs_shots REPORTS.png COPY.png RENAME.png

#include "ide/reportdialogs/reportsform.h"

#include "core/mconnect.h"
#include "testserver/system/testserver.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTreeWidget>

// Fills an in-process server with eight templates of one class, connects to it, then shows each
// dialog in turn without a modal loop and saves its picture to the path given for it. The server
// has to be started before the connection opens, because start() supplies the port, and the
// reports dialog lists its rows over that connection.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    ts::TestServer server(ts::TestServerOptions{});
    int id = 10;
    for (const char *name : {"Invoice", "Invoice.Short", "Sales by region", "Stock", "Customers", "Orders 2026",
                             "Price list", "Labels"})
        server.store().set("BLOB", {QByteArray("Sample.Orders.KRVReport.") + name, QByteArray::number(++id)},
                           ts::StoredValue{"", false});
    TMConnect connection;
    connection.SetServerAddress(QStringLiteral("127.0.0.1"));
    connection.SetServerPort(server.start());
    connection.SetNameSpace(QStringLiteral("USER"));
    connection.SetActive(true);

    TReportsForm reports(connection);
    reports.SetSaveMode(true);
    reports.Prefix = QStringLiteral("Sample.Orders");
    // exec would do the listing, but show() is used here, so it is called by hand.
    reports.FormShow();
    reports.show();
    // Rows follow key order: Customers, Invoice, Invoice.Short. Row 2 therefore puts Invoice.Short
    // into the name box.
    reports.lbReports->setCurrentRow(2);
    reports.lbReportsClick();
    // Lets pending layout and paint events run before the grab.
    QApplication::processEvents();
    reports.grab().save(QString::fromLocal8Bit(argv[1]));

    TCopyReportForm copy(connection);
    copy.SetReports({QStringLiteral("Invoice"), QStringLiteral("Stock"), QStringLiteral("Labels")});
    // Written straight into the new-name column, since a double click would open a prompt.
    copy.lwReportsNames->topLevelItem(1)->setText(1, QStringLiteral("Stock 2026"));
    copy.show();
    QApplication::processEvents();
    copy.grab().save(QString::fromLocal8Bit(argv[2]));

    TRenameReportForm rename(connection);
    rename.SetOldName(QStringLiteral("Invoice"));
    rename.edtNewName->setText(QStringLiteral("Invoice (old layout)"));
    rename.show();
    QApplication::processEvents();
    rename.grab().save(QString::fromLocal8Bit(argv[3]));
    connection.SetActive(false);
    server.stop();
    return 0;
}
