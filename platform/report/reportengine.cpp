// Preparation: runs a report's pages over their data and leaves one display list per output page.
//
// Per report page: the title (first output page only), then on every output page the page header
// and the column header; then the master level (header, each record's data band followed by its
// detail level, footer), each level the same way down to subdetail; then the summary. The page
// footer stands at the bottom of every output page. A band that no longer fits moves to the next
// column, or to a new page; a band with NewPageAfter breaks the page before the next band prints.
//
// Aggregates (SUM, COUNT) are bound to a data band before the run: the band named as their second
// argument, else the data band of the footer they stand in, else the master data band. Each record
// of that band adds to them; a footer's are cleared once the footer has printed, a page footer's
// at each new page.
//
// A report that uses TOTALPAGES (or asks for DoublePass) runs twice: the first pass counts the
// pages with FinalPass false, the second prints with the count known.
#include "platform/report/reportdata.h"
#include "platform/report/reportexpr.h"
#include "platform/report/reportobjects.h"
#include "platform/report/reportprepared.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <memory>

namespace reportengine_p {
namespace {

// The running state of one SUM or COUNT call. Both numbers are kept whichever function it is, and
// aggregateValue picks one; source decides when they grow, owner when they go back to zero.
struct Aggregate {
    TfrBand *source = nullptr;  // the data band whose records count
    TfrBand *owner = nullptr;   // the band the call stands in
    double sum = 0;
    int count = 0;
};

// One running data level. runLevel appends it before the first record and removes it on the way
// out, so the last entry is the innermost level and findField searches from the back.
struct Level {
    TfrBand *data = nullptr;
    TfrDataSource *source = nullptr;
    // Records begun so far: 0 before the first, 1 while the first one prints.
    int line = 0;
};

// One pass over the report. Expressions call back into it through TfrExprScope, so a name's value
// depends on where the run stands: the current records, the band being printed and the page
// number. Page numbers and parsed expressions carry on from one report page to the next, so each
// pass needs an Engine of its own.
class Engine final : public TfrExprScope {
public:
    Engine(TfrReport &report, int totalPages) : r(report), totalPages(totalPages) {}

    // Runs every page of the report; false when it was terminated.
    bool run(QList<TfrPreparedPage> &out)
    {
        pages = &out;
        // Read once, so DATE and TIME are the same on each output page of the pass.
        now = QDateTime::currentDateTime();
        for (TfrPage *p : r.Pages()) {
            page = p;
            bindAggregates();
            if (!runPage())
                return false;
        }
        return true;
    }

    // ---- Names and functions ------------------------------------------------------------------
    QVariant nameValue(const QString &name) override
    {
        // The host comes first and can override even PAGE# or a field; leaving the value invalid
        // passes the name on to the built-in names, then the fields, then the variables. A field
        // therefore hides a variable of the same name.
        if (r.Events.OnGetValue) {
            QVariant v;
            r.Events.OnGetValue(name, v);
            if (v.isValid())
                return v;
        }
        const QString upper = name.toUpper();
        if (upper == QLatin1String("PAGE#"))
            return double(pageNo);
        if (upper == QLatin1String("TOTALPAGES"))
            return double(totalPages);
        if (upper == QLatin1String("LINE#"))
            return double(currentLine());
        if (upper == QLatin1String("DATE"))
            return QLocale().toString(now.date(), QLocale::ShortFormat);
        if (upper == QLatin1String("TIME"))
            return QLocale().toString(now.time(), QLocale::ShortFormat);
        TfrDataSource *source = nullptr;
        QString field;
        if (findField(name, source, field))
            return source->DisplayText(field);
        if (const TfrVariable *variable = r.FindVariable(name))
            return variableValue(*variable);
        throw EReportError(QStringLiteral("Unknown name \"%1\" in a report expression").arg(name));
    }

    // A field is asked directly, without OnGetValue. Any other name counts as null when its value
    // is invalid or reads as empty text, and an unknown one still throws from nameValue.
    bool nameIsNull(const QString &name) override
    {
        TfrDataSource *source = nullptr;
        QString field;
        if (findField(name, source, field))
            return source->IsNull(field);
        const QVariant v = nameValue(name);
        return !v.isValid() || ReportExpr::toText(v).isEmpty();
    }

