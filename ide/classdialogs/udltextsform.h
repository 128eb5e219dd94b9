#pragma once
// TUDLTextsForm: edits the UDL texts of a class or of one property (named, typed, numbered
// comment blocks). The dialog works on a copy of the list: OK writes the copy back into the list
// it was loaded from, Cancel leaves that list as it was.

#include "core/memberrecords.h"
#include "ide/classmodel/memberlist.h"

#include <QDialog>

#include <functional>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

class TUDLTextsForm : public QDialog {
    Q_OBJECT
public:
    explicit TUDLTextsForm(QWidget *parent = nullptr);

    // A property's texts, or a class's (new texts get the class's name).
    void LoadTexts(QList<TCacheUDLTextDefinition> &list);
    void LoadTexts(TMemberList<TCacheUDLTextDefinition> &list, const QString &className);
    // The texts as edited so far.
    const QList<TCacheUDLTextDefinition> &Texts() const { return FTexts; }

    void SelectRow(int row);
    void NewText();
    // Asks "Do you wish to delete %s" first.
    void DeleteText();

protected:
    void done(int result) override;

private:
    void loadRows();
    void enableEditors(bool enabled);
    void applyEdits();

    QList<TCacheUDLTextDefinition> FTexts;
    std::function<void(const QList<TCacheUDLTextDefinition> &)> FWriteBack;
    QString FClassName;
    int FCurrent = -1;
    bool FShowing = false;

    QListWidget *FRows = nullptr;
    QGroupBox *FGroup = nullptr;
    QLineEdit *FName = nullptr;
    QLineEdit *FTextType = nullptr;
    QLineEdit *FSequence = nullptr;
    QPlainTextEdit *FContent = nullptr;
};
