#pragma once
// What the design surface learns of this system's designer classes: the registry's classes
// (controls, containers, defaults, references, tab order), the stand-ins that show them, the
// palette's glyphs, the captions "Name: %TMClass", and the code designer that keeps the form
// class's members in step with the components' names.

#include "ide/designer/codedesigner.h"
#include "ide/designer/designregistry.h"
#include "platform/designer/designerclient.h"

class TKorvelDesignClient : public IDesignerClient {
public:
    // The code designer is told of every component name that comes, goes or changes; null: none.
    void SetCodeDesigner(TCodeDesigner *designer) { FCodeDesigner = designer; }
    TCodeDesigner *CodeDesigner() const { return FCodeDesigner; }

    bool IsKnownClass(const QString &className) const override;
    bool IsControl(const QString &className) const override;
    bool IsContainer(const FormObject &block) const override;
    bool AcceptsChild(const FormObject &parent, const QString &childClass) const override;
    bool TakesTabOrder(const QString &className) const override;
    QSize DefaultSize(const QString &className) const override;
    void InitNewComponent(FormObject &component, const QList<const FormObject *> &ancestors) const override;
    void Normalize(FormObject &root) const override;
    std::optional<FormValue> PropertyValue(const FormObject &component, const QString &path) const override;
    bool IsReference(const FormObject &component, const QString &path) const override;

    QWidget *CreateView(const FormObject &component, QWidget *parent) override;
    void UpdateView(QWidget *view, const FormObject &component, const QList<const FormObject *> &ancestors) override;
    QWidget *ChildHost(QWidget *view) override;
    bool ShowsChild(const FormObject &parent, const FormObject &child) const override;
    bool SizesItself(const FormObject &parent, const FormObject &child) const override;
    bool DesignClick(const FormObject &component, QWidget *view, const QPoint &pos) override;
    QPixmap Glyph(const QString &className) const override;
    QString Caption(const FormObject &component) const override;
    QStringList MenuBarCaptions(const FormObject &root) const override;

    void ComponentInserted(const QString &name, const QString &className) override;
    void ComponentDeleted(const QString &name, const QString &className) override;
    void ComponentRenamed(const QString &oldName, const QString &className, const QString &newName) override;

    // A click a stand-in answered: the property it changes (a page control's ActivePage). The
    // owner of the document applies it (it has the document; the client does not).
    std::function<void(const QString &component, const FormProperty &change)> OnDesignClick;

private:
    TCodeDesigner *FCodeDesigner = nullptr;
};

// The caption the designer shows for a component: nothing without a name, else "%s: %s" with the
// name and the component's server class (Button1: %TMButton). The design surface counts as a form.
QString DesignerComponentCaption(const QString &name, const QString &className);
