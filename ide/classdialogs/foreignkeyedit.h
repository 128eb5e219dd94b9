#pragma once
// TForeignKeyEdit: edits one foreign key of the class being edited: its name, the properties
// that form it, the referenced class and key, SQL name, actions and description. The class list
// and the referenced class's keys come from the server's class queries. OK only validates; the
// caller then stores the values with StoreForeignKey.

#include "core/memberrecords.h"

#include <QDialog>
#include <QPointer>

class IClassLookup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class TCacheClass;
class TMConnect;

class TForeignKeyEdit : public QDialog {
    Q_OBJECT
public:
    TForeignKeyEdit(IClassLookup &lookup, TMConnect *connection, QWidget *parent = nullptr);

    void LoadForeignKey(TCacheClass *cls, const TForeignKey &key);
    void StoreForeignKey(TForeignKey &key) const;

    // The referenced class changed: its keys (the IDKEY left out) become the key choices; a key
    // text not among them is emptied.
    void ClassesListChange();
    // OK: a new name another foreign key of the class (own or inherited) has raises
    // EDravexUserError; then the first missing value is named in an information box and the
    // dialog stays open; otherwise it accepts.
    void Button1Click();

    // The property lists: ">" and "<" move the selection across, Up and Down within the used list.
    void AddProperty();
    void RemoveProperty();
    void MoveUsed(int delta);

protected:
    void showEvent(QShowEvent *event) override;

private:
    IClassLookup &FLookup;
    QPointer<TMConnect> FConnection;
    TCacheClass *FClass = nullptr;
    QString FLoadedName;
    bool FLoading = false;

    QTabWidget *FPages = nullptr;
    QLineEdit *FName = nullptr;
    QListWidget *FAvailable = nullptr;
    QListWidget *FUsed = nullptr;
    QComboBox *FClasses = nullptr;
    QComboBox *FKeys = nullptr;
    QLineEdit *FSqlName = nullptr;
    QComboBox *FOnDelete = nullptr;
    QComboBox *FOnUpdate = nullptr;
    QPlainTextEdit *FDescription = nullptr;
};
