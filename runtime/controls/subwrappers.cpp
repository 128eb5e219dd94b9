#include "runtime/controls/subwrappers.h"

#include "runtime/objects/converters.h"

#include "core/servertext.h"

TMBitmap *makePictureWrapper(TMComponent &owner, QObject *pictureParent, std::function<void(const QImage &)> show)
{
    auto *picture = new GraphicObject(GraphicKind::Bitmap, pictureParent);
    picture->OnChange = [show = std::move(show)](GraphicObject *sender) {
        if (show)
            show(sender->isEmpty() ? QImage() : sender->drawnImage());
    };
    TMBitmap *wrapper = createWrapper<TMBitmap>(&owner);
    wrapper->AttachGraphic(picture);
    return wrapper;
}

void copyStringsFrom(TMStrings &target, TMComponent *source)
{
    auto *list = dynamic_cast<TMStrings *>(source);
    if (!list || list == &target || !list->Strings() || !target.Strings())
        return;
    target.List().assign(*list->Strings());
}

ControlCanvas makeControlCanvas(TMComponent &owner, QWidget *control)
{
    ControlCanvas made;
    made.canvas = new CanvasObject(control);
    made.wrapper = createWrapper<TMCanvas>(&owner);
    made.wrapper->AttachCanvas(made.canvas.data());
    return made;
}

QString orefNumber(const TMComponent *wrapper)
{
    return QString::number(wrapper ? ArgToInt(toServer(wrapper->Oref())) : 0);
}
