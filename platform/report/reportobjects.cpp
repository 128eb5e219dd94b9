/*
 * Keeps the object model of a report: a report owns pages, pages own bands and bands own views,
 * all through Qt parent links, so deleting an object deletes what is under it. Each object takes a
 * number from one process-wide table when constructed and gives it back when destroyed, so it can
 * be referred to by an integer. Properties are read and written as text through Qt's meta-object
 * data. The lists of pages, bands and views are gathered from the children on each call and not
 * stored.
 */
#include "platform/report/reportobjects.h"

#include "platform/report/reportprepared.h"

#include <QHash>
#include <QMetaEnum>
#include <QMetaProperty>

#include <cmath>
#include <limits>

namespace reportobjects_p {
namespace {

// Guarded pointers make an entry read as null once its object is gone. The counter starts above
// 1000 because find treats lower numbers as no handle.
struct HandleTable {
    QHash<int, QPointer<QObject>> live;
    int next = 1001;
    std::function<int()> allocator;
};

HandleTable &handleTable()
{
    static HandleTable table;
    return table;
}

QString numberText(double value)
{
    return QString::number(value, 'g', 15);
}

} // namespace
} // namespace reportobjects_p

// ---- Handles --------------------------------------------------------------------------------------

void TfrHandles::setAllocator(std::function<int()> allocator)
{
    // Affects later objects only; handles already given out stay. An empty function goes back to
    // the counter. An allocator must return numbers above 1000, or find won't reach the object,
    // and distinct ones, since insert replaces an entry with the same number.
    reportobjects_p::handleTable().allocator = std::move(allocator);
}

int TfrHandles::acquire(QObject *object)
{
    auto &table = reportobjects_p::handleTable();
    int handle = 0;
    if (table.allocator) {
        handle = table.allocator();
    } else {
        // Tested before the increment, which would otherwise overflow.
        if (table.next == std::numeric_limits<int>::max())
            throw EReportError(QStringLiteral("No more report object handles are available"));
        handle = table.next++;
    }
    table.live.insert(handle, object);
    return handle;
}

void TfrHandles::release(int handle)
{
    reportobjects_p::handleTable().live.remove(handle);
}

QObject *TfrHandles::find(int handle)
{
    if (handle <= 1000)
        return nullptr;
    return reportobjects_p::handleTable().live.value(handle).data();
}

// ---- Settings by name -----------------------------------------------------------------------------

TfrObject::TfrObject(QObject *parent) : QObject(parent), FHandle(TfrHandles::acquire(this)) {}

TfrObject::~TfrObject()
{
    // Children are deleted later, by the QObject destructor, and release their own handles then.
    TfrHandles::release(FHandle);
}

QStringList TfrObject::propertyNames() const
{
    QStringList names;
    const QMetaObject *meta = metaObject();
    // Starts behind QObject's own properties, so objectName is neither listed here nor accepted by
    // propertyText and setPropertyText, which check hasProperty first.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
        names << QString::fromLatin1(meta->property(i).name());
    return names;
}

bool TfrObject::hasProperty(const QString &name) const
{
    return propertyNames().contains(name);
}

QString TfrObject::propertyText(const QString &name) const
{
    if (!hasProperty(name))
        throw EReportError(QStringLiteral("Property '%1' doesn't exist").arg(name));
    const QMetaProperty p = metaObject()->property(metaObject()->indexOfProperty(name.toLatin1().constData()));
    const QVariant value = p.read(this);
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        const int raw = value.toInt();
        if (p.isFlagType()) {
            QStringList names;
            // Lists each key that shares a bit with the value. A key of value 0 never shows, and a
            // value without bits gives an empty text, which setPropertyText reads back as 0.
            for (int i = 0; i < e.keyCount(); ++i)
                if (raw & e.value(i))
                    names << QString::fromLatin1(e.key(i));
            return names.join(QLatin1Char(','));
        }
        return QString::fromLatin1(e.valueToKey(raw));
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        return reportobjects_p::numberText(value.toDouble());
    default:
        return value.toString();
    }
}

