// Copy, cut and paste of class members through the clipboard (their CDL text, under plain text
// and under the private MIME type that marks members of this program), and the Undo command of
// the class pages.

#include "ide/classpages/classpages.h"

#include "ide/classmodel/cdlwriter.h"
#include "ide/interchange/cdlparser.h"

#include "core/errors.h"
#include "core/prompts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>

namespace memberclipboard_p {
namespace {

// Uses Qt's application clipboard and is created on demand when SetClipboard has supplied no
// other. When Qt has no clipboard to give, a write reports false and a read yields null, so
// callers need no check of their own for that case.
class TSystemClipboard : public IMemberClipboard {
public:
    // Takes over data on both paths: QClipboard::setMimeData owns what it is given, and the branch
    // without a clipboard deletes it. The caller must not use or delete data afterwards.
    bool SetData(QMimeData *data) override
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!clipboard) {
            delete data;
            return false;
        }
        // Read before the hand-over, because data belongs to the clipboard once setMimeData has
        // it.
        const QString text = data->text();
        clipboard->setMimeData(data);
        const QMimeData *now = clipboard->mimeData();
        // setMimeData returns nothing, so the clipboard is read back: the write counts as done
        // when the private format and the same text are found there. CutMember depends on this
        // answer before it deletes anything.
        return now && now->hasFormat(MemberClipboardFormat()) && now->text() == text;
    }
    const QMimeData *Data() override
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        return clipboard ? clipboard->mimeData() : nullptr;
    }
};

// Each pasted member replaces the target's own member of its name or is added; either way one
// undo entry takes it back.
template <typename T, typename Find, typename Add, typename Copy>
void pasteInto(const TMemberList<T> &pasted, TClassUndo &undo, Find find, Add add, Copy copy)
{
    // The undo order differs by case: a replaced member is recorded before copy overwrites it, an
    // added one after it has received its content. Pasting A and B into a class that owns A gives
    // uaChanged for A, then uaAdded for B, and Undo takes back B first.
    for (const T &source : pasted) {
        T *own = find(source.Name);
        const bool added = !own;
        if (own)
            undo.Push(uaChanged, *own);
        else
            own = add(source.Name);
        copy(source, *own);
        if (added)
            undo.Push(uaAdded, *own);
    }
}

} // namespace
} // namespace memberclipboard_p

void TClassEditorPages::SetClipboard(IMemberClipboard *clipboard)
{
    // Just the pointer is stored, so the object has to outlive its use here. After null, the next
    // copy or paste check creates the system clipboard.
    FClipboard = clipboard;
}

// Lets the CDL writer append the lines of one member, chosen by the node's kind. A null node, a
// node without a class or a kind outside the four leaves the line list empty.
QString TClassEditorPages::memberCDL(TClassTreeNode *node)
{
    QStringList lines;
    if (node && node->Class()) {
        TCDLWriter writer(*node->Class());
        switch (node->Kind()) {
        case NodeKind::Property: writer.WriteCDLProperty(0, *NodeProperty(node->Data), lines); break;
        case NodeKind::Method: writer.WriteCDLMethod(0, *NodeMethod(node->Data), lines); break;
        case NodeKind::Parameter: writer.WriteCDLParameter(0, *NodeParameter(node->Data), lines); break;
        case NodeKind::Query: writer.WriteCDLQuery(0, *NodeQuery(node->Data), lines); break;
        default: break;
        }
    }
    return CDLText(lines);
}

void TClassEditorPages::CopyMember(TClassTreeNode *node)
{
    if (!node)
        return;
    // Created at first use, so a clipboard set earlier through SetClipboard is kept.
    if (!FClipboard) {
        FSystemClipboard = std::make_unique<memberclipboard_p::TSystemClipboard>();
        FClipboard = FSystemClipboard.get();
    }
    const QString text = memberCDL(node);
    auto *data = new QMimeData;
    data->setText(text);
    // The same CDL is stored twice: as plain text for other programs and under the private format.
    // Pasting checks that the private format is present but reads the plain text.
    data->setData(MemberClipboardFormat(), text.toUtf8());
    if (!FClipboard->SetData(data))
        throw EDravexUserError(QStringLiteral("The clipboard could not be written."));
}

void TClassEditorPages::CutMember(TClassTreeNode *node)
{
    if (!node)
        return;
    try {
        CopyMember(node);
    } catch (const KorvelError &) {
        // A member that is not on the clipboard would be lost: it stays where it is.
        throw EDravexUserError(QStringLiteral("The clipboard could not be written; nothing was cut."));
    }
    const TCacheClass *cls = currentClass();
    // The copy has succeeded by now. Inherited members and members of system classes are copied
    // without being removed.
    if (NodeKind::isMember(node->Kind()) && !node->Data.Inherited && cls && !cls->System)
        FWorkspace.DeleteTreeNode(node);
}

bool TClassEditorPages::ClipboardHasMembers()
{
    if (!FClipboard) {
        FSystemClipboard = std::make_unique<memberclipboard_p::TSystemClipboard>();
        FClipboard = FSystemClipboard.get();
    }
    const QMimeData *data = FClipboard->Data();
    // Tests the private format alone, so CDL text copied from another program does not count as
    // members.
    return data && data->hasFormat(MemberClipboardFormat());
}

