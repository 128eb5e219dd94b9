#include "runtime/data/fdataset/fdatasource.h"

#include "runtime/data/fdataset/fdataset.h"

#include <exception>

// ---- TFDataSource -------------------------------------------------------------------------------

TFDataSource::TFDataSource(QObject *owner) : QObject(owner) {}

TFDataSource::~TFDataSource()
{
    SetDataSet(nullptr);
    // Each owner hears of it with the link already out of the list, so it may free the link.
    const QList<TFDataLink *> links = FLinks;
    FLinks.clear();
    for (auto it = links.crbegin(); it != links.crend(); ++it) {
        TFDataLink *link = *it;
        link->FDataSource = nullptr;
        if (link->OnDataSourceDestroyed) {
            const TFDataLink::DestroyHandler handler = link->OnDataSourceDestroyed;
            try {
                handler(*link);
            } catch (...) {
                // A destructor reports nothing: the owner keeps what it showed.
            }
        }
    }
}

void TFDataSource::SetDataSet(TFDataSet *dataSet)
{
    if (dataSet == FDataSet.data())
        return;
    if (TFDataSet *old = FDataSet.data())
        old->FDataSources.removeAll(QPointer<TFDataSource>(this));
    FDataSet = dataSet;
    if (dataSet) {
        dataSet->FDataSources.removeAll(QPointer<TFDataSource>());
        dataSet->FDataSources.append(QPointer<TFDataSource>(this));
    }
}

void TFDataSource::AddLink(TFDataLink *link)
{
    if (!link || FLinks.contains(link))
        return;
    FLinks.append(link);
}

void TFDataSource::RemoveLink(TFDataLink *link)
{
    FLinks.removeAll(link);
}

void TFDataSource::NotifyLinks(int code, qintptr info)
{
    if (FNotifySuspended > 0)
        return;
    const QPointer<TFDataSource> self(this);
    const QList<TFDataLink *> links = FLinks;
    std::exception_ptr failure;
    for (TFDataLink *link : links) {
        // A handler may free this source, or free or move a link further on.
        if (!self)
            break;
        if (!FLinks.contains(link))
            continue;
        try {
            link->Notify(code, info);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// ---- TFDataLink ---------------------------------------------------------------------------------

TFDataLink::~TFDataLink()
{
    if (FDataSource)
        FDataSource->RemoveLink(this);
}

void TFDataLink::SetDataSource(TFDataSource *source)
{
    if (source == FDataSource)
        return;
    if (FDataSource)
        FDataSource->RemoveLink(this);
    FDataSource = source;
    if (source)
        source->AddLink(this);
}

TFDataSet *TFDataLink::DataSet() const
{
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

void TFDataLink::Notify(int code, qintptr info)
{
    if (OnNotify) {
        const NotifyHandler handler = OnNotify;
        handler(*this, code, info);
    }
}

std::unique_ptr<TFDataLink> TFDataLink::Attach(TFDataSource *source, NotifyHandler notify, DestroyHandler destroyed)
{
    auto link = std::make_unique<TFDataLink>();
    link->OnNotify = std::move(notify);
    link->OnDataSourceDestroyed = std::move(destroyed);
    link->SetDataSource(source);
    return link;
}

void TFDataLink::Release(std::unique_ptr<TFDataLink> &link)
{
    if (!link)
        return;
    link->OnDataSourceDestroyed = nullptr;
    link->OnNotify = nullptr;
    link->SetDataSource(nullptr);
    link.reset();
}
