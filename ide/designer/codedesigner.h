#pragma once
// The code designer: how the design surface reaches code. Whenever work on a design touches code
// (a component inserted, renamed or deleted; an event given a new handler, offered the handlers
// that fit, or double-clicked to jump to its handler; a handler renamed or deleted) the surface
// asks its code designer. Here handlers are methods of the form class on the server and a
// component is a property of that class.
//
// TCodeDesigner is the surface's abstract interface. TKorvelCodeDesigner forwards each request to
// a handler function that its owner sets (a request without a handler does nothing and answers
// its default). TDesignerMethodHandlers holds the handlers' work on the form class, reaching the
// rest of the development environment (the class explorer, the code editor, the undo list)
// through the narrow IDesignerHost interface.

#include "ide/classmodel/cacheclass.h"
#include "ide/designer/designregistry.h"

#include <QString>
#include <QStringList>

#include <functional>

// A component of the design as the code designer sees it.
struct TDesignComponentRef {
    QString Name;
    QString ClassName;
};

class TCodeDesigner {
public:
    virtual ~TCodeDesigner() = default;
    virtual void SetCodeList(QStringList *list) { FCodeList = list; }
    virtual QStringList *GetCodeText() { return FCodeList; }
    virtual void CreateMethod(const QString &name, const TDesignEventType &event) = 0;
    virtual void ShowMethod(const QString &name) = 0;
    virtual void RenameMethod(const QString &oldName, const QString &newName) = 0;
    virtual void DeleteMethod(const QString &name) = 0;
    virtual void GetMethods(const TDesignEventType &event, QStringList &list) = 0;
    virtual bool MethodExists(const QString &name) = 0;
    virtual void ComponentInserted(const TDesignComponentRef &component, const QString &newName) = 0;
    virtual void ComponentDeleted(const TDesignComponentRef &component) = 0;
    virtual void ComponentRenamed(const TDesignComponentRef &component, const QString &newName) = 0;
    virtual bool ValidIdentifier(const QString &ident) = 0;
    // 0: the method exists with an empty user-code block; 1: no such method; 2: otherwise.
    virtual int GetMethodState(const QString &name) = 0;
    virtual void GetUsedUnits() {}
    virtual void UseUnit(const QString &unitName, bool inInterface)
    {
        Q_UNUSED(unitName);
        Q_UNUSED(inInterface);
    }
    virtual QString TypeToString(int typeCode)
    {
        Q_UNUSED(typeCode);
        return QString();
    }
    virtual void UndoStateChanged() {}

protected:
    QStringList *FCodeList = nullptr;
};

class TKorvelCodeDesigner : public TCodeDesigner {
public:
    using ControlNameHandler =
        std::function<void(const TDesignComponentRef &component, const QString &oldName, const QString &className,
                           const QString &newName)>;
    using MethodExistsHandler = std::function<bool(const QString &name)>;
    using CreateMethodHandler = std::function<void(const QString &name, const TDesignEventType &event)>;
    using ShowMethodHandler = std::function<void(const QString &name)>;
    using GetMethodsHandler = std::function<void(const TDesignEventType &event, QStringList &list)>;
    using RenameMethodHandler = std::function<void(const QString &oldName, const QString &newName)>;
    using GetMethodStateHandler = std::function<int(const QString &name, TCacheClass *cls)>;
    using EnumerateMethodsHandler = std::function<void(QStringList &list, TCacheClass *cls)>;
    using DeleteMethodHandler = std::function<void(const QString &name, TCacheClass *cls)>;
    using UndoStateHandler = std::function<void()>;

    ControlNameHandler ControlName;
    MethodExistsHandler MethodExistsFn;
    CreateMethodHandler CreateMethodFn;
    ShowMethodHandler ShowMethodFn;
    GetMethodsHandler GetMethodsFn;
    RenameMethodHandler RenameMethodFn;
    GetMethodStateHandler GetMethodStateFn;
    EnumerateMethodsHandler EnumerateMethods;
    DeleteMethodHandler DeleteMethodFn;
    UndoStateHandler DesignUndoStateChange;

    // Set only while a form class is being saved, around the surface's check of the design's
    // event methods; the method state and list fall back to the current class when it is empty,
    // and deleting acts only while it is set.
    TCacheClass *CurrentClass = nullptr;

