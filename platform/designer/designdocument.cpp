#include "platform/designer/designdocument.h"

#include "platform/designer/formtext.h"

#include <QSet>

#include <algorithm>

namespace designdocument_p {
namespace {

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool ancestorsIn(const FormObject &object, const QString &name, QList<const FormObject *> &path)
{
    for (const FormObject &child : object.children) {
        if (!child.name.isEmpty() && sameName(child.name, name)) {
            path.append(&object);
            return true;
        }
        path.append(&object);
        if (ancestorsIn(child, name, path))
            return true;
        path.removeLast();
    }
    return false;
}

void collectNames(const FormObject &object, QStringList &names)
{
    for (const FormObject &child : object.children) {
        if (!child.name.isEmpty())
            names.append(child.name);
        collectNames(child, names);
    }
}

// Every named block of a tree with its class, the block itself included.
void collectComponents(const FormObject &object, QList<QPair<QString, QString>> &out)
{
    if (!object.name.isEmpty())
        out.append({object.name, object.className});
    for (const FormObject &child : object.children)
        collectComponents(child, out);
}

bool containsName(const QSet<QString> &lowerNames, const QString &name) { return lowerNames.contains(name.toLower()); }

// Rewrites (or with an empty replacement removes) the reference properties naming `from`.
void retarget(const IDesignerClient &client, FormObject &object, const QHash<QString, QString> &renames,
              const QSet<QString> &removed)
{
    std::vector<FormProperty> kept;
    kept.reserve(object.properties.size());
    for (FormProperty &p : object.properties) {
        if (p.value.kind == FormValue::Kind::Identifier && client.IsReference(object, p.name)) {
            const QString key = p.value.text.toLower();
            if (removed.contains(key))
                continue;
            const auto it = renames.constFind(key);
            if (it != renames.constEnd())
                p.value.text = it.value();
        }
        kept.push_back(std::move(p));
    }
    object.properties = std::move(kept);
    for (FormObject &child : object.children)
        retarget(client, child, renames, removed);
}

void setBoundsOf(const IDesignerClient &client, FormObject &object, const QRect &r)
{
    object.setProperty(QStringLiteral("Left"), FormValue::integerValue(r.left()));
    object.setProperty(QStringLiteral("Top"), FormValue::integerValue(r.top()));
    if (client.IsControl(object.className)) {
        object.setProperty(QStringLiteral("Width"), FormValue::integerValue(r.width()));
        object.setProperty(QStringLiteral("Height"), FormValue::integerValue(r.height()));
    }
}

} // namespace
} // namespace designdocument_p

FormObject *FindDesignBlock(FormObject &object, const QString &name)
{
    if (!object.name.isEmpty() && designdocument_p::sameName(object.name, name))
        return &object;
    for (FormObject &child : object.children) {
        if (FormObject *found = FindDesignBlock(child, name))
            return found;
    }
    return nullptr;
}

FormObject *FindDesignParent(FormObject &object, const QString &name)
{
    for (FormObject &child : object.children) {
        if (!child.name.isEmpty() && designdocument_p::sameName(child.name, name))
            return &object;
        if (FormObject *found = FindDesignParent(child, name))
            return found;
    }
    return nullptr;
}

TDesignDocument::TDesignDocument(IDesignerClient &client, QObject *parent) : QObject(parent), FClient(client) {}

// ---- The tree -------------------------------------------------------------------------------------

void TDesignDocument::SetRoot(FormObject root)
{
    FRoot = std::move(root);
    FUndo.clear();
    FRedo.clear();
    FPending.reset();
    Q_EMIT Changed();
    Q_EMIT UndoStateChanged();
    SetModified(false);
}

FormObject TDesignDocument::NormalizedRoot() const
{
    FormObject copy = FRoot;
    FClient.Normalize(copy);
    return copy;
}

QByteArray TDesignDocument::DesignText() const { return writeFormText(NormalizedRoot()); }

const FormObject *TDesignDocument::Find(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    return FindDesignBlock(const_cast<FormObject &>(FRoot), name);
}

