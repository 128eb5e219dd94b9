#pragma once
// TMOleContainer: the embedded-object container a form may hold. This platform embeds no
// documents of other programs, so the container is a stand-in: it takes its place on the form,
// says "(embedded object not supported)", and keeps the object's stored bytes exactly as they
// came (from a BLOB or a server stream) so that saving writes the same bytes back. Creating,
// activating, the dialogs, verbs and clipboard commands report that they are not supported on
// this platform.

#include "runtime/devices/devicetypes.h"

#include "platform/automation/automation.h"
#include "runtime/controls/mcontrol.h"
#include "runtime/objects/strings.h"

#include <QFrame>

// The container's face on the form.
class OleContainerView : public QFrame {
    Q_OBJECT
public:
    explicit OleContainerView(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(185, 121); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TMOleContainer : public TMWinControl {
    KORVEL_WRAPPER(TMOleContainer, TMWinControl)
public:
    explicit TMOleContainer(QObject *owner);

    OleContainerView *View() const { return Wrapped<OleContainerView>(); }
    // The stored object, byte for byte.
    const QByteArray &Data() const { return FData; }
    TMStrings *ObjectVerbs() const { return FVerbs; }

    // The last value written.
    const QByteArray &BLOB() const { return FBlobText; }
    // Loads the container from that BLOB. Runs under the method guard: a failure is reported as
    // the exception of "BLOB" and leaves the stored bytes as they were.
    void SetBLOB(const QByteArray &text);

    void LoadFromStream(const QByteArray &reference);
    void SaveToStream(const QByteArray &reference);
    void SaveToBLOB(int id);
    // The embedded object's automation interface; raises: there never is one here.
    OleValue AutomationObject() const;

    TBorderStyle BorderStyle() const;
    void SetBorderStyle(TBorderStyle value);
    TObjectState State() const { return FData.isEmpty() ? osEmpty : osLoaded; }

    bool AllowActiveDoc = true;
    bool AllowInPlace = true;
    TAutoActivate AutoActivate = aaDoubleClick;
    bool AutoVerbMenu = true;
    bool CopyOnSave = true;
    bool Iconic = false;
    bool Modified = false;
    bool OldStreamFormat = false;
    TSizeMode SizeMode = smClip;

protected:
    int DefaultColor() const override;

private:
    TMConnect &connection() const;
    static int blobId(const QByteArray &text);

    QByteArray FBlobText;
    QByteArray FData;
    TMStrings *FVerbs = nullptr;
};

// What embedded-object commands answer on this platform.
[[noreturn]] void raiseEmbeddingNotSupported();
