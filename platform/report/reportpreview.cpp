/*
 * Shows prepared pages in a dialog where the user can scroll, zoom, search, click objects, open,
 * save, export and print. The form works on its own copy, FShown, so opening a file here does not
 * change the report's pages. A strip widget inside a scroll area lays those pages out and paints
 * them; its page rectangles also serve to find the current page, scroll to a page and turn a click
 * into a view. Zooming is the central step: it sets the strip's scale and pages per row, lays it
 * out again and refreshes the status line, so it has to run after build() and again whenever
 * FShown changes.
 */
#include "platform/report/reportpreview.h"

#include "platform/report/reportoutput.h"
#include "platform/report/reportprepared.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

// The pages one under the other (or two side by side), grey around them.
class TfrPageStrip : public QWidget {
public:
    // Keeps a reference to the pages, not a copy, so whatever the form loads into FShown is what
    // the next layout and paint use.
    explicit TfrPageStrip(const TfrPreparedReport &report, QWidget *parent) : QWidget(parent), FReport(report)
    {
        // Qt then does not clear the background, so paintEvent() has to cover the whole exposed
        // area, which its grey fill does.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    static constexpr int Gap = TfrPreviewForm::PageGap;
    double scale = 1;
    int perRow = 1;

    // Each page's place in the strip.
    QList<QRectF> pageRects() const
    {
        // Gap is in pixels and does not scale with the pages. If it were 10, four pages of 100 by
        // 200 pixels, two to a row, would start at (10,10), (120,10), (10,220) and (120,220). The
        // tallest page of a row sets where the next row begins.
        QList<QRectF> rects;
        double y = Gap, rowHeight = 0, x = Gap;
        for (int i = 0; i < FReport.count(); ++i) {
            const QSizeF size = FReport.pages[i].size * scale;
            if (i % perRow == 0 && i > 0) {
                y += rowHeight + Gap;
                rowHeight = 0;
                x = Gap;
            }
            rects << QRectF(QPointF(x, y), size);
            x += size.width() + Gap;
            rowHeight = qMax(rowHeight, size.height());
        }
        return rects;
    }

    // Has to be called after a change of scale, perRow or the pages, because the scroll range
    // follows the widget's size. The explicit update() is needed since a resize to the same size
    // repaints nothing.
    void relayout()
    {
        QRectF all;
        for (const QRectF &r : pageRects())
            all |= r;
        resize(int(all.right()) + Gap, int(all.bottom()) + Gap);
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor(0x80, 0x80, 0x80));
        const auto rects = pageRects();
        for (int i = 0; i < rects.size(); ++i) {
            if (!rects[i].intersects(QRectF(event->rect())))
                continue;
            painter.fillRect(rects[i].translated(3, 3), QColor(0x50, 0x50, 0x50));
            painter.save();
            painter.translate(rects[i].topLeft());
            // From here one painter unit is one point of the page, as paintPreparedPage() expects.
            // The save and restore around it keep pages from adding up their offsets and scales.
            painter.scale(scale, scale);
            paintPreparedPage(painter, FReport.pages[i]);
            painter.restore();
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && onClick)
            onClick(event->position().toPoint());
    }

public:
    std::function<void(const QPoint &)> onClick;

private:
    const TfrPreparedReport &FReport;
};

// A null report gives an empty preview at 100 percent. The zoom is set last because it needs the
// widgets made by build().
TfrPreviewForm::TfrPreviewForm(TfrReport *report, QWidget *parent) : QDialog(parent), FReport(report)
{
    if (report)
        FShown = report->Prepared();
    setWindowTitle(report && !report->Title.isEmpty() ? report->Title : QStringLiteral("Preview"));
    setSizeGripEnabled(true);
    build();
    resize(900, 720);
    switch (report ? report->InitialZoom : TfrReport::pzDefault) {
    case TfrReport::pzPageWidth:
        setZoom(ZoomPageWidth);
        break;
    case TfrReport::pzOnePage:
        setZoom(ZoomOnePage);
        break;
    case TfrReport::pzTwoPages:
        setZoom(ZoomTwoPages);
        break;
    default:
        setZoom(100);
    }
}

TfrPreviewForm::~TfrPreviewForm()
{
    delete FPrinter;
}

QPrinter &TfrPreviewForm::printer()
{
    // Made on first use and then kept, so choices from the page setup dialog still hold when the
    // print dialog opens. QPrinter is no QObject and has no parent to delete it, hence the delete
    // in the destructor.
    if (!FPrinter)
        FPrinter = new QPrinter(QPrinter::HighResolution);
    return *FPrinter;
}

QWidget *TfrPreviewForm::pageStrip() const
{
    return FStrip;
}

