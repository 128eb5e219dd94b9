/*
 * Offers the names a report's image-list hook hands out and gives back the chosen one. The
 * constructor fills the list through a callback that adds one row per name, then makes the first
 * row current; OK or a double click accepts, Cancel rejects. The caller reads the name once the
 * dialog has ended.
 */
#include "platform/report/selectimage.h"

#include "platform/report/reportobjects.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TSelectImage::TSelectImage(TfrReport *report, QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Select image"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Available images:"), this);
    ListBox1 = new QListWidget(this);
    label->setBuddy(ListBox1);
    layout->addWidget(label);
    layout->addWidget(ListBox1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setDefault(true);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    resize(300, 320);

    ListBox1->clear();
    // A null report or an unset hook leaves the list empty; OK still accepts then, and the name
    // comes back empty.
    if (report && report->OnImageList)
        report->OnImageList(QStringLiteral("BMP"), [this](const QString &name) { ListBox1->addItem(name); });
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
}

QString TSelectImage::GetSelectedImageName() const {
    const QListWidgetItem *item = ListBox1->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}
