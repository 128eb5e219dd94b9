/*
 * Shows the server's CSP pages as a tree and edits them in tabs, one editor per page address. An
 * address is turned into a server file name, the file is read or written through the connection,
 * and the life cycle object is told before and after, so that it can refuse the step. A tab's name
 * is the page's address, its modified flag tells of unsaved text, and its sheet tag of a change
 * already announced. Saving works on the current tab, so code that goes through several tabs makes
 * each one current first. LoadCSPTree sets the masks that the folder recursion reads.
 */
#include "ide/sources/cspworkspace.h"

#include "ide/sources/codeeditor.h"

#include "core/cachelist.h"
#include "core/classnames.h"
#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"
#include "core/vregistry.h"
#include "ide/classmodel/cachecsp.h"
#include "ide/interchange/project.h"
#include "ide/picker/cachedialog.h"
#include "ide/workbench/filtercontrol.h"

#include <QApplication>
#include <QDesktopServices>
#include <QSysInfo>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

namespace cspworkspace_p {
namespace {

// The kind and address roles are set on every node; the file role holds the server's own path and
// is set on folders and files, not on applications.
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kUrlRole = Qt::UserRole + 2;
constexpr int kFileRole = Qt::UserRole + 3;
QString changedQuestion(const QString &url)
{
    return QStringLiteral("Cache Server Page '%1' was changed. Do\r\nyou want to save changes?").arg(url);
}

// A server string literal: quotes inside the text are doubled, so a"b becomes "a""b" and cannot
// end the literal early in the expression it is put into.
QByteArray quoted(const QString &text) { return '"' + toServer(DoubleQuotes(text)) + '"'; }

// The last part of a server path, whatever its delimiter.
QString lastPart(const QString &path)
{
    // Without a delimiter both searches give -1 and the whole text is returned;
    // "/csp/user/menu.csp" gives "menu.csp".
    const qsizetype at = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(at + 1);
}

// Tells a page with a file from a new, unnamed one. Only the last part counts, so a dot in a
// folder name, as in "/csp/my.app/page", does not make an extension.
bool hasExtension(const QString &url) { return lastPart(url).contains(QLatin1Char('.')); }

} // namespace
} // namespace cspworkspace_p

QString TCSPWorkspace::NewPageTemplate()
{
    return QStringLiteral("<HTML>\r\n<HEAD>\r\n\r\n<!-- Put your page Title here -->\r\n<TITLE>\tCache Server Page "
                          "</TITLE>\r\n\r\n</HEAD>\r\n\r\n<BODY>\r\n\r\n\t\t<!-- Put your page code here -->\r\n\t\tMy "
                          "page body\r\n</BODY>\r\n</HTML>");
}

TCSPWorkspace::TCSPWorkspace(IWorkbench &workbench, TObjectLifecycle &lifecycle, QObject *parent)
    : QObject(parent), TSourceTabs(new QTabWidget()), FWorkbench(workbench), FLifecycle(lifecycle)
{
    FTree = new QTreeWidget();
    FTree->setObjectName(QStringLiteral("treeCSPs"));
    FTree->setHeaderHidden(true);
    // The tree and the tab widget are created without a parent. The guarded pointers become null
    // if a window that took them over destroys them first, which is what the destructor relies on.
    FOwnedTree = FTree;
    FTabs = Tabs();
    FTabs->setObjectName(QStringLiteral("CSPControls"));
    FTabs->setDocumentMode(true);
    FOwnedTabs = FTabs;
    connect(FTabs, &QTabWidget::currentChanged, this, [this] {
        FLifecycle.UpdateLockState();
        FWorkbench.UpdatePageState();
    });
    connect(FTree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        if (NodeKind(item) == nkFile)
            OpenCSPTab(NodeUrl(item));
    });
    // The address goes in as the proposed file name and comes back as the chosen one; a cancelled
    // dialog leaves it as it was.
    AskSaveName = [this](QString &url) {
        TCacheSaveDialog dialog(FWorkbench.MainWindow());
        dialog.SetCacheConnect(&FWorkbench.Server().Connection());
        dialog.SetFilter(QStringLiteral("Cache Server Pages (*.csp)|*.csp|Cache Server Pages (*.csr)|*.csr"));
        dialog.SetFilterIndex(1);
        dialog.SetCaption(QStringLiteral("Save CSP"));
        dialog.SetFileName(url);
        if (!dialog.Execute())
            return false;
        url = dialog.FileName();
        return true;
    };
    OpenUrl = [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); };
}

