#pragma once
// The common dialogs the server shows on the client: font, colour, print, printer setup, open and
// save. Each object keeps the dialog's settings the way the server reads and writes them, builds
// the Qt dialog when it is executed, runs it modally and takes the user's choice back. Keeping the
// settings apart from the Qt dialog means a dialog wrapper costs nothing until it is shown, and a
// cancelled dialog leaves every setting as it was.
//
// Notifications (shown, closed, apply, can-close, folder, selection and type changes) are single
// handlers that the wrapper sets, as with the drawing objects. A handler that fails while the Qt
// dialog's event loop runs cannot throw through Qt: the failure closes the dialog and is raised
// again once the dialog has returned.
//
// Tests cannot answer a modal dialog offscreen, so the way a dialog runs is replaceable: with a
// runner installed (setDialogRunner), Execute hands the configured Qt dialog to the runner instead
// of calling exec(); the runner sets the choice and calls accept() or reject(), or leaves it
// (cancelled).
//
// GUI thread only.

#include "runtime/objects/graphicsobjects.h"
#include "runtime/objects/strings.h"
#include "runtime/objects/typenames.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class QDialog;
class QWidget;

KORVEL_ENUM(TFontDialogDevice, fdScreen, fdPrinter, fdBoth)
KORVEL_SET(TFontDialogOptions, TFontDialogOption, fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly,
           fdForceFontExist, fdNoFaceSel, fdNoOEMFonts, fdNoSimulations, fdNoSizeSel, fdNoStyleSel,
           fdNoVectorFonts, fdShowHelp, fdWysiwyg, fdLimitSize, fdScalableOnly, fdApplyButton)
KORVEL_SET(TColorDialogOptions, TColorDialogOption, cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor,
           cdAnyColor)
KORVEL_SET(TPrintDialogOptions, TPrintDialogOption, poPrintToFile, poPageNums, poSelection, poWarning, poHelp,
           poDisablePrintToFile)
KORVEL_ENUM(TPrintRange, prAllPages, prSelection, prPageNums)
KORVEL_ENUM(TFileEditStyle, fsEdit, fsComboBox)
KORVEL_SET(TOpenOptions, TOpenOption, ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp,
           ofNoValidate, ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist,
           ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton,
           ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing,
           ofDontAddToRecent, ofForceShowHidden)

// ---- Running a modal dialog -------------------------------------------------------------------

using DialogRunner = std::function<void(QDialog &dialog)>;
// Installs the runner for every dialog of the process (null: exec()); answers the previous one.
DialogRunner setDialogRunner(DialogRunner runner);
// Runs the dialog modally (or through the runner); true when it was accepted.
bool runModalDialog(QDialog &dialog);

// ---- Filters ----------------------------------------------------------------------------------

// "Text|*.txt;*.log|All|*.*" as Qt name filters: "Text (*.txt *.log)", "All (*)". Descriptions and
// masks alternate; a description without a mask is dropped. "*.*" means every file, as the server's
// programs expect, also for names without an extension.
QStringList fileFilterToNameFilters(const QString &filter);
// A mask as the file system matches it: "*.*" becomes "*".
QString fileMaskForMatching(const QString &mask);

// ---- The dialogs ------------------------------------------------------------------------------

class CommonDialogObject : public QObject {
public:
    explicit CommonDialogObject(QObject *parent = nullptr) : QObject(parent) {}

    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool value) { FCtl3D = value; }
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int value) { FHelpContext = value; }

    // Shows the dialog and takes the choice back when the user confirmed it.
    virtual bool Execute() = 0;

    std::function<void()> OnShow;
    std::function<void()> OnClose;

protected:
    // The window the dialog is modal to: the owner's window when the object lies on a widget, else
    // the active window.
    QWidget *dialogParent() const;
    // OnShow, the modal run, OnClose; then a failure of a handler during the run is raised.
    bool run(QDialog &dialog);
    // Runs a handler from inside the dialog's event loop: a failure is kept and closes the dialog.
    // False when the handler failed (or an earlier one had).
    bool guarded(QDialog &dialog, const std::function<void()> &handler);

private:
    bool FCtl3D = true;
    int FHelpContext = 0;
    std::exception_ptr FFailure;
};

class FontDialogObject : public CommonDialogObject {
public:
    explicit FontDialogObject(QObject *parent = nullptr);

    FontObject *font() const { return FFont; }
    TFontDialogDevice Device() const { return FDevice; }
    void SetDevice(TFontDialogDevice value) { FDevice = value; }
    int MinFontSize() const { return FMinFontSize; }
    void SetMinFontSize(int value) { FMinFontSize = value; }
    int MaxFontSize() const { return FMaxFontSize; }
    void SetMaxFontSize(int value) { FMaxFontSize = value; }
    TFontDialogOptions Options() const { return FOptions; }
    void SetOptions(TFontDialogOptions value) { FOptions = value; }

