#include "ide/designer/designerservice.h"

#include "core/classnames.h"
#include "core/mconnect.h"

#include <QAction>
#include <QScrollArea>
#include <QToolButton>

TDesignerService::TDesignerService(IWorkbench &workbench, QObject *parent) : QObject(parent), FWorkbench(workbench)
{
    FDesigner = std::make_unique<TFormDesigner>(*this);
    FWorkbench.SetSheetWidget(DesignSheet(), FDesigner->DesignBox());
    FWorkbench.SetBrowserWidget(TBrowserTab::ObjectInspector, FDesigner->ObjectInspector());

    // The palette fills the tool window the main window made for it.
    QWidget *window = FWorkbench.MainWindow();
    auto *categories = window->findChild<QToolButton *>(QStringLiteral("tbCategories"));
    auto *arrow = window->findChild<QToolButton *>(QStringLiteral("tbArrow"));
    auto *panel = window->findChild<QWidget *>(QStringLiteral("pnlControls"));
    if (categories && arrow && panel) {
        FDesigner->AttachPalette(categories, arrow, panel);
        FDesigner->BuildComponentPalette({});
    }

    const struct {
        const char *handler;
        void (TFormDesigner::*command)();
    } commands[] = {
        {"miAlignClick", &TFormDesigner::miAlignClick},
        {"miSizeClick", &TFormDesigner::miSizeClick},
        {"miScaleClick", &TFormDesigner::miScaleClick},
        {"miCreationOrderClick", &TFormDesigner::miCreationOrderClick},
        {"miEditTabOrderClick", &TFormDesigner::miEditTabOrderClick},
    };
    for (const auto &c : commands)
        FWorkbench.SetCommandHandler(QString::fromLatin1(c.handler), [this, m = c.command] { ((*FDesigner).*m)(); });
    FWorkbench.SetCommandHandler(QStringLiteral("miDesignWindowClick"), [this] { miDesignWindowClick(); });
    // On the Design page, Undo and Delete are the designer's.
    FWorkbench.SetPageCommandHandler(DesignSheet(), QStringLiteral("miUndoClick"), [this] { FDesigner->Undo(); });
    FWorkbench.SetPageCommandHandler(DesignSheet(), QStringLiteral("tbDeleteClick"), [this] { FDesigner->DeleteSelection(); });
    FWorkbench.RegisterClipboardTarget(FWorkbench.EditorSheet(DesignSheet()), [this](TClipboardAction action) {
        switch (action) {
        case caCopy: FDesigner->CopySelection(); break;
        case caCut: FDesigner->CutSelection(); break;
        case caPaste: FDesigner->PasteFromClipboard(); break;
        }
    });
    FWorkbench.AddEditorSheetObserver([this](const QString &previous, const QString &current) { sheetChanged(previous, current); });
    connect(FDesigner.get(), &TFormDesigner::UndoStateChanged, this, [this] { UpdateUndoState(); });
    FWorkbench.SetDesignWorkspace(this);
}

TDesignerService::~TDesignerService() { FWorkbench.SetDesignWorkspace(nullptr); }

bool TDesignerService::DesignPageShown() const { return FWorkbench.CurrentEditorSheet() == DesignSheet(); }

void TDesignerService::UpdateUndoState()
{
    if (!DesignPageShown())
        return;
    if (QAction *undo = FWorkbench.Command(QStringLiteral("miUndo")))
        undo->setEnabled(FDesigner->CanUndo());
}

TCacheClass *TDesignerService::OpenServerClass(const QString &name)
{
    const QString key = ClassNameForServer(name, ServerMajorVersion());
    if (auto cached = FServerClasses.value(key.toLower()))
        return cached.get();
    TMConnect &connection = FWorkbench.Server().Connection();
    auto cls = std::make_shared<TCacheClass>();
    cls->Connection = &connection;
    cls->SetClassName(key);
    cls->LoadClassFromServer();
    FServerClasses.insert(key.toLower(), cls);
    return cls.get();
}

int TDesignerService::ServerMajorVersion()
{
    return FWorkbench.Server().Connection().Active() ? FWorkbench.Server().ServerVersion() : 5;
}

void TDesignerService::BuildComponentPalette(const QStringList &componentClassNames)
{
    FDesigner->BuildComponentPalette(componentClassNames);
}

void TDesignerService::miDesignWindowClick()
{
    if (!FWorkbench.IsEditorSheetVisible(DesignSheet()))
        return;
    if (DesignPageShown()) {
        const QString back = FSheetBeforeDesign.isEmpty() ? QStringLiteral("tsClass") : FSheetBeforeDesign;
        FWorkbench.SetCurrentEditorSheet(FWorkbench.IsEditorSheetVisible(back) ? back : QStringLiteral("tsClass"));
    } else {
        FWorkbench.SetCurrentEditorSheet(DesignSheet());
    }
}

void TDesignerService::sheetChanged(const QString &previous, const QString &current)
{
    if (previous == DesignSheet() && current != DesignSheet()) {
        FDesigner->FormDesignerHideEditors();
        if (FDesigner->Modified() && FDesigner->CurrentClass())
            FDesigner->SaveDesignerIntoClass();
    }
    if (current == DesignSheet()) {
        if (!previous.isEmpty() && previous != DesignSheet())
            FSheetBeforeDesign = previous;
        FWorkbench.SetCurrentBrowserTab(TBrowserTab::ObjectInspector);
        UpdateUndoState();
    }
}