TCSPWorkspace::~TCSPWorkspace()
{
    // A widget with a parent is destroyed by that parent, so only one that was never placed in a
    // window is deleted here. Deleting it in both places would be a double delete.
    if (FOwnedTree && !FOwnedTree->parent())
        delete FOwnedTree.data();
    if (FOwnedTabs && !FOwnedTabs->parent())
        delete FOwnedTabs.data();
}

QString TCSPWorkspace::projectClass() const
{
    return ClassNameForServer(QStringLiteral("%KRVProject"), FWorkbench.Server().ServerVersion());
}

QStringList TCSPWorkspace::listOf(const QByteArray &expression) const
{
    // The answer is a server list, whose pieces count from 1, not from 0.
    const TCacheList list(FWorkbench.Server().Connection().Eval(expression));
    QStringList items;
    for (int i = 1; i <= list.Count(); ++i)
        items.append(fromServer(list.GetPiece(i)));
    return items;
}

// ---- The tree ----------------------------------------------------------------------------------------------

int TCSPWorkspace::NodeKind(const QTreeWidgetItem *node)
{
    // A null node or a row without a kind answers -1. The validity test matters because an unset
    // role would convert to 0, which is nkApplication.
    return node && node->data(0, cspworkspace_p::kKindRole).isValid() ? node->data(0, cspworkspace_p::kKindRole).toInt()
                                                                       : -1;
}

QString TCSPWorkspace::NodeUrl(const QTreeWidgetItem *node)
{
    return node ? node->data(0, cspworkspace_p::kUrlRole).toString() : QString();
}

QString TCSPWorkspace::NodeFileName(const QTreeWidgetItem *node)
{
    return node ? node->data(0, cspworkspace_p::kFileRole).toString() : QString();
}

QTreeWidgetItem *TCSPWorkspace::FindNode(const QString &url) const
{
    // Walks the whole tree, collapsed branches included, and compares addresses exactly, with
    // regard to case. Files left out by the masks have no node and are not found.
    QTreeWidgetItemIterator it(FTree);
    for (; *it; ++it) {
        if (NodeUrl(*it) == url)
            return *it;
    }
    return nullptr;
}

void TCSPWorkspace::LoadCSPTree(const QString &filter)
{
    FTree->clear();
    // The tree is already empty here, so without the project class no nodes of an earlier server
    // stay behind.
    if (!HasProjectClass())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor puts the cursor back on every way out, also when a server call throws.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    FMasks.clear();
    // The filter is kept as given so that SaveActiveAs can load the tree again with it. "*.csp;
    // *.csr" becomes the two masks "*.csp" and "*.csr", the space being trimmed.
    FFilter = filter.isEmpty() ? QStringLiteral("*") : filter;
    for (const QString &mask : FFilter.split(QLatin1Char(';')))
        FMasks.append(mask.trimmed());
    const QIcon folderIcon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    for (const QString &application : listOf("##class(" + toServer(projectClass()) + ").GetCSPApplications()")) {
        if (application.isEmpty())
            continue;
        auto *root = new QTreeWidgetItem(FTree, {application});
        root->setIcon(0, folderIcon);
        root->setData(0, cspworkspace_p::kKindRole, nkApplication);
        root->setData(0, cspworkspace_p::kUrlRole, application);
        LoadCSPFolder(root, application);
        root->setExpanded(true);
    }
    TFilterControl *bar = FWorkbench.FilterBar(TBrowserTab::CSP);
    if (FTree->topLevelItemCount() == 0 && bar && bar->Active()) {
        InfoMessage(QStringLiteral("No CSP files found for current filter expression."));
        bar->SetActive(false);
    }
}