    // The chosen family, size and style go into font(); its colour and character set stay.
    bool Execute() override;

    std::function<void()> OnApply;

private:
    FontObject *FFont;
    TFontDialogDevice FDevice = fdScreen;
    int FMinFontSize = 0;
    int FMaxFontSize = 0;
    TFontDialogOptions FOptions{fdEffects};
};

class ColorDialogObject : public CommonDialogObject {
public:
    // The sixteen custom colours are entries "ColorA" to "ColorP" of customColors(), each the
    // colour's TColor in six hexadecimal digits ("ColorA=FF8000").
    static constexpr int CustomColorCount = 16;

    explicit ColorDialogObject(QObject *parent = nullptr);

    StringListObject *customColors() const { return FCustomColors; }
    int Color() const { return FColor; }
    void SetColor(int value) { FColor = value; }
    TColorDialogOptions Options() const { return FOptions; }
    void SetOptions(TColorDialogOptions value) { FOptions = value; }

    // Raises EConvertError, before anything is shown, for a custom colour that is no hexadecimal
    // number. On confirmation Color and all sixteen custom colours are taken back.
    bool Execute() override;

private:
    StringListObject *FCustomColors;
    int FColor = clBlack;
    TColorDialogOptions FOptions;
};

// The print and printer setup dialogs work on the process's printer (printerobject.h): what the
// user chooses there is what the next print job uses.
class PrintDialogObject : public CommonDialogObject {
public:
    explicit PrintDialogObject(QObject *parent = nullptr) : CommonDialogObject(parent) {}

    bool Collate() const { return FCollate; }
    void SetCollate(bool value) { FCollate = value; }
    int Copies() const { return FCopies; }
    void SetCopies(int value) { FCopies = value; }
    int FromPage() const { return FFromPage; }
    void SetFromPage(int value) { FFromPage = value; }
    int ToPage() const { return FToPage; }
    void SetToPage(int value) { FToPage = value; }
    int MinPage() const { return FMinPage; }
    void SetMinPage(int value) { FMinPage = value; }
    int MaxPage() const { return FMaxPage; }
    void SetMaxPage(int value) { FMaxPage = value; }
    TPrintDialogOptions Options() const { return FOptions; }
    void SetOptions(TPrintDialogOptions value) { FOptions = value; }
    TPrintRange PrintRange() const { return FPrintRange; }
    void SetPrintRange(TPrintRange value) { FPrintRange = value; }
    bool PrintToFile() const { return FPrintToFile; }
    void SetPrintToFile(bool value) { FPrintToFile = value; }

    // Raises EPrinter when there is no printer object (no application).
    bool Execute() override;

private:
    bool FCollate = false;
    int FCopies = 0;
    int FFromPage = 0;
    int FToPage = 0;
    int FMinPage = 0;
    int FMaxPage = 0;
    TPrintDialogOptions FOptions;
    TPrintRange FPrintRange = prAllPages;
    bool FPrintToFile = false;
};

class PrinterSetupDialogObject : public CommonDialogObject {
public:
    explicit PrinterSetupDialogObject(QObject *parent = nullptr) : CommonDialogObject(parent) {}
    bool Execute() override;
};

class FileDialogObject : public CommonDialogObject {
public:
    enum class Kind { Open, Save };

    FileDialogObject(Kind kind, QObject *parent = nullptr);

    Kind kind() const { return FKind; }
    // The chosen files, full paths.
    StringListObject *files() const { return FFiles; }
    QString DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const QString &value) { FDefaultExt = value; }
    TFileEditStyle FileEditStyle() const { return FFileEditStyle; }
    void SetFileEditStyle(TFileEditStyle value) { FFileEditStyle = value; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &value) { FFileName = value; }
    QString Filter() const { return FFilter; }
    void SetFilter(const QString &value) { FFilter = value; }
    // 1 for the first filter.
    int FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int value) { FFilterIndex = value; }
    QString InitialDir() const { return FInitialDir; }
    void SetInitialDir(const QString &value) { FInitialDir = value; }
    TOpenOptions Options() const { return FOptions; }
    void SetOptions(TOpenOptions value) { FOptions = value; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString &value) { FTitle = value; }

    // On confirmation FileName is the first chosen file, files() all of them and FilterIndex the
    // filter in use; on cancel everything stays as it was.
    bool Execute() override;

    // Asked when the user confirms; answering false keeps the dialog open.
    std::function<bool(bool canClose)> OnCanClose;
    std::function<void()> OnFolderChange;
    std::function<void()> OnSelectionChange;
    std::function<void()> OnTypeChange;

private:
    Kind FKind;
    StringListObject *FFiles;
    QString FDefaultExt;
    TFileEditStyle FFileEditStyle = fsEdit;
    QString FFileName;
    QString FFilter;
    int FFilterIndex = 1;
    QString FInitialDir;
    TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
    QString FTitle;
};
