#pragma once
// The object inspector's rows for this system's designer classes: one editor per kind of
// property (integers with their colour, cursor and character-set names, characters,
// enumerations and Booleans, sets with a row per member, floats, strings, sub-objects with a row
// per property, component references, collections, string lists, pictures, and events bound to
// methods of the form class), the component's Name, and the registry of custom editors.
//
// Custom editors. A property that needs more than its kind gives is registered with the type of
// the property, the class that publishes it and its name; an empty class or name stands for any.
// When rows are made, the most specific registration wins: a named class (the nearer to the
// component's own class the better) beats any class, a named property beats any property, and of
// equals the later registration wins. A custom editor derives from TDesignPropertyEditor (or one
// of the kind editors below, to keep their behaviour and change a part):
//
//     class TColCountProperty : public TIntegerPropertyEditor {
//     public:
//         using TIntegerPropertyEditor::TIntegerPropertyEditor;
//         void SetValue(const QString &) override {} // the grid's columns decide
//     };
//     TPropertyEditorRegistry::instance().Register(u"Integer", u"TButtonGrid", u"ColCount",
//         [](const TDesignEditContext &c) { return std::make_unique<TColCountProperty>(c); });
//
// An editor reads its values through ValueOf() (the stored value or the class's default) and
// writes them with SetFormValue(), which the designer turns into one undo step for every
// component edited (the selection may hold several).

#include "ide/designer/codedesigner.h"
#include "ide/designer/designregistry.h"
#include "platform/designer/designdocument.h"
#include "platform/designer/propertyeditor.h"

#include <QColor>
#include <QFont>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

// One object being edited: a component of the design, or an item of one of its collections.
struct TDesignTarget {
    QString Component;
    QString Collection; // the collection property ("Columns") when the target is an item
    int Item = -1;
    bool IsItem() const { return !Collection.isEmpty(); }
};

// What the editors need of the designer that owns the design.
class IDesignEditHost {
public:
    virtual ~IDesignEditHost() = default;
    virtual TDesignDocument &Document() = 0;
    // Sets (nullopt: removes) the value of a path on every target as one undo step, with the
    // designer's follow-up rules (a font set on a control that took its parent's, an auto-sized
    // label's size). Raises to refuse.
    virtual void WriteValue(const QList<TDesignTarget> &targets, const QString &path, const std::optional<FormValue> &value) = 0;
    virtual void RenameComponent(const QString &oldName, const QString &newName) = 0;
    // The code designer for event methods; null when the form is not tied to a class.
    virtual TCodeDesigner *CodeDesigner() = 0;
    // The parent of the editors' dialogs.
    virtual QWidget *DialogParent() = 0;
};

struct TDesignEditContext {
    IDesignEditHost *Host = nullptr;
    QList<TDesignTarget> Targets;
    // The path from the target ("Font.Color"), the property it ends at, and the class that
    // publishes it (a sub-object's class for a dotted path).
    QString Path;
    const TDesignProperty *Property = nullptr;
    const TDesignClass *OwnerClass = nullptr;
};

// The block of a target's component; the class a target is read as; a value as it takes effect.
const FormObject *TargetComponent(TDesignDocument &document, const TDesignTarget &target);
const TDesignClass *TargetClass(TDesignDocument &document, const TDesignTarget &target);
std::optional<FormValue> ReadTargetValue(TDesignDocument &document, const TDesignTarget &target, const QString &path);

class TDesignPropertyEditor : public TPropertyEditor {
public:
    explicit TDesignPropertyEditor(TDesignEditContext context);

    QString Name() const override;
    QString TypeName() const override;
    unsigned Attributes() const override;
    QString GetValue() const override;
    void SetValue(const QString &text) override;
    bool IsModified() const override;

    const TDesignEditContext &Context() const { return FContext; }
    const TDesignProperty &Property() const { return *FContext.Property; }
    // The value of the i-th target (stored, else the default).
    std::optional<FormValue> ValueOf(int i = 0) const;
    // Whether every target has the same value.
    bool AllEqual() const;
    void SetFormValue(const std::optional<FormValue> &value);

protected:
    // The text shown for a value.
    virtual QString DisplayOf(const std::optional<FormValue> &value) const;
    TDesignEditContext FContext;
};

class TIntegerPropertyEditor : public TDesignPropertyEditor {
public:
    using TDesignPropertyEditor::TDesignPropertyEditor;
    unsigned Attributes() const override;
    void SetValue(const QString &text) override;
    QStringList GetValues() const override;

protected:
    QString DisplayOf(const std::optional<FormValue> &value) const override;
};

// Colours: the names as a list, a swatch beside the value, the colour dialog.
class TColorPropertyEditor : public TIntegerPropertyEditor {
public:
    using TIntegerPropertyEditor::TIntegerPropertyEditor;
    unsigned Attributes() const override;
    void Edit() override;
    void PaintValue(QPainter &painter, const QRect &rect, const QPalette &palette, bool selected) const override;
};

class TCharPropertyEditor : public TDesignPropertyEditor {
public:
    using TDesignPropertyEditor::TDesignPropertyEditor;
    void SetValue(const QString &text) override;

protected:
    QString DisplayOf(const std::optional<FormValue> &value) const override;
};

class TEnumPropertyEditor : public TDesignPropertyEditor {
public:
    using TDesignPropertyEditor::TDesignPropertyEditor;
    unsigned Attributes() const override;
    QStringList GetValues() const override;
    void SetValue(const QString &text) override;
};

class TSetPropertyEditor : public TDesignPropertyEditor {
public:
    using TDesignPropertyEditor::TDesignPropertyEditor;
    unsigned Attributes() const override;
    void SetValue(const QString &text) override;
    std::vector<std::unique_ptr<TPropertyEditor>> GetProperties() const override;

protected:
    QString DisplayOf(const std::optional<FormValue> &value) const override;
};