// Fills one folder and calls itself for each folder below it, with one listing request per folder
// and one directory test per entry. FMasks must be set before; with an empty mask list no file
// would match.
void TCSPWorkspace::LoadCSPFolder(QTreeWidgetItem *parent, const QString &url)
{
    TMConnect &c = FWorkbench.Server().Connection();
    const QStringList entries =
        listOf("##class(" + toServer(projectClass()) + ").GetCSPFiles(" + cspworkspace_p::quoted(url) + ')');
    for (const QString &entry : entries) {
        if (entry.isEmpty())
            continue;
        const QString name = cspworkspace_p::lastPart(entry);
        // The child's address is built from the parent's address with "/", while the entry is the
        // server's path and may use another delimiter. Both are kept, since the tabs work with the
        // address and the project gets the path.
        const QString childUrl = url + QLatin1Char('/') + name;
        if (ServerDirectoryExists(c, entry)) {
            auto *folder = new QTreeWidgetItem({name});
            // Folders go in at the front and files at the end, so folders stand above files.
            // Entries a (folder), x.csp, b (folder) end up as b, a, x.csp. The masks are not
            // applied to folders, so one without a matching file is shown too.
            parent->insertChild(0, folder);
            folder->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_DirIcon));
            folder->setData(0, cspworkspace_p::kKindRole, nkFolder);
            folder->setData(0, cspworkspace_p::kUrlRole, childUrl);
            folder->setData(0, cspworkspace_p::kFileRole, entry);
            LoadCSPFolder(folder, childUrl);
            continue;
        }
        const bool matches = std::any_of(FMasks.cbegin(), FMasks.cend(),
                                         [&](const QString &mask) { return WildcardMatch(name, mask, false); });
        if (!matches)
            continue;
        auto *file = new QTreeWidgetItem(parent, {name});
        file->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_FileIcon));
        file->setData(0, cspworkspace_p::kKindRole, nkFile);
        file->setData(0, cspworkspace_p::kUrlRole, childUrl);
        file->setData(0, cspworkspace_p::kFileRole, entry);
    }
}

// ---- Tabs --------------------------------------------------------------------------------------------------

TCodeEditor *TCSPWorkspace::createTab(const QString &url)
{
    auto *editor = new TCodeEditor();
    editor->SetLanguage(TCodeEditor::lgHtml);
    SetSheetTag(editor, 0);
    connect(editor, &QsciScintilla::textChanged, this, [this, editor] { editorChanged(editor); });
    connect(editor, &TCodeEditor::FocusEntered, this, [this] { FLifecycle.CheckServerTimeStamps(); });
    // addTab alone makes a tab current only when it is the first one, so the new tab is selected
    // explicitly; SaveCSPToServer and NewPage count on the current index.
    FTabs->setCurrentIndex(FTabs->addTab(editor, url));
    return editor;
}

// Has three ways. A page already open is read again from the server, after a question if it has
// unsaved text. An address with an extension is read into a new tab. Any other address gets a new
// tab with the template. The result is null only when the life cycle refuses the reading of a page
// that has no tab yet.
TCodeEditor *TCSPWorkspace::OpenCSPTab(const QString &url)
{
    TMConnect &c = FWorkbench.Server().Connection();
    const quint8 kind = CSPKindByExt(url);
    const int existing = TabIndexOf(url);
    if (existing >= 0) {
        // Made current before the question, because a "Yes" calls SaveCSPToServer, which saves the
        // current tab.
        FTabs->setCurrentIndex(existing);
        TCodeEditor *editor = TabEditor(existing);
        if (editor->isModified()) {
            const TModalResult answer =
                MessageDlgCentered(cspworkspace_p::changedQuestion(url), mtConfirmation, mbYesNoCancel);
            if (answer == mrCancel)
                return editor;
            if (answer == mrYes && !SaveCSPToServer())
                return editor;
            // Tag 1 means the first change was announced to the life cycle. Throwing that change
            // away must give up the lock as well, or the page would stay locked with nothing to
            // save.
            if (answer == mrNo && SheetTag(editor) == 1)
                FLifecycle.UnlockOnServer(url, kind);
        }
        FTabs->setTabText(existing, url);
        SetSheetTag(editor, 0);
        // A refused PreRead leaves the old text in the editor; neither the time stamp nor PostRead
        // follows then.
        if (FLifecycle.FireObjectEvent(oePreRead, url, kind)) {
            {
                // While this object lives the editor is quiet and editorChanged returns at once.
                // Without it, loading the text would count as the user's first change and be
                // announced as a modification.
                const TCodeEditor::TQuietChanges quiet(editor);
                editor->setText(TCacheCSP::ReadFile(&c, TCacheCSP::GetFileNameByUrl(&c, url)));
                editor->setModified(false);
            }
            StoreTimeStamp(url, CSPKindByExt(url), FLifecycle.ObjectTimeStamp(url));
            FLifecycle.FireObjectEvent(oePostRead, url, kind);
        }
        return editor;
    }
    TCodeEditor *editor = nullptr;
    if (cspworkspace_p::hasExtension(url)) {
        if (!FLifecycle.FireObjectEvent(oePreRead, url, kind))
            return nullptr;
        editor = createTab(url);
        {
            const TCodeEditor::TQuietChanges quiet(editor);
            editor->setText(TCacheCSP::ReadFile(&c, TCacheCSP::GetFileNameByUrl(&c, url)));
            editor->setModified(false);
        }
        StoreTimeStamp(url, CSPKindByExt(url), FLifecycle.ObjectTimeStamp(url));
        FLifecycle.FireObjectEvent(oePostRead, url, kind);
    } else {
        editor = createTab(url);
        {
            const TCodeEditor::TQuietChanges quiet(editor);
            editor->setText(NewPageTemplate());
        }
        // The template exists only in the editor, so the page starts as modified and closing it
        // asks whether to save it.
        editor->setModified(true);
    }
    FLifecycle.UpdateLockState();
    FWorkbench.UpdatePageState();
    editor->setFocus();
    return editor;
}