FormObject *TDesignDocument::findMutable(const QString &name)
{
    return name.isEmpty() ? nullptr : FindDesignBlock(FRoot, name);
}

const FormObject *TDesignDocument::ParentOf(const QString &name) const
{
    return FindDesignParent(const_cast<FormObject &>(FRoot), name);
}

FormObject *TDesignDocument::parentMutable(const QString &name) { return FindDesignParent(FRoot, name); }

QList<const FormObject *> TDesignDocument::AncestorsOf(const QString &name) const
{
    QList<const FormObject *> path;
    if (!designdocument_p::ancestorsIn(FRoot, name, path))
        path.clear();
    return path;
}

bool TDesignDocument::IsRoot(const QString &name) const
{
    return !FRoot.name.isEmpty() && designdocument_p::sameName(FRoot.name, name);
}

QStringList TDesignDocument::ComponentNames() const
{
    QStringList names;
    designdocument_p::collectNames(FRoot, names);
    return names;
}

bool TDesignDocument::IsValidIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const ushort c = name.at(i).unicode();
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!(letter || (i > 0 && digit)))
            return false;
    }
    return true;
}

QString TDesignDocument::UniqueName(const QString &className) const
{
    QString base = className.mid(1);
    if (!IsValidIdentifier(base))
        base = QStringLiteral("Component");
    for (int n = 1;; ++n) {
        const QString candidate = base + QString::number(n);
        if (!Find(candidate))
            return candidate;
    }
}

qint64 TDesignDocument::IntegerOf(const FormObject &component, const QString &path, qint64 fallback)
{
    const FormProperty *p = component.findProperty(path);
    return p && p->value.kind == FormValue::Kind::Integer ? p->value.integer : fallback;
}

QRect TDesignDocument::BoundsOf(const FormObject &component)
{
    return QRect(int(IntegerOf(component, QStringLiteral("Left"))), int(IntegerOf(component, QStringLiteral("Top"))),
                 int(IntegerOf(component, QStringLiteral("Width"))), int(IntegerOf(component, QStringLiteral("Height"))));
}

// ---- Steps ------------------------------------------------------------------------------------------

void TDesignDocument::begin(const QString &what)
{
    FPending = Step{what, FRoot};
}

void TDesignDocument::commit()
{
    if (!FPending)
        return;
    if (FPending->root == FRoot) {
        FPending.reset();
        return;
    }
    FUndo.push_back(std::move(*FPending));
    FPending.reset();
    if (FUndo.size() > size_t(UndoLimit))
        FUndo.erase(FUndo.begin());
    FRedo.clear();
    Q_EMIT Changed();
    Q_EMIT UndoStateChanged();
    SetModified(true);
}

void TDesignDocument::rollback()
{
    if (FPending) {
        FRoot = std::move(FPending->root);
        FPending.reset();
    }
}

void TDesignDocument::SetModified(bool value)
{
    if (FModified == value)
        return;
    FModified = value;
    Q_EMIT ModifiedChanged(value);
}

QString TDesignDocument::UndoCaption() const { return FUndo.empty() ? QString() : FUndo.back().what; }

void TDesignDocument::announceNameChanges(const FormObject &before, const FormObject &after)
{
    // Names that go or come with an undo reach the code as deletions and insertions, so that the
    // class keeps one member per component. The undo itself is not refused for them.
    QList<QPair<QString, QString>> was, now;
    designdocument_p::collectComponents(before, was);
    designdocument_p::collectComponents(after, now);
    QSet<QString> wasNames, nowNames;
    for (const auto &c : was)
        wasNames.insert(c.first.toLower());
    for (const auto &c : now)
        nowNames.insert(c.first.toLower());
    for (const auto &c : was) {
        if (c.first == before.name || nowNames.contains(c.first.toLower()))
            continue;
        try {
            FClient.ComponentDeleted(c.first, c.second);
        } catch (const KorvelError &) {
        }
    }
    for (const auto &c : now) {
        if (c.first == after.name || wasNames.contains(c.first.toLower()))
            continue;
        try {
            FClient.ComponentInserted(c.first, c.second);
        } catch (const KorvelError &) {
        }
    }
}

