#include "ide/designer/designstream.h"

#include <algorithm>
#include <limits>

namespace designstream_p {
namespace {

constexpr int Unknown = std::numeric_limits<int>::max();

// The sort key of a path: the position of each part in the class the previous part names.
QList<int> pathKey(const TDesignClass &cls, const QString &path)
{
    QList<int> key;
    const TDesignClass *c = &cls;
    for (const QString &part : path.split(QLatin1Char('.'))) {
        if (!c) {
            key.append(Unknown);
            break;
        }
        const int index = c->IndexOf(part);
        key.append(index < 0 ? Unknown : index);
        const TDesignProperty *p = index < 0 ? nullptr : c->FindProperty(part);
        c = p ? p->ClassType() : nullptr;
    }
    return key;
}

bool flagValue(const FormObject &object, const QString &prefix, const QString &flagName)
{
    const FormProperty *p = object.findProperty(prefix.isEmpty() ? flagName : prefix + QLatin1Char('.') + flagName);
    if (p)
        return p->value.kind == FormValue::Kind::Identifier && p->value.text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    return false;
}

// Whether the designer writes the path's value: every part's stored rule on the way down.
bool isStored(const TDesignClass &cls, const FormObject &object, const FormProperty &property)
{
    const TDesignClass *c = &cls;
    QString prefix;
    const QStringList parts = property.name.split(QLatin1Char('.'));
    for (int i = 0; i < parts.size(); ++i) {
        const TDesignProperty *p = c ? c->FindProperty(parts.at(i)) : nullptr;
        if (!p)
            return true; // unknown: kept as it stands
        bool parentFlag = false;
        if (p->Stored() == TDesignStored::UnlessParent) {
            const FormProperty *flag = object.findProperty(prefix.isEmpty() ? p->StoredUnless()
                                                                             : prefix + QLatin1Char('.') + p->StoredUnless());
            // A parent flag left out of the design has its default.
            const TDesignProperty *flagProperty = c->FindProperty(p->StoredUnless());
            parentFlag = flag ? flagValue(object, prefix, p->StoredUnless())
                              : (flagProperty && flagProperty->DefaultText().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
        }
        const bool last = i + 1 == parts.size();
        if (last)
            return p->IsStoredValue(property.value, parentFlag);
        // A sub-object: its own rule decides for everything below it.
        if (p->Stored() == TDesignStored::Never || p->IsReadOnly())
            return false;
        if (p->Stored() == TDesignStored::UnlessParent && parentFlag)
            return false;
        prefix = prefix.isEmpty() ? parts.at(i) : prefix + QLatin1Char('.') + parts.at(i);
        c = p->ClassType();
    }
    return true;
}

void normalizeItems(const TDesignClass &itemClass, FormValue &collection)
{
    for (FormCollectionItem &item : collection.collection) {
        FormObject scratch;
        scratch.properties = std::move(item.properties);
        std::stable_sort(scratch.properties.begin(), scratch.properties.end(),
                         [&itemClass](const FormProperty &a, const FormProperty &b) {
                             return pathKey(itemClass, a.name) < pathKey(itemClass, b.name);
                         });
        std::vector<FormProperty> kept;
        for (FormProperty &p : scratch.properties) {
            if (isStored(itemClass, scratch, p))
                kept.push_back(std::move(p));
        }
        item.properties = std::move(kept);
    }
}

void normalize(FormObject &object, bool isRoot)
{
    if (const TDesignClass *cls = DesignClassOf(object, isRoot)) {
        std::stable_sort(object.properties.begin(), object.properties.end(),
                         [cls](const FormProperty &a, const FormProperty &b) {
                             return pathKey(*cls, a.name) < pathKey(*cls, b.name);
                         });
        std::vector<FormProperty> kept;
        for (FormProperty &p : object.properties) {
            if (!isStored(*cls, object, p))
                continue;
            const TDesignProperty *dp = cls->ResolvePath(p.name);
            if (dp && dp->ClassType() && dp->ClassType()->ClassRole() == TDesignClass::Role::Collection
                && dp->ClassType()->ItemClass() && p.value.kind == FormValue::Kind::Collection)
                normalizeItems(*dp->ClassType()->ItemClass(), p.value);
            kept.push_back(std::move(p));
        }
        object.properties = std::move(kept);
    }
    for (FormObject &child : object.children)
        normalize(child, false);
}

void check(const FormObject &object, bool isRoot, QStringList &problems)
{
    const TDesignClass *cls = DesignClassOf(object, isRoot);
    const QString who = object.name.isEmpty() ? object.className : object.name;
    if (!cls) {
        problems.append(QStringLiteral("%1: class %2 not found").arg(who, object.className));
    } else {
        for (const FormProperty &p : object.properties) {
            if (!cls->ResolvePath(p.name))
                problems.append(QStringLiteral("%1: property %2 does not exist").arg(who, p.name));
        }
    }
    for (const FormObject &child : object.children)
        check(child, false, problems);
}

} // namespace
} // namespace designstream_p

const TDesignClass *DesignClassOf(const FormObject &block, bool isRoot)
{
    const TDesignRegistry &r = TDesignRegistry::instance();
    return isRoot ? r.FindClass(u"TDesignForm") : r.FindClass(block.className);
}

QStringList CheckDesign(const FormObject &root)
{
    QStringList problems;
    designstream_p::check(root, true, problems);
    return problems;
}

void NormalizeDesign(FormObject &root) { designstream_p::normalize(root, true); }
