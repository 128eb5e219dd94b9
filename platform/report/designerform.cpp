/*
 * Lets a user edit a report through a canvas, a property grid, page tabs and a set of named
 * commands. The report is the single model, and the widgets show its state: reloadPages rebuilds
 * them when the set of pages changes, selectionChanged points the grid and status line at another
 * object, and modelChanged follows an edit and marks the report as modified. Restriction bits from
 * the settings decide which commands are enabled or hidden, and the methods that change, load,
 * save or preview the report test them again because some are also reached from canvas signals.
 * Anything that would drop unsaved work goes through queryUnsaved first.
 */
#include "platform/report/designerform.h"

#include "core/prompts.h"
#include "platform/report/designercanvas.h"
#include "platform/report/designereditors.h"
#include "platform/report/reportobjects.h"
#include "platform/report/reportpreview.h"
#include "platform/report/reporttemplate.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMetaEnum>
#include <QPainter>
#include <QSaveFile>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace designerform_p {
namespace {

// Small drawn icons for the objects a band holds, so the tool bar reads at a glance.
QIcon objectIcon(const QString &kind)
{
    // Starts fully transparent, so a kind that matches no branch gives an empty icon rather than
    // an error.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x50, 0x80), 1.2));
    if (kind == QLatin1String("Memo")) {
        p.setBrush(QColor(0xff, 0xfb, 0xe8));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.drawLine(QPointF(4, 6), QPointF(12, 6));
        p.drawLine(QPointF(4, 9), QPointF(10, 9));
    } else if (kind == QLatin1String("Picture")) {
        p.setBrush(QColor(0xdd, 0xee, 0xff));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        // The second brush fills the hill; the frame drawn just before keeps the pale blue.
        p.setBrush(QColor(0x4a, 0x90, 0x4a));
        p.drawPolygon(QPolygonF({QPointF(3, 12), QPointF(7, 6), QPointF(10, 10), QPointF(13, 12)}));
    } else if (kind == QLatin1String("Line")) {
        p.drawLine(QPointF(2, 13), QPointF(14, 3));
    } else if (kind == QLatin1String("Rect")) {
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
    } else if (kind == QLatin1String("Band")) {
        p.setBrush(QColor(0xff, 0xf4, 0xd6));
        p.drawRect(QRectF(1.5, 5.5, 13, 6));
    }
    return QIcon(pixmap);
}

// The enumerator's name as written in the source. A value outside the enumeration has no key and
// gives an empty string, which the callers' mid(2) leaves empty.
QString bandTypeKey(int type)
{
    return QString::fromLatin1(QMetaEnum::fromType<TfrBand::TBandType>().valueToKey(type));
}

// "btMasterData" reads "Master data".
QString bandTypeCaption(int type)
{
    // Drops the two-letter prefix, so "btMasterData" becomes "MasterData". In the loop the capital
    // D at index 6 turns into " d", while the test i > 0 keeps the leading M as it is and puts no
    // space before it.
    const QString key = bandTypeKey(type).mid(2);
    QString out;
    for (qsizetype i = 0; i < key.size(); ++i)
        out += (i > 0 && key[i].isUpper()) ? QStringLiteral(" ") + key[i].toLower() : QString(key[i]);
    return out;
}

void showError(const QString &text)
{
    MessageDlgCentered(text, mtError, mbOK);
}

} // namespace
} // namespace designerform_p

