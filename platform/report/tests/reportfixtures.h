/*
 * Builds a small three-level sales report together with the tables that feed it. SalesData holds
 * the linked tables, and salesReport lays out the bands and resolves each band's DataSet name
 * through SalesData::find. The report refers to the data without owning it, so the SalesData must
 * be created first and outlive the report. The table rows and band heights together fix the totals
 * and page breaks, so changing either changes the output.
 */
#pragma once
// Small reports for the engine's tests, the exports' golden files and the benchmark.

#include "platform/report/reportobjects.h"
#include "platform/report/tests/tabledata.h"

#include <memory>

// A band with one memo over its whole height, named after the band ("MD" gets "MDMemo"); no memo
// for a null text.
inline TfrBand *addBand(TfrPage *page, const char *name, TfrBand::TBandType type, double height, const char *memo)
{
    // The page given here is what ties the band to the report; no later call adds it.
    auto *band = new TfrBand(page);
    band->SetName(QString::fromUtf8(name));
    band->BandType = type;
    band->Height = height;
    if (memo) {
        auto *view = new TfrMemoView;
        view->SetName(band->Name() + QStringLiteral("Memo"));
        view->Width = 200;
        view->Height = height;
        view->SetMemoText(QString::fromUtf8(memo));
        band->AddView(view);
    }
    return band;
}

// Customers, their orders and the orders' items.
struct SalesData {
    // Column names come first, then the rows; all values are text.
    TableSource customers{{"Id", "Name"}, {{"1", "Ann"}, {"2", "Bob"}}};
    TableSource orders{{"Customer", "No"}, {{"1", "10"}, {"1", "11"}, {"2", "20"}}};
    TableSource items{{"Order", "Item", "Amount"},
                      {{"10", "pen", "5"}, {"10", "ink", "7"}, {"11", "pad", "3"}, {"20", "cup", "4"}, {"20", "mug", "6"},
                       {"20", "jar", "1"}}};
    SalesData()
    {
        // The column of the followed table comes first, then this table's own: customer 1 has
        // orders 10 and 11, and order 10 has pen and ink.
        orders.follow(&customers, QStringLiteral("Id"), QStringLiteral("Customer"));
        items.follow(&orders, QStringLiteral("No"), QStringLiteral("Order"));
    }
    // Names are matched exactly, case included; an unknown one gives null.
    TfrDataSource *find(const QString &name)
    {
        if (name == QLatin1String("Customers"))
            return &customers;
        if (name == QLatin1String("Orders"))
            return &orders;
        if (name == QLatin1String("Items"))
            return &items;
        return nullptr;
    }
};

// Three levels on pages of 200 points (margins 10, page footer 20): two pages.
inline std::unique_ptr<TfrReport> salesReport(SalesData &data)
{
    auto report = std::make_unique<TfrReport>();
    // Captures data by reference, so it is still used whenever the report looks up a source.
    report->OnFindDataSource = [&data](const QString &name) { return data.find(name); };
    // A new report already has one page, so none is added.
    TfrPage *page = report->Pages().first();
    // The margins, page header and page footer leave 200 - 20 - 10 - 20 = 150 points per page. The
    // other bands need 270: title 20, customers 40, orders 60, items 60, their footers 30, 20 and
    // 20, and summary 20. That takes two pages.
    page->Height = 200;
    page->Width = 300;
    page->LeftMargin = page->TopMargin = page->RightMargin = page->BottomMargin = 10;
    addBand(page, "Title", TfrBand::btReportTitle, 20, "Sales");
    addBand(page, "PageHeader", TfrBand::btPageHeader, 10, "Header");
    addBand(page, "Customer", TfrBand::btMasterData, 20, "[Customers.\"Name\"]")->DataSet = QStringLiteral("Customers");
    addBand(page, "Order", TfrBand::btDetailData, 20, "Order [No]")->DataSet = QStringLiteral("Orders");
    addBand(page, "Item", TfrBand::btSubDetailData, 10, "[LINE#]. [Item] [Amount]")->DataSet = QStringLiteral("Items");
    // The amounts per order are 12 (5 + 7), 3 and 11 (4 + 6 + 1).
    addBand(page, "ItemFooter", TfrBand::btSubDetailFooter, 10, "Order total [SUM([Amount])]");
    addBand(page, "OrderFooter", TfrBand::btDetailFooter, 10, "Orders: [COUNT()]");
    addBand(page, "CustomerFooter", TfrBand::btMasterFooter, 20, "Customers [COUNT()]");
    // All six items together come to 26.
    addBand(page, "Summary", TfrBand::btReportSummary, 20, "Grand [SUM([Amount], Item)]");
    addBand(page, "PageFooter", TfrBand::btPageFooter, 20, "Page [PAGE#] of [TOTALPAGES]");
    return report;
}