QToolButton *TfrPreviewForm::button(TfrReport::PreviewButton which) const
{
    for (QToolButton *b : FButtons)
        if (b->property("previewButton").toInt() == int(which))
            return b;
    return nullptr;
}

void TfrPreviewForm::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(bar);

    const TfrReport::TPreviewButtons shown = FReport ? FReport->PreviewButtons : TfrReport::TPreviewButtons();
    const bool grayed = FReport && FReport->GrayedButtons;
    auto add = [&](TfrReport::PreviewButton which, const QString &text, const QString &tip, auto slot) {
        auto *b = new QToolButton(bar);
        b->setText(text);
        b->setToolTip(tip);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setProperty("previewButton", int(which));
        // A button in the report's set is visible and enabled. One outside it is hidden, or
        // visible but disabled when GrayedButtons is set. It is created in either case, so
        // button() can still find it.
        b->setVisible(shown.testFlag(which) || grayed);
        b->setEnabled(shown.testFlag(which));
        connect(b, &QToolButton::clicked, this, slot);
        barLayout->addWidget(b);
        FButtons << b;
        return b;
    };

    FZoomBox = new QComboBox(bar);
    FZoomBox->addItem(QStringLiteral("Page width"), int(ZoomPageWidth));
    FZoomBox->addItem(QStringLiteral("Whole page"), int(ZoomOnePage));
    FZoomBox->addItem(QStringLiteral("Two pages"), int(ZoomTwoPages));
    for (int z : {50, 75, 100, 150, 200})
        FZoomBox->addItem(QStringLiteral("%1%").arg(z), z);
    FZoomBox->setVisible(shown.testFlag(TfrReport::pbZoom) || grayed);
    FZoomBox->setEnabled(shown.testFlag(TfrReport::pbZoom));
    FZoomBox->setToolTip(QStringLiteral("Zoom"));
    // Fit modes and percentages share one int as item data, which setZoom() takes directly.
    // activated fires only for a choice by the user, so setZoom() can select an entry without
    // being called back.
    connect(FZoomBox, &QComboBox::activated, this, [this](int index) { setZoom(FZoomBox->itemData(index).toInt()); });
    barLayout->addWidget(FZoomBox);

    add(TfrReport::pbLoad, QStringLiteral("&Open..."), QStringLiteral("Open a prepared report"), &TfrPreviewForm::load);
    add(TfrReport::pbSave, QStringLiteral("&Save..."), QStringLiteral("Save the report or export it"),
        &TfrPreviewForm::saveAs);
    add(TfrReport::pbPrint, QStringLiteral("&Print..."), QStringLiteral("Print the report"),
        &TfrPreviewForm::printReport);
    add(TfrReport::pbPageSetup, QStringLiteral("Page set&up..."), QStringLiteral("Paper and margins for printing"),
        &TfrPreviewForm::pageSetup);
    FFindEdit = new QLineEdit(bar);
    FFindEdit->setPlaceholderText(QStringLiteral("Find"));
    FFindEdit->setClearButtonEnabled(true);
    FFindEdit->setMaximumWidth(180);
    FFindEdit->setVisible(shown.testFlag(TfrReport::pbFind) || grayed);
    FFindEdit->setEnabled(shown.testFlag(TfrReport::pbFind));
    barLayout->addWidget(FFindEdit);
    add(TfrReport::pbFind, QStringLiteral("&Find next"), QStringLiteral("Find the text on the following pages"), [this] {
        if (!find(FFindEdit->text()))
            FStatus->setText(QStringLiteral("\"%1\" not found").arg(FFindEdit->text()));
    });
    // Goes through the button so that Return and a click share one path, including the message for
    // text not found.
    connect(FFindEdit, &QLineEdit::returnPressed, this, [this] { button(TfrReport::pbFind)->click(); });
    barLayout->addStretch(1);
    add(TfrReport::pbHelp, QStringLiteral("&Help"), QStringLiteral("About the preview"), [this] {
        QMessageBox::information(this, windowTitle(),
                                 QStringLiteral("Scroll through the pages, change the zoom, click an object to "
                                                "tell the application about it, save or print the report."));
    });
    add(TfrReport::pbExit, QStringLiteral("&Close"), QStringLiteral("Close the preview"), &QDialog::accept);

    FScroll = new QScrollArea(this);
    FScroll->setBackgroundRole(QPalette::Dark);
    FScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FStrip = new TfrPageStrip(FShown, FScroll);
    FStrip->onClick = [this](const QPoint &p) { objectClicked(p); };
    // The scroll area takes ownership of the strip and, not being set to resize it, leaves it the
    // size relayout() chose.
    FScroll->setWidget(FStrip);
    layout->addWidget(FScroll, 1);
    connect(FScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateStatus(); });

    FStatus = new QLabel(this);
    FStatus->setContentsMargins(8, 3, 8, 3);
    layout->addWidget(FStatus);
    FScroll->setFocus();
}

