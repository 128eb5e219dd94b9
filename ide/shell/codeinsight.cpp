#include "ide/shell/codeinsight.h"

#include "ide/shell/mainform.h"

#include "core/errors.h"
#include "core/prompts.h"
#include "core/routinelines.h"
#include "core/vregistry.h"
#include "ide/classeditor/classworkspace.h"
#include "ide/codeeditor/bookmarks.h"
#include "ide/codeeditor/classinsight.h"
#include "ide/codeeditor/codeeditor.h"
#include "ide/codeeditor/findreplace.h"
#include "ide/sources/sourceservices.h"
#include "ide/sources/sourcetabs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace codeinsight_p {

// The class editor's class cache as code insight asks it.
class TClassCacheMembers : public TClassMemberProvider {
public:
    explicit TClassCacheMembers(TClassWorkspace &classes) : FClasses(classes) {}

    bool KnowsClass(const QString &className) override { return FClasses.Cache().FindClass(className) != nullptr; }
    bool OpenClass(const QString &className, QString *error) override
    {
        try {
            FClasses.OpenServerClass(className, true);
            return true;
        } catch (const KorvelError &e) {
            if (error)
                *error = e.message();
            return false;
        }
    }
    std::optional<TInsightMember> FindProperty(const QString &className, const QString &name) override
    {
        TCacheClass *cls = FClasses.Cache().FindClass(className);
        const TCacheProperty *p = cls ? FClasses.Cache().FindProperty(*cls, name) : nullptr;
        if (!p)
            return std::nullopt;
        return property(*p);
    }
    std::optional<TInsightMember> FindMethod(const QString &className, const QString &name) override
    {
        TCacheClass *cls = FClasses.Cache().FindClass(className);
        const TCacheMethod *m = cls ? FClasses.Cache().FindMethod(*cls, name) : nullptr;
        if (!m)
            return std::nullopt;
        return method(*m);
    }
    QList<TInsightMember> OwnMembers(const QString &className) override
    {
        QList<TInsightMember> list;
        TCacheClass *cls = FClasses.Cache().FindClass(className);
        if (!cls)
            return list;
        for (const TCacheProperty &p : cls->Properties)
            list.append(property(p));
        for (const TCacheMethod &m : cls->Methods)
            list.append(method(m));
        return list;
    }
    QList<TInsightMember> InheritedMembers(const QString &className) override
    {
        QList<TInsightMember> list;
        TCacheClass *cls = FClasses.Cache().FindClass(className);
        if (!cls)
            return list;
        for (const TCacheProperty *p : FClasses.Cache().ListClassMembers<TCacheProperty>(className, false))
            if (!cls->Properties.FindByName(p->Name))
                list.append(property(*p));
        for (const TCacheMethod *m : FClasses.Cache().ListClassMembers<TCacheMethod>(className, false))
            if (!cls->Methods.FindByName(m->Name))
                list.append(method(*m));
        return list;
    }
    QStringList ClassList() override { return FClasses.Cache().ClassNames(); }

private:
    static TInsightMember property(const TCacheProperty &p) { return TInsightMember{p.Name, false, p.Type, QString(), false}; }
    static TInsightMember method(const TCacheMethod &m)
    {
        return TInsightMember{m.Name, true, m.ReturnType, m.FormalSpec, m.ClassMethod};
    }

    TClassWorkspace &FClasses;
};

// The routine or CSP editor that has the keyboard focus.
TCodeEditor *focusedSourceEditor()
{
    auto *editor = qobject_cast<TCodeEditor *>(QApplication::focusWidget());
    if (!editor)
        return nullptr;
    const TEditorRole role = editor->Role();
    return role == TEditorRole::RoutineEditor || role == TEditorRole::CspEditor ? editor : nullptr;
}

// The focused editor Replace and incremental search work in: a routine or CSP page, or a class
// method's code.
TCodeEditor *focusedEditableEditor()
{
    if (TCodeEditor *editor = focusedSourceEditor())
        return editor;
    auto *editor = qobject_cast<TCodeEditor *>(QApplication::focusWidget());
    return editor && editor->Role() == TEditorRole::MethodEditor ? editor : nullptr;
}

// The Code page's editor of the class method shown.
TCodeEditor *methodEditor(TMainForm &form)
{
    return form.findChild<TCodeEditor *>(QStringLiteral("CodeEditor"));
}

