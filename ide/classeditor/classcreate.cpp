// New classes: the New Class command around the "Add New Class" dialog, creating a class in the
// catalogue and the explorer, and the compile options dialog.

#include "ide/classeditor/classworkspace.h"

#include "ide/classeditor/newclassform.h"

#include "core/errors.h"
#include "core/horolog.h"
#include "core/prompts.h"
#include "ide/designer/dfmanalyzer.h"
#include "ide/interchange/wizards/compileoptionsform.h"
#include "ide/workbench/filtercontrol.h"

#include <QDateTime>
#include <QLineEdit>

TClassTreeNode *TClassWorkspace::CreateClass(const QString &name, const QString &super, bool noSort)
{
    if (FCache.FindClass(name))
        throw EDravexUserError(QStringLiteral("Class with the same name is already exist!"));
    auto created = std::make_unique<TCacheClass>();
    created->SetClassName(name);
    created->ExistsOnServer = false;
    created->Modified = true;
    created->Loaded = true;
    prepareClass(*created);
    created->Super = super;
    TCacheClass *cls = FCache.AddClassToCache(std::move(created));

    for (const QString &piece : super.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        TCacheClass *parent = FCache.FindClass(piece.trimmed());
        if (!parent)
            continue;
        if (!parent->Loaded)
            OpenServerClass(parent->ClassName(), false);
        if (parent->Persistent) {
            cls->Persistent = true;
            break;
        }
        if (parent->Serial) {
            cls->Serial = true;
            break;
        }
    }
    if (super == Converted(QStringLiteral("%TMFormClass")))
        EnsureDesignVersionProperty(*cls);

    TClassTreeNode *node = ClassTree->AddClassTreeNode(nullptr, cls, NodeImage::Class, NodeKind::Class);
    ClassTree->BuildClassNodeChildren(node);
    if (!noSort)
        ClassTree->SortClassTree();
    return node;
}

void TClassWorkspace::miNewClassClick()
{
    TNewClassForm &form = NewClassForm();
    if (form.exec() != QDialog::Accepted)
        return;
    const QString typed = form.edtName->text().trimmed();
    const QString name = Converted(typed);
    const QString super = form.edtSuper->text();
    TClassTreeNode *node = CreateClass(name, super, false);
    TCacheClass *cls = node->Class();

    const QString formBase = Converted(QStringLiteral("%TMFormClass"));
    QStringList pieces;
    for (const QString &piece : super.split(QLatin1Char(','), Qt::SkipEmptyParts))
        pieces.append(piece.trimmed());
    for (const QString &piece : std::as_const(pieces)) {
        if (!FCache.FindClass(piece)) {
            // The superclass went between the dialog and here: the half-made class goes again.
            if (piece == formBase)
                InfoMessage(QStringLiteral("Unable to create form. Korvel controls library is not installed."));
            InfoMessage(QStringLiteral("Super class \"%1\" not found. Class will not be created.").arg(piece));
            DeleteTreeNode(node);
            return;
        }
        OpenServerClass(piece, false);
    }
    for (const QString &piece : std::as_const(pieces)) {
        const QString converted = Converted(piece);
        const TCacheClass *parent = FCache.FindClass(piece);
        if (piece != formBase && FCache.FormClassNames.contains(converted))
            cls->SetDesignBytes(parent->DesignBytes()); // the new form starts from its parent form's design
        if (FCache.FormClassNames.contains(converted)) {
            FCache.FormClassNames.append(name);
            cls->IsForm = true;
        }
        if (ClassTree->ClassNode(parent->ClassName())) {
            cls->Persistent = parent->Persistent;
            cls->Serial = parent->Serial;
        }
    }
    if (super.contains(Converted(QStringLiteral("%SerialObject"))))
        cls->Serial = true;
    cls->Loaded = true;
    ClassTree->SelectNode(node);
    if (ServerVersion() > 3) {
        if (TFilterControl *bar = FWorkbench.FilterBar(TBrowserTab::Classes))
            bar->AddHistory(QStringLiteral("%1.*").arg(PackageOfClassName(cls->ClassName())));
    }
    if (ServerApiVersion() >= 42) {
        const QString now = DateTimeToHorolog(DateTimeFromQt(QDateTime::currentDateTime()));
        cls->TimeChanged = now;
        cls->TimeCreated = now;
    }
    if (super.contains(Converted(QStringLiteral("%Persistent"))))
        cls->Persistent = true;
}

void TClassWorkspace::miCompileOptionsClick()
{
    if (QDialog *dialog = FWorkbench.Dialog(QStringLiteral("CompileOptionsForm"))) {
        dialog->exec();
        return;
    }
    TCompileOptionsForm form(&FWorkbench.Server().Settings(), FWorkbench.MainWindow());
    form.exec();
}
