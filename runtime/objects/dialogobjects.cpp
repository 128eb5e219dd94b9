#include "runtime/objects/dialogobjects.h"

#include "runtime/objects/fileerrors.h"
#include "runtime/objects/printerobject.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

// ---- Running a modal dialog -------------------------------------------------------------------

namespace {

// The Qt dialog of one Execute, freed afterwards unless its parent window took it along.
template <typename D>
class OneRun {
public:
    template <typename... A>
    explicit OneRun(A &&...args) : FDialog(new D(std::forward<A>(args)...))
    {
    }
    ~OneRun() { delete FDialog.data(); }
    OneRun(const OneRun &) = delete;
    OneRun &operator=(const OneRun &) = delete;
    D &operator*() const { return *FDialog; }

private:
    QPointer<D> FDialog;
};

DialogRunner &installedRunner()
{
    static DialogRunner runner;
    return runner;
}

} // namespace

DialogRunner setDialogRunner(DialogRunner runner)
{
    DialogRunner previous = std::move(installedRunner());
    installedRunner() = std::move(runner);
    return previous;
}

bool runModalDialog(QDialog &dialog)
{
    if (const DialogRunner runner = installedRunner()) {
        const QPointer<QDialog> alive(&dialog);
        dialog.setResult(QDialog::Rejected);
        runner(dialog);
        return alive && dialog.result() == QDialog::Accepted;
    }
    return dialog.exec() == QDialog::Accepted;
}

// ---- Filters ----------------------------------------------------------------------------------

QString fileMaskForMatching(const QString &mask)
{
    return mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
}

QStringList fileFilterToNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks;
        for (const QString &mask : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString trimmed = mask.trimmed();
            if (!trimmed.isEmpty())
                masks << fileMaskForMatching(trimmed);
        }
        if (masks.isEmpty())
            masks << QStringLiteral("*");
        filters << QStringLiteral("%1 (%2)").arg(parts.at(i).trimmed(), masks.join(QLatin1Char(' ')));
    }
    return filters;
}

// ---- Common -----------------------------------------------------------------------------------

QWidget *CommonDialogObject::dialogParent() const
{
    for (QObject *o = parent(); o; o = o->parent()) {
        if (auto *widget = qobject_cast<QWidget *>(o))
            return widget->window();
    }
    return QApplication::activeWindow();
}

bool CommonDialogObject::guarded(QDialog &dialog, const std::function<void()> &handler)
{
    if (FFailure)
        return false;
    try {
        handler();
        return true;
    } catch (...) {
        FFailure = std::current_exception();
        dialog.reject();
        return false;
    }
}

bool CommonDialogObject::run(QDialog &dialog)
{
    // The server may close the dialog's owner (and so this object and the dialog) from one of its
    // handlers or while the dialog runs: nothing is touched once either is gone.
    const QPointer<CommonDialogObject> self(this);
    const QPointer<QDialog> alive(&dialog);
    FFailure = nullptr;
    if (OnShow) {
        const auto handler = OnShow;
        handler();
        if (!self || !alive)
            return false;
    }
    const bool accepted = runModalDialog(dialog);
    if (!self)
        return false;
    if (OnClose) {
        const auto handler = OnClose;
        handler();
        if (!self)
            return false;
    }
    if (FFailure) {
        std::exception_ptr failure = FFailure;
        FFailure = nullptr;
        std::rethrow_exception(failure);
    }
    return accepted && alive;
}

// ---- Font -------------------------------------------------------------------------------------

FontDialogObject::FontDialogObject(QObject *parent) : CommonDialogObject(parent), FFont(new FontObject(this)) {}

