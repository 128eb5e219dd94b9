#pragma once
// TFDataSource and TFDataLink: how data-aware controls, the data grid and detail data sets follow
// an engine data set (fdataset.h). A data set tells every data source that shows it what happened
// (the notification codes below); each data source passes that on to its links in the order they
// were added; each link calls its owner's handler.
//
// Lifetimes. The owner of a link (a control, the grid, a detail data set) makes it, sets its
// handlers and frees it; a link leaves its data source when it is freed. A data source that is
// destroyed lets go of every link, last first, and calls each link's destruction handler, in which
// the owner forgets the data source (and may free the link). A data set that is destroyed leaves
// its data sources without a data set. So no pointer between them ever outlives its target.

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class TFDataSet;
class TFDataLink;

// The notification codes; the info is pointer-sized.
enum TFDataEvent : int {
    fdeRecordChange = 1, // the current record changed (info unused)
    fdeMasterChange = 2, // never sent; a detail data set reacts to it as to fdeRecordChange
    fdeCursorMove = 3,   // the cursor moved by info records (negative backwards)
    fdeFieldWrite = 5,   // a control wrote a field (info: the writing control's link)
    fdeLayoutChange = 6, // opened, closed or the fields rebuilt
    // The data set is about to post or move: controls that hold back user input write it now.
    // Controls do not reload on it.
    fdeUpdateRecord = 7
};

// A link as the info of fdeFieldWrite.
inline qintptr linkInfo(const TFDataLink *link)
{
    return qintptr(reinterpret_cast<quintptr>(link));
}

class TFDataSource : public QObject {
public:
    explicit TFDataSource(QObject *owner = nullptr);
    // Leaves its data set, then lets go of its links, last first, telling each owner.
    ~TFDataSource() override;
    TFDataSource(const TFDataSource &) = delete;
    TFDataSource &operator=(const TFDataSource &) = delete;

    TFDataSet *DataSet() const { return FDataSet.data(); }
    // Stops showing the previous data set and starts showing this one (null: none).
    void SetDataSet(TFDataSet *dataSet);

    // A link appears at most once.
    void AddLink(TFDataLink *link);
    void RemoveLink(TFDataLink *link);
    const QList<TFDataLink *> &Links() const { return FLinks; }

    // Each link in order gets the notification; nothing while suspended. A link removed by an
    // earlier one's handler is skipped. An exception from one link's handler does not keep the
    // others from hearing; the first one is raised again once all have.
    void NotifyLinks(int code, qintptr info = 0);
    void DisableNotify() { ++FNotifySuspended; }
    void EnableNotify()
    {
        if (FNotifySuspended > 0)
            --FNotifySuspended;
    }
    int NotifySuspended() const { return FNotifySuspended; }

private:
    friend class TFDataSet;
    QPointer<TFDataSet> FDataSet;
    QList<TFDataLink *> FLinks;
    int FNotifySuspended = 0;
};

class TFDataLink {
public:
    using NotifyHandler = std::function<void(TFDataLink &link, int code, qintptr info)>;
    using DestroyHandler = std::function<void(TFDataLink &link)>;

    TFDataLink() = default;
    ~TFDataLink();
    TFDataLink(const TFDataLink &) = delete;
    TFDataLink &operator=(const TFDataLink &) = delete;

    TFDataSource *DataSource() const { return FDataSource; }
    // Leaves the old data source's links and joins the new one's.
    void SetDataSource(TFDataSource *source);
    // The data set of the data source; null when there is none.
    TFDataSet *DataSet() const;
    // Calls the notification handler when one is set.
    void Notify(int code, qintptr info);

    NotifyHandler OnNotify;
    // The data source is being destroyed; the link has already left it.
    DestroyHandler OnDataSourceDestroyed;

    // A new link with these handlers on the source; the way a control joins its data source.
    static std::unique_ptr<TFDataLink> Attach(TFDataSource *source, NotifyHandler notify, DestroyHandler destroyed);
    // Leaves the source with both handlers cleared (so neither its notifications nor its
    // destruction reach the owner any more) and frees the link; nothing without a link.
    static void Release(std::unique_ptr<TFDataLink> &link);

private:
    friend class TFDataSource;
    TFDataSource *FDataSource = nullptr;
};
