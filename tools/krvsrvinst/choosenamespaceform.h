#pragma once
// TfrmChooseNamespace: asks which namespace an installation item goes to, and whether that
// namespace is to be used for every later item that names none. It has no cancel button: an
// item needs a namespace.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class TfrmChooseNamespace : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChooseNamespace(QWidget *parent = nullptr);

    QLabel *lblChooseNamespace() const { return FLabel; }
    QComboBox *cmbNamespaces() const { return FNamespaces; }
    QPushButton *btnOK() const { return FOK; }
    QCheckBox *chbUseForAll() const { return FUseForAll; }

    // Fills the list (USER selected when it is there) and the label.
    void Prepare(const QString &label, const QStringList &namespaces);
    QString ChosenNamespace() const;
    bool UseForAll() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *FLabel = nullptr;
    QComboBox *FNamespaces = nullptr;
    QPushButton *FOK = nullptr;
    QCheckBox *FUseForAll = nullptr;
};