void TDesignDocument::Undo()
{
    if (FUndo.empty())
        return;
    Step step = std::move(FUndo.back());
    FUndo.pop_back();
    announceNameChanges(FRoot, step.root);
    FRedo.push_back(Step{step.what, std::move(FRoot)});
    FRoot = std::move(step.root);
    Q_EMIT Changed();
    Q_EMIT UndoStateChanged();
    SetModified(true);
}

void TDesignDocument::Redo()
{
    if (FRedo.empty())
        return;
    Step step = std::move(FRedo.back());
    FRedo.pop_back();
    announceNameChanges(FRoot, step.root);
    FUndo.push_back(Step{step.what, std::move(FRoot)});
    FRoot = std::move(step.root);
    Q_EMIT Changed();
    Q_EMIT UndoStateChanged();
    SetModified(true);
}

// ---- Changes ----------------------------------------------------------------------------------------

QString TDesignDocument::InsertComponent(const QString &className, const QString &parentName, const QRect &bounds)
{
    if (!FClient.IsKnownClass(className))
        throw EDesignError(QStringLiteral("Class %1 not found").arg(className));
    const bool control = FClient.IsControl(className);
    const FormObject *parent = control ? Find(parentName) : &FRoot;
    if (!parent)
        parent = &FRoot;
    if (!FClient.AcceptsChild(*parent, className))
        throw EDesignError(QStringLiteral("Cannot insert a %1 into %2").arg(className, parent->name));

    FormObject component;
    component.name = UniqueName(className);
    component.className = className;
    QRect r = bounds;
    if (control && (r.width() <= 0 || r.height() <= 0))
        r.setSize(FClient.DefaultSize(className));
    designdocument_p::setBoundsOf(FClient, component, r);
    QList<const FormObject *> ancestors = parent == &FRoot ? QList<const FormObject *>{&FRoot}
                                                           : AncestorsOf(parent->name) << parent;
    FClient.InitNewComponent(component, ancestors);

    // The code hears of the name first; a refusal leaves the design untouched.
    FClient.ComponentInserted(component.name, className);
    begin(QStringLiteral("Insert %1").arg(component.name));
    FormObject *target = parent == &FRoot ? &FRoot : findMutable(parent->name);
    const QString name = component.name;
    target->children.push_back(std::move(component));
    commit();
    return name;
}

void TDesignDocument::DeleteComponents(const QStringList &names)
{
    // Components inside another one being deleted go with it.
    QStringList tops;
    for (const QString &name : names) {
        if (IsRoot(name) || !Find(name))
            continue;
        bool inside = false;
        for (const FormObject *a : AncestorsOf(name)) {
            if (!a->name.isEmpty() && !IsRoot(a->name) && names.contains(a->name, Qt::CaseInsensitive))
                inside = true;
        }
        if (!inside && !tops.contains(name, Qt::CaseInsensitive))
            tops.append(name);
    }
    if (tops.isEmpty())
        return;
    QSet<QString> removed;
    for (const QString &name : tops) {
        QList<QPair<QString, QString>> inner;
        designdocument_p::collectComponents(*Find(name), inner);
        // Innermost first, as the components are freed.
        for (auto it = inner.crbegin(); it != inner.crend(); ++it) {
            FClient.ComponentDeleted(it->first, it->second);
            removed.insert(it->first.toLower());
        }
    }
    begin(tops.size() == 1 ? QStringLiteral("Delete %1").arg(tops.first()) : QStringLiteral("Delete"));
    for (const QString &name : tops) {
        FormObject *parent = parentMutable(name);
        auto &siblings = parent->children;
        siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                      [&](const FormObject &c) { return designdocument_p::sameName(c.name, name); }),
                       siblings.end());
    }
    designdocument_p::retarget(FClient, FRoot, {}, removed);
    commit();
}