// The methods of the current class in the explorer's order, with the selected method's text
// taken from its editor (edits not yet applied count) and the selection there.
struct TClassMethods {
    QString ClassName;
    QList<insight::TMethodCode> Methods;
    int Selected = -1;
    int SelectionStart = 0;
    int SelectionEnd = 0;
};

TClassMethods classMethods(TMainForm &form, TClassWorkspace &classes)
{
    TClassMethods result;
    TClassTree *tree = classes.ClassTree;
    TClassTreeNode *selected = tree ? tree->SelectedNode() : nullptr;
    TClassTreeNode *classNode = selected ? selected->classNode() : nullptr;
    if (!classNode)
        return result;
    result.ClassName = NodeName(classNode->Data);
    TClassTreeNode *folder = nullptr;
    for (int i = 0; i < classNode->childCount() && !folder; ++i)
        if (classNode->childNode(i)->Kind() == NodeKind::MethodsFolder)
            folder = classNode->childNode(i);
    if (!folder)
        return result;
    TCodeEditor *editor = methodEditor(form);
    for (int i = 0; i < folder->childCount(); ++i) {
        TClassTreeNode *node = folder->childNode(i);
        const TCacheMethod *method = node->Kind() == NodeKind::Method ? NodeMethod(node->Data) : nullptr;
        if (!method)
            continue;
        // Positions count a line break as two characters, in the stored code as in the editor.
        insight::TMethodCode code{method->Name, method->Implementation.join(QStringLiteral("\r\n"))};
        if (node == selected) {
            result.Selected = int(result.Methods.size());
            if (editor) {
                code.Code = editor->CrLfText();
                if (form.IsEditorSheetVisible(QStringLiteral("tsMethodCode")))
                    editorsearch::SelectionTextOffsets(editor, result.SelectionStart, result.SelectionEnd);
            }
        }
        result.Methods.append(code);
    }
    return result;
}

// Selects a method of a class shown in the explorer (which loads it into the method editor)
// and shows the Code page; answers the method editor, none when the method has no node or the
// pages could not be left.
TCodeEditor *showMethod(TMainForm &form, TClassWorkspace &classes, const QString &className,
                        const QString &methodName)
{
    TClassTree *tree = classes.ClassTree;
    TClassTreeNode *node = tree ? tree->FindClassTreeNode(NodeKind::Method, className, nullptr, methodName) : nullptr;
    if (!node)
        return nullptr;
    form.SetCurrentBrowserTab(TBrowserTab::Classes);
    if (tree->SelectedNode() != node) {
        tree->scrollToItem(node);
        tree->SelectNode(node);
        if (tree->SelectedNode() != node)
            return nullptr;
    }
    form.SetCurrentEditorSheet(QStringLiteral("tsMethodCode"));
    return methodEditor(form);
}

// Selects the method the find record points at, and the match in its code.
bool showFoundInClass(TMainForm &form, TClassWorkspace &classes, const TFindRec &rec)
{
    TCodeEditor *editor = showMethod(form, classes, rec.ClassName, rec.MethodName);
    if (!editor)
        return false;
    editorsearch::SelectMatch(editor, rec.FoundPosition, int(rec.Text.size()), rec.Backward);
    editor->ensureCursorVisible();
    editor->setFocus();
    return true;
}

void notFound(const QString &text)
{
    userPrompts()->message(QStringLiteral("Search string '%1' not found").arg(text), mtInformation, mbOK, QString());
}

} // namespace codeinsight_p

QWidget *TCodeEditorFactory::CreateCodeEditor(const QString &language, QWidget *parent)
{
    auto *editor = new TCodeEditor(parent);
    editor->SetServices(FServices);
    SetLanguage(editor, language);
    FEditors.append(editor);
    return editor;
}

void TCodeEditorFactory::SetLanguage(QWidget *widget, const QString &language)
{
    auto *editor = qobject_cast<TCodeEditor *>(widget);
    if (!editor)
        return;
    const QString name = language.toLower();
    if (name == QLatin1String("sql")) {
        editor->SetLanguage(TCodeEditor::lgSql);
        editor->SetRole(TEditorRole::SqlEditor);
    } else {
        editor->SetLanguage(name == QLatin1String("basic") ? TCodeEditor::lgBasic : TCodeEditor::lgObjectScript);
        editor->SetRole(TEditorRole::MethodEditor);
    }
}