class TFloatPropertyEditor : public TDesignPropertyEditor {
public:
    using TDesignPropertyEditor::TDesignPropertyEditor;
    void SetValue(const QString &text) override;
};

class TStringPropertyEditor : public TDesignPropertyEditor {
public:
    using TDesignPropertyEditor::TDesignPropertyEditor;
    void SetValue(const QString &text) override;
};

// A sub-object (a font, a brush, a query binding): a row per property of its class.
class TClassPropertyEditor : public TDesignPropertyEditor {
public:
    using TDesignPropertyEditor::TDesignPropertyEditor;
    unsigned Attributes() const override;
    QString GetValue() const override;
    std::vector<std::unique_ptr<TPropertyEditor>> GetProperties() const override;
    bool IsModified() const override;
};

// A font: its rows, and the font dialog.
class TFontPropertyEditor : public TClassPropertyEditor {
public:
    using TClassPropertyEditor::TClassPropertyEditor;
    unsigned Attributes() const override;
    void Edit() override;
};

// Another component of the form (a popup menu, a focus control, a data source).
class TComponentPropertyEditor : public TDesignPropertyEditor {
public:
    using TDesignPropertyEditor::TDesignPropertyEditor;
    unsigned Attributes() const override;
    QStringList GetValues() const override;
    void SetValue(const QString &text) override;
};

class TCollectionPropertyEditor : public TDesignPropertyEditor {
public:
    using TDesignPropertyEditor::TDesignPropertyEditor;
    unsigned Attributes() const override;
    QString GetValue() const override;
    void Edit() override;
};

class TStringsPropertyEditor : public TDesignPropertyEditor {
public:
    using TDesignPropertyEditor::TDesignPropertyEditor;
    unsigned Attributes() const override;
    QString GetValue() const override;
    void Edit() override;
    bool IsModified() const override;
    // The lines of the first target; setting them writes "<path>.Strings".
    QStringList Lines() const;
    void SetLines(const QStringList &lines);
};

// A picture, glyph or icon, loaded from a file; typing "(None)" or nothing clears it.
class TGraphicPropertyEditor : public TDesignPropertyEditor {
public:
    using TDesignPropertyEditor::TDesignPropertyEditor;
    unsigned Attributes() const override;
    QString GetValue() const override;
    void SetValue(const QString &text) override;
    void Edit() override;
    bool IsModified() const override;
    // Loads a picture file into the property; raises for a file that is no picture.
    void LoadFromFile(const QString &fileName);

private:
    QString dataPath() const;
};

// An event: the method of the form class bound to it.
class TMethodPropertyEditor : public TDesignPropertyEditor {
public:
    using TDesignPropertyEditor::TDesignPropertyEditor;
    unsigned Attributes() const override;
    QStringList GetValues() const override;
    // A method of that name is bound, made first when the class has none; typed over a bound
    // handler that is no other event's, the handler is renamed. Empty unbinds.
    void SetValue(const QString &text) override;
    // A double click: binds a new handler named after the component and the event when none is
    // bound, then shows the handler's code.
    void Activate() override;
    void Edit() override { Activate(); }
    // The name a new handler gets ("Button1Click", "FormCreate").
    QString DefaultMethodName() const;
};

// The component's name (the form's cannot be changed).
class TNamePropertyEditor : public TPropertyEditor {
public:
    TNamePropertyEditor(IDesignEditHost *host, QString component);
    QString Name() const override { return QStringLiteral("Name"); }
    QString TypeName() const override { return QStringLiteral("TComponentName"); }
    unsigned Attributes() const override;
    QString GetValue() const override { return FComponent; }
    void SetValue(const QString &text) override;

private:
    IDesignEditHost *FHost;
    QString FComponent;
};

// ---- The registry of custom editors ---------------------------------------------------------------

using TPropertyEditorFactory = std::function<std::unique_ptr<TDesignPropertyEditor>(const TDesignEditContext &context)>;

class TPropertyEditorRegistry {
public:
    static TPropertyEditorRegistry &instance();

    // typeName: the property's declared type ("Integer", "String", "TChartSeriesList"); className:
    // the class that publishes it or one of its ancestors, empty for any; propertyName: empty for
    // any. Names compare without regard to letter case.
    void Register(const QString &typeName, const QString &className, const QString &propertyName, TPropertyEditorFactory factory);
    // The best registration for a property of ownerClass; null when there is none.
    TPropertyEditorFactory Find(const QString &typeName, const TDesignClass &ownerClass, const QString &propertyName) const;
    // Forgets every registration (tests).
    void Clear();

private:
    struct Entry {
        QString typeName, className, propertyName;
        TPropertyEditorFactory factory;
    };
    QList<Entry> FEntries;
};

// The editor a property gets: a registered custom editor, else the one of its kind.
std::unique_ptr<TDesignPropertyEditor> CreatePropertyEditor(const TDesignEditContext &context);
// The rows for the targets: the properties (events false) or the events (true) that every
// target's class publishes alike, sorted by name; with a single component also its Name.
std::vector<std::unique_ptr<TPropertyEditor>> BuildPropertyEditors(IDesignEditHost *host, const QList<TDesignTarget> &targets,
                                                                   bool events);

// How the editors ask the user for a colour, a font or a file; tests put their answers here.
struct TPropertyEditorHooks {
    static std::function<bool(QColor &color)> ChooseColor;
    static std::function<bool(QFont &font)> ChooseFont;
    // Answers the chosen file name, empty when cancelled.
    static std::function<QString(const QString &filter)> ChooseFile;
};
