#include "platform/designer/formstream.h"

FormValue FormValue::integerValue(qint64 value)
{
    FormValue v;
    v.kind = Kind::Integer;
    v.integer = value;
    return v;
}

FormValue FormValue::floatValue(const QString &number, FloatType type)
{
    FormValue v;
    v.kind = Kind::Float;
    v.text = number;
    v.floatType = type;
    return v;
}

FormValue FormValue::stringValue(const QString &value)
{
    FormValue v;
    v.kind = Kind::String;
    v.text = value;
    v.wide = formStringNeedsWide(value);
    return v;
}

FormValue FormValue::identifier(const QString &name)
{
    FormValue v;
    v.kind = Kind::Identifier;
    v.text = name;
    return v;
}

FormValue FormValue::set(const QStringList &members)
{
    FormValue v;
    v.kind = Kind::Set;
    v.members = members;
    return v;
}

FormValue FormValue::list(std::vector<FormValue> items)
{
    FormValue v;
    v.kind = Kind::List;
    v.items = std::move(items);
    return v;
}

FormValue FormValue::binary(const QByteArray &bytes)
{
    FormValue v;
    v.kind = Kind::Binary;
    v.bytes = bytes;
    return v;
}

FormValue FormValue::emptyCollection()
{
    FormValue v;
    v.kind = Kind::Collection;
    return v;
}

const FormProperty *FormObject::findProperty(const QString &propertyName) const
{
    for (const FormProperty &p : properties) {
        if (p.name == propertyName)
            return &p;
    }
    return nullptr;
}

FormProperty *FormObject::findProperty(const QString &propertyName)
{
    for (FormProperty &p : properties) {
        if (p.name == propertyName)
            return &p;
    }
    return nullptr;
}

void FormObject::setProperty(const QString &propertyName, FormValue value)
{
    if (FormProperty *p = findProperty(propertyName)) {
        p->value = std::move(value);
        return;
    }
    properties.push_back(FormProperty{propertyName, std::move(value)});
}

bool formStringNeedsWide(const QString &value)
{
    for (QChar c : value) {
        if (c.unicode() > 255)
            return true;
    }
    return false;
}