void TCodeEditorFactory::SetBookmarkOwner(QWidget *widget, const QString &className, const QString &methodName)
{
    auto *editor = qobject_cast<TCodeEditor *>(widget);
    if (!editor)
        return;
    editor->BookmarkMethod =
        className.isEmpty() || methodName.isEmpty() ? QString() : TGlobalBookmarksInfo::MethodKey(className, methodName);
    editor->RestoreBookmarks();
}

void TCodeEditorFactory::SetServices(TCodeInsightServices *services)
{
    FServices = services;
    FEditors.removeAll(QPointer<QWidget>());
    for (const QPointer<QWidget> &widget : FEditors)
        if (auto *editor = qobject_cast<TCodeEditor *>(widget.data()))
            editor->SetServices(services);
}

TCodeInsightWiring::TCodeInsightWiring(TMainForm &form, TClassWorkspace &classes, TSourceServices &sources)
    : FForm(form), FClasses(classes), FProvider(std::make_unique<codeinsight_p::TClassCacheMembers>(classes)),
      FServices(std::make_unique<TCodeInsightServices>())
{
    TCodeInsightServices &s = *FServices;
    s.SetProvider(FProvider.get());
    TMainForm *window = &form;
    s.Settings = [window] {
        const TVRegistry &vr = window->Server().Settings();
        TInsightSettings settings;
        auto flag = [&vr](const char *name, bool fallback) {
            const QVariant v = vr.Get(QString::fromLatin1(name));
            return v.isValid() && !v.toString().isEmpty() ? v.toBool() : fallback;
        };
        settings.CodeComplete = flag("CodeComplete", true);
        settings.ParametersHint = flag("ParametersHint", true);
        settings.CodeInsight = flag("CodeInsight", true);
        settings.CalculateEmptyLines = flag("CalculateEmptyLines", true);
        const int timeOut = vr.Get(QStringLiteral("CodeCompleteTimeOut")).toInt();
        settings.CodeCompleteTimeOut = timeOut > 0 ? timeOut : 1000;
        return settings;
    };
    TSourceServices *src = &sources;
    s.Templates = [src](int language) {
        TCodeInsightAdaptor *adaptor = src->CodeInsightAdaptor();
        return adaptor ? adaptor->ListOfLanguage(language) : TCodeInsightList();
    };
    TClassWorkspace *cls = &classes;
    s.CurrentClass = [cls] { return cls->CurrentClassName(); };
    s.ServerApiVersion = [cls] { return cls->ServerApiVersion(); };
    s.Includes.ReadLines = [window](const QString &routine) {
        QStringList lines;
        LoadRoutineLines(&window->Server().Connection(), routine, lines);
        return lines;
    };
    QObject::connect(&s, &TCodeInsightServices::StatusText, window,
                     [window](int panel, const QString &text) { window->SetStatusPanelText(panel, text); });
    ApplyEditorOptions();
    FGlobalTree = sources.Globals().GlobalTreeView();
    s.CloseAction = form.Command(QStringLiteral("miCloseRoutine"));
    TClassWorkspace *workspace = &classes;
    // Going to a bookmark kept elsewhere: its method is selected in the explorer (which loads it
    // into the method editor), or its routine or CSP tab is brought to the front.
    s.ShowBookmarkOwner = [window, workspace](const TGlobalBookmark &bookmark) -> TCodeEditor * {
        if (bookmark.OwnerKind == 1) {
            auto *editor = qobject_cast<TCodeEditor *>(bookmark.Tab.data());
            for (QWidget *w = editor; w && w->parentWidget(); w = w->parentWidget())
                if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget()))
                    if (tabs->indexOf(w) >= 0)
                        tabs->setCurrentWidget(w);
            return editor;
        }
        const qsizetype colon = bookmark.Method.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return nullptr;
        return codeinsight_p::showMethod(*window, *workspace, bookmark.Method.left(colon), bookmark.Method.mid(colon + 1));
    };
    installSearchCommands();
    installNavigation(sources);
}

