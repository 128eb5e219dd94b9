// A class's way from listed to loaded, modified (under the server lock), saved, copied and
// deleted, with the life-cycle events around each step.

#include "ide/classeditor/classworkspace.h"

#include "ide/classeditor/hourglass.h"

#include "core/classnames.h"
#include "core/errors.h"
#include "core/gui/guihelpers.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "core/vregistry.h"
#include "ide/designer/dfmanalyzer.h"

#include <QPointer>
#include <QRegularExpression>
#include <QWidget>


namespace classopensave_p {
namespace {

QByteArray quoted(const QString &text)
{
    return '"' + serverQuoted(text) + '"';
}

// A class name as the server takes it: packages and the class name made of letters and digits,
// joined by single dots, the first piece optionally after "%". Nothing else may reach a command.
bool isClassName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^%?[A-Za-z][A-Za-z0-9]*(\\.[A-Za-z][A-Za-z0-9]*)*$"));
    return pattern.match(name).hasMatch();
}

// The addresses of every member record of a class, to find the explorer nodes that show them.
QSet<const void *> memberRecordsOf(const TCacheClass &cls)
{
    QSet<const void *> records;
    for (const TCacheProperty &p : cls.Properties)
        records.insert(&p);
    for (const TCacheMethod &m : cls.Methods)
        records.insert(&m);
    for (const TCacheParameter &p : cls.Parameters)
        records.insert(&p);
    for (const TCacheQuery &q : cls.Queries)
        records.insert(&q);
    return records;
}

const void *recordOf(const TNodeMember &member)
{
    return std::visit(
        [](const auto &alternative) -> const void * {
            if constexpr (std::is_same_v<std::decay_t<decltype(alternative)>, std::monostate>)
                return nullptr;
            else
                return alternative;
        },
        member);
}

} // namespace
} // namespace classopensave_p

bool TClassWorkspace::ClassExists(const QString &className)
{
    const int major = ServerVersion();
    return FWorkbench.Server().Connection().Eval(
               "##class(" + toServer(ClassNameForServer(QStringLiteral("%CompiledClass"), major)) + ").%ExistsId("
               + classopensave_p::quoted(ClassNameForServer(className, major)) + ')')
        == "1";
}

// ---- Opening -------------------------------------------------------------------------------------------

void TClassWorkspace::OpenServerClass(const QString &name, bool withSuperclasses)
{
    const QString lookup =
        Converted(name) == QLatin1String("%Library.CacheString") ? QStringLiteral("%String") : name;
    TCacheClass *cls = FCache.FindClass(lookup);
    if (!cls)
        throw EDravexUserError(QStringLiteral("Class '%1' not found").arg(name));
    if (cls->Loaded)
        return;
    const QString className = cls->ClassName();
    if (!lifecycle().FireObjectEvent(oePreRead, className, ObjectKind::Class))
        return;
    {
        IStatusServices &status = FWorkbench.Status();
        status.ProgressOn();
        TFinally off([&status] {
            status.ProgressOff();
            status.SetStatusText(QStringLiteral("Ready"));
        });
        if (className != Converted(QStringLiteral("%TMFormClass")) && FCache.FormClassNames.contains(className))
            cls->IsForm = true;
        cls->LoadClassFromServer(false);
    }
    if (withSuperclasses) {
        for (const QString &piece : cls->Super.split(QLatin1Char(','), Qt::SkipEmptyParts))
            OpenServerClass(FCache.ResolveSuperName(cls->ClassName(), piece.trimmed()), true);
    }
    TClassTreeNode *node = ClassTree->ClassNode(cls->ClassName());
    if (!node)
        return;
    ClassTree->BuildClassNodeChildren(node);
    lifecycle().FireObjectEvent(oePostRead, cls->ClassName(), ObjectKind::Class);
    if (lifecycle().CheckProtect(cls->ClassName(), ObjectKind::Class)) {
        if (!cls->ClassName().startsWith(QLatin1Char('%')))
            InfoMessage(QStringLiteral("Class \"%1\" is mapped from another namespace.\r\nIt will be opened in Read Only mode.")
                            .arg(cls->ClassName()));
        lifecycle().AddLockItem(cls->ClassName(), ObjectKind::Class, 1);
    }
}

void TClassWorkspace::forgetMembersOf(const TCacheClass &cls)
{
    forgetRecords(classopensave_p::memberRecordsOf(cls));
}