// The name must match exactly, including case. Text that can't be parsed throws before p.write is
// called, so the property keeps its old value.
void TfrObject::setPropertyText(const QString &name, const QString &text)
{
    if (!hasProperty(name))
        throw EReportError(QStringLiteral("Property '%1' doesn't exist").arg(name));
    const QMetaProperty p = metaObject()->property(metaObject()->indexOfProperty(name.toLatin1().constData()));
    const QString t = text.trimmed();
    auto bad = [&]() {
        return EReportError(QStringLiteral("'%1' is not a valid value for the property '%2'").arg(text, name));
    };
    QVariant value;
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        if (p.isFlagType()) {
            int raw = 0;
            for (const QString &part : t.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                bool ok = false;
                raw |= e.keyToValue(part.trimmed().toLatin1().constData(), &ok);
                if (!ok)
                    throw bad();
            }
            value = QVariant::fromValue(raw);
        } else {
            bool ok = false;
            int raw = e.keyToValue(t.toLatin1().constData(), &ok);
            if (!ok) {
                // A number names the member of that value.
                raw = t.toInt(&ok);
                if (!ok || !e.valueToKey(raw))
                    throw bad();
            }
            value = QVariant::fromValue(raw);
        }
        // Enumerations are written through their integer value.
        if (!p.write(this, value.toInt()))
            throw bad();
        return;
    }
    switch (p.metaType().id()) {
    case QMetaType::Bool:
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
            value = true;
        else if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0") || t.isEmpty())
            value = false;
        else
            throw bad();
        break;
    case QMetaType::Double: {
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            throw bad();
        value = d;
        break;
    }
    case QMetaType::Int: {
        bool ok = false;
        const int i = t.toInt(&ok);
        if (!ok)
            throw bad();
        value = i;
        break;
    }
    default:
        // Texts are passed on untrimmed, unlike the kinds above; for another type the write itself
        // has to convert the text.
        value = text;
    }
    if (!p.write(this, value))
        throw bad();
}

// ---- Views ----------------------------------------------------------------------------------------

TfrBand *TfrView::Band() const
{
    return qobject_cast<TfrBand *>(parent());
}