bool FontDialogObject::Execute()
{
    // The dialog lists point sizes: the font goes in and comes back by its size in points.
    QFont initial(FFont->Name());
    initial.setPointSize(qMax(1, FFont->Size()));
    const TFontStyles style = FFont->Style();
    initial.setBold(style.contains(fsBold));
    initial.setItalic(style.contains(fsItalic));
    initial.setUnderline(style.contains(fsUnderline));
    initial.setStrikeOut(style.contains(fsStrikeOut));

    const OneRun<QFontDialog> holder(initial, dialogParent());
    QFontDialog &dialog = *holder;
    QFontDialog::FontDialogOptions options = QFontDialog::DontUseNativeDialog;
    if (FOptions.contains(fdFixedPitchOnly))
        options |= QFontDialog::MonospacedFonts;
    if (FOptions.contains(fdScalableOnly) || FOptions.contains(fdTrueTypeOnly))
        options |= QFontDialog::ScalableFonts;
    dialog.setOptions(options);
    dialog.setCurrentFont(initial);
    if (FOptions.contains(fdApplyButton)) {
        if (auto *buttons = dialog.findChild<QDialogButtonBox *>()) {
            QPushButton *apply = buttons->addButton(QDialogButtonBox::Apply);
            QObject::connect(apply, &QPushButton::clicked, &dialog, [this, &dialog] {
                if (OnApply)
                    guarded(dialog, OnApply);
            });
        }
    }
    if (!run(dialog))
        return false;

    const QFont chosen = dialog.selectedFont();
    int size = chosen.pointSize() > 0 ? chosen.pointSize() : FFont->Size();
    if (FOptions.contains(fdLimitSize)) {
        if (FMinFontSize > 0)
            size = qMax(size, FMinFontSize);
        if (FMaxFontSize > 0)
            size = qMin(size, FMaxFontSize);
    }
    TFontStyles chosenStyle;
    if (chosen.bold())
        chosenStyle.include(fsBold);
    if (chosen.italic())
        chosenStyle.include(fsItalic);
    if (chosen.underline())
        chosenStyle.include(fsUnderline);
    if (chosen.strikeOut())
        chosenStyle.include(fsStrikeOut);
    FFont->SetName(chosen.family());
    FFont->SetSize(size);
    FFont->SetStyle(chosenStyle);
    return true;
}

// ---- Colour -----------------------------------------------------------------------------------

namespace {

QString customColorName(int index)
{
    return QStringLiteral("Color") + QChar(u'A' + index);
}

} // namespace

ColorDialogObject::ColorDialogObject(QObject *parent)
    : CommonDialogObject(parent), FCustomColors(new StringListObject(this))
{
}

bool ColorDialogObject::Execute()
{
    // Qt keeps one set of custom colours for the process: each dialog puts in all of its own.
    QColor custom[CustomColorCount];
    for (int i = 0; i < CustomColorCount; ++i) {
        const QString value = FCustomColors->value(customColorName(i));
        custom[i] = Qt::white;
        if (value.isEmpty())
            continue;
        bool ok = false;
        const uint color = value.toUInt(&ok, 16);
        if (!ok)
            throw EConvertError(QStringLiteral("'$%1' is not a valid integer value").arg(value));
        custom[i] = colorFromTColor(int(color & 0xFFFFFF));
    }
    for (int i = 0; i < CustomColorCount; ++i)
        QColorDialog::setCustomColor(i, custom[i]);

    const OneRun<QColorDialog> holder(colorFromTColor(FColor), dialogParent());
    QColorDialog &dialog = *holder;
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (!run(dialog))
        return false;
    FColor = tColorFromColor(dialog.selectedColor());
    for (int i = 0; i < CustomColorCount; ++i) {
        const int color = tColorFromColor(QColorDialog::customColor(i));
        FCustomColors->setValue(customColorName(i), QStringLiteral("%1").arg(color, 6, 16, QLatin1Char('0')).toUpper());
    }
    return true;
}

// ---- Print and printer setup ------------------------------------------------------------------

namespace {

PrinterObject &requirePrinter()
{
    PrinterObject *printer = PrinterObject::instance();
    if (!printer)
        throw EPrinter(QStringLiteral("There is no printer"));
    return *printer;
}

} // namespace