TCodeEditor *TCSPWorkspace::OpenCSPReadOnly(const QString &url)
{
    // When the reading of a page without a tab is refused there is no editor, and no lock item is
    // added either.
    TCodeEditor *editor = OpenCSPTab(url);
    if (editor && TabIndexOf(url) == FTabs->currentIndex()) {
        // Number 2: opened to be looked at, not locked by someone else.
        FLifecycle.AddLockItem(url, CSPKindByExt(url), 2);
        FLifecycle.UpdateLockState();
    }
    return editor;
}

void TCSPWorkspace::editorChanged(TCodeEditor *editor)
{
    const int index = FTabs->indexOf(editor);
    // The signal also comes from an editor that is not in the tab widget yet and from quiet loads;
    // neither is a change by the user.
    if (index < 0 || editor->IsQuiet())
        return;
    const QString url = TabName(index);
    int tag = SheetTag(editor);
    // The first change is announced once. If the life cycle refuses it, the tag stays 0 and the
    // next change announces it again. With tag 1, an editor that is no longer modified, for
    // example after undoing everything, goes back to 0 and loses its mark.
    if (tag == 0) {
        if (FLifecycle.FireObjectEvent(oePostModify, url, CSPKindByExt(url)))
            tag = 1;
    } else if (!editor->isModified()) {
        tag = 0;
    }
    SetSheetTag(editor, tag);
    SetModifiedMark(index, tag == 1);
}

QString TCSPWorkspace::NewPage()
{
    if (!HasProjectClass())
        return QString();
    // Takes the highest number in use plus one: with Noname1 and Noname3 open the new page is
    // Noname4. "Noname" has six characters, so mid(6) is the number; a rest that is no number
    // counts as 0.
    int highest = 0;
    for (int i = 0; i < FTabs->count(); ++i) {
        const QString name = TabName(i);
        if (name.startsWith(QLatin1String("Noname")))
            highest = qMax(highest, name.mid(6).toInt());
    }
    const QString url = QStringLiteral("Noname%1").arg(highest + 1);
    OpenCSPTab(url);
    SetModifiedMark(FTabs->currentIndex(), true);
    return url;
}