    QVariant aggregateValue(const TfrExprNode &call) override
    {
        // The key is the address of the call's node, so only the parse that bindAggregates walked
        // is found. A call it did not bind, such as one inside a variable's expression, gives 0.
        const auto it = aggregates.constFind(&call);
        if (it == aggregates.constEnd())
            return 0.0;
        return call.text == QLatin1String("COUNT") ? double(it->count) : it->sum;
    }

    QVariant userFunction(const QString &name, const QVariant &p1, const QVariant &p2, const QVariant &p3) override
    {
        QVariant value;
        if (!r.Events.OnUserFunction)
            throw EReportError(QStringLiteral("Unknown function \"%1\" in a report expression").arg(name));
        r.Events.OnUserFunction(name, p1, p2, p3, value);
        return value;
    }

private:
    TfrReport &r;
    int totalPages;
    QList<TfrPreparedPage> *pages = nullptr;
    QDateTime now;
    TfrPage *page = nullptr;
    int pageNo = 0;
    // y is where the next band goes and colTop where the page's columns start. colX and colWidth
    // describe the current column, or the full printable width while the title and page header
    // print.
    double y = 0, colTop = 0, colX = 0, colWidth = 0;
    int column = 0;
    bool breakPending = false;
    bool firstPageOfReportPage = true;
    QList<Level> levels;
    TfrBand *printing = nullptr;
    // The shared pointers keep each parse at a fixed address. Evaluating a variable can add
    // entries while an outer expression is still running, and a growing hash must move neither
    // that expression nor the nodes that serve as keys in aggregates.
    QHash<QString, std::shared_ptr<TfrExpression>> expressions;
    QHash<const TfrExprNode *, Aggregate> aggregates;
    QSet<QString> evaluating;

    // ---- Data ---------------------------------------------------------------------------------
    TfrDataSource *dataSource(const QString &name) const
    {
        // An empty name and an unset host callback both give no data set; runLevel turns that into
        // an error only when the band names one.
        return name.isEmpty() || !r.OnFindDataSource ? nullptr : r.OnFindDataSource(name);
    }

