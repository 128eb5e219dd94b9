#pragma once
// The project editor: the notebook nbProject on the "Project Options" sheet with its eight pages
// (settings; images and icons; string tables; classes; includes; routines; CSP pages; globals),
// and the small dialogs of the string tables and pictures. The controls carry the names the
// project workspace and the tests find them by; the workspace fills them and handles them.

#include <QDialog>
#include <QStackedWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeWidget;

class TProjectEditor : public QStackedWidget {
    Q_OBJECT
public:
    explicit TProjectEditor(QWidget *parent = nullptr);

    // The page by its name ("Page1" ... "Page8").
    QWidget *Page(const QString &name) const;
    void ShowPage(const QString &name);
    QString CurrentPageName() const;

    // Page1: settings
    QLineEdit *edtProjectName, *edtTitle, *edtHelpFile, *edtLogoTime;
    QComboBox *edtPrepostRoutine, *edtHookRoutine, *cmbMainIcon, *cmbDefLocale, *cmbLogoImage, *cmbMainForm;
    QToolButton *sbCreateNewPrePostRoutine, *sbSelectPrePost, *sbEditPrePost;
    QToolButton *sbCreateNewHookRoutine, *sbSelectHookRoutine, *sbEditHookRoutine, *sbSelectHelpFile;
    QCheckBox *cbSingleInstance;
    QListWidget *lbAllForms;
    QTreeWidget *lwAutoCreate;
    QToolButton *sbRight, *sbLeft;
    QPushButton *sbNewForm, *sbDeleteForm;
    // Page2: images and icons
    QListWidget *listImages;
    QLabel *imgPreview;
    QCheckBox *cbPreview;
    QToolButton *sbNewImage, *sbDeleteImage;
    // Page3: string tables
    QComboBox *cmbLocales;
    QToolButton *sbNewLocale, *sbDeleteLocale, *sbNewString, *sbDeleteString;
    QTreeWidget *lstResStrings;
    // Pages 4 to 8: the item lists
    QListWidget *listClasses, *listIncludes, *listRoutines, *listCSP, *listGlobals;

private:
    QWidget *settingsPage();
    QWidget *imagesPage();
    QWidget *stringsPage();
    QWidget *listPage(const QString &name, const QString &caption, QListWidget *&list, const QString &listName);
};

// "Add New Locale": one name.
class TNewLocaleForm : public QDialog {
    Q_OBJECT
public:
    explicit TNewLocaleForm(QWidget *parent = nullptr);
    QLineEdit *edtLocaleName;
};

// "String resource editor": identifier and text; OK only with an identifier.
class TStringResourceForm : public QDialog {
    Q_OBJECT
public:
    explicit TStringResourceForm(QWidget *parent = nullptr);
    QLineEdit *edtId, *edtValue;
    void Button1Click();
};

// The picture dialog of the images page: a picture file chosen and shown; OK once one loaded.
class TPictureEditDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPictureEditDialog(QWidget *parent = nullptr);
    QLineEdit *edtFileName;
    QLabel *imgPicture;
    // Loads the file named in edtFileName into the preview; false when it is no picture.
    bool LoadFile();
    // The file that was loaded (empty until one was).
    QString LoadedFile;

private:
    void browse();
};
