#pragma once
// The wrappers of the common dialogs. The server creates one by class name, sets its properties,
// calls "Execute" (which answers "True" when the user confirmed) and reads the choice back from
// the properties: Font, Color, FileName, Files and so on. A dialog wrapper owns its dialog
// (dialogobjects.h); the owner given at creation only decides when the wrapper dies.
//
// Sub-wrappers follow the attach rule of the drawing objects: the font dialog's Font is a TMFont
// attached to the dialog's font, the colour dialog's Colors (also reported as CustomColors) and
// the file dialogs' Files are TMStrings attached to the dialog's lists.
//
// The "Execute" of the open and save dialogs runs under the method guard like any method; that of
// the font, colour, print and printer setup dialogs does not: a failure there goes to the callback
// dispatcher, which reports it.

#include "runtime/objects/dialogobjects.h"
#include "runtime/objects/graphics.h"
#include "runtime/objects/mcomponent.h"
#include "runtime/objects/strings.h"

#include <QPointer>

// What the six dialog wrappers share; no class of its own for the server.
class TMDialogWrapper : public TMComponent {
public:
    CommonDialogObject &Dialog() const { return WrappedRef<CommonDialogObject>(); }
    bool Execute() { return Dialog().Execute(); }
    // Hooks the dialog's show and close notifications.
    void BindEvents() override;
    QByteArray CallMethod(const QString &name, const QByteArray &args) override;

protected:
    enum class ExecuteGuard { Guarded, Unguarded };
    TMDialogWrapper(QObject *owner, CommonDialogObject *dialog, ExecuteGuard guard);

private:
    ExecuteGuard FGuard;
};

class TMFontDialog : public TMDialogWrapper {
    KORVEL_WRAPPER(TMFontDialog, TMComponent)
public:
    explicit TMFontDialog(QObject *owner);

    FontDialogObject &FontDialog() const { return WrappedRef<FontDialogObject>(); }
    TMFont *Font() const { return FFont.data(); }
    void BindEvents() override;

private:
    QPointer<TMFont> FFont;
};

class TMColorDialog : public TMDialogWrapper {
    KORVEL_WRAPPER(TMColorDialog, TMComponent)
public:
    explicit TMColorDialog(QObject *owner);

    ColorDialogObject &ColorDialog() const { return WrappedRef<ColorDialogObject>(); }
    // Colors and CustomColors report the same sub-wrapper; writing Colors replaces it.
    TMStrings *Colors() const { return FColors.data(); }
    void SetColors(TMStrings *value) { FColors = value; }
    void BindEvents() override;

private:
    QPointer<TMStrings> FColors;
};

class TMPrintDialog : public TMDialogWrapper {
    KORVEL_WRAPPER(TMPrintDialog, TMComponent)
public:
    explicit TMPrintDialog(QObject *owner);
    PrintDialogObject &PrintDialog() const { return WrappedRef<PrintDialogObject>(); }
};

class TMPrinterSetupDialog : public TMDialogWrapper {
    KORVEL_WRAPPER(TMPrinterSetupDialog, TMComponent)
public:
    explicit TMPrinterSetupDialog(QObject *owner);
};

class TMOpenDialog : public TMDialogWrapper {
    KORVEL_WRAPPER(TMOpenDialog, TMComponent)
public:
    explicit TMOpenDialog(QObject *owner);

    FileDialogObject &FileDialog() const { return WrappedRef<FileDialogObject>(); }
    TMStrings *Files() const { return FFiles.data(); }
    void SetFiles(TMStrings *value) { FFiles = value; }
    // Also hooks can-close, folder, selection and type changes, and attaches Files.
    void BindEvents() override;

protected:
    TMOpenDialog(QObject *owner, FileDialogObject::Kind kind);

private:
    QPointer<TMStrings> FFiles;
};

class TMSaveDialog : public TMOpenDialog {
    KORVEL_WRAPPER(TMSaveDialog, TMOpenDialog)
public:
    explicit TMSaveDialog(QObject *owner);
};

// The platform's text-to-Boolean conversion: "0" is false, any other number true, "True" and
// "False" without regard to case; anything else raises EConvertError.
bool StrToBool(QByteArrayView text);

// Registers the six dialogs, the file stream and the printer.
void registerDialogWrappers();