// Builds the widgets first, then the commands, then loads the pages. The order matters:
// reloadPages ends in selectionChanged, which writes to the grid and the status line and walks the
// registered commands. When no settings are passed, a default TfrDesigner owned by the form takes
// their place, so FSettings is never null afterwards.
TfrDesignerForm::TfrDesignerForm(TfrReport *report, TfrDesigner *settings, QWidget *parent)
    : QDialog(parent), FReport(report), FSettings(settings ? settings : new TfrDesigner(this))
{
    setObjectName(QStringLiteral("DesignerForm"));
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FMenu = new QMenuBar(this);
    layout->setMenuBar(FMenu);
    FToolBar = new QToolBar(this);
    FToolBar->setObjectName(QStringLiteral("DesignerToolBar"));
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FToolBar->setIconSize(QSize(16, 16));
    layout->addWidget(FToolBar);

    auto *splitter = new QSplitter(this);
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(4, 2, 0, 0);
    leftLayout->setSpacing(0);
    FTabs = new QTabBar(left);
    FTabs->setObjectName(QStringLiteral("PageTabs"));
    FTabs->setDrawBase(false);
    FTabs->setExpanding(false);
    FCanvas = new TfrDesignerCanvas(left);
    leftLayout->addWidget(FTabs);
    leftLayout->addWidget(FCanvas, 1);
    FGrid = new TfrPropertyGrid(splitter);
    FGrid->setReport(report);
    splitter->addWidget(left);
    splitter->addWidget(FGrid);
    // Extra width goes to the canvas side when the window grows; the grid keeps about the width it
    // has.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({760, 300});
    layout->addWidget(splitter, 1);
    FStatus = new QLabel(this);
    FStatus->setObjectName(QStringLiteral("DesignerStatus"));
    FStatus->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(FStatus);

    FCanvas->setRestrictions(FSettings->Restrictions);
    buildCommands();

    // The tab index doubles as the index into Pages(), so tabs must stay in page order. An index
    // of -1, which an empty tab bar reports, or one past the end leaves the canvas without a page.
    connect(FTabs, &QTabBar::currentChanged, this, [this](int index) {
        const QList<TfrPage *> pages = FReport->Pages();
        FCanvas->setPage(index >= 0 && index < pages.size() ? pages[index] : nullptr);
        selectionChanged(FCanvas->selected() ? FCanvas->selected() : FCanvas->page());
    });
    connect(FCanvas, &TfrDesignerCanvas::selectionChanged, this, &TfrDesignerForm::selectionChanged);
    connect(FCanvas, &TfrDesignerCanvas::modelChanged, this, &TfrDesignerForm::modelChanged);
    connect(FCanvas, &TfrDesignerCanvas::editRequested, this, &TfrDesignerForm::editObject);
    connect(FCanvas, &TfrDesignerCanvas::deleteRequested, this, &TfrDesignerForm::deleteSelected);
    connect(FCanvas, &TfrDesignerCanvas::refused, this, &TfrDesignerForm::refused);
    // A grid edit may have changed a page's name, so the tab texts are written again along with
    // the canvas. The loop stops at the shorter of the two lists.
    connect(FGrid, &TfrPropertyGrid::changed, this, [this]() {
        FCanvas->refresh();
        const int current = FTabs->currentIndex();
        for (int i = 0; i < FReport->Pages().size() && i < FTabs->count(); ++i)
            FTabs->setTabText(i, FReport->Pages()[i]->Name());
        FTabs->setCurrentIndex(current);
        modelChanged();
    });

    reloadPages();
    updateCaption();
    resize(1100, 760);
}

// True when none of the given bits is set. With several bits joined, a single one of them is
// enough to forbid: if only frdrDontModifyObj is set, a test for frdrDontEditObj |
// frdrDontModifyObj fails. A restriction of 0, as the Close command has, is permitted under any
// settings.
bool TfrDesignerForm::allowed(int restriction) const
{
    return (FSettings->Restrictions & restriction) == 0;
}

// Looks a command up by the name it was registered with; an unknown name gives null.
QAction *TfrDesignerForm::action(const QString &name) const
{
    return FActions.value(name);
}

// Creates a command owned by the form and records it twice: by name for action(), and with its
// restriction bits for updateCommands. An action made without this method would escape the
// enabling and hiding done there. The name also becomes the object name, which updateCommands
// compares to pick out the commands that depend on the selection or the page count.
QAction *TfrDesignerForm::addCommand(const QString &name, const QString &text, int restriction, const QString &shortcut)
{
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    if (!shortcut.isEmpty())
        a->setShortcut(QKeySequence(shortcut));
    // Shortcuts work wherever the focus is in the window.
    addAction(a);
    FActions.insert(name, a);
    FRestrictionOf.insert(a, restriction);
    return a;
}