void TCodeInsightWiring::installNavigation(TSourceServices &sources)
{
    TCodeInsightServices *s = FServices.get();
    auto *labels = FForm.findChild<QComboBox *>(QStringLiteral("cbLabelsList"));
    auto *brace = FForm.findChild<QToolButton *>(QStringLiteral("btJumpNextBrance"));
    QObject::connect(s, &TCodeInsightServices::LabelsChanged, &FForm, [s, labels, brace](const QStringList &list) {
        if (labels) {
            labels->clear();
            labels->addItems(list);
            labels->setCurrentText(QString());
        }
        const TCodeEditor *editor = s->LastEditor();
        if (brace)
            brace->setEnabled(editor && editor->Language() == TCodeEditor::lgObjectScript
                              && (editor->Role() == TEditorRole::MethodEditor || editor->Role() == TEditorRole::RoutineEditor));
    });
    if (brace) {
        QObject::connect(brace, &QToolButton::clicked, &FForm, [s] {
            if (TCodeEditor *editor = s->LastEditor()) {
                editor->JumpToMatchingBrace();
                editor->setFocus();
            }
        });
    }
    TMainForm *window = &FForm;
    TRoutineWorkspace *routines = &sources.Routines();
    if (auto *other = FForm.findChild<QToolButton *>(QStringLiteral("tbViewOther"))) {
        QObject::connect(other, &QToolButton::clicked, &FForm, [window, routines] {
            QTabWidget *tabs = routines->RoutinesControl();
            if (window->CurrentBrowserTab() != TBrowserTab::Routines || !tabs || tabs->currentIndex() < 0)
                return;
            const QString name =
                insight::OtherRoutineName(TSourceTabs::StripModifiedMark(tabs->tabText(tabs->currentIndex())));
            if (!name.isEmpty())
                routines->OpenRoutineTab(name, true);
        });
    }
}

TCodeInsightWiring::~TCodeInsightWiring() = default;

int TCodeInsightWiring::runDialog(QDialog *dialog)
{
    return RunDialog ? RunDialog(dialog) : dialog->exec();
}