void TClassWorkspace::forgetRecords(const QSet<const void *> &records)
{
    // Folders that show these member records as inherited ones would point at records about to
    // go: they show their placeholder again instead.
    if (records.isEmpty())
        return;
    for (int r = 0; r < ClassTree->RootCount(); ++r) {
        TClassTreeNode *root = ClassTree->RootNode(r);
        for (int f = 0; f < root->childCount(); ++f) {
            TClassTreeNode *folder = root->childNode(f);
            if (!folder->Data.Inherited)
                continue;
            bool affected = false;
            for (int c = 0; c < folder->childCount() && !affected; ++c) {
                const TClassTreeNode *child = folder->childNode(c);
                affected = child->Data.Inherited && records.contains(classopensave_p::recordOf(child->Data.Member));
            }
            if (affected) {
                removeInheritedNodes(folder);
                restorePlaceholder(folder);
            }
        }
    }
}

void TClassWorkspace::ReloadClass(const QString &name)
{
    TCacheClass *cls = FCache.FindClass(name);
    if (!cls)
        return;
    TClassTreeNode *node = ClassTree->ClassNode(cls->ClassName());
    {
        FUpdatingPages = true;
        TFinally resume([this] { FUpdatingPages = false; });
        forgetMembersOf(*cls);
        cls->ClearMembers();
        cls->Loaded = false;
        OpenServerClass(name, false);
        MarkClassModified(node, false);
        if (node) {
            TClassTree::DetachEvents detached(*ClassTree);
            ClassTree->SelectNode(node);
        }
    }
    if (node)
        ClassTreeChange(node);
}

// ---- Modified and saved --------------------------------------------------------------------------------

void TClassWorkspace::MarkClassModified(TClassTreeNode *node, bool modified)
{
    if (!node || !node->Class())
        return;
    TCacheClass *cls = node->Class();
    if (cls->Modified == modified)
        return;
    if (modified && !lifecycle().FireObjectEvent(oePostModify, cls->ClassName(), ObjectKind::Class))
        return;
    cls->Modified = modified;
    cls->Compiled = false;
    ClassTree->SetNodeImage(node->classNode(), modified ? NodeImage::ModifiedClass : NodeImage::Class);
}

void TClassWorkspace::SaveServerClass(const QString &name)
{
    const QPointer<QWidget> focused = FocusedControl();
    TCacheClass *cls = FCache.FindClass(name);
    if (!cls)
        throw EDravexUserError(QStringLiteral("Class '%1' not found!").arg(name));
    if (!cls->Modified)
        return;
    if (cls->System)
        throw EDravexUserError(QStringLiteral("Can't save system classes!"));
    const QString className = cls->ClassName();
    if (cls->IsFormClass()) {
        cls->Design.seek(0);
        if (!DesignerHost().PrepareDesignForSave(*cls))
            return;
        cls->Design.seek(0);
    }
    if (!lifecycle().FireObjectEvent(oePreSave, className, ObjectKind::Class))
        return;
    IStatusServices &status = FWorkbench.Status();
    status.SetStatusText(QStringLiteral("Removing previous class definition..."));
    if (cls->IsFormClass()) {
        const bool optimized =
            FWorkbench.Server().Settings().Get(QStringLiteral("GenerateOptimizedInitialization")).toBool();
        TDFMAnalyzer analyzer(cls->DesignBytes(), true, optimized);
        analyzer.GenerateFormCode(*cls, false);
    }
    {
        status.ProgressOn();
        TFinally off([&status] { status.ProgressOff(); });
        cls->SaveClassToServer();
    }
    lifecycle().FireObjectEvent(oePostSave, className, ObjectKind::Class);
    if (TClassTreeNode *node = ClassTree->ClassNode(className)) {
        ClassTree->RefreshClassNodeChildren(node);
        ClassTree->SetNodeImage(node, NodeImage::Class);
    }
    if (ServerApiVersion() >= 42) {
        const QString stamp = lifecycle().ObjectTimeStamp(className + QStringLiteral(".cls"));
        if (!stamp.isEmpty())
            cls->TimeChanged = lifecycle().ServerTimeStampToHorolog(stamp);
    }
    cls->ExistsOnServer = true;
    status.SetStatusText(QStringLiteral("Ready"));
    if (focused && focused->isVisible())
        focused->setFocus();
}

bool TClassWorkspace::AskSaveClasses()
{
    for (TCacheClass *cls : FCache.Classes()) {
        if (cls->System || !cls->Modified)
            continue;
        const QString name = cls->ClassName();
        switch (MessageDlgCentered(QStringLiteral("Class '%1' was changed. Do\r\nyou want to save changes?").arg(name),
                                   mtInformation, mbYesNoCancel)) {
        case mrYes: SaveServerClass(name); break;
        case mrNo: lifecycle().UnlockOnServer(name, ObjectKind::Class); break;
        default: return false;
        }
    }
    return true;
}

// ---- Copying ---------------------------------------------------------------------------------------