// Registers every command, connects it and places it in the menus and the tool bar. States are not
// set here; the first updateCommands call, made through reloadPages in the constructor, does that.
void TfrDesignerForm::buildCommands()
{
    using namespace designerform_p;
    using R = TfrDesigner;
    QStyle *s = style();

    QAction *aNew = addCommand(QStringLiteral("actNew"), QStringLiteral("&New"), R::frdrDontCreateReport,
                               QStringLiteral("Ctrl+N"));
    aNew->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    QAction *aOpen = addCommand(QStringLiteral("actOpen"), QStringLiteral("&Open..."), R::frdrDontLoadReport,
                                QStringLiteral("Ctrl+O"));
    aOpen->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    QAction *aSave = addCommand(QStringLiteral("actSave"), QStringLiteral("&Save"), R::frdrDontSaveReport,
                                QStringLiteral("Ctrl+S"));
    aSave->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    QAction *aSaveAs = addCommand(QStringLiteral("actSaveAs"), QStringLiteral("Save &as..."), R::frdrDontSaveReport);
    QAction *aPreview = addCommand(QStringLiteral("actPreview"), QStringLiteral("Pre&view"), R::frdrDontPreviewReport,
                                   QStringLiteral("Ctrl+P"));
    aPreview->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    QAction *aClose = addCommand(QStringLiteral("actClose"), QStringLiteral("&Close"), 0);

    // Carries both bits, the same pair editObject tests, so either one disables it.
    QAction *aEdit = addCommand(QStringLiteral("actEditObject"), QStringLiteral("&Edit object..."),
                                R::frdrDontEditObj | R::frdrDontModifyObj);
    // Has no shortcut of its own. The canvas asks for a deletion through deleteRequested, which
    // leads to the same deleteSelected.
    QAction *aDelete = addCommand(QStringLiteral("actDelete"), QStringLiteral("&Delete"), R::frdrDontDeleteObj);
    aDelete->setIcon(s->standardIcon(QStyle::SP_TrashIcon));

    // Only opens the submenu and has no handler; the insertion is done by the action of each band
    // type below.
    QAction *aBand = addCommand(QStringLiteral("actInsertBand"), QStringLiteral("&Band"), R::frdrDontCreateObj);
    aBand->setIcon(objectIcon(QStringLiteral("Band")));
    auto *bandMenu = new QMenu(this);
    const int bandTypes = QMetaEnum::fromType<TfrBand::TBandType>().keyCount();
    for (int i = 0; i < bandTypes; ++i) {
        // The enumerator's value, not its position i, is what insertBand casts back to a band
        // type; the two need not be equal.
        const int type = QMetaEnum::fromType<TfrBand::TBandType>().value(i);
        QAction *a = addCommand(QStringLiteral("actInsertBand_") + bandTypeKey(type), bandTypeCaption(type),
                                R::frdrDontCreateObj);
        // The type is captured by value, since the loop variable is gone by the time the action is
        // triggered.
        connect(a, &QAction::triggered, this, [this, type]() { insertBand(type); });
        bandMenu->addAction(a);
    }
    aBand->setMenu(bandMenu);
    struct ViewKind {
        const char *kind, *action, *text;
    };
    static const ViewKind kinds[] = {{"Memo", "actInsertMemo", "&Memo"},
                                     {"Picture", "actInsertPicture", "&Picture"},
                                     {"Line", "actInsertLine", "&Line"},
                                     {"Rect", "actInsertRect", "&Rectangle"}};
    QList<QAction *> viewActions;
    for (const ViewKind &k : kinds) {
        const QString kind = QString::fromLatin1(k.kind);
        QAction *a = addCommand(QString::fromLatin1(k.action), QString::fromLatin1(k.text), R::frdrDontCreateObj);
        a->setIcon(objectIcon(kind));
        // Taken from the menu text and not from the kind, so the tip for Rect reads "Insert a
        // rectangle: then click a band".
        const QString what = QString::fromLatin1(k.text).remove(QLatin1Char('&')).toLower();
        a->setToolTip(QStringLiteral("Insert a %1: then click a band").arg(what));
        // A band is added to the page at once, but a view needs a place inside a band. Triggering
        // therefore only hands the kind to the canvas and tells the user what to do next; the
        // report is not changed here.
        connect(a, &QAction::triggered, this, [this, kind]() {
            FCanvas->setInsertKind(kind);
            FStatus->setText(QStringLiteral("Click a band to place the new object (Esc cancels)"));
        });
        viewActions << a;
    }

    QAction *aPage = addCommand(QStringLiteral("actPageOptions"), QStringLiteral("&Page options..."),
                                R::frdrDontEditPage);
    QAction *aReport = addCommand(QStringLiteral("actReportOptions"), QStringLiteral("&Report options..."),
                                  R::frdrDontChangeReportOptions);
    QAction *aVariables = addCommand(QStringLiteral("actVariables"), QStringLiteral("&Variables..."),
                                     R::frdrDontEditVariables);
    QAction *aAddPage = addCommand(QStringLiteral("actAddPage"), QStringLiteral("&Add page"), R::frdrDontCreatePage);
    QAction *aDeletePage = addCommand(QStringLiteral("actDeletePage"), QStringLiteral("D&elete page"),
                                      R::frdrDontDeletePage);

    connect(aNew, &QAction::triggered, this, &TfrDesignerForm::newReport);
    connect(aOpen, &QAction::triggered, this, &TfrDesignerForm::openReport);
    // Save and Save as share one method; the flag forces the question for a file name even when
    // the report already has one.
    connect(aSave, &QAction::triggered, this, [this]() { saveReport(false); });
    connect(aSaveAs, &QAction::triggered, this, [this]() { saveReport(true); });
    connect(aPreview, &QAction::triggered, this, &TfrDesignerForm::previewReport);
    // Goes through reject, so closing from the menu asks about unsaved changes as well.
    connect(aClose, &QAction::triggered, this, &TfrDesignerForm::reject);
    connect(aEdit, &QAction::triggered, this, [this]() { editObject(FCanvas->selected()); });
    connect(aDelete, &QAction::triggered, this, &TfrDesignerForm::deleteSelected);
    connect(aPage, &QAction::triggered, this, &TfrDesignerForm::pageOptions);
    connect(aReport, &QAction::triggered, this, &TfrDesignerForm::reportOptions);
    connect(aVariables, &QAction::triggered, this, &TfrDesignerForm::editVariables);
    connect(aAddPage, &QAction::triggered, this, &TfrDesignerForm::addPage);
    connect(aDeletePage, &QAction::triggered, this, &TfrDesignerForm::deletePage);

    QMenu *file = FMenu->addMenu(QStringLiteral("&File"));
    file->addActions({aNew, aOpen, aSave, aSaveAs});
    file->addSeparator();
    file->addAction(aPreview);
    file->addSeparator();
    file->addAction(aClose);
    QMenu *edit = FMenu->addMenu(QStringLiteral("&Edit"));
    edit->addActions({aEdit, aDelete});
    QMenu *insert = FMenu->addMenu(QStringLiteral("&Insert"));
    insert->addAction(aBand);
    insert->addActions(viewActions);
    QMenu *reportMenu = FMenu->addMenu(QStringLiteral("&Report"));
    reportMenu->addActions({aPage, aReport, aVariables});
    reportMenu->addSeparator();
    reportMenu->addActions({aAddPage, aDeletePage});

    FToolBar->addActions({aNew, aOpen, aSave, aPreview});
    FToolBar->addSeparator();
    FToolBar->addAction(aBand);
    // The tool bar makes the button when the action is added, so it can only be fetched after
    // that. InstantPopup opens the band menu on a plain click, which is needed because the action
    // itself does nothing.
    if (auto *button = qobject_cast<QToolButton *>(FToolBar->widgetForAction(aBand)))
        button->setPopupMode(QToolButton::InstantPopup);
    FToolBar->addActions(viewActions);
    FToolBar->addSeparator();
    FToolBar->addAction(aDelete);
}