void TDesignDocument::RenameComponent(const QString &oldName, const QString &newName)
{
    const FormObject *component = Find(oldName);
    if (!component)
        throw EDesignError(QStringLiteral("Component %1 not found").arg(oldName));
    if (oldName == newName)
        return;
    if (!IsValidIdentifier(newName))
        throw EDesignError(QStringLiteral("'%1' is not a valid component name.").arg(newName));
    if (IsRoot(oldName))
        throw EDesignError(QStringLiteral("The form keeps its name %1.").arg(FRoot.name));
    if (const FormObject *other = Find(newName); other && other != component)
        throw EDesignError(QStringLiteral("A component named %1 already exists.").arg(newName));
    const QString current = component->name;
    FClient.ComponentRenamed(current, component->className, newName);
    begin(QStringLiteral("Rename %1").arg(current));
    findMutable(current)->name = newName;
    designdocument_p::retarget(FClient, FRoot, {{current.toLower(), newName}}, {});
    // Who holds the name (a selection) hears of it before the tree is announced as changed.
    Q_EMIT ComponentRenamed(current, newName);
    commit();
}

void TDesignDocument::SetProperty(const QStringList &names, const QString &path, const std::optional<FormValue> &value)
{
    begin(QStringLiteral("Change %1").arg(path));
    for (const QString &name : names) {
        FormObject *component = findMutable(name);
        if (!component)
            continue;
        if (value) {
            component->setProperty(path, *value);
        } else {
            auto &props = component->properties;
            props.erase(std::remove_if(props.begin(), props.end(), [&](const FormProperty &p) { return p.name == path; }),
                        props.end());
        }
    }
    commit();
}

void TDesignDocument::SetBounds(const QHash<QString, QRect> &bounds)
{
    begin(QStringLiteral("Move"));
    for (auto it = bounds.cbegin(); it != bounds.cend(); ++it) {
        if (FormObject *component = findMutable(it.key()))
            designdocument_p::setBoundsOf(FClient, *component, it.value());
    }
    commit();
}

void TDesignDocument::AdoptBounds(const QString &name, const QRect &bounds)
{
    if (FormObject *component = findMutable(name)) {
        const FormObject before = *component;
        designdocument_p::setBoundsOf(FClient, *component, bounds);
        if (!(before == *component))
            SetModified(true);
    }
}

void TDesignDocument::BringToFront(const QStringList &names)
{
    begin(QStringLiteral("Bring to Front"));
    for (const QString &name : names) {
        FormObject *parent = parentMutable(name);
        if (!parent)
            continue;
        auto &c = parent->children;
        auto it = std::find_if(c.begin(), c.end(), [&](const FormObject &o) { return designdocument_p::sameName(o.name, name); });
        std::rotate(it, it + 1, c.end());
    }
    commit();
}

void TDesignDocument::SendToBack(const QStringList &names)
{
    begin(QStringLiteral("Send to Back"));
    for (auto n = names.crbegin(); n != names.crend(); ++n) {
        FormObject *parent = parentMutable(*n);
        if (!parent)
            continue;
        auto &c = parent->children;
        auto it = std::find_if(c.begin(), c.end(), [&](const FormObject &o) { return designdocument_p::sameName(o.name, *n); });
        std::rotate(c.begin(), it, it + 1);
    }
    commit();
}

void TDesignDocument::SetChildOrder(const QString &parentName, const QStringList &order)
{
    if (!(IsRoot(parentName) ? &FRoot : findMutable(parentName)))
        return;
    begin(QStringLiteral("Order"));
    FormObject *parent = IsRoot(parentName) ? &FRoot : findMutable(parentName);
    auto &children = parent->children;
    // The places the named children hold now, filled again in the new order.
    std::vector<size_t> places;
    std::vector<FormObject> moved;
    for (const QString &name : order) {
        for (size_t i = 0; i < children.size(); ++i) {
            if (designdocument_p::sameName(children[i].name, name)) {
                places.push_back(i);
                moved.push_back(children[i]);
                break;
            }
        }
    }
    std::sort(places.begin(), places.end());
    for (size_t k = 0; k < places.size(); ++k)
        children[places[k]] = std::move(moved[k]);
    commit();
}

