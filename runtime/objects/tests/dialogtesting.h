#pragma once
// Shared pieces of the dialog, file and printer wrapper tests: properties and methods by name as
// the server uses them, and dialogs answered by a runner instead of a user.

#include "fixture.h"

#include "runtime/objects/dialogobjects.h"
#include "runtime/objects/dialogs.h"

#include "core/cachelist.h"

#include <QDialog>

namespace rttest {

inline QByteArray listOf(std::initializer_list<TCacheList::Value> elements)
{
    return TCacheList::Build(elements);
}

inline void setProperty(TMComponent &w, const char *property, const QByteArray &value)
{
    w.classInfo().FindProperty(QString::fromLatin1(property))->SetText(w, value);
}

inline QByteArray getProperty(TMComponent &w, const char *property)
{
    return w.classInfo().FindProperty(QString::fromLatin1(property))->GetText(w);
}

inline QByteArray callMethod(TMComponent &w, const char *method, const QByteArray &args = QByteArray())
{
    return w.CallMethod(QString::fromLatin1(method), args);
}

// The entries of the TMStrings a property holds.
inline QStringList stringsOf(TMComponent &w, const char *property)
{
    auto *strings = dynamic_cast<TMStrings *>(TMComponent::FindByHandle(getProperty(w, property).toInt()));
    return strings ? strings->List().entries() : QStringList{QStringLiteral("<no strings>")};
}

// A wrapper created by class name, as the server's command does.
template <typename W>
W *createByName(const char16_t *className, QObject *owner = nullptr)
{
    return dynamic_cast<W *>(FindClass(className).Create(owner));
}

// The dialog runner for the length of a scope; the previous one comes back afterwards.
class ScopedDialogRunner {
public:
    explicit ScopedDialogRunner(DialogRunner runner) : FPrevious(setDialogRunner(std::move(runner))) {}
    ~ScopedDialogRunner() { setDialogRunner(std::move(FPrevious)); }
    ScopedDialogRunner(const ScopedDialogRunner &) = delete;
    ScopedDialogRunner &operator=(const ScopedDialogRunner &) = delete;

private:
    DialogRunner FPrevious;
};

} // namespace rttest
