#pragma once
// The report editor's main window: the stored report templates of the namespace, opened in the
// report designer and written back into their BLOB, copied under a new name with "Save as", and
// the pictures of the chosen project offered to the designer's picture editor.

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class TfrDesigner;
class TfrReport;
class TMConnect;

class TForm11 : public QDialog {
    Q_OBJECT
public:
    // Opens the designer on the report, modally; the default is the report engine's designer.
    using TDesignFunction = std::function<bool(TfrReport *report, TfrDesigner *settings, QWidget *parent)>;

    explicit TForm11(QWidget *parent = nullptr);
    ~TForm11() override;

    QLabel *Label1 = nullptr;
    QListWidget *NamesListBox = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *Projects = nullptr;
    QPushButton *EditBtn = nullptr;
    QPushButton *RefreshBtn = nullptr;
    QPushButton *btnSaveAs = nullptr;
    QPushButton *ExitBtn = nullptr;

    TMConnect *CacheConnect = nullptr;
    TfrReport *FReport = nullptr;
    TfrDesigner *frDesigner1 = nullptr;
    TDesignFunction Design;

    // The restrictions the designer runs under: pages can be neither added nor deleted, and the
    // designer's own new, open and preview commands are off (templates come from the server).
    static int DesignerRestrictions();

    // The BLOB the designer's save writes to: that of the template last opened or copied.
    int CurrentBlobId() const { return FBlobId; }

    // The handlers, callable as the window calls them. Each shows its errors as a message box
    // and returns; the window goes on.
    void RefreshBtnClick();
    void EditBtnClick();
    void btnSaveAsClick();
    void frDesigner1SaveReport(TfrReport *report, QString &reportName, bool saveAs, bool &saved);
    void ListProjectImages(const QString &kind, const std::function<void(const QString &name)> &add);
    void LoadProjectImage(QByteArray &bytes, const QString &name, const QString &kind);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The template names and the projects, read anew.
    void ListReports();
    // The selected template's name; empty when no line is selected.
    QString SelectedName() const;
    void SaveAs(const QString &source);

    int FBlobId = 0;
};