// Sets every registered command from two sources: the restriction bits and, for three commands,
// the current state. Runs after each selection change, so a deletion or a new page is taken into
// account without further calls.
void TfrDesignerForm::updateCommands()
{
    TfrObject *selected = FCanvas->selected();
    // A page is neither a view nor a band, so Delete stays disabled for it; pages have their own
    // command.
    const bool objectSelected = qobject_cast<TfrView *>(selected) || qobject_cast<TfrBand *>(selected);
    // Only memos and pictures have an editor in editObject, so lines, rectangles and bands leave
    // the command disabled.
    const bool editable = qobject_cast<TfrMemoView *>(selected) || qobject_cast<TfrPictureView *>(selected);
    for (auto it = FRestrictionOf.cbegin(); it != FRestrictionOf.cend(); ++it) {
        QAction *a = it.key();
        const bool permitted = allowed(it.value());
        bool enabled = permitted;
        const QString name = a->objectName();
        if (name == QLatin1String("actDelete"))
            enabled = enabled && objectSelected;
        else if (name == QLatin1String("actEditObject"))
            enabled = enabled && editable;
        else if (name == QLatin1String("actDeletePage"))
            enabled = enabled && FReport->Pages().size() > 1;
        a->setEnabled(enabled);
        // Hiding depends on permission alone. A permitted command that merely does not apply now,
        // such as Delete with nothing selected, stays visible and greyed, so the menus do not
        // change shape with each click.
        a->setVisible(permitted || !FSettings->HideDisabledButtons);
    }
    // A menu whose every command is hidden goes too.
    for (QAction *menuAction : FMenu->actions()) {
        // Separators do not count, or a menu with only separators left would still be shown.
        bool any = false;
        if (QMenu *menu = menuAction->menu())
            for (QAction *a : menu->actions())
                any = any || (!a->isSeparator() && a->isVisible());
        menuAction->setVisible(any);
    }
}