void TDesignDocument::Edit(const QString &what, const std::function<void(FormObject &root)> &edit)
{
    begin(what);
    try {
        edit(FRoot);
    } catch (...) {
        rollback();
        throw;
    }
    commit();
}

// ---- Clipboard --------------------------------------------------------------------------------------

QByteArray TDesignDocument::CopyText(const QStringList &names) const
{
    // The components travel in design order, whatever order they were selected in.
    QByteArray text;
    for (const QString &name : ComponentNames()) {
        if (!names.contains(name, Qt::CaseInsensitive))
            continue;
        bool inside = false;
        for (const FormObject *a : AncestorsOf(name)) {
            if (!a->name.isEmpty() && names.contains(a->name, Qt::CaseInsensitive) && !IsRoot(a->name))
                inside = true;
        }
        if (inside)
            continue;
        FormObject holder;
        holder.className = FRoot.className;
        holder.name = FRoot.name;
        holder.children.push_back(*Find(name));
        FClient.Normalize(holder);
        text += writeFormText(holder.children.front());
    }
    return text;
}

QStringList TDesignDocument::PasteText(const QByteArray &text, const QString &parentName)
{
    std::vector<FormObject> blocks = readFormTextBlocks(text);
    const FormObject *parent = Find(parentName);
    if (!parent)
        parent = &FRoot;

    // Every named block gets a name the form does not have yet.
    QSet<QString> taken;
    for (const QString &n : ComponentNames())
        taken.insert(n.toLower());
    taken.insert(FRoot.name.toLower());
    QHash<QString, QString> renames;
    std::function<void(FormObject &)> rename = [&](FormObject &block) {
        if (!FClient.IsKnownClass(block.className) && !block.name.isEmpty())
            throw EDesignError(QStringLiteral("Class %1 not found").arg(block.className));
        if (!block.name.isEmpty()) {
            if (!IsValidIdentifier(block.name) || designdocument_p::containsName(taken, block.name)) {
                QString base = block.className.mid(1);
                if (!IsValidIdentifier(base))
                    base = QStringLiteral("Component");
                QString candidate;
                for (int n = 1;; ++n) {
                    candidate = base + QString::number(n);
                    if (!designdocument_p::containsName(taken, candidate))
                        break;
                }
                renames.insert(block.name.toLower(), candidate);
                block.name = candidate;
            }
            taken.insert(block.name.toLower());
        }
        for (FormObject &child : block.children)
            rename(child);
    };
    for (FormObject &block : blocks)
        rename(block);
    for (FormObject &block : blocks)
        designdocument_p::retarget(FClient, block, renames, {});

    QList<QPair<QString, QString>> added;
    for (const FormObject &block : blocks)
        designdocument_p::collectComponents(block, added);
    QList<QPair<QString, QString>> told;
    try {
        for (const auto &c : added) {
            FClient.ComponentInserted(c.first, c.second);
            told.append(c);
        }
    } catch (...) {
        // What was told already is taken back, so that the code matches the design again.
        for (const auto &c : told) {
            try {
                FClient.ComponentDeleted(c.first, c.second);
            } catch (const KorvelError &) {
            }
        }
        throw;
    }

    begin(QStringLiteral("Paste"));
    QStringList names;
    FormObject *target = parent == &FRoot ? &FRoot : findMutable(parent->name);
    for (FormObject &block : blocks) {
        FormObject *into = target;
        if (FClient.IsControl(block.className) ? !FClient.AcceptsChild(*target, block.className)
                                               : target != &FRoot)
            into = &FRoot;
        names.append(block.name);
        into->children.push_back(std::move(block));
        // The push may have moved the blocks; find the target again.
        target = parent == &FRoot ? &FRoot : findMutable(parent->name);
    }
    commit();
    return names;
}