// Saves the current tab. An unnamed page first gets its address from AskSaveName, then PreSave may
// refuse, the text is written, and PostSave follows. False means that nothing was written: no tab,
// cancelled, an empty name, refused, or no file for the address.
bool TCSPWorkspace::SaveCSPToServer()
{
    const int index = FTabs->currentIndex();
    TCodeEditor *editor = TabEditor(index);
    if (!editor)
        return false;
    QString url = TabName(index);
    if (!cspworkspace_p::hasExtension(url)) {
        // The question works on a copy; the tab keeps its name until the file has been written.
        QString chosen = url;
        if (!AskSaveName || !AskSaveName(chosen))
            return false;
        if (chosen.trimmed().isEmpty()) {
            InfoMessage(QStringLiteral("No Files Selected"));
            return false;
        }
        url = chosen;
    }
    const quint8 kind = CSPKindByExt(url);
    if (!FLifecycle.FireObjectEvent(oePreSave, url, kind))
        return false;
    TMConnect &c = FWorkbench.Server().Connection();
    bool written = false;
    try {
        written = TCacheCSP::WriteFile(&c, TCacheCSP::GetFileNameByUrl(&c, url), editor->text());
    } catch (...) {
        // PostSave must follow an accepted PreSave here too, so it is fired before the error goes
        // on to the caller.
        FLifecycle.FireObjectEvent(oePostSave, url, kind);
        throw;
    }
    FLifecycle.FireObjectEvent(oePostSave, url, kind);
    if (written) {
        editor->setModified(false);
        // For an unnamed page this is where the tab takes the chosen address, which from then on
        // finds it in OpenCSPTab and lets later saves skip the name question.
        FTabs->setTabText(index, url);
        SetSheetTag(editor, 0);
    } else {
        // The page has no file (no application serves its address): nothing was saved.
        InfoMessage(QStringLiteral("No CSP application serves \"%1\"; the page was not saved.").arg(url));
    }
    StoreTimeStamp(url, CSPKindByExt(url), FLifecycle.ObjectTimeStamp(url));
    return written;
}

void TCSPWorkspace::SaveModifiedCSPTabs()
{
    for (int i = 0; i < FTabs->count(); ++i) {
        if (TabEditor(i)->isModified()) {
            // SaveCSPToServer has no tab argument, so each modified tab is brought to the front
            // first. A save that answers false does not stop the loop.
            FTabs->setCurrentIndex(i);
            SaveCSPToServer();
        }
    }
}

// Copies from file to file on the server: unsaved text in an open tab of the source is not part of
// the copy. Only the target gets the save events, since only it is written.
bool TCSPWorkspace::CopyCSPFile(const QString &fromUrl, const QString &toUrl)
{
    const quint8 kind = CSPKindByExt(toUrl);
    if (!FLifecycle.FireObjectEvent(oePreSave, toUrl, kind))
        return false;
    TMConnect &c = FWorkbench.Server().Connection();
    const QString text = TCacheCSP::ReadFile(&c, TCacheCSP::GetFileNameByUrl(&c, fromUrl));
    const bool written = TCacheCSP::WriteFile(&c, TCacheCSP::GetFileNameByUrl(&c, toUrl), text);
    FLifecycle.FireObjectEvent(oePostSave, toUrl, kind);
    return written;
}

bool TCSPWorkspace::SaveActiveAs(const QString &url)
{
    const int index = FTabs->currentIndex();
    TCodeEditor *editor = TabEditor(index);
    if (!editor)
        return false;
    const QString source = TabName(index);
    // A page without an extension has no file to copy from, and its own name needs no second tab,
    // so both take the plain save.
    if (!cspworkspace_p::hasExtension(source) || url == source)
        return SaveCSPToServer();
    const quint8 kind = CSPKindByExt(url);
    if (!FLifecycle.FireObjectEvent(oePreSave, url, kind))
        return false;
    TMConnect &c = FWorkbench.Server().Connection();
    bool written = false;
    try {
        const QString file = TCacheCSP::GetFileNameByUrl(&c, url);
        if (file.isEmpty()) {
            InfoMessage(QStringLiteral("No CSP application serves \"%1\"; the page was not saved.").arg(url));
        } else {
            const bool existed = c.Eval("##class(%File).Exists(" + cspworkspace_p::quoted(file) + ')') == "1";
            // The old text is read before the write starts, as afterwards it could no longer be
            // restored.
            const QString before = existed ? TCacheCSP::ReadFile(&c, file) : QString();
            try {
                written = TCacheCSP::WriteFile(&c, file, editor->text());
            } catch (...) {
                // The file written over gets its text back; a new one goes again.
                try {
                    if (existed)
                        TCacheCSP::WriteFile(&c, file, before);
                    else
                        c.Eval("##class(%File).Delete(" + cspworkspace_p::quoted(file) + ')');
                } catch (...) {
                    // The first error is the one reported.
                }
                throw;
            }
        }
    } catch (...) {
        // PostSave follows PreSave whatever happened: it releases the page's lock.
        FLifecycle.FireObjectEvent(oePostSave, url, kind);
        throw;
    }
    FLifecycle.FireObjectEvent(oePostSave, url, kind);
    if (!written)
        return false;
    // A tab already showing the overwritten page holds the old text. It is closed so that
    // OpenCSPTab reads the new file into a fresh tab instead of asking about changes to the old
    // one.
    if (const int stale = TabIndexOf(url); stale >= 0)
        closeTab(stale);
    LoadCSPTree(FFilter);
    // The node is missing when the current masks leave the new name out; the page opens all the
    // same.
    if (QTreeWidgetItem *node = FindNode(url))
        FTree->setCurrentItem(node);
    OpenCSPTab(url);
    return true;
}

