#pragma once
// The runner's chooser: a plain list of names; Open (or a double click) with a name selected
// closes it with OK and keeps the name, Open without a selection does nothing, Cancel closes it.
// Its caption and label are set before each use.

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

class TOpenForm : public QDialog {
    Q_OBJECT
public:
    explicit TOpenForm(QWidget *parent = nullptr);

    // Caption, label and the names offered, none selected.
    void Prepare(const QString &caption, const QString &label, const QStringList &names);
    // The name chosen with Open.
    QString ChosenName() const { return FChosenName; }

    void Button1Click();

    QLabel *Label1 = nullptr;
    QListWidget *ClassList = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

private:
    QString FChosenName;
};
