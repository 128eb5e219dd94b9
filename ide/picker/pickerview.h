#pragma once
// The picker's item list: one model of captions, pictures and type texts, shown as large icons,
// small icons, a list or a report with the columns "Name" and "Type". The four styles share one
// selection, so switching the style keeps what is selected.

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QStackedWidget;
class QTreeView;

// What a CSP entry of the list stands for.
enum TCSPNodeKind : quint8 { cnkApplication = 0, cnkDirectory = 1, cnkServerPage = 2 };

// The record of a list item that stands for a CSP entry. Path: the application's name for an
// application, otherwise the folder's path, "/" and the file name. ServerFileName: the server's
// file or folder name (empty for an application).
struct TCSPNodeData {
    quint8 Kind = cnkApplication;
    QString Path;
    QString ServerFileName;
};

// The pictures of the list, by index.
enum TPickerImage {
    piCSPFolder = 0,
    piBasicRoutine = 1,
    piClass = 2,
    piIncludeRoutine = 3,
    piIntermediateRoutine = 4,
    piMacroRoutine = 5,
    piCSPPage = 6,
    piCSRFile = 7,
    piGlobal = 8,
    piProject = 9,
    PickerImageCount = 10
};

// The picture of an index, in 16 and 32 pixels.
QIcon PickerImage(int index);

struct TPickerItem {
    QString Caption;
    int ImageIndex = -1;
    QString TypeText;
    std::optional<TCSPNodeData> Node;
};

class TPickerItemModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TPickerItemModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Between BeginUpdate and EndUpdate changes are made without telling the views, which see
    // the whole new list once at the end (filling thousands of items stays quick).
    void BeginUpdate();
    void EndUpdate();

    int Count() const { return int(FItems.size()); }
    const TPickerItem &Item(int row) const { return FItems.at(size_t(row)); }
    void Clear();
    int Append(TPickerItem item);
    void Insert(int row, TPickerItem item);
    // By caption, letter case ignored first, then exact.
    void SortByCaption();
    // The first row from `from` on whose caption begins with text, letter case ignored; with
    // wrap the search goes on from the top. -1 when none.
    int FindCaption(const QString &text, int from = 0, bool wrap = false) const;
    // The first row whose caption is exactly text; -1 when none.
    int IndexOfCaption(const QString &text) const;

private:
    std::vector<TPickerItem> FItems;
    int FUpdating = 0;
};

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class TPickerListView : public QWidget {
    Q_OBJECT
public:
    explicit TPickerListView(QWidget *parent = nullptr);

    TPickerItemModel &Items() { return *FModel; }
    const TPickerItemModel &Items() const { return *FModel; }

    TViewStyle ViewStyle() const { return FStyle; }
    void SetViewStyle(TViewStyle style);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool multiSelect);

    // The selected rows in list order.
    QList<int> SelectedRows() const;
    int SelCount() const { return int(SelectedRows().size()); }
    // The first selected row, or -1.
    int Selected() const;
    void ClearSelection();
    void SetRowSelected(int row, bool selected);
    // The row becomes the only selected one and the current one, and is scrolled into view.
    void SelectOnly(int row);
    void MakeVisible(int row);

    // The view that shows the list now.
    QAbstractItemView *CurrentView() const;
    QListView *ListView() const { return FList; }
    QTreeView *ReportView() const { return FReport; }

Q_SIGNALS:
    // A mouse button or a key was let go over the list, or the list was double-clicked.
    void mouseReleased();
    void keyReleased();
    void doubleClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The list styles lay their items out in cells as wide as the longest caption needs.
    void updateGrid();

    TPickerItemModel *FModel;
    QItemSelectionModel *FSelection;
    QStackedWidget *FStack;
    QListView *FList;
    QTreeView *FReport;
    TViewStyle FStyle = vsList;
    bool FMultiSelect = false;
};
