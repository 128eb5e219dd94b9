#include "ide/picker/cachedialogform.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/vregistry.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace cachedialogform_p {
namespace {

const QString kHistoryKey = QStringLiteral("Software\\Dravex\\CacheDialog\\MRU");
constexpr int kHistorySize = 10;

// The window's size as the last picker left it, for the program's life.
int gWidth = -1;
int gHeight = -1;

// The hourglass for the length of a scope.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Suspends the list's updates for a scope; the list is sorted at the end unless told not to.
class ListUpdate {
public:
    explicit ListUpdate(TPickerItemModel &items) : FItems(items) { FItems.BeginUpdate(); }
    ~ListUpdate()
    {
        if (FSort)
            FItems.SortByCaption();
        FItems.EndUpdate();
    }
    ListUpdate(const ListUpdate &) = delete;
    ListUpdate &operator=(const ListUpdate &) = delete;
    void sortAtEnd(bool sort) { FSort = sort; }

private:
    TPickerItemModel &FItems;
    bool FSort = false;
};

bool hasWildcard(const QString &text)
{
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

// Texts that name CSP pages switch the window to CSP mode and keep the server's order.
bool namesCSP(const QString &text)
{
    for (const char *word : {"CSP", "csp", "CSR", "csr"}) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

// A name as typed or as the list put it into the box: a quoted caption loses its quotes.
QString unquoted(const QString &name)
{
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        return UndoubleQuotes(name);
    return name;
}

void addSorted(QStringList &names, const QString &name)
{
    for (const QString &present : std::as_const(names)) {
        if (present.compare(name, Qt::CaseInsensitive) == 0)
            return;
    }
    const auto at = std::lower_bound(names.begin(), names.end(), name, [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    names.insert(at, name);
}

QToolButton *speedButton(QWidget *parent, const char *name, QStyle::StandardPixmap picture, const char *hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(parent->style()->standardIcon(picture));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(QString::fromLatin1(hint));
    return button;
}

} // namespace
} // namespace cachedialogform_p

TCustomCacheDialogForm::TCustomCacheDialogForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CustomCacheDialogForm"));
    setWindowTitle(QStringLiteral("Custom Cache Dialog"));
    FResult = &FOwnResult;
    buildControls();
}

TCustomCacheDialogForm::~TCustomCacheDialogForm() = default;

void TCustomCacheDialogForm::buildControls()
{
    using cachedialogform_p::speedButton;
    Label1 = new QLabel(QStringLiteral("Look &in:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cbFolderLocation = new QComboBox(this);
    cbFolderLocation->setObjectName(QStringLiteral("cbFolderLocation"));
    cbFolderLocation->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbFolderLocation->setMinimumContentsLength(20);
    Label1->setBuddy(cbFolderLocation);

    sbUpLevel = speedButton(this, "sbUpLevel", QStyle::SP_FileDialogToParent, "Up One Level");
    sbUpLevel->setEnabled(false);
    sbNewCSPFolder = speedButton(this, "sbNewCSPFolder", QStyle::SP_FileDialogNewFolder, "New CSP Folder");
    sbNewCSPFolder->setEnabled(false);
    sbViewType = speedButton(this, "sbViewType", QStyle::SP_FileDialogDetailedView, "View Menu");

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    auto *views = new QActionGroup(this);
    const auto viewItem = [&](const char *name, const char *caption) {
        QAction *action = PopupMenu->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        views->addAction(action);
        return action;
    };
    miLargeIcons = viewItem("miLargeIcons", "Lar&ge Icons");
    miSmallIcons = viewItem("miSmallIcons", "S&mall Icons");
    miList = viewItem("miList", "&List");
    miDetails = viewItem("miDetails", "&Details");
    miList->setChecked(true);

    lvItems = new TPickerListView(this);
    lvItems->setObjectName(QStringLiteral("lvItems"));

    Label2 = new QLabel(QStringLiteral("File &name:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    cbFileName = new QComboBox(this);
    cbFileName->setObjectName(QStringLiteral("cbFileName"));
    cbFileName->setEditable(true);
    // The drop-down is the history; nothing typed is stored in it, and nothing completes the
    // typed text behind the user's back.
    cbFileName->setInsertPolicy(QComboBox::NoInsert);
    cbFileName->setCompleter(nullptr);
    cbFileName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Label2->setBuddy(cbFileName);

    Label3 = new QLabel(QStringLiteral("Files of &type:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    cbFileTypes = new QComboBox(this);
    cbFileTypes->setObjectName(QStringLiteral("cbFileTypes"));
    cbFileTypes->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Label3->setBuddy(cbFileTypes);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setAutoDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnOptions = new QPushButton(QStringLiteral("Options..."), this);
    btnOptions->setObjectName(QStringLiteral("btnOptions"));
    btnOptions->setAutoDefault(false);
    cbDispSystemItems = new QCheckBox(QStringLiteral("Do not display items from other namespaces"), this);
    cbDispSystemItems->setObjectName(QStringLiteral("cbDispSystemItems"));
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->hide();

    auto *tools = new QHBoxLayout;
    tools->setSpacing(1);
    tools->addWidget(sbUpLevel);
    tools->addWidget(sbNewCSPFolder);
    tools->addWidget(sbViewType);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(cbFolderLocation, 0, 1);
    grid->addLayout(tools, 0, 2);
    grid->addWidget(lvItems, 1, 0, 1, 3);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(cbFileName, 2, 1);
    grid->addWidget(btnOK, 2, 2);
    grid->addWidget(Label3, 3, 0);
    grid->addWidget(cbFileTypes, 3, 1);
    grid->addWidget(btnCancel, 3, 2);
    grid->addWidget(cbDispSystemItems, 4, 0, 1, 2);
    grid->addWidget(btnOptions, 4, 2);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);

    setTabOrder(cbFolderLocation, lvItems);
    setTabOrder(lvItems, cbFileName);
    setTabOrder(cbFileName, cbFileTypes);
    setTabOrder(cbFileTypes, cbDispSystemItems);
    setTabOrder(cbDispSystemItems, btnOK);
    setTabOrder(btnOK, btnCancel);
    setTabOrder(btnCancel, btnOptions);

    setMinimumSize(400, 250);
    resize(520, 360);

    connect(btnOK, &QPushButton::clicked, this, &TCustomCacheDialogForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOptions, &QPushButton::clicked, this, &TCustomCacheDialogForm::btnOptionsClick);
    connect(cbFileTypes, &QComboBox::activated, this, &TCustomCacheDialogForm::cbFileTypesChange);
    connect(cbFileName, &QComboBox::activated, this, &TCustomCacheDialogForm::cbFileNameClick);
    connect(cbFolderLocation, &QComboBox::activated, this, [this] {
        cbFolderLocationClick();
        cbFolderLocationChange();
    });
    connect(sbUpLevel, &QToolButton::clicked, this, &TCustomCacheDialogForm::sbUpLevelClick);
    connect(sbNewCSPFolder, &QToolButton::clicked, this, &TCustomCacheDialogForm::sbNewCSPFolderClick);
    connect(sbViewType, &QToolButton::clicked, this, &TCustomCacheDialogForm::sbViewTypeClick);
    connect(miLargeIcons, &QAction::triggered, this, &TCustomCacheDialogForm::miLargeIconsClick);
    connect(miSmallIcons, &QAction::triggered, this, &TCustomCacheDialogForm::miSmallIconsClick);
    connect(miList, &QAction::triggered, this, &TCustomCacheDialogForm::miListClick);
    connect(miDetails, &QAction::triggered, this, &TCustomCacheDialogForm::miDetailsClick);
    connect(lvItems, &TPickerListView::doubleClicked, this, &TCustomCacheDialogForm::lvItemsDblClick);
    connect(lvItems, &TPickerListView::mouseReleased, this, &TCustomCacheDialogForm::lvItemsMouseUp);
    connect(lvItems, &TPickerListView::keyReleased, this, &TCustomCacheDialogForm::lvItemsKeyUp);
    connect(cbDispSystemItems, &QCheckBox::clicked, this, &TCustomCacheDialogForm::cbDispSystemItemsClick);
}

// ---- Set-up ----------------------------------------------------------------------------------------

void TCustomCacheDialogForm::SetConnection(TMConnect *connection)
{
    FConnection = connection;
    FServer = connection ? std::make_unique<TPickerServer>(*connection) : nullptr;
}

void TCustomCacheDialogForm::SetOptionsForm(QDialog *form)
{
    FOptionsForm = form;
    btnOptions->setVisible(form != nullptr);
}

TPickerServer &TCustomCacheDialogForm::server()
{
    if (!FServer)
        throw EDravexUserError(QStringLiteral("The server object picker has no connection."));
    return *FServer;
}

void TCustomCacheDialogForm::LoadFilter(const QString &filter)
{
    const int selected = cbFileTypes->currentIndex();
    cbFileTypes->clear();
    FPatterns.clear();
    const QStringList pieces = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        const QString &pattern = pieces.at(i + 1);
        if (!AllExtensionsKnown(pattern)) {
            const QString text = FSaveVariant ? QStringLiteral("File Save dialog contains invalid filter value (%1)")
                                              : QStringLiteral("File Open dialog contains invalid filter value (%1)");
            throw EDravexUserError(text.arg(pattern));
        }
        cbFileTypes->addItem(pieces.at(i));
        FPatterns.append(pattern);
    }
    cbFileTypes->setCurrentIndex(selected < cbFileTypes->count() ? selected : -1);
}

void TCustomCacheDialogForm::SetSelectedNames(QStringList *names)
{
    FResult = names ? names : &FOwnResult;
    QStringList sorted;
    for (const QString &name : std::as_const(*FResult))
        cachedialogform_p::addSorted(sorted, name);
    *FResult = sorted;
    lvItems->ClearSelection();
    bool first = true;
    for (const QString &name : std::as_const(*FResult)) {
        const int row = lvItems->Items().IndexOfCaption(name);
        if (row < 0)
            continue;
        lvItems->SetRowSelected(row, true);
        if (first)
            lvItems->MakeVisible(row);
        first = false;
    }
}

void TCustomCacheDialogForm::SetHideOtherNamespaces(bool hide)
{
    FHideOtherNamespaces = hide;
    cbDispSystemItems->setChecked(hide);
}

QString TCustomCacheDialogForm::CurrentPattern() const
{
    const int index = cbFileTypes->currentIndex();
    return index >= 0 && index < FPatterns.size() ? FPatterns.at(index) : QString();
}

int TCustomCacheDialogForm::RememberedWidth()
{
    return cachedialogform_p::gWidth;
}

int TCustomCacheDialogForm::RememberedHeight()
{
    return cachedialogform_p::gHeight;
}

// ---- Showing and closing ----------------------------------------------------------------------------

void TCustomCacheDialogForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TCustomCacheDialogForm::FormShow()
{
    FOKInProgress = false;
    if (cachedialogform_p::gWidth > 0 && cachedialogform_p::gHeight > 0)
        resize(cachedialogform_p::gWidth, cachedialogform_p::gHeight);
    loadHistory();
    const QString nameSpace = server().CurrentNamespace();
    if (cbFolderLocation->findText(nameSpace, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
        cbFolderLocation->addItem(nameSpace);
    cbFolderLocation->setCurrentIndex(0);
    const QString prefill = FResult->join(QLatin1Char(' '));
    FCSPMode = cachedialogform_p::namesCSP(FPatterns.join(QLatin1Char('\n')));
    // Outside CSP mode the view button takes the new folder button's place.
    sbNewCSPFolder->setVisible(FCSPMode);
    FillHistoryDropDown(CurrentPattern());
    cbFileName->setEditText(prefill);
    cbFileName->setFocus();
}

void TCustomCacheDialogForm::FormClose()
{
    cachedialogform_p::gWidth = width();
    cachedialogform_p::gHeight = height();
}

void TCustomCacheDialogForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

// ---- History ----------------------------------------------------------------------------------------

void TCustomCacheDialogForm::loadHistory()
{
    FHistory.clear();
    const SettingsStore store(FSettingsFile);
    for (int i = 0; i < cachedialogform_p::kHistorySize; ++i) {
        const QString value = store.value(cachedialogform_p::kHistoryKey, QString::number(i));
        if (!value.isEmpty())
            FHistory.append(value);
    }
}

void TCustomCacheDialogForm::addToHistory(const QString &text)
{
    if (FHistory.size() >= cachedialogform_p::kHistorySize)
        FHistory.removeAt(cachedialogform_p::kHistorySize - 1);
    FHistory.prepend(text);
    SettingsStore store(FSettingsFile);
    for (int i = 0; i < FHistory.size(); ++i) {
        if (!FHistory.at(i).isEmpty())
            store.setValue(cachedialogform_p::kHistoryKey, QString::number(i), FHistory.at(i));
    }
    FillHistoryDropDown(CurrentPattern());
}

void TCustomCacheDialogForm::FillHistoryDropDown(const QString &pattern)
{
    if (!isVisible())
        return;
    QString patterns = pattern;
    patterns.remove(QLatin1Char(' '));
    const QStringList masks = patterns.split(QLatin1Char(','));
    const QString typed = cbFileName->currentText();
    cbFileName->clear();
    for (const QString &entry : std::as_const(FHistory)) {
        QString name = entry;
        name.remove(QLatin1Char('"'));
        const bool matches = std::any_of(masks.begin(), masks.end(),
                                         [&](const QString &mask) { return WildcardMatch(name, mask, false); });
        if (matches)
            cbFileName->addItem(entry);
    }
    cbFileName->setEditText(typed);
}

// ---- Listing ----------------------------------------------------------------------------------------

void TCustomCacheDialogForm::cbFileTypesChange()
{
    const QString pattern = CurrentPattern();
    FillHistoryDropDown(pattern);
    ListByMask(pattern);
}

bool TCustomCacheDialogForm::hideOtherNamespaces()
{
    return FHideOtherNamespaces && FConnection && !FConnection->NameSpace().contains(QLatin1Char('%'));
}

void TCustomCacheDialogForm::addItem(const QString &caption, int image, const QString &typeText)
{
    lvItems->Items().Append({caption, image, typeText, std::nullopt});
}

void TCustomCacheDialogForm::clearCSPListing()
{
    lvItems->Items().Clear();
}

void TCustomCacheDialogForm::ListByMask(const QString &text)
{
    cachedialogform_p::WaitCursor wait;
    TPickerItemModel &items = lvItems->Items();
    cachedialogform_p::ListUpdate update(items);
    items.Clear();
    // CSP folders come in the server's order; every other list is sorted by name.
    update.sortAtEnd(!cachedialogform_p::namesCSP(text));
    const QString pattern = CurrentPattern();
    for (const QString &rawPiece : text.trimmed().split(QLatin1Char(','))) {
        const QString piece = rawPiece.trimmed();
        const qsizetype dot = piece.lastIndexOf(QLatin1Char('.'));
        const QString stem = dot < 0 ? piece : piece.left(dot);
        QString extension = dot < 0 ? QString() : piece.mid(dot);
        if (dot < 0 && !pattern.contains(QLatin1Char(',')))
            extension = QString(pattern).replace(QStringLiteral("*."), QStringLiteral("."));
        const QString kind = extension.toUpper();
        if (kind == QLatin1String(".BAS")) {
            listBasicRoutines(stem);
        } else if (kind == QLatin1String(".CLS")) {
            listClasses(stem);
        } else if (kind == QLatin1String(".INC")) {
            listIncludeRoutines(stem);
        } else if (kind == QLatin1String(".INT")) {
            listIntermediateRoutines(stem);
        } else if (kind == QLatin1String(".MAC")) {
            listMacroRoutines(stem);
        } else if (kind == QLatin1String(".CSP")) {
            listCSPApplications();
        } else if (kind == QLatin1String(".CSR")) {
            listCSRFiles(stem);
        } else if (kind == QLatin1String(".GLB")) {
            listGlobals(stem);
        } else if (kind == QLatin1String(".PRJ")) {
            listProjects(stem);
        } else if (kind == QLatin1String(".*")) {
            listCSPApplications();
            listCSRFiles(stem);
            listBasicRoutines(stem);
            listClasses(stem);
            listIncludeRoutines(stem);
            listIntermediateRoutines(stem);
            listMacroRoutines(stem);
            listGlobals(stem);
            listProjects(stem);
        } else {
            throw EDravexUserError(QStringLiteral("Filter string contains invalid filter extension (%1)").arg(extension));
        }
    }
}

void TCustomCacheDialogForm::listBasicRoutines(const QString &mask)
{
    listRoutines(mask, true);
}

void TCustomCacheDialogForm::listIntermediateRoutines(const QString &mask)
{
    listRoutines(mask, false);
}

void TCustomCacheDialogForm::listRoutines(const QString &mask, bool basic)
{
    const bool hide = hideOtherNamespaces();
    for (const TRoutineEntry &routine : server().Routines()) {
        if ((routine.Language == QLatin1String("9")) != basic || !WildcardMatch(routine.Name, mask, true))
            continue;
        if (hide && routine.Name.contains(QLatin1Char('%')))
            continue;
        if (basic)
            addItem(routine.Name + QStringLiteral(".BAS"), piBasicRoutine, QStringLiteral("Basic Routine"));
        else
            addItem(routine.Name + QStringLiteral(".INT"), piIntermediateRoutine, QStringLiteral("Intermediate Routine"));
    }
}

void TCustomCacheDialogForm::listIncludeRoutines(const QString &mask)
{
    const bool hide = hideOtherNamespaces();
    for (const QString &name : server().IncludeRoutines()) {
        if (WildcardMatch(name, mask, true) && !(hide && name.contains(QLatin1Char('%'))))
            addItem(name + QStringLiteral(".INC"), piIncludeRoutine, QStringLiteral("Include File"));
    }
}

void TCustomCacheDialogForm::listMacroRoutines(const QString &mask)
{
    const bool hide = hideOtherNamespaces();
    for (const QString &name : server().MacroRoutines()) {
        if (WildcardMatch(name, mask, true) && !(hide && name.contains(QLatin1Char('%'))))
            addItem(name + QStringLiteral(".MAC"), piMacroRoutine, QStringLiteral("Macro Routine"));
    }
}

void TCustomCacheDialogForm::listClasses(const QString &mask)
{
    const bool hide = hideOtherNamespaces();
    for (const QString &name : server().Classes()) {
        if (WildcardMatch(name, mask, true) && !(hide && name.contains(QLatin1Char('%'))))
            addItem(name + QStringLiteral(".cls"), piClass, QStringLiteral("Class Definition"));
    }
}

void TCustomCacheDialogForm::listGlobals(const QString &mask)
{
    QString globalMask = mask;
    const qsizetype extension = globalMask.indexOf(QLatin1String(".glb"), 0, Qt::CaseInsensitive);
    if (extension >= 0)
        globalMask.remove(extension, 4);
    const bool hide = hideOtherNamespaces();
    for (const QString &name : server().Globals()) {
        if (!WildcardMatch(name, globalMask, true) || (hide && name.contains(QLatin1Char('%'))))
            continue;
        const QString global = name.startsWith(QLatin1Char('^')) ? name : QLatin1Char('^') + name;
        addItem(global + QStringLiteral(".glb"), piGlobal, QStringLiteral("Global Node"));
    }
}

void TCustomCacheDialogForm::listProjects(const QString &mask)
{
    for (const QString &name : server().Projects()) {
        if (WildcardMatch(name, mask, true))
            addItem(name + QStringLiteral(".prj"), piProject, QString());
    }
}

void TCustomCacheDialogForm::listCSPApplications()
{
    cbFolderLocation->clear();
    cbFolderLocation->addItem(FConnection ? FConnection->NameSpace() : QString());
    cbFolderLocation->setCurrentIndex(0);
    setUpLevelEnabled(false);
    clearCSPListing();
    FCSPPagePaths.clear();
    for (const QString &application : server().CSPApplications())
        lvItems->Items().Append({application, piCSPFolder, QStringLiteral("CSP Application"),
                                 TCSPNodeData{cnkApplication, application, QString()}});
}

void TCustomCacheDialogForm::listCSRFiles(const QString &mask)
{
    for (const TCSPFileEntry &entry : server().CSPFileSets()) {
        if (PickerExtension(entry.FileName).compare(QLatin1String(".CSR"), Qt::CaseInsensitive) != 0)
            continue;
        const QString file = ExtractFileNameOf(entry.FileName);
        // CSP file names match without regard to letter case.
        if (WildcardMatch(file, mask, false))
            addItem(entry.Application + QLatin1Char('/') + file, piCSRFile, QStringLiteral("CSR File"));
    }
}

// ---- CSP folders ------------------------------------------------------------------------------------

QString TCustomCacheDialogForm::folderEntry(int index) const
{
    return cbFolderLocation->itemText(index).trimmed();
}

void TCustomCacheDialogForm::setUpLevelEnabled(bool enabled)
{
    sbUpLevel->setEnabled(enabled);
    sbNewCSPFolder->setEnabled(enabled);
}

void TCustomCacheDialogForm::listCSPFolder(const QString &path)
{
    cachedialogform_p::WaitCursor wait;
    TPickerItemModel &items = lvItems->Items();
    cachedialogform_p::ListUpdate update(items);
    for (const QString &element : server().CSPFiles(path)) {
        const QString name = ExtractFileNameOf(element);
        const QString itemPath = path + QLatin1Char('/') + name;
        if (server().DirectoryExists(element)) {
            items.Insert(0, {name, piCSPFolder, QStringLiteral("CSP Directory"),
                             TCSPNodeData{cnkDirectory, itemPath, element}});
        } else {
            items.Append({name, piCSPPage, QStringLiteral("Server Page"), TCSPNodeData{cnkServerPage, itemPath, element}});
            FCSPPagePaths.append(itemPath);
        }
    }
}

void TCustomCacheDialogForm::EnterCSPFolder(int row)
{
    if (row < 0 || row >= lvItems->Items().Count() || !lvItems->Items().Item(row).Node)
        return;
    const TCSPNodeData node = *lvItems->Items().Item(row).Node;
    FCSPPagePaths.clear();
    clearCSPListing();
    const QString typed = cbFileName->currentText();
    const int entries = cbFolderLocation->count();
    cbFolderLocation->addItem(QString(2 * entries + 2, QLatin1Char(' ')) + node.Path);
    cbFolderLocation->setCurrentIndex(entries);
    listCSPFolder(node.Path);
    cbFileName->setEditText(typed);
}

void TCustomCacheDialogForm::cbFolderLocationClick()
{
    const int chosen = cbFolderLocation->currentIndex();
    if (chosen < 0)
        return;
    while (cbFolderLocation->count() > chosen + 1)
        cbFolderLocation->removeItem(cbFolderLocation->count() - 1);
    clearCSPListing();
    FCSPPagePaths.clear();
    const QString entry = folderEntry(chosen);
    if (FConnection && entry == FConnection->NameSpace()) {
        cachedialogform_p::ListUpdate update(lvItems->Items());
        listCSPApplications();
        return;
    }
    listCSPFolder(entry);
}

void TCustomCacheDialogForm::cbFolderLocationChange()
{
    setUpLevelEnabled(cbFolderLocation->currentIndex() != 0);
}

void TCustomCacheDialogForm::sbUpLevelClick()
{
    const int current = cbFolderLocation->currentIndex();
    if (current <= 0)
        return;
    cbFolderLocation->setCurrentIndex(current - 1);
    cbFolderLocationClick();
    setUpLevelEnabled(cbFolderLocation->currentIndex() >= 2);
}

void TCustomCacheDialogForm::sbNewCSPFolderClick()
{
    QString name = QStringLiteral("New Folder");
    if (!InputQuery(QStringLiteral("Create folder"), QStringLiteral("Enter folder name"), name))
        return;
    name = name.trimmed();
    if (name.isEmpty())
        return;
    // The folder is made inside the folder shown, never elsewhere.
    if (!IsCSPFolderName(name))
        throw EDravexUserError(QStringLiteral("Folder name %1 is not valid").arg(name));
    if (cbFolderLocation->currentIndex() <= 0)
        return;
    const QString folder = folderEntry(cbFolderLocation->currentIndex());
    // Only a folder the server maps to a file name of a CSP application is made; a path it does
    // not know is never taken as a file name of its own.
    const QString directory = server().CSPServerFileName(folder + QLatin1Char('/') + name);
    if (directory.isEmpty() || !server().CreateDirectory(directory)) {
        InfoMessage(QStringLiteral("Folder %1 is not created").arg(directory.isEmpty() ? folder + QLatin1Char('/') + name : directory));
        return;
    }
    lvItems->Items().Append({name, piCSPFolder, QStringLiteral("CSP Directory"),
                             TCSPNodeData{cnkDirectory, folder + QLatin1Char('/') + name, directory}});
}

// ---- View style -------------------------------------------------------------------------------------

void TCustomCacheDialogForm::sbViewTypeClick()
{
    PopupMenu->popup(sbViewType->mapToGlobal(QPoint(0, sbViewType->height())));
}

void TCustomCacheDialogForm::miLargeIconsClick()
{
    miLargeIcons->setChecked(true);
    lvItems->SetViewStyle(vsIcon);
}

void TCustomCacheDialogForm::miSmallIconsClick()
{
    miSmallIcons->setChecked(true);
    lvItems->SetViewStyle(vsSmallIcon);
}

void TCustomCacheDialogForm::miListClick()
{
    miList->setChecked(true);
    lvItems->SetViewStyle(vsList);
}

void TCustomCacheDialogForm::miDetailsClick()
{
    miDetails->setChecked(true);
    lvItems->SetViewStyle(vsReport);
}

// ---- Names from the list and the history ---------------------------------------------------------------

bool TCustomCacheDialogForm::mayOverwriteFileName() const
{
    return FOKInProgress || !cachedialogform_p::hasWildcard(cbFileName->currentText());
}

void TCustomCacheDialogForm::selectionToFileName()
{
    const bool overwrite = mayOverwriteFileName();
    const TPickerItemModel &items = lvItems->Items();
    const auto isPageOrPlain = [&](int row) {
        const TPickerItem &item = items.Item(row);
        return !item.Node || item.Node->Kind == cnkServerPage;
    };
    const int selected = lvItems->Selected();
    if (overwrite) {
        if (!FCSPMode) {
            cbFileName->setEditText(QString());
        } else if (selected >= 0 && items.Item(selected).Node && items.Item(selected).Node->Kind == cnkServerPage) {
            cbFileName->setEditText(QString());
        }
    }
    const QList<int> rows = lvItems->SelectedRows();
    if (lvItems->MultiSelect() && rows.size() > 1) {
        QStringList captions;
        for (int row : rows) {
            if (isPageOrPlain(row))
                captions.append(QLatin1Char('"') + DoubleQuotes(items.Item(row).Caption) + QLatin1Char('"'));
        }
        if (overwrite)
            cbFileName->setEditText(captions.join(QStringLiteral(", ")));
    } else if (rows.size() == 1 && isPageOrPlain(rows.first()) && overwrite) {
        cbFileName->setEditText(items.Item(rows.first()).Caption);
    }
}

void TCustomCacheDialogForm::lvItemsMouseUp()
{
    selectionToFileName();
}

void TCustomCacheDialogForm::lvItemsKeyUp()
{
    selectionToFileName();
}

void TCustomCacheDialogForm::cbFileNameClick()
{
    const QString text = cbFileName->currentText();
    if (cachedialogform_p::hasWildcard(text)) {
        ListByMask(text);
        return;
    }
    const int row = lvItems->Items().FindCaption(text, 0, true);
    if (row >= 0)
        lvItems->SelectOnly(row);
}

void TCustomCacheDialogForm::lvItemsDblClick()
{
    const int row = lvItems->Selected();
    if (row < 0)
        return;
    const TPickerItem &item = lvItems->Items().Item(row);
    if (item.Node && FCSPMode) {
        if (item.Node->Kind == cnkServerPage) {
            btnOKClick();
            return;
        }
        EnterCSPFolder(row);
        cbFileName->setEditText(ExtractFileNameOf(ReplaceChar(cbFileName->currentText(), QLatin1Char('/'), QLatin1Char('\\'))));
        setUpLevelEnabled(true);
        return;
    }
    if (!cbFileName->currentText().isEmpty()) {
        *FResult = QStringList{cbFileName->currentText()};
        btnOKClick();
    }
}

// ---- OK ---------------------------------------------------------------------------------------------

QString TCustomCacheDialogForm::firstExtensionOfType() const
{
    QString extension = CurrentPattern().replace(QStringLiteral("*."), QStringLiteral("."));
    CutAtComma(extension);
    return extension;
}

void TCustomCacheDialogForm::btnOKClick()
{
    using cachedialogform_p::hasWildcard;
    QString text = cbFileName->currentText();
    const bool inHistory = std::any_of(FHistory.begin(), FHistory.end(), [&](const QString &entry) {
        return entry.compare(text, Qt::CaseInsensitive) == 0;
    });
    if (lvItems->SelCount() <= 1 && !text.trimmed().isEmpty() && !inHistory)
        addToHistory(text);
    if (hasWildcard(text) && lvItems->SelCount() == 0) {
        ListByMask(text);
        return;
    }
    if (FCSPMode && FSaveVariant && !text.startsWith(QLatin1Char('/'))
        && cbFolderLocation->currentText() == server().CurrentNamespace()) {
        InfoMessage(QStringLiteral("Select CSP application to save the file in"));
        return;
    }
    if ((text.trimmed().isEmpty() || hasWildcard(text)) && lvItems->SelCount() > 0) {
        FOKInProgress = true;
        selectionToFileName();
        FOKInProgress = false;
        text = cbFileName->currentText();
    }
    text = text.trimmed();
    if (text.isEmpty())
        return;
    const QStringList names = lvItems->SelCount() > 1 ? text.split(QLatin1Char(',')) : QStringList{text};
    FResult->clear();
    for (const QString &typed : names) {
        QString name = cachedialogform_p::unquoted(typed.trimmed());
        if (PickerExtension(name).isEmpty() || !AllExtensionsKnown(name))
            name += firstExtensionOfType();
        if (FCSPMode && !name.contains(QLatin1Char('/')))
            name = folderEntry(cbFolderLocation->currentIndex()) + QLatin1Char('/') + name;
        const int row = lvItems->Items().FindCaption(StripLastExtension(name), 0, false);
        if (row >= 0 && lvItems->Items().Item(row).Node)
            name = lvItems->Items().Item(row).Node->Path;
        const QString extension = PickerExtension(name);
        if (extension.compare(QLatin1String(".glb"), Qt::CaseInsensitive) == 0) {
            // A global's name is sent as a reference: it must be a name and nothing more.
            QString global = StripLastExtension(name);
            if (!global.startsWith(QLatin1Char('^')))
                global.prepend(QLatin1Char('^'));
            if (!IsGlobalName(global))
                throw EDravexUserError(QStringLiteral("Invalid global name: %1").arg(StripLastExtension(name)));
            name = global + extension;
        }
        if ((FCSPMode || extension.compare(QLatin1String(".csp"), Qt::CaseInsensitive) == 0
             || extension.compare(QLatin1String(".csr"), Qt::CaseInsensitive) == 0)
            && !IsCSPPathInsideApplication(name))
            throw EDravexUserError(QStringLiteral("Invalid CSP file name: %1").arg(name));
        if (!FSaveVariant && !server().ItemExists(name)) {
            InfoMessage(QStringLiteral("File %1 does not exist.").arg(name));
            continue;
        }
        cachedialogform_p::addSorted(*FResult, name);
    }
    if (!FResult->isEmpty())
        accept();
}

void TCustomCacheDialogForm::btnOptionsClick()
{
    if (FOptionsForm)
        FOptionsForm->exec();
}

void TCustomCacheDialogForm::cbDispSystemItemsClick()
{
    FHideOtherNamespaces = cbDispSystemItems->isChecked();
    if (FConnection && !FConnection->NameSpace().contains(QLatin1Char('%')))
        ListByMask(CurrentPattern());
}