    // Fills a scratch list through EnumerateMethods (with the class reference), puts its text
    // into the code list and answers the code list.
    QStringList *GetCodeText() override;
    void CreateMethod(const QString &name, const TDesignEventType &event) override;
    void ShowMethod(const QString &name) override;
    void RenameMethod(const QString &oldName, const QString &newName) override;
    void DeleteMethod(const QString &name) override;
    void GetMethods(const TDesignEventType &event, QStringList &list) override;
    bool MethodExists(const QString &name) override;
    void ComponentInserted(const TDesignComponentRef &component, const QString &newName) override;
    void ComponentDeleted(const TDesignComponentRef &component) override;
    void ComponentRenamed(const TDesignComponentRef &component, const QString &newName) override;
    bool ValidIdentifier(const QString &ident) override;
    int GetMethodState(const QString &name) override;
    void GetUsedUnits() override;
    void UseUnit(const QString &unitName, bool inInterface) override;
    QString TypeToString(int typeCode) override;
    void UndoStateChanged() override;
};

// What the method handlers need of the development environment.
class IDesignerHost {
public:
    virtual ~IDesignerHost() = default;
    // The class being designed (the current class of the class explorer); null when none.
    virtual TCacheClass *DesignedClass() = 0;
    // True while the Design page is shown; requests that change the class are ignored otherwise.
    virtual bool DesignPageShown() const = 0;
    // Methods and properties of a class, its own or inherited ones (the class cache looks through
    // the super classes). The defaults know only the class's own members.
    virtual TCacheMethod *FindMethod(TCacheClass &cls, const QString &name) { return cls.FindMethod(name); }
    virtual QList<TCacheMethod *> ListMethods(TCacheClass &cls);
    virtual TCacheProperty *FindProperty(TCacheClass &cls, const QString &name) { return cls.FindProperty(name); }
    // Adds a property through the class editor (which records an undo entry); raises
    // EDravexUserError "Property with the same name already exists!" for a name the class has.
    virtual TCacheProperty *AddProperty(TCacheClass &cls, const QString &name);
    // The class explorer's nodes and the editors.
    virtual bool HasPropertyNode(const QString &name) const
    {
        Q_UNUSED(name);
        return true;
    }
    virtual void PropertyNodeRemoved(const QString &name) { Q_UNUSED(name); }
    virtual void PropertyNodeRenamed(const QString &oldName, const QString &newName)
    {
        Q_UNUSED(oldName);
        Q_UNUSED(newName);
    }
    virtual bool HasMethodNode(const QString &name) const
    {
        Q_UNUSED(name);
        return true;
    }
    virtual void MethodNodeAdded(const QString &name) { Q_UNUSED(name); }
    virtual void MethodNodeRenamed(const QString &oldName, const QString &newName)
    {
        Q_UNUSED(oldName);
        Q_UNUSED(newName);
    }
    // Selects the method's node, shows its code and puts the caret at (line, column), both 0-based.
    virtual void ShowMethodCode(const QString &name, int line, int column)
    {
        Q_UNUSED(name);
        Q_UNUSED(line);
        Q_UNUSED(column);
    }
    // A report component renamed on the surface: its Data follows the new name.
    virtual void ReportDataRenamed(const QString &newName) { Q_UNUSED(newName); }
    virtual void UpdateUndoState() {}
};

// The work behind the code designer's requests, on the host's designed class.
class TDesignerMethodHandlers {
public:
    explicit TDesignerMethodHandlers(IDesignerHost &host) : FHost(host) {}

    // Sets every handler of the code designer to this object's operations.
    void Attach(TKorvelCodeDesigner &designer);

    void ControlName(const TDesignComponentRef &component, const QString &oldName, const QString &className,
                     const QString &newName);
    bool MethodExists(const QString &name);
    void CreateMethod(const QString &name, const TDesignEventType &event);
    void ShowMethod(const QString &name);
    void GetMethods(const TDesignEventType &event, QStringList &list);
    void RenameMethod(const QString &oldName, const QString &newName);
    int GetMethodState(const QString &name, TCacheClass *cls);
    void EnumerateMethods(QStringList &list, TCacheClass *cls);
    void DeleteMethod(const QString &name, TCacheClass *cls);
    void DesignUndoStateChange();

private:
    IDesignerHost &FHost;
};