// Gives, for example, "Report designer - Untitled *" for a new report with changes. Both texts go
// into one arg call, so a file name that contains "%2" is not mistaken for a placeholder.
void TfrDesignerForm::updateCaption()
{
    setWindowTitle(QStringLiteral("Report designer - %1%2")
                       .arg(FReport->Filename, FModified ? QStringLiteral(" *") : QString()));
}

// The flag is changed through here so that the asterisk in the title follows it.
void TfrDesignerForm::setModified(bool modified)
{
    FModified = modified;
    updateCaption();
}

// The page the canvas shows, null when it shows none; callers test for that.
TfrPage *TfrDesignerForm::currentPage() const
{
    return FCanvas->page();
}

// Rebuilds the tabs from the report and shows the page at the given index, with nothing selected.
// An index out of range is moved to the nearest page. It does not mark the report as modified, so
// newReport and openReport can use it and callers that changed something call modelChanged
// themselves.
void TfrDesignerForm::reloadPages(int current)
{
    // A report always has a page to design on.
    if (FReport->Pages().isEmpty())
        FReport->AddPage();
    // Without the blocker, removing and adding tabs would fire currentChanged for half-built tabs
    // and switch the canvas back and forth. Because the signal is held back, the canvas is given
    // its page explicitly below.
    const QSignalBlocker block(FTabs);
    while (FTabs->count() > 0)
        FTabs->removeTab(0);
    const QList<TfrPage *> pages = FReport->Pages();
    for (TfrPage *page : pages)
        FTabs->addTab(page->Name());
    // With three pages, 5 becomes 2 and -1 becomes 0.
    current = qBound(0, current, int(pages.size()) - 1);
    FTabs->setCurrentIndex(current);
    FCanvas->setPage(pages.isEmpty() ? nullptr : pages[current]);
    FCanvas->select(nullptr);
    selectionChanged(nullptr);
}

// Shows the object in the grid and the status line and updates the commands. Null means that
// nothing is selected, and the page then stands in, so its settings are at hand whenever no object
// is picked.
void TfrDesignerForm::selectionChanged(TfrObject *object)
{
    using R = TfrDesigner;
    if (!object)
        object = FCanvas->page();
    const bool isPage = qobject_cast<TfrPage *>(object) != nullptr;
    // A page has its own restriction bit; views and bands are read-only as soon as either of the
    // two object bits is set.
    const bool readOnly = isPage ? !allowed(R::frdrDontEditPage) : !allowed(R::frdrDontEditObj | R::frdrDontModifyObj);
    FGrid->setObject(object, readOnly);
    if (auto *view = qobject_cast<TfrView *>(object))
        FStatus->setText(QStringLiteral("%1 (%2): left %3, top %4, width %5, height %6")
                             .arg(view->Name(), viewKind(view))
                             .arg(view->Left)
                             .arg(view->Top)
                             .arg(view->Width)
                             .arg(view->Height));
    else if (object)
        FStatus->setText(object->Name());
    else
        FStatus->clear();
    updateCommands();
}

