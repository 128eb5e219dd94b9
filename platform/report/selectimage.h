#pragma once
// "Select image": the bitmaps a report's host offers (through the report's image-list hook), one
// of which the picture editor loads through the report's image-load hook.

#include <QDialog>

class QListWidget;
class QPushButton;
class TfrReport;

class TSelectImage : public QDialog {
    Q_OBJECT
public:
    explicit TSelectImage(TfrReport *report, QWidget *parent = nullptr);
    // The chosen name; empty when none is selected.
    QString GetSelectedImageName() const;

    QListWidget *ListBox1 = nullptr;
    QPushButton *Button1 = nullptr; // OK
    QPushButton *Button2 = nullptr; // Cancel
};