    // "DS.\"F\"", "DS.F" or "F" (a field of the data sets in use, innermost first).
    bool findField(const QString &name, TfrDataSource *&source, QString &field) const
    {
        // The split is at the first dot: DS."F" gives the data set DS and the field F. A name that
        // starts with a quote is a plain field even with a dot inside. Read source only after a
        // true result, since a failed search can leave it changed.
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (dot > 0 && !name.startsWith(QLatin1Char('"'))) {
            source = dataSource(name.left(dot));
            field = name.mid(dot + 1);
            if (field.size() >= 2 && field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"')))
                field = field.mid(1, field.size() - 2);
            return source && source->HasField(field);
        }
        field = name;
        if (field.size() >= 2 && field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"')))
            field = field.mid(1, field.size() - 2);
        for (int i = int(levels.size()) - 1; i >= 0; --i) {
            if (levels[i].source && levels[i].source->HasField(field)) {
                source = levels[i].source;
                return true;
            }
        }
        // When no running level has the field, as in a title printed before the data, the first
        // band of the page whose data set has it supplies the value from the record that set
        // stands on.
        for (TfrBand *band : page->Bands()) {
            source = dataSource(band->DataSet);
            if (source && source->HasField(field))
                return true;
        }
        return false;
    }

    int currentLine() const
    {
        // LINE# counts in the level of the band being printed: the third detail under the second
        // master record gives 3. A band whose level is not running gets the outermost level's
        // line, 2 in this example, or 0 while no level runs.
        const int level = printing ? printing->Level() : 0;
        for (const Level &l : levels)
            if (l.data->Level() == level)
                return l.line;
        return levels.isEmpty() ? 0 : levels.first().line;
    }

    // A variable's expression where the name is used; one that needs its own value would never end.
    QVariant variableValue(const TfrVariable &variable)
    {
        if (variable.Value.trimmed().isEmpty())
            return QVariant();
        const QString key = variable.Name.toUpper();
        // With A defined as B+1 and B as A, evaluating A enters A, then B, and the second request
        // for A throws here instead of recursing without end.
        if (evaluating.contains(key))
            throw EReportError(QStringLiteral("The report variable \"%1\" refers to itself").arg(variable.Name));
        evaluating.insert(key);
        // Takes the name out again even when the evaluation throws; otherwise a later, harmless
        // use would be reported as a self-reference.
        struct Leave {
            QSet<QString> &set;
            QString key;
            ~Leave() { set.remove(key); }
        } leave{evaluating, key};
        return expression(nullptr, variable.Value).evaluate(*this);
    }

    // ---- Expressions --------------------------------------------------------------------------
    // One parse per band and text: the same text in two bands holds two aggregates of its own.
    TfrExpression &expression(const TfrBand *band, const QString &text)
    {
        // The newline keeps the band's number and the text apart: band 12 with the text 3+1 and
        // band 123 with the text +1 would otherwise share one key.
        auto &slot = expressions[QString::number(quintptr(band)) + QLatin1Char('\n') + text];
        if (!slot)
            slot = std::make_shared<TfrExpression>(text);
        return *slot;
    }

    QString expandLine(const QString &line)
    {
        const QStringList parts = ReportExpr::splitLine(line);
        QString out;
        // Plain text stands at the even positions and expressions at the odd ones, so of three
        // parts 0 and 2 are copied and 1 is evaluated. The parse is looked up under the printing
        // band, the same key bindAggregates used, or its totals would not be found.
        for (qsizetype i = 0; i < parts.size(); ++i)
            out += (i % 2 == 0) ? parts[i] : ReportExpr::toText(expression(printing, parts[i]).evaluate(*this));
        return out;
    }

    TfrBand *bandOf(TfrBand::TBandType type) const { return page->FindBand(type); }

    TfrBand *dataBandOfLevel(int level) const
    {
        // Level 4 gives null, which is what ends the recursion of runLevel below the subdetail.
        static const TfrBand::TBandType types[] = {TfrBand::btMasterData, TfrBand::btDetailData,
                                                   TfrBand::btSubDetailData};
        return level >= 1 && level <= 3 ? bandOf(types[level - 1]) : nullptr;
    }

    // Walks the memos of the current report page with the same splitting and the same expression
    // cache as expandLine, so the call nodes bound here are the ones evaluated later. It has to
    // run before runPage, because accumulate counts records only for calls already in the table.
    // Refilling the table also starts the totals of each report page at zero.
    void bindAggregates()
    {
        aggregates.clear();
        for (TfrBand *band : page->Bands()) {
            for (TfrView *view : band->Views()) {
                auto *memo = qobject_cast<TfrMemoView *>(view);
                if (!memo)
                    continue;
                for (const QString &line : memo->Memo) {
                    const QStringList parts = ReportExpr::splitLine(line);
                    for (qsizetype i = 1; i < parts.size(); i += 2) {
                        TfrExpression &e = expression(band, parts[i]);
                        for (const TfrExprNode *call : e.aggregates()) {
                            Aggregate a;
                            a.owner = band;
                            // SUM has its value first and the band second, COUNT has the band
                            // first: SUM(Amount, Band1) names it at index 1, COUNT(Band1) at index
                            // 0. An argument there that is not a plain name is ignored and the
                            // defaults below apply.
                            const size_t bandArg = call->text == QLatin1String("SUM") ? 1 : 0;
                            if (call->args.size() > bandArg && call->args[bandArg]->kind == TfrExprNode::Name) {
                                auto *named = qobject_cast<TfrBand *>(r.FindObject(call->args[bandArg]->text));
                                if (!named || !named->IsData())
                                    throw EReportError(QStringLiteral("\"%1\" names no data band")
                                                           .arg(call->args[bandArg]->text));
                                a.source = named;
                            } else if (band->IsData()) {
                                a.source = band;
                            } else if (band->Level() > 0) {
                                // This may be null when the page has no data band of that level;
                                // the call then stays at zero, since no record's band matches it.
                                a.source = dataBandOfLevel(band->Level());
                            } else {
                                a.source = dataBandOfLevel(1);
                            }
                            aggregates.insert(call, a);
                        }
                    }
                }
            }
        }
    }

    // Runs once per record before its band prints, so a total inside the data band includes the
    // current record: amounts of 10, 20 and 30 show 10, 30 and 60. Evaluating an argument may add
    // to expressions but never to aggregates, which keeps the iterator valid.
    void accumulate(TfrBand *data)
    {
        for (auto it = aggregates.begin(); it != aggregates.end(); ++it) {
            if (it->source != data)
                continue;
            const TfrExprNode &call = *it.key();
            ++it->count;
            if (call.text == QLatin1String("SUM") && !call.args.empty())
                it->sum += ReportExpr::toNumber(TfrExpression::evaluate(*call.args[0], *this));
        }
    }

    // Clears by the band the call stands in, not by the band it counts, so a page footer and a
    // master footer can total the same records independently.
    void resetAggregates(TfrBand *owner)
    {
        for (Aggregate &a : aggregates)
            if (a.owner == owner) {
                a.sum = 0;
                a.count = 0;
            }
    }

    // ---- Pages and columns --------------------------------------------------------------------
    double footerHeight() const
    {
        TfrBand *f = bandOf(TfrBand::btPageFooter);
        // A hidden footer reserves nothing, which leaves its space to the other bands.
        return f && f->Visible ? f->Height : 0;
    }

    double bottom() const { return page->Height - page->BottomMargin - footerHeight(); }

    double defaultColumnWidth() const
    {
        const int cols = qMax(1, page->Columns);
        // A printable width of 190 with three columns and a gap of 5 gives (190 - 10) / 3 = 60,
        // and makeRoom then moves colX by 65 per column.
        return (page->PrintableRect().width() - page->ColumnGap * (cols - 1)) / cols;
    }

    bool terminated() const { return r.Terminated; }

    // The order matters: the number is raised before a hook or band can read it, and the page is
    // appended before the title prints, because emitBand writes into the last page of the list.
    void startPage()
    {
        ++pageNo;
        colTop = page->TopMargin;
        TfrPreparedPage p;
        p.size = QSizeF(page->Width, page->Height);
        pages->append(p);
        y = page->TopMargin;
        column = 0;
        colX = page->LeftMargin;
        colWidth = page->PrintableRect().width();
        if (r.Events.OnBeginPage)
            r.Events.OnBeginPage(pageNo);
        // The title and the headers are placed without makeRoom, which could otherwise start
        // another page from inside this one.
        if (firstPageOfReportPage) {
            firstPageOfReportPage = false;
            if (TfrBand *title = bandOf(TfrBand::btReportTitle))
                place(title, false);
        }
        if (TfrBand *header = bandOf(TfrBand::btPageHeader))
            place(header, false);
        startColumns();
    }

    void startColumns()
    {
        // Later columns of this page start at this height, below the title and page header, and
        // each prints its own column header.
        colTop = y;
        column = 0;
        colX = page->LeftMargin;
        beginColumn();
    }

    void beginColumn()
    {
        colWidth = page->Columns > 1 ? defaultColumnWidth() : page->PrintableRect().width();
        if (page->Columns > 1) {
            if (r.Events.OnPrintColumn)
                r.Events.OnPrintColumn(column + 1, colWidth);
        }
        if (TfrBand *header = bandOf(TfrBand::btColumnHeader))
            place(header, false);
    }

    void endPage()
    {
        if (TfrBand *cf = bandOf(TfrBand::btColumnFooter))
            place(cf, false);
        // The page footer bypasses place: its position is fixed whatever y has reached, it starts
        // at the left margin, and its NewPageAfter is not looked at. With a page height of 297, a
        // bottom margin of 10 and a footer of 15 its top is 272, the same limit bottom() sets for
        // the other bands.
        if (TfrBand *footer = bandOf(TfrBand::btPageFooter); footer && footer->Visible) {
            y = page->Height - page->BottomMargin - footer->Height;
            colX = page->LeftMargin;
            if (r.Events.OnBeginBand)
                r.Events.OnBeginBand(footer);
            emitBand(footer, page->PrintableRect().width());
            if (r.Events.OnEndBand)
                r.Events.OnEndBand(footer);
            resetAggregates(footer);
        }
        if (r.Events.OnEndPage)
            r.Events.OnEndPage(pageNo);
        if (r.Events.OnProgress)
            r.Events.OnProgress(pageNo);
    }

    void newPage()
    {
        endPage();
        startPage();
    }

    // Makes room for a band of that height: the next column, else a new page.
    void makeRoom(TfrBand *band)
    {
        if (breakPending) {
            // Cleared before newPage, so that a break requested by a band printed during the page
            // change is kept for the next band.
            breakPending = false;
            newPage();
        }
        // The tolerance absorbs rounding in the summed heights: three bands of 0.1 add up to
        // slightly more than 0.3 and must still fit into 0.3. At the top of a column moving on
        // gains nothing, so a band too tall for the page prints there instead of leaving an empty
        // page before it.
        if (y + band->Height <= bottom() + 1e-6 || y <= colTop + 1e-6)
            return;
        // Only bands that belong to a level move to the next column; others go to a new page. With
        // two columns, column 0 can move on (1 < 2) and column 1 cannot.
        const bool columnBand = band->Level() > 0 || band->IsData();
        if (columnBand && column + 1 < page->Columns) {
            // The column footer closes the old column, so it is placed before colX and y change.
            if (TfrBand *cf = bandOf(TfrBand::btColumnFooter))
                place(cf, false);
            colX += colWidth + page->ColumnGap;
            ++column;
            y = colTop;
            if (r.Events.OnBeginColumn)
                r.Events.OnBeginColumn(band);
            beginColumn();
            return;
        }
        newPage();
    }

    // Prints a band at the current place (making room first unless told not to).
    void place(TfrBand *band, bool room = true)
    {
        // A hidden band takes no height, calls no hooks and requests no page break.
        if (!band->Visible)
            return;
        if (room)
            makeRoom(band);
        if (r.Events.OnBeginBand)
            r.Events.OnBeginBand(band);
        emitBand(band, colWidth);
        y += band->Height;
        if (r.Events.OnEndBand)
            r.Events.OnEndBand(band);
        // The break is only noted here and carried out by the next makeRoom, so a band with
        // nothing after it leaves no empty page behind.
        if (band->NewPageAfter)
            breakPending = true;
    }

    void emitBand(TfrBand *band, double width)
    {
        Q_UNUSED(width);
        // While a band prints, printing gives currentLine its level and expandLine its cache key.
        // Putting the previous value back leaves it null between bands.
        TfrBand *previous = printing;
        printing = band;
        TfrPreparedPage &out = pages->last();
        for (TfrView *view : band->Views()) {
            if (!view->Visible)
                continue;
            auto *memo = qobject_cast<TfrMemoView *>(view);
            QStringList lines = memo ? memo->Memo : QStringList();
            if (r.Events.OnBeforePrint)
                r.Events.OnBeforePrint(lines, view);
            // The handler may have hidden or freed the view.
            if (!band->Views().contains(view) || !view->Visible)
                continue;
            // View positions are relative to the band: a view at (5, 2) in a band printed at colX
            // 10 and y 40 lands at (15, 42). A memo's item starts with the template text, which
            // the expanded lines replace below.
            TfrDisplayItem item = templateDisplayItem(*view, view->Rect().translated(colX, y));
            item.viewHandle = view->Handle();
            item.viewName = view->Name();
            item.bandName = band->Name();
            if (memo) {
                QStringList expanded;
                for (const QString &line : lines)
                    expanded << expandLine(line);
                item.text = expanded.join(QLatin1Char('\n'));
            } else if (auto *picture = qobject_cast<TfrPictureView *>(view)) {
                if (!picture->DataField.isEmpty()) {
                    TfrDataSource *source = nullptr;
                    QString field;
                    // The template's own picture is dropped first, so an unknown, null or non-blob
                    // field prints no picture rather than the one stored in the design.
                    item.picture.clear();
                    if (findField(picture->DataField, source, field) && !source->IsNull(field) && source->IsBlob(field))
                        item.picture = source->BlobData(field);
                }
                // A picture without content is left out unless it has a frame, which still prints
                // as an empty box.
                if (item.picture.isEmpty() && !item.frame)
                    continue;
            }
            out.items.append(item);
        }
        printing = previous;
    }

    // ---- Levels -------------------------------------------------------------------------------
    bool runPage()
    {
        firstPageOfReportPage = true;
        // A break left over from the last band of the previous report page is dropped, since
        // startPage opens a new output page anyway.
        breakPending = false;
        startPage();
        if (terminated())
            return false;
        // A stop returns before endPage, so the last output page then has no page footer.
        if (!runLevel(1))
            return false;
        if (TfrBand *summary = bandOf(TfrBand::btReportSummary))
            place(summary);
        endPage();
        return !terminated();
    }

    // Prints one level and, by calling itself for each record, the levels below it. The result is
    // false only when the run was terminated; a level without a data band has nothing to print and
    // counts as success.
    bool runLevel(int level)
    {
        TfrBand *data = dataBandOfLevel(level);
        if (!data)
            return true;
        static const TfrBand::TBandType headers[] = {TfrBand::btMasterHeader, TfrBand::btDetailHeader,
                                                     TfrBand::btSubDetailHeader};
        static const TfrBand::TBandType footers[] = {TfrBand::btMasterFooter, TfrBand::btDetailFooter,
                                                     TfrBand::btSubDetailFooter};
        TfrBand *header = bandOf(headers[level - 1]);
        TfrBand *footer = bandOf(footers[level - 1]);
        TfrDataSource *source = dataSource(data->DataSet);
        // A band without a data set name is allowed and repeats by count alone; a name that finds
        // nothing is an error.
        if (!data->DataSet.isEmpty() && !source)
            throw EReportError(QStringLiteral("The data set \"%1\" of the band \"%2\" is not available")
                                   .arg(data->DataSet, data->Name()));

        levels.append(Level{data, source, 0});
        // Removes the level on every way out, a throw included, so the caller finds its own level
        // last again.
        struct Pop {
            QList<Level> &l;
            ~Pop() { l.removeLast(); }
        } pop{levels};

        QString mark;
        // The mark is the record the data set stands on after Init. The range starts there, ends
        // there or both, and the cursor returns to it afterwards.
        const bool needMark = source && (data->RangeBegin == TfrBand::rbCurrent || data->RangeEnd == TfrBand::reCurrent);
        if (source) {
            source->Init();
            if (needMark)
                mark = source->GetBookmark();
            if (data->RangeBegin == TfrBand::rbCurrent)
                source->GotoBookmark(mark);
            else
                source->First();
        }
        auto more = [&]() {
            if (data->RangeEnd == TfrBand::reCount && levels.last().line >= data->RangeEndCount)
                return false;
            if (!source)
                return data->RangeEnd == TfrBand::reCount || levels.last().line == 0;
            return !source->Eof();
        };
        bool ok = true;
        // A level without records prints neither its header nor its footer.
        if (more()) {
            if (header) {
                resetAggregates(header);
                place(header);
            }
            // Totals inside the data band start again each time the level runs, so a detail band's
            // begin at zero for each master record.
            resetAggregates(data);
            while (more()) {
                // The line and the totals move on before the band prints, because its memos may
                // show both.
                ++levels.last().line;
                accumulate(data);
                // The details of the record keep it together with its data band where they fit.
                place(data);
                // The lower levels run before Next, while this level's cursor is still on the
                // record they belong to. Termination is checked on both sides, so a stop during
                // the band or its details ends the loop without a further record.
                if (terminated() || !runLevel(level + 1) || terminated()) {
                    ok = false;
                    break;
                }
                // The comparison follows the printing, so the marked record is the last one
                // included.
                if (source && data->RangeEnd == TfrBand::reCurrent) {
                    const QString here = source->GetBookmark();
                    const bool atMark = source->BookmarksEqual(here, mark);
                    source->FreeBookmark(here);
                    if (atMark)
                        break;
                }
                if (source)
                    source->Next();
            }
            if (ok && footer) {
                // Printed first and cleared afterwards: the footer needs the totals, and the next
                // run of the level has to start from zero.
                place(footer);
                resetAggregates(footer);
            }
        }
        // Reached after a stop as well, so the cursor is put back and Finish still follows Init.
        if (source) {
            if (needMark) {
                source->GotoBookmark(mark);
                source->FreeBookmark(mark);
            }
            source->Finish();
        }
        return ok && !terminated();
    }
};

} // namespace
} // namespace reportengine_p

bool TfrReport::PrepareReport()
{
    // A flag left from an earlier stopped run would end this one at its first check.
    Terminated = false;
    FCurrentView.clear();
    QList<TfrPreparedPage> pages;
    int total = 0;
    bool twoPasses = DoublePass;
    if (!twoPasses) {
        // A look through the memos alone tells whether TOTALPAGES is used.
        for (TfrPage *page : Pages())
            for (TfrBand *band : page->Bands())
                for (TfrView *view : band->Views())
                    if (auto *memo = qobject_cast<TfrMemoView *>(view))
                        for (const QString &line : memo->Memo) {
                            const QStringList parts = ReportExpr::splitLine(line);
                            for (qsizetype i = 1; i < parts.size(); i += 2)
                                if (TfrExpression(parts[i]).usesName(QStringLiteral("TOTALPAGES")))
                                    twoPasses = true;
                        }
    }
    if (twoPasses) {
        FinalPass = false;
        // TOTALPAGES reads 0 in this pass. A separate Engine keeps its page numbers and totals out
        // of the second pass. The document, page and band hooks run in both passes, and FinalPass
        // tells their handlers which one it is.
        reportengine_p::Engine first(*this, 0);
        if (Events.OnBeginDoc)
            Events.OnBeginDoc();
        const bool ok = first.run(pages);
        if (Events.OnEndDoc)
            Events.OnEndDoc();
        // When the counting pass is stopped, its pages become the result and the second pass does
        // not run.
        if (!ok) {
            FPrepared->pages = pages;
            return false;
        }
        // Seven pages here make TOTALPAGES 7 in the second pass. The list is emptied because run
        // appends to it.
        total = int(pages.size());
        pages.clear();
    }
    FinalPass = true;
    reportengine_p::Engine engine(*this, total);
    if (Events.OnBeginDoc)
        Events.OnBeginDoc();
    const bool ok = engine.run(pages);
    if (Events.OnEndDoc)
        Events.OnEndDoc();
    FPrepared->pages = pages;
    return ok;
}

// Prepares the reports in order and joins their pages into one list: 3 pages and then 2 give 5.
// Each report runs on an Engine of its own, so PAGE# starts again at 1 and TOTALPAGES counts that
// report alone. With no reports the result is true and the list empty.
bool TfrCompositeReport::PrepareReport()
{
    Terminated = false;
    QList<TfrPreparedPage> pages;
    bool ok = true;
    if (Events.OnBeginDoc)
        Events.OnBeginDoc();
    for (TfrReport *report : Reports()) {
        // Either the report's own stop or the composite's flag ends the loop, but the pages made
        // so far are added before the check and so are kept.
        ok = report->PrepareReport() && !Terminated;
        pages += report->Prepared().pages;
        if (!ok)
            break;
    }
    if (Events.OnEndDoc)
        Events.OnEndDoc();
    Prepared().pages = pages;
    return ok;
}

// Describes a view as it stands in the template, with memo text not yet expanded; emitBand starts
// from this item and fills in the data. A view of none of the four classes keeps the default kind
// and gets only its rectangle, frame and color.
TfrDisplayItem templateDisplayItem(const TfrView &view, const QRectF &rect)
{
    TfrDisplayItem item;
    item.rect = rect;
    item.frame = view.Frame;
    item.color = view.Color;
    if (auto *memo = qobject_cast<const TfrMemoView *>(&view)) {
        item.kind = TfrDisplayItem::Text;
        item.text = memo->Memo.join(QLatin1Char('\n'));
        item.alignment = int(memo->Alignment);
        item.fontSize = memo->FontSize;
        item.bold = memo->FontBold;
        item.fontName = memo->FontName;
        item.wordWrap = memo->WordWrap;
    } else if (auto *picture = qobject_cast<const TfrPictureView *>(&view)) {
        item.kind = TfrDisplayItem::Picture;
        item.picture = picture->Picture;
    } else if (auto *line = qobject_cast<const TfrLineView *>(&view)) {
        item.kind = TfrDisplayItem::Line;
        item.lineWidth = line->LineWidth;
    } else if (auto *box = qobject_cast<const TfrRectView *>(&view)) {
        item.kind = TfrDisplayItem::Rect;
        item.lineWidth = box->LineWidth;
    }
    return item;
}