bool TCSPWorkspace::DeleteCSPFile(const QString &url)
{
    TMConnect &c = FWorkbench.Server().Connection();
    const QString file = TCacheCSP::GetFileNameByUrl(&c, url);
    // An address that no file belongs to must not reach the server's delete calls with an empty
    // path.
    if (file.isEmpty())
        return false;
    if (ServerDirectoryExists(c, file))
        return c.Eval("##class(%File).RemoveDirectory(" + cspworkspace_p::quoted(file) + ')') == "1";
    return c.Eval("##class(%File).Delete(" + cspworkspace_p::quoted(file) + ')') == "1";
}

void TCSPWorkspace::closeTab(int index)
{
    // removeTab takes the page out but does not destroy it, so the editor is fetched while the
    // index still points to it and deleted afterwards.
    TCodeEditor *editor = TabEditor(index);
    FTabs->removeTab(index);
    delete editor;
    FWorkbench.UpdatePageState();
    FLifecycle.RefreshReadOnlyPanel();
}

bool TCSPWorkspace::CloseActiveTab()
{
    const int index = FTabs->currentIndex();
    TCodeEditor *editor = TabEditor(index);
    if (!editor)
        return false;
    const QString url = TabName(index);
    if (editor->isModified()) {
        const TModalResult answer = MessageDlgCentered(cspworkspace_p::changedQuestion(url), mtConfirmation, mbYesNoCancel);
        if (answer == mrCancel)
            return false;
        if (answer == mrYes && !SaveCSPToServer())
            return false;
        // No: the lock taken at the first change belongs to this tab and goes with it.
        if (answer == mrNo && SheetTag(editor) == 1)
            FLifecycle.UnlockOnServer(url, CSPKindByExt(url));
    }
    closeTab(FTabs->currentIndex());
    // The address was copied before the tab went, and PostClose is fired only once the tab is
    // gone; a cancelled close fires nothing.
    FLifecycle.FireObjectEvent(oePostClose, url, CSPKindByExt(url));
    return true;
}

bool TCSPWorkspace::CloseAllTabs()
{
    return CloseAllWith([this] { return CloseActiveTab(); });
}

bool TCSPWorkspace::AskSaveCSPs()
{
    for (int i = 0; i < FTabs->count(); ++i) {
        TCodeEditor *editor = TabEditor(i);
        if (!editor->isModified())
            continue;
        FTabs->setCurrentIndex(i);
        const QString url = TabName(i);
        const TModalResult answer = MessageDlgCentered(cspworkspace_p::changedQuestion(url), mtConfirmation, mbYesNoCancel);
        if (answer == mrCancel)
            return false;
        if (answer == mrYes) {
            SaveCSPToServer();
        } else {
            if (SheetTag(editor) == 1)
                FLifecycle.UnlockOnServer(url, CSPKindByExt(url));
            // CloseActiveTab asks only about modified editors, so clearing the flag spares the
            // user a second question about the same page.
            editor->setModified(false);
        }
    }
    return true;
}

// ---- Tree commands ---------------------------------------------------------------------------------------

