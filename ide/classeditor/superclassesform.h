#pragma once
// The "Select superclasses" dialog: one check box per class the server lists; OK takes the
// checked names in list order. Made for one use and freed afterwards.

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

class TSelectSuperclassesForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectSuperclassesForm(QWidget *parent = nullptr);

    // Adds a class, checked or not.
    void AddClass(const QString &name, bool checked);
    // The checked classes, in list order.
    QStringList CheckedClasses() const;

    QLabel *Label1 = nullptr;
    QListWidget *clbClasses = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};