// The common end of every edit, whether it came from the canvas, the grid or a command. Besides
// setting the modified flag, it runs selectionChanged again because the edit may have altered what
// the status line shows, such as a view's position or size.
void TfrDesignerForm::modelChanged()
{
    setModified(true);
    FGrid->reload();
    selectionChanged(FCanvas->selected());
}

// Tells why an action was not carried out in the status line, without a message box; the text
// stays until the next selection change or message.
void TfrDesignerForm::refused(const QString &why)
{
    FStatus->setText(why);
}

// Asks whether unsaved changes should be kept and returns true when the caller may go on. Cancel
// returns false, and so does Yes when the save fails or its file dialog is cancelled, so the work
// is not lost. The optional flag is set only for the answer No, which lets reject tell dropped
// changes from kept ones.
bool TfrDesignerForm::queryUnsaved(bool *discarded)
{
    if (discarded)
        *discarded = false;
    // Without changes, or with the question switched off in the settings, the caller goes on at
    // once and nothing counts as discarded.
    if (!FModified || !FSettings->CloseQuery)
        return true;
    const TModalResult answer =
        MessageDlgCentered(QStringLiteral("Save changes to report \"%1\"?").arg(FReport->Filename), mtConfirmation,
                           mbYesNoCancel, QStringLiteral("Report designer"));
    if (answer == mrYes) {
        // Where saving is not the designer's to do, Yes keeps the changes in the report for the
        // host.
        return !allowed(TfrDesigner::frdrDontSaveReport) || saveReport(false);
    }
    if (answer == mrNo) {
        if (discarded)
            *discarded = true;
        return true;
    }
    return false;
}

// QDialog leads Esc and the window's close button here too, so each way of closing asks the same
// question.
void TfrDesignerForm::reject()
{
    bool discarded = false;
    if (!queryUnsaved(&discarded))
        return;
    // The result tells the host what became of the changes: Rejected only after the answer No,
    // Accepted in the other cases, including a report that was never changed.
    done(discarded ? QDialog::Rejected : QDialog::Accepted);
}

void TfrDesignerForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once, for example after being hidden; the focus and the
    // host's OnShow belong to the first time only.
    if (!FShown) {
        FShown = true;
        FCanvas->setFocus();
        if (FSettings->OnShow)
            FSettings->OnShow();
    }
}

// ---- Commands -------------------------------------------------------------------------------------

void TfrDesignerForm::newReport()
{
    if (!allowed(TfrDesigner::frdrDontCreateReport) || !queryUnsaved())
        return;
    FReport->Clear();
    // saveReport treats this name as no name and asks for a file on the first save.
    FReport->Filename = QStringLiteral("Untitled");
    reloadPages();
    setModified(false);
}

// Replaces the report's content from the host's handler if one is set, otherwise from a file the
// user picks. Unsaved changes are asked about before anything is chosen. A cancelled choice or an
// error leaves through an early return, so the pages and the modified flag are reset only after a
// successful load.
void TfrDesignerForm::openReport()
{
    if (!allowed(TfrDesigner::frdrDontLoadReport) || !queryUnsaved())
        return;
    try {
        if (FSettings->OnLoadReport) {
            QString name;
            bool opened = false;
            // The handler fills in the name and must set opened to true; it starts as false, so a
            // handler that does nothing counts as cancelled. An empty name keeps the present one.
            FSettings->OnLoadReport(FReport, name, opened);
            if (!opened)
                return;
            if (!name.isEmpty())
                FReport->Filename = name;
        } else {
            const QString name = DesignerDialogs::fileName(this, QStringLiteral("Open report"), FSettings->OpenDir,
                                                           QStringLiteral("Reports (*.krt);;All files (*)"), false);
            if (name.isEmpty())
                return;
            QFile file(name);
            if (!file.open(QIODevice::ReadOnly))
                throw EReportError(QStringLiteral("The file \"%1\" cannot be read: %2").arg(name, file.errorString()));
            const QByteArray bytes = file.readAll();
            // A file may hold the document itself or a template in its storage layout.
            ReportTemplate::load(*FReport, bytes.startsWith('<') ? bytes : ReportTemplate::unwrap(bytes));
            // Set only after the load, so a file that fails leaves the old name in place.
            FReport->Filename = name;
        }
    } catch (const std::exception &e) {
        // The report is as it was (a template that does not load changes nothing).
        designerform_p::showError(QString::fromUtf8(e.what()));
        return;
    }
    reloadPages();
    setModified(false);
}