double TfrPreviewForm::scale() const
{
    return FStrip->scale;
}

void TfrPreviewForm::setZoom(int zoom)
{
    FZoom = zoom;
    // The first page alone decides the fit, even if later pages are larger. The fallback size
    // keeps the divisions below valid when there are no pages.
    const QSizeF page = FShown.count() ? FShown.pages.first().size : QSizeF(595, 842);
    // The room inside the scroll area, less a vertical scroll bar, which fitting to the width
    // would otherwise bring in and then overflow.
    QSize room = FScroll->size() - QSize(2 * TfrPageStrip::Gap + 2 * FScroll->frameWidth(),
                                          2 * TfrPageStrip::Gap + 2 * FScroll->frameWidth());
    if (zoom != ZoomOnePage && zoom != ZoomTwoPages)
        room.rwidth() -= FScroll->verticalScrollBar()->sizeHint().width();
    FStrip->perRow = zoom == ZoomTwoPages ? 2 : 1;
    double s = 1;
    // Points to pixels at the screen's resolution.
    const double pixelsPerPoint = logicalDpiX() / 72.0;
    // At 96 dpi a point is 96 / 72 = 1.333 pixels, so 150 percent gives a scale of 2. For two
    // pages one more Gap lies between them: with a Gap of 10, a room of 1200 by 421 and pages of
    // 595 by 842, the scale is min(1190 / 1190, 421 / 842) = 0.5.
    if (zoom == ZoomPageWidth)
        s = room.width() / page.width();
    else if (zoom == ZoomOnePage)
        s = qMin(room.width() / page.width(), room.height() / page.height());
    else if (zoom == ZoomTwoPages)
        s = qMin((room.width() - TfrPageStrip::Gap) / (2 * page.width()), room.height() / page.height());
    else
        s = pixelsPerPoint * zoom / 100.0;
    // A very small window can make the room zero or negative. The lower limit keeps the scale
    // positive, which viewAt() needs because it divides by it.
    FStrip->scale = qMax(0.05, s);
    FStrip->relayout();
    // A percentage that is not in the list leaves the box on its former entry.
    const int index = FZoomBox->findData(zoom);
    if (index >= 0)
        FZoomBox->setCurrentIndex(index);
    updateStatus();
}

void TfrPreviewForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Only a negative FZoom depends on the window size and is fitted again; a percentage keeps its
    // scale.
    if (FZoom < 0)
        setZoom(FZoom);
}

int TfrPreviewForm::currentPage() const
{
    const auto rects = FStrip->pageRects();
    const int top = FScroll->verticalScrollBar()->value();
    // The first page reaching more than one pixel below the top edge of the view counts as
    // current. If a page ends at 210, it is current at scroll value 208, and from 209 on the next
    // one is. The result is 1-based, and 0 without pages.
    for (int i = 0; i < rects.size(); ++i)
        if (rects[i].bottom() > top + 1)
            return i + 1;
    return rects.isEmpty() ? 0 : int(rects.size());
}

void TfrPreviewForm::showPage(int page)
{
    const auto rects = FStrip->pageRects();
    // A number out of range does not scroll. The scroll bar limits the value itself, so a page
    // near the end may stop below the top edge.
    if (page >= 1 && page <= rects.size())
        FScroll->verticalScrollBar()->setValue(int(rects[page - 1].top() - TfrPageStrip::Gap));
    updateStatus();
}

void TfrPreviewForm::updateStatus()
{
    if (FStatus)
        FStatus->setText(FShown.count() ? QStringLiteral("Page %1 of %2").arg(currentPage()).arg(FShown.count())
                                        : QStringLiteral("No pages"));
}

bool TfrPreviewForm::find(const QString &text)
{
    if (text.isEmpty() || !FShown.count())
        return false;
    const int start = currentPage();
    for (int step = 1; step <= FShown.count(); ++step) {
        // Page numbers are 1-based and indexes 0-based, so step 1 is the page after the current
        // one. With 5 pages and page 4 current, the order is 5, 1, 2, 3, 4: the search wraps and
        // tries the current page last. A match has to lie within one text item.
        const int page = (start - 1 + step) % FShown.count();
        for (const TfrDisplayItem &item : FShown.pages[page].items)
            if (item.kind == TfrDisplayItem::Text && item.text.contains(text, Qt::CaseInsensitive)) {
                showPage(page + 1);
                return true;
            }
    }
    return false;
}