void TCSPWorkspace::DeleteSelected()
{
    QTreeWidgetItem *node = FTree->currentItem();
    const int kind = NodeKind(node);
    if (kind != nkFile && kind != nkFolder)
        return;
    const QString url = NodeUrl(node);
    QString question;
    if (kind == nkFile) {
        question = QStringLiteral("Are you sure you want to remove CSP \"%1\"?").arg(url);
    } else {
        // Asks the server rather than the tree, because files hidden by the masks have no node but
        // still make the folder non-empty.
        if (!listOf("##class(" + toServer(projectClass()) + ").GetCSPFiles(" + cspworkspace_p::quoted(url) + ')').isEmpty()) {
            InfoMessage(QStringLiteral("Can't delete non-empty folder!"));
            return;
        }
        question = QStringLiteral("Are you sure you want to remove folder \"%1\"?").arg(url);
    }
    if (!ConfirmYesNo(question))
        return;
    if (!DeleteCSPFile(url)) {
        InfoMessage(QStringLiteral("Can't delete CSP item"));
        return;
    }
    // The address is a copy, so it stays valid for the project and the tab after the node is gone.
    // The node goes only after the server confirmed the deletion.
    delete node;
    if (TKorvelProject *project = CurrentProject(); project && project->RemoveCSP(url) >= 0)
        project->Modified = true;
    if (const int tab = TabIndexOf(url); tab >= 0)
        closeTab(tab);
}

void TCSPWorkspace::AddSelectedToProject()
{
    QTreeWidgetItem *node = FTree->currentItem();
    const QString url = NodeUrl(node);
    if (!CurrentProject() || NodeKind(node) != nkFile || url.isEmpty())
        return;
    FWorkbench.ProjectWorkspace().AddSourceToProject(TProjectSourceKind::CSP, url, NodeFileName(node));
}

QString TCSPWorkspace::BrowserUrl(const QString &root, const QString &nameSpace, const QTreeWidgetItem *fileNode)
{
    QString base = root.isEmpty() ? QStringLiteral("http://%1:1972/csp/").arg(QSysInfo::machineHostName()) : root;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QStringList parts;
    // Climbs from the file up to the application, whose name is left out. Each part is encoded on
    // its own so that the slashes between them survive: folder "admin" with file "my page.csp"
    // gives "admin/my%20page.csp".
    for (const QTreeWidgetItem *node = fileNode; node && NodeKind(node) != nkApplication; node = node->parent())
        parts.prepend(QString::fromLatin1(QUrl::toPercentEncoding(node->text(0))));
    // The three values are filled in by one call on purpose: with chained calls the "%20" of an
    // encoded part would be taken for a place marker.
    return QStringLiteral("%1%2/%3").arg(base, QString::fromLatin1(QUrl::toPercentEncoding(nameSpace)),
                                         parts.join(QLatin1Char('/')));
}

QString TCSPWorkspace::BrowserUrlOfSelection() const
{
    QTreeWidgetItem *node = FTree->currentItem();
    if (NodeKind(node) != nkFile)
        return QString();
    return BrowserUrl(FWorkbench.Server().Settings().Get(QStringLiteral("CSPRoot")).toString(),
                      FWorkbench.Server().Connection().NameSpace(), node);
}

void TCSPWorkspace::ViewInBrowser()
{
    const QString url = BrowserUrlOfSelection();
    if (!url.isEmpty() && OpenUrl)
        OpenUrl(url);
}

// ---- Life cycle client ------------------------------------------------------------------------------------

bool TCSPWorkspace::CurrentObject(QString &name, quint8 &kind)
{
    // The object is the page of the current tab, not the selected tree node, but without a current
    // node the answer is still false, with an empty name and okUnknown.
    name.clear();
    kind = okUnknown;
    if (!FTree->currentItem() || FTabs->currentIndex() < 0)
        return false;
    name = TabName(FTabs->currentIndex());
    kind = CSPKindByExt(name);
    return true;
}

void TCSPWorkspace::ReloadObject(const QString &name, quint8)
{
    TCodeEditor *editor = TabEditor(TabIndexOf(name));
    if (!editor)
        return;
    TMConnect &c = FWorkbench.Server().Connection();
    // Quiet to the end of the method, so the new text is not announced as a change; modified flag,
    // tag and tab text are all put back to the state of a page just read. No read events are fired
    // here.
    const TCodeEditor::TQuietChanges quiet(editor);
    editor->setText(TCacheCSP::ReadFile(&c, TCacheCSP::GetFileNameByUrl(&c, name)));
    editor->setModified(false);
    SetSheetTag(editor, 0);
    FTabs->setTabText(TabIndexOf(name), name);
}