// Returns true only when the report was stored; queryUnsaved relies on this to decide whether the
// caller may go on. The modified flag is cleared on that path alone, so after a cancelled dialog
// or a failed write the report still counts as changed.
bool TfrDesignerForm::saveReport(bool saveAs)
{
    if (!allowed(TfrDesigner::frdrDontSaveReport))
        return false;
    try {
        if (FSettings->OnSaveReport) {
            QString name = FReport->Filename;
            bool saved = false;
            // The handler gets the present name and may replace it, and it must set saved to true
            // to report success.
            FSettings->OnSaveReport(FReport, name, saveAs, saved);
            if (!saved)
                return false;
            if (!name.isEmpty())
                FReport->Filename = name;
        } else {
            QString name = FReport->Filename;
            if (saveAs || name.isEmpty() || name == QLatin1String("Untitled")) {
                name = DesignerDialogs::fileName(this, QStringLiteral("Save report as"), FSettings->SaveDir,
                                                 QStringLiteral("Reports (*.krt);;All files (*)"), true);
                if (name.isEmpty())
                    return false;
            }
            // QSaveFile writes to a temporary file and puts it in place on commit, so a failed
            // write leaves an existing report file intact.
            QSaveFile file(name);
            // The tests run from left to right and stop at the first failure, so nothing is
            // written to a file that did not open and nothing is committed after a failed write.
            if (!file.open(QIODevice::WriteOnly) || file.write(ReportTemplate::save(*FReport)) < 0 || !file.commit())
                throw EReportError(
                    QStringLiteral("The report cannot be written to \"%1\": %2").arg(name, file.errorString()));
            // The new name is taken over only after the commit, so a failed Save as keeps the
            // report tied to its old file.
            FReport->Filename = name;
        }
    } catch (const std::exception &e) {
        designerform_p::showError(QString::fromUtf8(e.what()));
        return false;
    }
    setModified(false);
    return true;
}

// Prepares the report as it stands in the designer, unsaved changes included, and opens the
// preview only when PrepareReport gives true.
void TfrDesignerForm::previewReport()
{
    if (!allowed(TfrDesigner::frdrDontPreviewReport))
        return;
    try {
        if (!FReport->PrepareReport())
            return;
    } catch (const std::exception &e) {
        designerform_p::showError(QString::fromUtf8(e.what()));
        return;
    }
    TfrPreviewForm preview(FReport, this);
    DesignerDialogs::exec(preview);
}

// Adds a band of the given type to the current page and selects it, so its settings appear in the
// grid at once.
void TfrDesignerForm::insertBand(int bandType)
{
    TfrPage *page = currentPage();
    if (!page || !allowed(TfrDesigner::frdrDontCreateObj))
        return;
    auto *band = new TfrBand;
    band->BandType = TfrBand::TBandType(bandType);
    // The type without its prefix is the base of the name: btMasterData asks for a unique name
    // built on "MasterData".
    band->SetName(designerUniqueName(FReport, designerform_p::bandTypeKey(bandType).mid(2)));
    page->AddBand(band);
    FCanvas->refresh();
    FCanvas->select(band);
    modelChanged();
}

// Deletes the selected view or band without asking. The restriction is tested first and reported
// in the status line, since the request can come from the canvas and not only from a disabled
// command.
void TfrDesignerForm::deleteSelected()
{
    TfrObject *selected = FCanvas->selected();
    if (!allowed(TfrDesigner::frdrDontDeleteObj)) {
        refused(QStringLiteral("Objects may not be deleted in this report"));
        return;
    }
    // A null selection fails both casts, so it ends here as well.
    if (!qobject_cast<TfrView *>(selected) && !qobject_cast<TfrBand *>(selected))
        return;
    // The selection is dropped while the object still exists, so the canvas does not go on
    // selecting something deleted.
    FCanvas->select(nullptr);
    // Deleted now, not later: its handle must stop naming it at once.
    delete selected;
    FCanvas->refresh();
    modelChanged();
}