bool TClassWorkspace::ClassDefinitionExists(const QString &className)
{
    const int major = ServerVersion();
    const QByteArray dictionary = major >= 5 ? QByteArrayLiteral("%Dictionary.ClassDefinition")
                                             : toServer(ClassNameForServer(QStringLiteral("%ClassDefinition"), major));
    return FWorkbench.Server().Connection().Eval("##class(" + dictionary + ").%ExistsId("
                                                 + classopensave_p::quoted(ClassNameForServer(className, major)) + ')')
        == "1";
}

bool TClassWorkspace::SaveClassAs(const QString &oldName, const QString &newName, QString &error)
{
    error.clear();
    if (!classopensave_p::isClassName(newName)) {
        error = QStringLiteral("\"%1\" is not a valid class name.").arg(newName);
        return false;
    }
    const bool onServer = ClassExists(newName) || ClassDefinitionExists(newName);
    if (onServer || FCache.FindClass(newName)) {
        // Nothing is replaced without a Yes.
        if (!ConfirmYesNo(QStringLiteral("Class \"%1\" already exists. Do you want to replace it?").arg(newName)))
            return false;
        if (onServer)
            FWorkbench.Server().Connection().Execute("d Delete^%apiOBJ(" + classopensave_p::quoted(newName) + ')');
        DeleteClassByName(newName);
    }
    TCacheClass *source = FCache.FindClass(oldName);
    if (!source)
        return false;
    if (!source->Loaded)
        OpenServerClass(oldName, false);

    TClassTreeNode *node = CreateClass(newName, QString(), false);
    TCacheClass *copy = node->Class();
    copy->Assign(*source);
    // Assign takes the state flags with the keywords; the copy is a new class that is not on the
    // server yet.
    copy->ExistsOnServer = false;
    copy->Loaded = true;
    copy->Compiled = false;
    // A copy is the whole class: also what Assign leaves behind.
    for (const TCacheIndex &index : source->Indices) {
        TCacheIndex *added = copy->Indices.Add(index);
        added->ClassName = copy->ClassName();
    }
    for (const TForeignKey &key : source->ForeignKeys) {
        TForeignKey *added = copy->ForeignKeys.Add(key);
        added->ClassName = copy->ClassName();
    }
    for (const TCacheTrigger &trigger : source->Triggers) {
        TCacheTrigger *added = copy->Triggers.Add(trigger);
        added->ClassName = copy->ClassName();
    }
    for (const TCacheProjection &projection : source->Projections) {
        TCacheProjection *added = copy->Projections.Add(projection);
        added->ClassName = copy->ClassName();
    }
    for (const TCacheUDLTextDefinition &text : source->UDLTexts) {
        TCacheUDLTextDefinition *added = copy->AddUDLText(text.Name);
        CopyUDLTextDefinition(text, *added);
        added->ClassName = copy->ClassName();
    }
    if (FCache.FormClassNames.contains(source->ClassName())) {
        FCache.FormClassNames.append(copy->ClassName());
        copy->IsForm = true;
    }
    copy->Modified = true;
    SaveServerClass(copy->ClassName());
    // A saved definition is what a copy makes; it is compiled only later.
    const bool saved = ClassDefinitionExists(copy->ClassName());
    if (!saved)
        error = QStringLiteral("Error while saving class!");
    ClassTree->BuildClassNodeChildren(ClassTree->ClassNode(copy->ClassName()));
    return saved;
}

// ---- Deleting --------------------------------------------------------------------------------------

void TClassWorkspace::DeleteClass(TCacheClass *cls)
{
    if (!cls)
        return;
    const QString name = cls->ClassName();
    if (cls->Modified)
        lifecycle().UnlockOnServer(name, ObjectKind::Class);
    if (FCache.FormClassNames.contains(name)) {
        cls->IsForm = true;
        FCache.FormClassNames.removeOne(name);
    }
    // A class that was never saved has nothing on the server; a delete sent for its name could
    // only hit a class the catalogue does not list (a hidden one).
    if (cls->ExistsOnServer)
        cls->DeleteFromServer(true);
    // Nothing may point at the class when it goes: its node, and other classes' nodes that show
    // its members as inherited ones.
    forgetMembersOf(*cls);
    if (TClassTreeNode *node = ClassTree->ClassNode(name))
        ClassTree->DeleteNode(node);
    if (name == FCurrentClassName) {
        FCurrentClassName.clear();
        FCurrentClassNode = nullptr;
    }
    FCache.RemoveClass(name);
}

void TClassWorkspace::DeleteClassByName(const QString &name)
{
    if (name == FCurrentClassName) {
        FCurrentClassName.clear();
        FCurrentClassNode = nullptr;
    }
    TCacheClass *cls = FCache.FindClass(name);
    if (!cls)
        return;
    if (TClassTreeNode *node = ClassTree->ClassNode(cls->ClassName()))
        DeleteTreeNode(node);
    else
        DeleteClass(cls);
}