int TfrPreviewForm::viewAt(const QPoint &stripPoint) const
{
    const auto rects = FStrip->pageRects();
    for (int i = 0; i < rects.size(); ++i) {
        if (!rects[i].contains(stripPoint))
            continue;
        // Strip pixels to page points: with the page's corner at (10,10) and a scale of 2, a click
        // at (210,110) is (100,50) on the page.
        const QPointF onPage = (QPointF(stripPoint) - rects[i].topLeft()) / FStrip->scale;
        const auto &items = FShown.pages[i].items;
        // Backwards, because the item painted last lies on top. Items with handle 0 are passed
        // over, so a view beneath them can still be hit.
        for (auto it = items.crbegin(); it != items.crend(); ++it)
            if (it->viewHandle && it->rect.contains(onPage))
                return it->viewHandle;
    }
    return 0;
}

void TfrPreviewForm::objectClicked(const QPoint &stripPoint)
{
    const int handle = viewAt(stripPoint);
    if (!handle || !FReport || !FReport->Events.OnObjectClick)
        return;
    // Only views of this report: a loaded prepared report may name objects that are gone.
    auto *view = qobject_cast<TfrView *>(TfrHandles::find(handle));
    // The cast gives null for an object that is not a view, and Owns() keeps another report's view
    // from reaching this report's handler.
    if (view && FReport->Owns(view))
        FReport->Events.OnObjectClick(view);
}

void TfrPreviewForm::saveAs()
{
    QStringList filters{QStringLiteral("Prepared report (*.frp)"), QStringLiteral("PDF file (*.pdf)")};
    const QList<TfrExportFilter *> exports = TfrExportFilter::Available();
    for (TfrExportFilter *f : exports)
        filters << QStringLiteral("%1 (*.%2)").arg(f->Description(), f->Extension());
    QString chosen;
    const QString fileName = QFileDialog::getSaveFileName(this, QStringLiteral("Save report"), QString(),
                                                          filters.join(QLatin1String(";;")), &chosen);
    if (fileName.isEmpty())
        return;
    try {
        // The chosen filter decides the format, not the typed extension. Entries 0 and 1 are
        // fixed, so index 4 means exports[2]; this breaks if the fixed entries change without the
        // offset. A filter text that is not found gives -1 and saves a prepared report.
        const int index = int(filters.indexOf(chosen));
        if (index == 1) {
            ReportOutput::writePdf(FShown, fileName);
        } else if (index >= 2) {
            exports[index - 2]->ExportToFile(FShown, fileName);
        } else {
            QFile file(fileName);
            if (!file.open(QIODevice::WriteOnly) || file.write(FShown.save()) < 0)
                throw EReportError(QStringLiteral("Cannot write the file \"%1\": %2").arg(fileName, file.errorString()));
        }
    } catch (const EReportError &e) {
        QMessageBox::critical(this, windowTitle(), e.message());
    }
}

void TfrPreviewForm::load()
{
    const QString fileName = QFileDialog::getOpenFileName(this, QStringLiteral("Open prepared report"), QString(),
                                                          QStringLiteral("Prepared report (*.frp)"));
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw EReportError(QStringLiteral("Cannot read the file \"%1\": %2").arg(fileName, file.errorString()));
        // On damaged input this throws before FShown changes, so the preview goes on showing the
        // former pages.
        FShown.load(file.readAll());
    } catch (const EReportError &e) {
        QMessageBox::critical(this, windowTitle(), e.message());
        return;
    }
    // The new first page may have another size, so the same zoom has to be worked out again; this
    // also lays out the strip and updates the page count.
    setZoom(FZoom);
}

void TfrPreviewForm::printReport()
{
    QPrintDialog dialog(&printer(), this);
    dialog.setMinMax(1, qMax(1, FShown.count()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Pages 2 to 4 become "2-4". Any other choice in the dialog leaves the range empty, which
    // selects all pages.
    QString range;
    if (printer().printRange() == QPrinter::PageRange)
        range = QStringLiteral("%1-%2").arg(printer().fromPage()).arg(printer().toPage());
    if (!ReportOutput::print(FShown, printer(), range, printer().copyCount(), printer().collateCopies()))
        QMessageBox::critical(this, windowTitle(), QStringLiteral("The printer could not start printing."));
}

void TfrPreviewForm::pageSetup()
{
    QPageSetupDialog dialog(&printer(), this);
    // The result is not needed: on acceptance the dialog stores the settings in the shared
    // printer, where printReport() picks them up.
    dialog.exec();
}

void ShowPreparedReport(TfrReport &report, QWidget *parent)
{
    auto *form = new TfrPreviewForm(&report, parent);
    // exec() returns only once the dialog is closed, so the form can be deleted right after it.
    // show() returns at once, so there the form has to delete itself on closing; setting that
    // attribute in the modal branch too would delete it twice.
    if (report.ModalPreview) {
        form->exec();
        delete form;
    } else {
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
    }
}
