#include "runtime/objects/dialogs.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/filestream.h"
#include "runtime/objects/printer.h"

#include "core/servertext.h"

namespace {

// The properties every dialog publishes, stored as they are.
template <typename W>
void declareCommonDialog(TMClassBuilder<W> &c)
{
    c.property("Ctl3D", [](W &w) { return w.Dialog().Ctl3D(); }, [](W &w, bool v) { w.Dialog().SetCtl3D(v); })
        .property("HelpContext", [](W &w) { return w.Dialog().HelpContext(); },
                  [](W &w, int v) { w.Dialog().SetHelpContext(v); })
        .event("OnShow")
        .event("OnClose")
        .method("Execute", [](W &w) { return w.Execute(); });
}

// A notification of the dialog sent as the wrapper's event of that name, with the Oref alone.
std::function<void()> forwarder(TMComponent &wrapper, const char *event)
{
    return [self = QPointer<TMComponent>(&wrapper), name = QString::fromLatin1(event)] {
        if (self)
            self->FireEvent(name);
    };
}

} // namespace

bool StrToBool(QByteArrayView text)
{
    const QByteArray value = text.toByteArray();
    if (value.compare("True", Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare("False", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(fromServer(value)));
    return number != 0;
}

// ---- Shared -------------------------------------------------------------------------------------

TMDialogWrapper::TMDialogWrapper(QObject *owner, CommonDialogObject *dialog, ExecuteGuard guard)
    : TMComponent(owner), FGuard(guard)
{
    // A child of the wrapper, so the dialog finds the owner's window to be modal to.
    dialog->setParent(this);
    SetWrappedObject(dialog, Ownership::Owned);
}

void TMDialogWrapper::BindEvents()
{
    TMComponent::BindEvents();
    CommonDialogObject &dialog = Dialog();
    dialog.OnShow = forwarder(*this, "OnShow");
    dialog.OnClose = forwarder(*this, "OnClose");
}

QByteArray TMDialogWrapper::CallMethod(const QString &name, const QByteArray &args)
{
    if (FGuard == ExecuteGuard::Unguarded && name == QLatin1String("Execute")) {
        BusyScope busy(*this);
        return BoolToText(Execute());
    }
    return TMComponent::CallMethod(name, args);
}

// ---- TMFontDialog -------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMFontDialog)

void TMFontDialog::declare(TMClassBuilder<TMFontDialog> &c)
{
    using W = TMFontDialog;
    c.property("Device", [](W &w) { return w.FontDialog().Device(); },
               [](W &w, TFontDialogDevice v) { w.FontDialog().SetDevice(v); })
        // The chosen font is read here after "Execute"; another font cannot be put in its place.
        .property("Font", &W::Font, [](W &, TMFont *) {})
        .property("MaxFontSize", [](W &w) { return w.FontDialog().MaxFontSize(); },
                  [](W &w, int v) { w.FontDialog().SetMaxFontSize(v); })
        .property("MinFontSize", [](W &w) { return w.FontDialog().MinFontSize(); },
                  [](W &w, int v) { w.FontDialog().SetMinFontSize(v); })
        .property("Options", [](W &w) { return w.FontDialog().Options(); },
                  [](W &w, TFontDialogOptions v) { w.FontDialog().SetOptions(v); })
        .event("OnApply");
    declareCommonDialog(c);
}

TMFontDialog::TMFontDialog(QObject *owner)
    : TMDialogWrapper(owner, new FontDialogObject, ExecuteGuard::Unguarded), FFont(createWrapper<TMFont>(this))
{
}

void TMFontDialog::BindEvents()
{
    TMDialogWrapper::BindEvents();
    FontDialogObject &dialog = FontDialog();
    dialog.OnApply = [self = QPointer<TMFontDialog>(this)] {
        // The dialog's window means nothing to the server: 0 stands in its place.
        if (self)
            self->FireEvent(QStringLiteral("OnApply"), {0});
    };
    if (FFont)
        FFont->AttachFont(dialog.font());
}

// ---- TMColorDialog ------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMColorDialog)

void TMColorDialog::declare(TMClassBuilder<TMColorDialog> &c)
{
    using W = TMColorDialog;
    c.property("Colors", &W::Colors, &W::SetColors)
        .property("Options", [](W &w) { return w.ColorDialog().Options(); },
                  [](W &w, TColorDialogOptions v) { w.ColorDialog().SetOptions(v); })
        .property("CustomColors", &W::Colors, [](W &, TMStrings *) {})
        .property("Color", [](W &w) { return w.ColorDialog().Color(); },
                  [](W &w, int v) { w.ColorDialog().SetColor(v); });
    declareCommonDialog(c);
}

TMColorDialog::TMColorDialog(QObject *owner)
    : TMDialogWrapper(owner, new ColorDialogObject, ExecuteGuard::Unguarded), FColors(createWrapper<TMStrings>(this))
{
}

void TMColorDialog::BindEvents()
{
    TMDialogWrapper::BindEvents();
    if (FColors)
        FColors->AttachStrings(ColorDialog().customColors());
}

// ---- TMPrintDialog, TMPrinterSetupDialog --------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMPrintDialog)

void TMPrintDialog::declare(TMClassBuilder<TMPrintDialog> &c)
{
    using W = TMPrintDialog;
    c.property("Collate", [](W &w) { return w.PrintDialog().Collate(); },
               [](W &w, bool v) { w.PrintDialog().SetCollate(v); })
        .property("Copies", [](W &w) { return w.PrintDialog().Copies(); },
                  [](W &w, int v) { w.PrintDialog().SetCopies(v); })
        .property("FromPage", [](W &w) { return w.PrintDialog().FromPage(); },
                  [](W &w, int v) { w.PrintDialog().SetFromPage(v); })
        .property("MaxPage", [](W &w) { return w.PrintDialog().MaxPage(); },
                  [](W &w, int v) { w.PrintDialog().SetMaxPage(v); })
        .property("MinPage", [](W &w) { return w.PrintDialog().MinPage(); },
                  [](W &w, int v) { w.PrintDialog().SetMinPage(v); })
        .property("ToPage", [](W &w) { return w.PrintDialog().ToPage(); },
                  [](W &w, int v) { w.PrintDialog().SetToPage(v); })
        .property("Options", [](W &w) { return w.PrintDialog().Options(); },
                  [](W &w, TPrintDialogOptions v) { w.PrintDialog().SetOptions(v); })
        .property("PrintRange", [](W &w) { return w.PrintDialog().PrintRange(); },
                  [](W &w, TPrintRange v) { w.PrintDialog().SetPrintRange(v); })
        .property("PrintToFile", [](W &w) { return w.PrintDialog().PrintToFile(); },
                  [](W &w, bool v) { w.PrintDialog().SetPrintToFile(v); });
    declareCommonDialog(c);
}

TMPrintDialog::TMPrintDialog(QObject *owner)
    : TMDialogWrapper(owner, new PrintDialogObject, ExecuteGuard::Unguarded)
{
}

KORVEL_DEFINE_WRAPPER(TMPrinterSetupDialog)

void TMPrinterSetupDialog::declare(TMClassBuilder<TMPrinterSetupDialog> &c)
{
    declareCommonDialog(c);
}

TMPrinterSetupDialog::TMPrinterSetupDialog(QObject *owner)
    : TMDialogWrapper(owner, new PrinterSetupDialogObject, ExecuteGuard::Unguarded)
{
}

// ---- TMOpenDialog, TMSaveDialog -----------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMOpenDialog)

void TMOpenDialog::declare(TMClassBuilder<TMOpenDialog> &c)
{
    using W = TMOpenDialog;
    c.property("DefaultExt", [](W &w) { return w.FileDialog().DefaultExt(); },
               [](W &w, const QString &v) { w.FileDialog().SetDefaultExt(v); })
        .property("FileEditStyle", [](W &w) { return w.FileDialog().FileEditStyle(); },
                  [](W &w, TFileEditStyle v) { w.FileDialog().SetFileEditStyle(v); })
        .property("FileName", [](W &w) { return w.FileDialog().FileName(); },
                  [](W &w, const QString &v) { w.FileDialog().SetFileName(v); })
        .property("Files", &W::Files, &W::SetFiles)
        .property("Filter", [](W &w) { return w.FileDialog().Filter(); },
                  [](W &w, const QString &v) { w.FileDialog().SetFilter(v); })
        .property("FilterIndex", [](W &w) { return w.FileDialog().FilterIndex(); },
                  [](W &w, int v) { w.FileDialog().SetFilterIndex(v); })
        .property("InitialDir", [](W &w) { return w.FileDialog().InitialDir(); },
                  [](W &w, const QString &v) { w.FileDialog().SetInitialDir(v); })
        .property("Options", [](W &w) { return w.FileDialog().Options(); },
                  [](W &w, TOpenOptions v) { w.FileDialog().SetOptions(v); })
        .property("Title", [](W &w) { return w.FileDialog().Title(); },
                  [](W &w, const QString &v) { w.FileDialog().SetTitle(v); })
        .event("OnCanClose")
        .event("OnFolderChange")
        .event("OnSelectionChange")
        .event("OnTypeChange");
    declareCommonDialog(c);
}

TMOpenDialog::TMOpenDialog(QObject *owner) : TMOpenDialog(owner, FileDialogObject::Kind::Open) {}

TMOpenDialog::TMOpenDialog(QObject *owner, FileDialogObject::Kind kind)
    : TMDialogWrapper(owner, new FileDialogObject(kind), ExecuteGuard::Guarded), FFiles(createWrapper<TMStrings>(this))
{
}

void TMOpenDialog::BindEvents()
{
    TMDialogWrapper::BindEvents();
    FileDialogObject &dialog = FileDialog();
    dialog.OnCanClose = [self = QPointer<TMOpenDialog>(this)](bool canClose) {
        if (!self)
            return canClose;
        const TMEventReply reply = self->FireEvent(QStringLiteral("OnCanClose"), {canClose ? "-1" : "0"});
        return StrToBool(reply.Bytes(2));
    };
    dialog.OnFolderChange = forwarder(*this, "OnFolderChange");
    dialog.OnSelectionChange = forwarder(*this, "OnSelectionChange");
    dialog.OnTypeChange = forwarder(*this, "OnTypeChange");
    if (FFiles)
        FFiles->AttachStrings(dialog.files());
}

KORVEL_DEFINE_WRAPPER(TMSaveDialog)

void TMSaveDialog::declare(TMClassBuilder<TMSaveDialog> &) {}

TMSaveDialog::TMSaveDialog(QObject *owner) : TMOpenDialog(owner, FileDialogObject::Kind::Save) {}

// ---- Registration -------------------------------------------------------------------------------

void registerDialogWrappers()
{
    RegisterClasses<TMFontDialog, TMColorDialog, TMPrintDialog, TMPrinterSetupDialog, TMOpenDialog, TMSaveDialog,
                    TMFileStream, TMPrinter>();
}
