#pragma once
// The preview window of a prepared report: the pages one under the other at a zoom (the report's
// InitialZoom first: 100%, page width, one page, two pages side by side), and the buttons the
// report's PreviewButtons name (zoom, load and save a prepared report or an export, print, find,
// page setup, close). GrayedButtons shows the other buttons disabled instead of hiding them. A
// click on a printed object raises the report's OnObjectClick with that object's view.

#include "platform/report/reportobjects.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QToolButton;
class TfrPageStrip;

class TfrPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrPreviewForm(TfrReport *report, QWidget *parent = nullptr);
    ~TfrPreviewForm() override;

    enum Zoom { ZoomPageWidth = -1, ZoomOnePage = -2, ZoomTwoPages = -3 };
    // The grey space around the pages, in pixels.
    static constexpr int PageGap = 12;
    // A percentage, or one of the fitting modes.
    void setZoom(int zoom);
    double scale() const;
    int currentPage() const;
    void showPage(int page);
    // Finds the text from the page after the current one, case ignored; false when none has it.
    bool find(const QString &text);
    // The view under a point of the page strip; 0 when none.
    int viewAt(const QPoint &stripPoint) const;
    QToolButton *button(TfrReport::PreviewButton which) const;
    // The widget the pages are drawn on (points of viewAt are its points).
    QWidget *pageStrip() const;

    // The printer the print and page setup buttons use.
    QPrinter &printer();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void updateStatus();
    void saveAs();
    void load();
    void printReport();
    void pageSetup();
    void objectClicked(const QPoint &stripPoint);

    QPointer<TfrReport> FReport;
    TfrPreparedReport FShown;
    QScrollArea *FScroll = nullptr;
    TfrPageStrip *FStrip = nullptr;
    QComboBox *FZoomBox = nullptr;
    QLineEdit *FFindEdit = nullptr;
    QLabel *FStatus = nullptr;
    QList<QToolButton *> FButtons;
    int FZoom = 100;
    QPrinter *FPrinter = nullptr;
};

// Shows the report's prepared pages: modal (returns when closed) or not, as ModalPreview says.
void ShowPreparedReport(TfrReport &report, QWidget *parent = nullptr);