void TfrMemoView::SetMemoText(const QString &text)
{
    QString t = text;
    // The pair is replaced first; otherwise each \r\n would turn into two line breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // split would make one empty line of an empty text, so that case is stored as no lines. A
    // final line break leaves an empty last line.
    Memo = t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

// The new view has no parent, so the caller owns it until AddView. An unknown kind, or one in
// different case, gives nullptr.
TfrView *createView(const QString &kind)
{
    if (kind == QLatin1String("Memo"))
        return new TfrMemoView;
    if (kind == QLatin1String("Picture"))
        return new TfrPictureView;
    if (kind == QLatin1String("Line"))
        return new TfrLineView;
    if (kind == QLatin1String("Rect"))
        return new TfrRectView;
    return nullptr;
}

QString viewKind(const TfrView *view)
{
    if (qobject_cast<const TfrMemoView *>(view))
        return QStringLiteral("Memo");
    if (qobject_cast<const TfrPictureView *>(view))
        return QStringLiteral("Picture");
    if (qobject_cast<const TfrLineView *>(view))
        return QStringLiteral("Line");
    if (qobject_cast<const TfrRectView *>(view))
        return QStringLiteral("Rect");
    return QString();
}

// ---- Bands and pages ------------------------------------------------------------------------------

TfrPage *TfrBand::Page() const
{
    return qobject_cast<TfrPage *>(parent());
}

QList<TfrView *> TfrBand::Views() const
{
    return findChildren<TfrView *>(QString(), Qt::FindDirectChildrenOnly);
}

void TfrBand::AddView(TfrView *view)
{
    // Reparenting hands over ownership and takes the view out of the band it was in.
    view->setParent(this);
}

// Depth in the nesting of master, detail and subdetail; band types outside it give 0.
int TfrBand::Level() const
{
    switch (BandType) {
    case btMasterHeader:
    case btMasterData:
    case btMasterFooter:
        return 1;
    case btDetailHeader:
    case btDetailData:
    case btDetailFooter:
        return 2;
    case btSubDetailHeader:
    case btSubDetailData:
    case btSubDetailFooter:
        return 3;
    default:
        return 0;
    }
}

bool TfrBand::IsData() const
{
    return BandType == btMasterData || BandType == btDetailData || BandType == btSubDetailData;
}

bool TfrBand::IsHeader() const
{
    return BandType == btMasterHeader || BandType == btDetailHeader || BandType == btSubDetailHeader;
}

bool TfrBand::IsFooter() const
{
    return BandType == btMasterFooter || BandType == btDetailFooter || BandType == btSubDetailFooter;
}

QList<TfrBand *> TfrPage::Bands() const
{
    return findChildren<TfrBand *>(QString(), Qt::FindDirectChildrenOnly);
}

void TfrPage::AddBand(TfrBand *band)
{
    band->setParent(this);
}

TfrBand *TfrPage::FindBand(TfrBand::TBandType type) const
{
    for (TfrBand *band : Bands())
        if (band->BandType == type)
            return band;
    return nullptr;
}

// Width 210 with left margin 10 and right margin 15 gives x 10 and width 185. Margins larger than
// the page give a size of 0, not a negative one.
QRectF TfrPage::PrintableRect() const
{
    return QRectF(LeftMargin, TopMargin, qMax(0.0, Width - LeftMargin - RightMargin),
                  qMax(0.0, Height - TopMargin - BottomMargin));
}

// ---- Reports --------------------------------------------------------------------------------------

TfrReport::TfrReport(QObject *parent) : TfrObject(parent), FPrepared(new TfrPreparedReport)
{
    AddPage();
}

TfrReport::~TfrReport()
{
    // The pages still exist here; the QObject destructor deletes them afterwards.
    delete FPrepared;
}

QList<TfrPage *> TfrReport::Pages() const
{
    return findChildren<TfrPage *>(QString(), Qt::FindDirectChildrenOnly);
}

TfrPage *TfrReport::AddPage()
{
    auto *page = new TfrPage(this);
    // The new page is already a child and is counted, so the first is Page1.
    page->SetName(QStringLiteral("Page%1").arg(Pages().size()));
    return page;
}

void TfrReport::Clear()
{
    // Deleted now, not later: a handle must stop naming the object at once.
    const auto pages = Pages();
    for (TfrPage *page : pages)
        delete page;
    Variables.clear();
    FPrepared->clear();
    FCurrentView.clear();
    // As in the constructor, so a cleared report isn't left without a page.
    AddPage();
}

// The pointer leads into Variables and is valid only until that list changes. Of equal names the
// first wins.
const TfrVariable *TfrReport::FindVariable(const QString &name) const
{
    for (const TfrVariable &v : Variables)
        if (v.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

// Searches in tree order: a page, then each of its bands followed by that band's views, then the
// next page. The first match wins, and the report itself isn't considered.
TfrObject *TfrReport::FindObject(const QString &name) const
{
    // Otherwise an empty name would match the first unnamed object.
    if (name.isEmpty())
        return nullptr;
    for (TfrPage *page : Pages()) {
        if (page->Name().compare(name, Qt::CaseInsensitive) == 0)
            return page;
        for (TfrBand *band : page->Bands()) {
            if (band->Name().compare(name, Qt::CaseInsensitive) == 0)
                return band;
            for (TfrView *view : band->Views())
                if (view->Name().compare(name, Qt::CaseInsensitive) == 0)
                    return view;
        }
    }
    return nullptr;
}

// Climbs the parent links, so depth doesn't matter. The report counts as its own; null gives
// false.
bool TfrReport::Owns(const QObject *object) const
{
    for (const QObject *o = object; o; o = o->parent())
        if (o == this)
            return true;
    return false;
}

QList<TfrReport *> TfrCompositeReport::Reports() const
{
    QList<TfrReport *> reports;
    // Null entries are left out, so the result can be shorter than FReports.
    for (const auto &r : FReports)
        if (r)
            reports << r.data();
    return reports;
}

void TfrCompositeReport::AddReport(TfrReport *report)
{
    // Null and the composite itself are ignored. The report's parent isn't changed, so the
    // composite doesn't become its owner.
    if (report && report != this)
        FReports << report;
}
