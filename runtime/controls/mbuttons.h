#pragma once
// TMSplitter and TMSpeedButton: the two control wrappers that start without alignment. The
// splitter resizes its aligned neighbour and lets the server adjust or refuse each new size
// ("OnCanResize"); the speed button shows glyphs from bitmaps or an image list, keeps its group's
// down state and drops its menu down after asking the server ("OnDropDown").

#include "runtime/controls/mcontrol.h"
#include "runtime/controls/subwrappers.h"

#include "platform/vcl/speedbutton.h"
#include "platform/vcl/splitter.h"

#include <QPointer>

class ImageListObject;
class PopupMenuObject;
class TMImageList;
class TMPopupMenu;

class TMSplitter : public TMControl {
    KORVEL_WRAPPER(TMSplitter, TMControl)
public:
    explicit TMSplitter(QObject *owner);

    vcl::Splitter &SplitterRef() const { return WrappedRef<vcl::Splitter>(); }
    TMCanvas *Canvas() const { return FCanvas.wrapper.data(); }

    // The size as the server leaves it; false when it refuses the resize.
    bool DoCanResize(int &newSize);
    void DoMoved();
    void DoPaint(QPainter &painter);

private:
    ControlCanvas FCanvas;
};

class TMSpeedButton : public TMControl {
    KORVEL_WRAPPER(TMSpeedButton, TMControl)
public:
    explicit TMSpeedButton(QObject *owner);

    vcl::SpeedButton &Button() const { return WrappedRef<vcl::SpeedButton>(); }
    TMBitmap *Glyph() const { return FGlyph; }
    TMBitmap *GlyphMask() const { return FGlyphMask; }
    void SetConnection(TMConnect *connection) override;
    void SetProject(const QString &name) override;

    // Read as the server reference of the menu's and image list's wrappers, as numbers.
    QString DropdownMenu() const;
    void SetDropdownMenu(TMPopupMenu *menu);
    QString Images() const;
    void SetImages(TMImageList *images);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool value);
    bool Default() const { return FDefault; }
    void SetDefault(bool value);
    int ModalResult = 0;
    int HelpContext = 0;
    bool Repeating() const { return Button().autoRepeat(); }
    void SetRepeating(bool value) { Button().setAutoRepeat(value); }
    int RepeatDelay() const { return Button().autoRepeatDelay(); }
    void SetRepeatDelay(int value) { Button().setAutoRepeatDelay(qMax(0, value)); }
    int RepeatInterval() const { return Button().autoRepeatInterval(); }
    void SetRepeatInterval(int value) { Button().setAutoRepeatInterval(qMax(1, value)); }

    // ---- Forwarders ---------------------------------------------------------------------------
    // ShowMenu and RemoveClicks come back as the server leaves them.
    void DoDropDown(bool &showMenu, bool &removeClicks);
    void DoMouseEnter();
    void DoMouseExit();

private:
    void showListImage();
    void setKey(const char *name, Qt::Key key, bool on);

    TMBitmap *FGlyph = nullptr;
    TMBitmap *FGlyphMask = nullptr;
    QPointer<PopupMenuObject> FMenu;
    QPointer<ImageListObject> FImages;
    int FImageIndex = -1;
    bool FCancel = false;
    bool FDefault = false;
};