bool PrintDialogObject::Execute()
{
    PrinterObject &printerObject = requirePrinter();
    QPrinter &printer = printerObject.printer();
    const OneRun<QPrintDialog> holder(&printer, dialogParent());
    QPrintDialog &dialog = *holder;
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintCollateCopies;
    if (FOptions.contains(poPrintToFile) && !FOptions.contains(poDisablePrintToFile))
        options |= QAbstractPrintDialog::PrintToFile;
    if (FOptions.contains(poSelection))
        options |= QAbstractPrintDialog::PrintSelection;
    if (FOptions.contains(poPageNums))
        options |= QAbstractPrintDialog::PrintPageRange;
    dialog.setOptions(options);
    if (FMaxPage >= FMinPage && FMaxPage > 0)
        dialog.setMinMax(FMinPage, FMaxPage);
    if (FToPage >= FFromPage && FFromPage > 0)
        dialog.setFromTo(FFromPage, FToPage);
    dialog.setPrintRange(FPrintRange == prSelection  ? QAbstractPrintDialog::Selection
                         : FPrintRange == prPageNums ? QAbstractPrintDialog::PageRange
                                                     : QAbstractPrintDialog::AllPages);
    if (FCopies > 0)
        printer.setCopyCount(FCopies);
    printer.setCollateCopies(FCollate);
    if (!run(dialog))
        return false;
    switch (dialog.printRange()) {
    case QAbstractPrintDialog::Selection:
        FPrintRange = prSelection;
        break;
    case QAbstractPrintDialog::PageRange:
        FPrintRange = prPageNums;
        break;
    default:
        FPrintRange = prAllPages;
        break;
    }
    if (FPrintRange == prPageNums) {
        FFromPage = dialog.fromPage();
        FToPage = dialog.toPage();
    }
    FCopies = printer.copyCount();
    FCollate = printer.collateCopies();
    FPrintToFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    return true;
}

bool PrinterSetupDialogObject::Execute()
{
    const OneRun<QPageSetupDialog> holder(&requirePrinter().printer(), dialogParent());
    return run(*holder);
}

// ---- Open and save ----------------------------------------------------------------------------

namespace {

// Asks before closing on confirmation, after Qt's own checks (a missing file, an overwrite).
class CheckedFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    std::function<bool()> CanClose;

    void done(int result) override
    {
        if (result == QDialog::Accepted && CanClose && !CanClose())
            return;
        QFileDialog::done(result);
    }
};

} // namespace

FileDialogObject::FileDialogObject(Kind kind, QObject *parent)
    : CommonDialogObject(parent), FKind(kind), FFiles(new StringListObject(this))
{
}

bool FileDialogObject::Execute()
{
    const OneRun<CheckedFileDialog> holder(dialogParent());
    CheckedFileDialog &dialog = *holder;
    // Qt's own dialog rather than the desktop's: only it reports confirmation, folder, selection
    // and type changes, which the server may handle.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (FKind == Kind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !FOptions.contains(ofOverwritePrompt));
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (FOptions.contains(ofAllowMultiSelect))
            dialog.setFileMode(QFileDialog::ExistingFiles);
        else
            dialog.setFileMode(FOptions.contains(ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    dialog.setOption(QFileDialog::DontResolveSymlinks, FOptions.contains(ofNoDereferenceLinks));
    if (FOptions.contains(ofForceShowHidden))
        dialog.setFilter(dialog.filter() | QDir::Hidden);
    if (!FTitle.isEmpty())
        dialog.setWindowTitle(FTitle);
    if (!FDefaultExt.isEmpty())
        dialog.setDefaultSuffix(FDefaultExt);
    const QStringList filters = fileFilterToNameFilters(FFilter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.at(FFilterIndex >= 1 && FFilterIndex <= filters.size() ? FFilterIndex - 1 : 0));
    }
    if (!FInitialDir.isEmpty())
        dialog.setDirectory(FInitialDir);
    if (!FFileName.isEmpty())
        dialog.selectFile(FFileName);

    dialog.CanClose = [this, &dialog] {
        bool canClose = true;
        if (OnCanClose) {
            const auto handler = OnCanClose;
            // A failed answer has closed the dialog already (as cancelled).
            if (!guarded(dialog, [&] { canClose = handler(canClose); }))
                return false;
        }
        return canClose;
    };
    auto notify = [this, &dialog](std::function<void()> FileDialogObject::*handler) {
        return [this, &dialog, handler] {
            if (const auto h = this->*handler)
                guarded(dialog, h);
        };
    };
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, notify(&FileDialogObject::OnFolderChange));
    QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, notify(&FileDialogObject::OnSelectionChange));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, notify(&FileDialogObject::OnTypeChange));

    if (!run(dialog))
        return false;
    const QStringList chosen = dialog.selectedFiles();
    FFiles->beginUpdate();
    FFiles->clear();
    for (const QString &file : chosen)
        FFiles->add(QDir::toNativeSeparators(file));
    FFiles->endUpdate();
    if (!chosen.isEmpty())
        FFileName = QDir::toNativeSeparators(chosen.first());
    const qsizetype filter = filters.indexOf(dialog.selectedNameFilter());
    if (filter >= 0)
        FFilterIndex = int(filter) + 1;
    return true;
}
