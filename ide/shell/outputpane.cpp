#include "ide/shell/outputpane.h"

#include "core/gui/guihelpers.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

TOutputPane::TOutputPane(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BottomDockPanel"));
    pcOutput = new QTabWidget(this);
    pcOutput->setObjectName(QStringLiteral("pcOutput"));
    pcOutput->setTabPosition(QTabWidget::South);
    pcOutput->setDocumentMode(true);

    MessagesLB = new QListWidget;
    MessagesLB->setObjectName(QStringLiteral("MessagesLB"));
    ImportLB = new QListWidget;
    ImportLB->setObjectName(QStringLiteral("ImportLB"));
    lstMessages = new QTreeWidget;
    lstMessages->setObjectName(QStringLiteral("lstMessages"));
    lstMessages->setColumnCount(3);
    lstMessages->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Application"), QStringLiteral("Message")});
    lstMessages->setRootIsDecorated(false);
    lstMessages->setSortingEnabled(false);
    lstMessages->header()->setSectionsClickable(false);
    lstMessages->header()->setStretchLastSection(true);
    lstMessages->setColumnWidth(0, 70);
    lstMessages->setColumnWidth(1, 100);
    lstMessages->setColumnWidth(2, 200);

    QWidget *tabs[] = {MessagesLB, ImportLB, lstMessages};
    const char *names[] = {"tsMessages", "tsImport", "tsEventLog"};
    const char *captions[] = {"Messages", "Import", "Event Log"};
    for (int i = 0; i < 3; ++i) {
        auto *sheet = new QWidget;
        sheet->setObjectName(QString::fromLatin1(names[i]));
        auto *layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(tabs[i]);
        pcOutput->addTab(sheet, QString::fromLatin1(captions[i]));
        tabs[i]->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tabs[i], &QWidget::customContextMenuRequested, this,
                [this, list = tabs[i]](const QPoint &at) { showPopup(list, at); });
    }

    pmMessages = new QMenu(this);
    pmMessages->setObjectName(QStringLiteral("pmMessages"));
    CopytoClipboard1 = pmMessages->addAction(QStringLiteral("Copy to Clipboard"));
    CopytoClipboard1->setObjectName(QStringLiteral("CopytoClipboard1"));
    pmiClearMessages = pmMessages->addAction(QStringLiteral("Clear messages"));
    pmiClearMessages->setObjectName(QStringLiteral("pmiClearMessages"));
    miViewSource = pmMessages->addAction(QStringLiteral("View Source"));
    miViewSource->setObjectName(QStringLiteral("miViewSource"));
    miViewSource->setVisible(false);
    connect(CopytoClipboard1, &QAction::triggered, this, [this] { CopyToClipboard(FPopupList); });
    connect(pmiClearMessages, &QAction::triggered, this, [this] { ClearList(FPopupList); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcOutput);
}

void TOutputPane::addLine(QListWidget *list, const QString &line)
{
    list->addItem(line);
    list->setCurrentRow(list->count() - 1);
}

void TOutputPane::AddMessage(const QString &line)
{
    FTerminal.Reset();
    addLine(MessagesLB, line);
}

void TOutputPane::AddImportMessage(const QString &line)
{
    addLine(ImportLB, line);
}

void TOutputPane::AppendTerminalOutput(const QString &text)
{
    const bool open = FTerminal.LineOpen() && MessagesLB->count() > 0;
    const TTerminalLines::Change change = FTerminal.Feed(text);
    if (!change.appendToLast.isEmpty()) {
        if (open) {
            QListWidgetItem *last = MessagesLB->item(MessagesLB->count() - 1);
            last->setText(last->text() + change.appendToLast);
        } else {
            addLine(MessagesLB, change.appendToLast);
        }
    }
    for (const QString &line : change.newLines)
        MessagesLB->addItem(line);
    if (MessagesLB->count() > 0)
        MessagesLB->setCurrentRow(MessagesLB->count() - 1);
}

void TOutputPane::AddEventLogRow(const QString &time, const QString &application, const QString &message)
{
    auto *row = new QTreeWidgetItem(lstMessages, {time, application, message});
    lstMessages->scrollToItem(row);
}

void TOutputPane::ShowTab(TOutputTab tab)
{
    pcOutput->setCurrentIndex(int(tab));
}

void TOutputPane::Clear(TOutputTab tab)
{
    QWidget *lists[] = {MessagesLB, ImportLB, lstMessages};
    ClearList(lists[int(tab)]);
}

bool TOutputPane::CopyToClipboard(QWidget *list)
{
    if (auto *lines = qobject_cast<QListWidget *>(list)) {
        // As a text of lines: every line followed by CR LF.
        QString all;
        for (int i = 0; i < lines->count(); ++i)
            all += lines->item(i)->text() + QStringLiteral("\r\n");
        QApplication::clipboard()->setText(all);
        return true;
    }
    if (auto *rows = qobject_cast<QAbstractItemView *>(list)) {
        CopyListViewToClipboard(rows);
        return true;
    }
    return false;
}

void TOutputPane::ClearList(QWidget *list)
{
    if (auto *lines = qobject_cast<QListWidget *>(list)) {
        lines->clear();
        if (lines == MessagesLB)
            FTerminal.Reset();
    } else if (auto *rows = qobject_cast<QTreeWidget *>(list)) {
        rows->setUpdatesEnabled(false);
        rows->clear();
        rows->setUpdatesEnabled(true);
    }
}

void TOutputPane::showPopup(QWidget *list, const QPoint &at)
{
    FPopupList = list;
    pmMessages->popup(list->mapToGlobal(at));
}
