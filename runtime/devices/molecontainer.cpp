#include "runtime/devices/molecontainer.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/serverstream.h"
#include "runtime/objects/ventilexception.h"

#include "platform/vcl/vclcolors.h"

#include <QBuffer>
#include <QPainter>

void raiseEmbeddingNotSupported()
{
    throw EOleError(QStringLiteral("Embedded objects are not supported on this platform"));
}

// ---- The view -------------------------------------------------------------------------------------

OleContainerView::OleContainerView(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    // A document's area, as an edit's is: the window colour, which Color replaces.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    resize(sizeHint());
}

void OleContainerView::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    painter.drawText(contentsRect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
                     QStringLiteral("(embedded object not supported)"));
}

// ---- The wrapper ----------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMOleContainer)

void TMOleContainer::declare(TMClassBuilder<TMOleContainer> &c)
{
    auto flag = [&c](const char *name, bool TMOleContainer::*field) {
        c.property(name, [field](TMOleContainer &w) { return w.*field; },
                   [field](TMOleContainer &w, bool v) { w.*field = v; });
    };
    c.property("BLOB", &TMOleContainer::BLOB, &TMOleContainer::SetBLOB);
    flag("AllowActiveDoc", &TMOleContainer::AllowActiveDoc);
    flag("AllowInPlace", &TMOleContainer::AllowInPlace);
    c.property("AutoActivate", [](TMOleContainer &w) { return w.AutoActivate; },
               [](TMOleContainer &w, TAutoActivate v) { w.AutoActivate = v; });
    flag("AutoVerbMenu", &TMOleContainer::AutoVerbMenu);
    c.property("BorderStyle", &TMOleContainer::BorderStyle, &TMOleContainer::SetBorderStyle)
        // Nothing here can be pasted into a container that embeds nothing.
        .property("CanPaste", [](TMOleContainer &) { return false; });
    flag("CopyOnSave", &TMOleContainer::CopyOnSave);
    flag("Iconic", &TMOleContainer::Iconic);
    c.property("Linked", [](TMOleContainer &) { return false; });
    flag("Modified", &TMOleContainer::Modified);
    c.property("NewInserted", [](TMOleContainer &) { return false; })
        .property("ObjectVerbs", &TMOleContainer::ObjectVerbs);
    flag("OldStreamFormat", &TMOleContainer::OldStreamFormat);
    c.property("OleClassName", [](TMOleContainer &) { return QString(); })
        .property("PrimaryVerb", [](TMOleContainer &) { return 0; })
        .property("SizeMode", [](TMOleContainer &w) { return w.SizeMode; },
                  [](TMOleContainer &w, TSizeMode v) { w.SizeMode = v; })
        .property("SourceDoc", [](TMOleContainer &) { return QString(); })
        .property("State", &TMOleContainer::State)
        // The object never activates or moves here; the events exist so forms that bind them load.
        .event("OnActivate")
        .event("OnDeactivate")
        .event("OnObjectMove")
        .method("LoadFromStream", [](TMOleContainer &w, const TMArgs &a) { w.LoadFromStream(a.Bytes(1)); })
        .method("SaveToStream", [](TMOleContainer &w, const TMArgs &a) { w.SaveToStream(a.Bytes(1)); })
        .method("SaveToBLOB", [](TMOleContainer &w, const TMArgs &a) { w.SaveToBLOB(a.Int(1)); })
        // No object ever runs here: closing has nothing to close, and there are no verbs to read.
        .method("CloseObject", [](TMOleContainer &) {})
        .method("UpdateVerbs", [](TMOleContainer &) {})
        .method("DestroyObject", [](TMOleContainer &w) {
            w.FData.clear();
            w.ControlRef().update();
        });
    for (const char *name : {"ChangeIconDialog", "Copy", "CreateObject", "DoVerb", "InsertObjectDialog",
                             "ObjectPropertiesDialog", "Paste", "PasteSpecialDialog", "UpdateObject"})
        c.method(name, [](TMOleContainer &) { raiseEmbeddingNotSupported(); });
}

TMOleContainer::TMOleContainer(QObject *owner) : TMWinControl(owner)
{
    SetControl(new OleContainerView(), owner);
    FVerbs = new TMStrings(this);
    FVerbs->AfterConstruction();
    FVerbs->AttachStrings(new StringListObject(this));
}

int TMOleContainer::DefaultColor() const
{
    return vcl::clWindow;
}

TBorderStyle TMOleContainer::BorderStyle() const
{
    return View() && View()->frameShape() == QFrame::NoFrame ? bsNone : bsSingle;
}

void TMOleContainer::SetBorderStyle(TBorderStyle value)
{
    if (OleContainerView *view = View())
        view->setFrameShape(value == bsNone ? QFrame::NoFrame : QFrame::Box);
}

TMConnect &TMOleContainer::connection() const
{
    TMConnect *connection = Connection();
    if (!connection)
        throw EVentilException(QStringLiteral("The wrapper has no connection to the server"));
    return *connection;
}

int TMOleContainer::blobId(const QByteArray &text)
{
    const int id = ArgToInt(text);
    if (id <= 0)
        throw EVentilException(QStringLiteral("Invalid BLOB id: %1").arg(fromServer(text)));
    return id;
}

void TMOleContainer::SetBLOB(const QByteArray &text)
{
    FBlobText = text;
    RunGuarded(QStringLiteral("BLOB"), [this, text] {
        // The empty text empties the container; it names no BLOB.
        if (text.trimmed().isEmpty()) {
            FData.clear();
            return;
        }
        FData = ServerBlob::read(connection(), blobId(text));
        ControlRef().update();
    });
}

void TMOleContainer::LoadFromStream(const QByteArray &reference)
{
    FData = ServerStream::read(connection(), reference);
    ControlRef().update();
}

void TMOleContainer::SaveToStream(const QByteArray &reference)
{
    ServerStream::write(connection(), reference, FData);
}

void TMOleContainer::SaveToBLOB(int id)
{
    ServerBlob::write(connection(), blobId(QByteArray::number(id)), FData);
}

OleValue TMOleContainer::AutomationObject() const
{
    raiseEmbeddingNotSupported();
}