// Opens the editor that fits the object. The canvas may ask for any object, so a band, a line or
// null simply matches no editor, leaves the result at Rejected and changes nothing.
void TfrDesignerForm::editObject(TfrObject *object)
{
    using R = TfrDesigner;
    if (!allowed(R::frdrDontEditObj | R::frdrDontModifyObj)) {
        // The refusal is shown for views only; for other objects the request ends silently.
        if (qobject_cast<TfrView *>(object))
            refused(QStringLiteral("Objects may not be edited in this report"));
        return;
    }
    int result = QDialog::Rejected;
    if (auto *memo = qobject_cast<TfrMemoView *>(object)) {
        TfrMemoEditor editor(memo, FReport, this);
        result = DesignerDialogs::exec(editor);
    } else if (auto *picture = qobject_cast<TfrPictureView *>(object)) {
        TfrPictureEditor editor(picture, FReport, this);
        result = DesignerDialogs::exec(editor);
    }
    if (result == QDialog::Accepted) {
        FCanvas->refresh();
        modelChanged();
    }
}

void TfrDesignerForm::pageOptions()
{
    TfrPage *page = currentPage();
    if (!page || !allowed(TfrDesigner::frdrDontEditPage))
        return;
    TfrOptionsDialog dialog(page, QStringLiteral("Page options"), this);
    // The page's name can be edited in this dialog, and the grid needs the report to see whether a
    // new name is taken.
    dialog.grid()->setReport(FReport);
    // OK without a change leaves the modified flag alone.
    if (DesignerDialogs::exec(dialog) == QDialog::Accepted && dialog.changed()) {
        FTabs->setTabText(FTabs->currentIndex(), page->Name());
        FCanvas->refresh();
        modelChanged();
    }
}

void TfrDesignerForm::reportOptions()
{
    if (!allowed(TfrDesigner::frdrDontChangeReportOptions))
        return;
    TfrOptionsDialog dialog(FReport, QStringLiteral("Report options"), this);
    if (DesignerDialogs::exec(dialog) == QDialog::Accepted && dialog.changed())
        modelChanged();
}

void TfrDesignerForm::editVariables()
{
    if (!allowed(TfrDesigner::frdrDontEditVariables))
        return;
    // The dialog reports only that it was accepted, so a copy of the list is kept to find out
    // whether anything really differs; accepting it unchanged does not mark the report as
    // modified.
    const QList<TfrVariable> before = FReport->Variables;
    TfrVariablesEditor editor(FReport, this);
    if (DesignerDialogs::exec(editor) == QDialog::Accepted && FReport->Variables != before)
        modelChanged();
}

// Appends a page and shows it.
void TfrDesignerForm::addPage()
{
    if (!allowed(TfrDesigner::frdrDontCreatePage))
        return;
    TfrPage *page = FReport->AddPage();
    // The lookup finds a different object when the name the page was given is already in use; the
    // page is then renamed so that finding by name stays unambiguous. This comes before
    // reloadPages, which copies the names to the tabs.
    if (FReport->FindObject(page->Name()) != page)
        page->SetName(designerUniqueName(FReport, QStringLiteral("Page")));
    reloadPages(int(FReport->Pages().size()) - 1);
    modelChanged();
}

// Deletes the page on show and moves to the one before it. The last remaining page is kept, in
// line with the rule that a report has a page to design on.
void TfrDesignerForm::deletePage()
{
    TfrPage *page = currentPage();
    if (!page || !allowed(TfrDesigner::frdrDontDeletePage) || FReport->Pages().size() < 2)
        return;
    const int index = FTabs->currentIndex();
    // The canvas lets go of the page before it is deleted, so it does not keep showing a page that
    // no longer exists.
    FCanvas->setPage(nullptr);
    delete page;
    // Deleting the page at index 2 shows index 1; deleting the first passes -1, which reloadPages
    // raises to 0, the page that followed it.
    reloadPages(index - 1);
    modelChanged();
}