void TClassEditorPages::PasteMembers(TClassTreeNode *node)
{
    if (!node || !node->Class() || !ClipboardHasMembers())
        return;
    QString text = FClipboard->Data()->text();
    // The clipboard may hand the text back with CRLF line ends. After this, "a\r\nb\n" splits into
    // a, b and an empty last piece, which is dropped.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // The text is parsed into a scratch class first. If the parser throws, neither the target
    // class nor its undo list has been touched.
    TCacheClass scratch;
    {
        TCDLParser parser(CDLText(lines).toUtf8(), serverVersion());
        parser.ParseInto(&scratch);
    }
    TCacheClass *target = node->Class();
    TClassUndo &undo = target->Undo();
    // Every pasted member is undone one by one; an own member of the same name is replaced, an
    // inherited one gets an own override.
    memberclipboard_p::pasteInto(scratch.Properties, undo,
                                 [target](const QString &n) { return target->FindProperty(n); },
                                 [target](const QString &n) { return target->AddProperty(n); }, CopyPropertyRecord);
    memberclipboard_p::pasteInto(scratch.Methods, undo,
                                 [target](const QString &n) { return target->FindLoadedMethod(n); },
                                 [target](const QString &n) { return target->AddMethod(n); }, CopyMethodRecord);
    memberclipboard_p::pasteInto(scratch.Parameters, undo,
                                 [target](const QString &n) { return target->FindParameter(n); },
                                 [target](const QString &n) { return target->AddParameter(n); }, CopyParameterRecord);
    memberclipboard_p::pasteInto(scratch.Queries, undo, [target](const QString &n) { return target->FindQuery(n); },
                                 [target](const QString &n) { return target->AddQuery(n); }, CopyQueryRecord);
    // The tree is refreshed once, after all four lists are merged. The selected node is then shown
    // again, because its member may be one of those just replaced.
    TClassTreeNode *classNode = FWorkspace.ClassTree->ClassNode(target->ClassName());
    FWorkspace.ClassTree->RefreshClassNodeChildren(classNode);
    FWorkspace.MarkClassModified(classNode, true);
    if (TClassTreeNode *selected = FWorkspace.ClassTree->SelectedNode())
        FWorkspace.ClassTreeChange(selected);
}

void TClassEditorPages::ClipboardCommand(int action)
{
    // Errors thrown by the three commands end here as a message box, since this runs as a command
    // with no caller to handle them.
    TClassTreeNode *node = FWorkspace.ClassTree->SelectedNode();
    try {
        switch (action) {
        case caCopy: CopyMember(node); break;
        case caCut: CutMember(node); break;
        case caPaste: PasteMembers(node); break;
        default: break;
        }
    } catch (const KorvelError &e) {
        userPrompts()->message(e.message(), mtError, mbOK, QString());
    }
}

void TClassEditorPages::Undo()
{
    // An edit box or memo with the focus undoes its own typing.
    QWidget *focus = QApplication::focusWidget();
    if (auto *edit = qobject_cast<QLineEdit *>(focus); edit && edit->isUndoAvailable()) {
        edit->undo();
        return;
    }
    if (auto *memo = qobject_cast<QPlainTextEdit *>(focus); memo && memo->document()->isUndoAvailable()) {
        memo->undo();
        return;
    }
    // So does a code editor (a method's code here, a routine or CSP page on the other tabs).
    if (focus && focus->inherits("QsciScintilla")) {
        // Called by name, which needs no editor header here. Unlike the edit box and memo above, a
        // focused code editor ends the command even if it has nothing to undo.
        QMetaObject::invokeMethod(focus, "undo");
        return;
    }
    TCacheClass *cls = currentClass();
    if (!cls)
        return;
    TClassTreeNode *classNode = currentClassNode();
    // A deletion made in a list is taken back before the undo entries are looked at, and one
    // command does just one of the two.
    if (UndoListDeletion(*cls)) {
        FWorkspace.MarkClassModified(classNode, true);
        TClassTreeNode *selected = FWorkspace.ClassTree->SelectedNode();
        if (selected && selected->Kind() == NodeKind::Class)
            ShowNodeInPages(selected);
        return;
    }
    TClassUndo &undo = cls->Undo();
    if (!undo.CanUndo())
        return;
    TClassTreeNode *selected = FWorkspace.ClassTree->SelectedNode();
    // Kind and name are read before undo.Undo() takes the entry away. The comparison with the
    // selected node needs TUndoKind and NodeKind to use the same numbers for members.
    const TUndoKind newestKind = undo.Entry(undo.Count() - 1).Kind;
    const QString name = undo.EntryName(undo.Count() - 1);
    bool shown = selected && int(newestKind) == selected->Kind() && name == selected->text(0);
    QList<int> &pairs = FRenamePairs[cls];
    // A rename made of two entries is remembered by the undo count at its end. With 5 entries and
    // 5 as the last remembered number, entries 5 and 4 are undone together; with 4 remembered,
    // just entry 5 goes and the pair waits for the next Undo.
    const bool renamePair = !pairs.isEmpty() && pairs.last() == undo.Count();
    if (renamePair)
        pairs.removeLast();
    undo.Undo();
    if (renamePair && undo.CanUndo()) {
        shown = shown || (selected && name == selected->text(0));
        undo.Undo();
    }
    FWorkspace.ClassTree->RefreshClassNodeChildren(classNode);
    FWorkspace.MarkClassModified(classNode, true);
    // Asked for again, because the refresh above may have replaced the nodes below the class.
    selected = FWorkspace.ClassTree->SelectedNode();
    if (shown && selected)
        FWorkspace.ClassTreeChange(selected);
    else if (selected
             && (NodeKind::isFolder(selected->Kind())
                 || (selected->Kind() == NodeKind::Class && newestKind == ukClass)))
        ShowNodeInPages(selected);
}
