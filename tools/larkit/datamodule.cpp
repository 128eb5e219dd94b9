#include "tools/larkit/datamodule.h"

#include "tools/larkit/runnerlists.h"

#include "core/dataset/field.h"
#include "core/listquery.h"
#include "core/listquerytarget.h"
#include "core/mconnect.h"
#include "core/objectholder.h"

#include <QCursor>
#include <QGuiApplication>

namespace larkitdm_p {
namespace {

// Opens the connection for one listing and closes it again however the listing ends.
class OpenForListing {
public:
    explicit OpenForListing(TDM &dm) : FDM(dm) { FDM.CC->SetActive(true); }
    ~OpenForListing() { FDM.Disconnect(); }

private:
    TDM &FDM;
};

// The hourglass while the class dictionary is read.
class WaitCursor {
public:
    WaitCursor()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
    }
};

} // namespace
} // namespace larkitdm_p

TDM::TDM(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    CC = new TMConnect(this);
    CC->setObjectName(QStringLiteral("CC"));
    CC->SetNameSpace(QStringLiteral("%SYS"));
    CC->SetServerPort(0);
    CC->SetStoreSession(false);
    CC->Authorization()->SetActive(false);

    CLQ = new TMListQuery;
    PrepareClassQueryList(*CLQ, CC);
    FQueryTarget = std::make_unique<ListQueryTarget>(*CLQ);
    COH = new TMObjectHolder(this);
    COH->setObjectName(QStringLiteral("COH"));
    COH->SetCacheConnect(CC);
    COH->SetCacheListQuery(FQueryTarget.get());
}

TDM::~TDM()
{
    COH->SetCacheListQuery(nullptr);
    delete CLQ;
}

void TDM::Connect(const TConnectValues &values)
{
    OpenConnection(*CC, values, QStringLiteral("Korvel Runner"));
}

void TDM::Disconnect()
{
    CloseConnection(*CC);
}

QStringList TDM::ProjectNames()
{
    larkitdm_p::OpenForListing open(*this);
    return ListProjectNames(*CC);
}

QStringList TDM::FormClassNames()
{
    larkitdm_p::OpenForListing open(*this);
    const int version = CC->ServerVersion();
    QList<std::pair<QString, QString>> rows;
    {
        larkitdm_p::WaitCursor wait;
        COH->RunClassQuery(QStringLiteral("%ClassDefinition"), QStringLiteral("ClassInfo"));
        while (!CLQ->Eof()) {
            const QString name = CLQ->Fields().Fields(0)->AsString();
            const QString supers = CLQ->FieldCount() > 1 ? CLQ->Fields().Fields(1)->AsString() : QString();
            rows.append({name, supers});
            CLQ->Next();
        }
        CLQ->Close();
    }
    return FormClassesOf(rows, version);
}