void TClassWorkspace::DeleteTreeNode(TClassTreeNode *node)
{
    if (!node || !node->Class())
        return;
    TCacheClass *cls = node->Class();
    const int kind = node->Kind();
    if (kind == NodeKind::Class) {
        DeleteClass(cls);
        FWorkbench.Status().SetStatusText(QStringLiteral("Ready"));
        FCurrentClassName.clear();
        FCurrentClassNode = nullptr;
        return;
    }
    if (!NodeKind::isMember(kind))
        return;
    const QString memberName = node->text(0);
    TClassTreeNode *classNode = node->classNode();
    const void *record = classopensave_p::recordOf(node->Data.Member);
    ClassTree->DeleteNode(node);
    switch (kind) {
    case NodeKind::Property:
        if (const TCacheProperty *p = cls->FindProperty(memberName))
            cls->Undo().Push(uaDeleted, *p);
        if (cls->IsFormClass())
            DesignerHost().DeleteDesignComponent(*cls, memberName);
        break;
    case NodeKind::Method:
        if (const TCacheMethod *m = cls->FindLoadedMethod(memberName))
            cls->Undo().Push(uaDeleted, *m);
        break;
    case NodeKind::Parameter:
        if (const TCacheParameter *p = cls->FindParameter(memberName))
            cls->Undo().Push(uaDeleted, *p);
        break;
    case NodeKind::Query:
        if (const TCacheQuery *q = cls->FindQuery(memberName))
            cls->Undo().Push(uaDeleted, *q);
        break;
    }
    // Inherited nodes of subclasses may show the record; they go before it does.
    forgetRecords({record});
    switch (kind) {
    case NodeKind::Property: cls->DeleteProperty(memberName); break;
    case NodeKind::Method: cls->DeleteMethod(memberName); break;
    case NodeKind::Parameter: cls->DeleteParameter(memberName); break;
    case NodeKind::Query: cls->DeleteQuery(memberName); break;
    }
    MarkClassModified(classNode, true);
    FPages->SetPagesModified(false);
}

// ---- Imported classes --------------------------------------------------------------------------------

TCacheClass *TClassWorkspace::PutImportedClass(std::unique_ptr<TCacheClass> incoming)
{
    const QString name = incoming->ClassName();
    // The name comes from a file: it reaches the server only when it is a class name.
    if (!classopensave_p::isClassName(name))
        throw EDravexUserError(QStringLiteral("\"%1\" is not a valid class name.").arg(name));
    prepareClass(*incoming);
    incoming->Loaded = true;
    incoming->Modified = true;

    // The old class leaves the catalogue and the explorer for the time of the save, but is kept.
    std::unique_ptr<TCacheClass> previous;
    bool previousForm = false;
    if (TCacheClass *existing = FCache.FindClass(name)) {
        const QString existingName = existing->ClassName();
        if (existingName == FCurrentClassName) {
            FCurrentClassName.clear();
            FCurrentClassNode = nullptr;
        }
        forgetMembersOf(*existing);
        if (TClassTreeNode *node = ClassTree->ClassNode(existingName))
            ClassTree->DeleteNode(node);
        previousForm = FCache.FormClassNames.contains(existingName);
        if (previousForm)
            FCache.FormClassNames.removeOne(existingName);
        previous = FCache.RemoveClass(existingName);
    }
    const bool form = incoming->IsFormClass();
    TCacheClass *cls = FCache.AddClassToCache(std::move(incoming));
    if (form)
        FCache.FormClassNames.append(name);

    auto addNode = [this](TCacheClass *shown) {
        if (!IsClassVisible(*shown))
            return;
        TClassTreeNode *node = ClassTree->AddClassTreeNode(nullptr, shown, NodeImage::Class, NodeKind::Class);
        ClassTree->BuildClassNodeChildren(node);
    };
    auto restore = [&] {
        FCache.RemoveClass(name);
        if (form)
            FCache.FormClassNames.removeOne(name);
        if (!previous)
            return;
        if (previousForm)
            FCache.FormClassNames.append(previous->ClassName());
        addNode(FCache.AddClassToCache(std::move(previous)));
    };
    try {
        SaveServerClass(name);
    } catch (...) {
        restore();
        throw;
    }
    if (cls->Modified) {
        restore();
        throw EDravexUserError(QStringLiteral("Error while saving class!"));
    }
    if (previous && previous->Modified)
        lifecycle().UnlockOnServer(previous->ClassName(), ObjectKind::Class);
    addNode(cls);
    return cls;
}
