#pragma once
// Field definitions: what columns a data set's records have. A data set that has no fields of
// its own when it opens creates one field per definition (and frees them again when it closes);
// fields added by a program before opening are bound to the definition of their name instead.

#include "core/dataset/dbtypes.h"

#include <QString>

#include <memory>
#include <vector>

class TFieldDefs;

class TFieldDef {
public:
    TFieldDef() = default;
    TFieldDef(const QString &name, TFieldType type, int size = 0, bool required = false)
        : FName(name), FDataType(type), FSize(size), FRequired(required) {}

    const QString &Name() const { return FName; }
    void SetName(const QString &name) { FName = name; }
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType type) { FDataType = type; }
    int Size() const { return FSize; }
    void SetSize(int size) { FSize = size; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int precision) { FPrecision = precision; }
    bool Required() const { return FRequired; }
    void SetRequired(bool required) { FRequired = required; }
    // 1-based position in the collection; a field of this definition reads record slot FieldNo-1.
    int FieldNo() const { return FFieldNo; }

private:
    friend class TFieldDefs;
    QString FName;
    TFieldType FDataType = ftString;
    int FSize = 0;
    int FPrecision = 0;
    bool FRequired = false;
    int FFieldNo = 0;
};

class TFieldDefs {
public:
    TFieldDefs() = default;
    TFieldDefs(const TFieldDefs &other) { Assign(other); }
    TFieldDefs &operator=(const TFieldDefs &other) { Assign(other); return *this; }

    int Count() const { return static_cast<int>(FItems.size()); }
    TFieldDef &Items(int index);              // EDatabaseError when out of range
    const TFieldDef &Items(int index) const;
    TFieldDef &operator[](int index) { return Items(index); }
    const TFieldDef &operator[](int index) const { return Items(index); }

    // Appends a definition. A name that is empty or already present (ignoring letter case)
    // raises EDatabaseError: two columns of one name could never be told apart.
    TFieldDef &Add(const QString &name, TFieldType type, int size = 0, bool required = false);
    TFieldDef &Insert(int index, const QString &name, TFieldType type, int size = 0, bool required = false);
    void Delete(int index);
    void Clear();
    int IndexOf(const QString &name) const;   // ignoring letter case; -1 when absent
    const TFieldDef *Find(const QString &name) const;
    void Assign(const TFieldDefs &other);

private:
    void renumber();
    void checkName(const QString &name) const;
    std::vector<std::unique_ptr<TFieldDef>> FItems;
};