void TCodeInsightWiring::installSearchCommands()
{
    using codeinsight_p::focusedSourceEditor;
    TCodeInsightServices *s = FServices.get();
    FFind = new TFindForm(&FForm);
    FReplace = new TReplaceForm(&FForm);
    TFindForm *find = FFind;
    TReplaceForm *replace = FReplace;
    QTreeWidget *globals = FGlobalTree;
    QString *treeText = &FTreeSearchText;
    TMainForm *window = &FForm;
    TClassWorkspace *classes = &FClasses;
    // The global viewer's tree is searched by its captions, with a search text of its own.
    auto treeSearch = [this, find, globals, treeText](bool withDialog) {
        if (withDialog) {
            find->rbGlobal->parentWidget()->setEnabled(false);
            find->rbFromCursor->parentWidget()->setEnabled(false);
            const bool ok = runDialog(find) == QDialog::Accepted;
            find->rbGlobal->parentWidget()->setEnabled(true);
            find->rbFromCursor->parentWidget()->setEnabled(true);
            if (!ok)
                return;
            *treeText = find->TextCB->currentText();
        }
        if (!insight::FindInTree(globals, *treeText, find->rbBackward->isChecked(), find->cbCaseSensitive->isChecked(),
                                 find->cbWholeWords->isChecked(), withDialog))
            codeinsight_p::notFound(*treeText);
    };
    // The class method editor and the class explorer search the current class's method code.
    auto classFocused = [window, classes] {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return false;
        return focus == codeinsight_p::methodEditor(*window) || (classes->ClassTree && focus == classes->ClassTree);
    };
    FForm.SetCommandHandler(QStringLiteral("miFindClick"), [this, s, find, globals, treeSearch, window, classes,
                                                            classFocused] {
        if (globals && QApplication::focusWidget() == globals) {
            if (globals->topLevelItemCount() > 0 && globals->currentItem())
                treeSearch(true);
            return;
        }
        if (classFocused()) {
            // From the method editor the scope is the one the selection gives; from the explorer
            // it starts global and may be changed.
            const bool inEditor = QApplication::focusWidget() != classes->ClassTree;
            const TClassTreeNode *node = classes->ClassTree->SelectedNode();
            const bool onMethod = node && node->Kind() == NodeKind::Method;
            find->SetScopeFixed(!inEditor || !onMethod, inEditor);
            if (runDialog(find) != QDialog::Accepted)
                return;
            find->Store(s->FindRec);
            const codeinsight_p::TClassMethods methods = codeinsight_p::classMethods(*window, *classes);
            if (!insight::FindInMethods(methods.ClassName, methods.Methods, methods.Selected, methods.SelectionStart,
                                        s->FindRec)
                || !codeinsight_p::showFoundInClass(*window, *classes, s->FindRec))
                codeinsight_p::notFound(s->FindRec.Text);
            return;
        }
        TCodeEditor *editor = focusedSourceEditor();
        if (!editor)
            return;
        find->SetScopeFixed(true, true);
        if (runDialog(find) != QDialog::Accepted)
            return;
        find->Store(s->FindRec);
        if (!editorsearch::FindNext(editor, s->FindRec))
            codeinsight_p::notFound(s->FindRec.Text);
        editor->setFocus();
    });
    FForm.SetCommandHandler(QStringLiteral("miSearchAgainClick"), [s, globals, treeText, treeSearch, window, classes,
                                                                   classFocused] {
        if (globals && QApplication::focusWidget() == globals) {
            if (globals->currentItem() && !treeText->isEmpty())
                treeSearch(false);
            return;
        }
        if (classFocused()) {
            if (s->FindRec.Text.isEmpty())
                return;
            const codeinsight_p::TClassMethods methods = codeinsight_p::classMethods(*window, *classes);
            if (!insight::ContinueInMethods(methods.ClassName, methods.Methods, methods.Selected,
                                            methods.SelectionStart, methods.SelectionEnd, s->FindRec)
                || !codeinsight_p::showFoundInClass(*window, *classes, s->FindRec))
                codeinsight_p::notFound(s->FindRec.Text);
            return;
        }
        TCodeEditor *editor = focusedSourceEditor();
        if (!editor || s->FindRec.Text.isEmpty())
            return;
        s->FindRec.Origin = 0;
        if (!editorsearch::FindNext(editor, s->FindRec))
            codeinsight_p::notFound(s->FindRec.Text);
    });
    FForm.SetCommandHandler(QStringLiteral("miIncrementalSearchClick"), [s] {
        if (codeinsight_p::focusedEditableEditor())
            s->StartIncrementalSearch();
    });
    FForm.SetCommandHandler(QStringLiteral("miReplaceClick"), [this, s, replace] {
        TCodeEditor *editor = codeinsight_p::focusedEditableEditor();
        // A read-only editor (a system class's method) has nothing to replace in.
        if (!editor || editor->isReadOnly())
            return;
        replace->SetScopeFixed(false, true);
        const int result = runDialog(replace);
        if (result == QDialog::Rejected)
            return;
        replace->Store(s->FindRec);
        const bool all = result == TReplaceForm::ReplaceAll;
        const QString text = s->FindRec.Text;
        const int count = editorsearch::Replace(editor, s->FindRec, replace->ReplaceCB->currentText(), all,
                                                replace->cbPromtOnReplace->isChecked(), [all, text] {
            TMsgDlgButtons buttons = mbYesNoCancel;
            if (all)
                buttons = buttons | mbYesToAll;
            switch (userPrompts()->message(QStringLiteral("Replace this occurrence of \"%1\"").arg(text),
                                           mtConfirmation, buttons, QString())) {
            case mrYes: return editorsearch::TAnswer::Yes;
            case mrNo: return editorsearch::TAnswer::No;
            case mrYesToAll: return editorsearch::TAnswer::YesToAll;
            default: return editorsearch::TAnswer::Cancel;
            }
        });
        if (count == 0 && !all)
            codeinsight_p::notFound(text);
        editor->setFocus();
    });
}

void TCodeInsightWiring::ApplyEditorOptions()
{
    const TVRegistry &vr = FForm.Server().Settings();
    TEditorOptions options;
    auto text = [&vr](const char *name, const QString &fallback) {
        const QString v = vr.Get(QString::fromLatin1(name)).toString();
        return v.isEmpty() ? fallback : v;
    };
    options.FontName = text("FontName", options.FontName);
    options.FontSize = text("FontSize", QString::number(options.FontSize)).toInt();
    options.TabSize = text("TabSize", QString::number(options.TabSize)).toInt();
    options.AutoIndent = QVariant(text("AutoIndent", QStringLiteral("1"))).toBool();
    options.SmartTab = QVariant(text("SmartTab", QStringLiteral("0"))).toBool();
    options.TabsToSpaces = QVariant(text("TabsToSpaces", QStringLiteral("1"))).toBool();
    FServices->ApplyOptionsToAll(options);
}
