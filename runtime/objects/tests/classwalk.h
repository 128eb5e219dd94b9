#pragma once
// The walk over every registered class: create it (without and with a widget owner), read each
// property and write the text back, which must read the same again, and call each method with no
// arguments. Every wrapper library's tests run it over the classes they register, so each new
// class is put through the server's whole repertoire without a test of its own.

#include "runtime/objects/classinfo.h"
#include "runtime/objects/handles.h"
#include "runtime/objects/mcomponent.h"
#include "runtime/objects/ventilexception.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace rttest {

// Returns the number of (class, owner) pairs walked.
inline int walkEveryRegisteredClass()
{
    const int liveBefore = HandleRegistry::liveCount();
    int walked = 0;
    for (const TMClassInfo *info : RegisteredClasses()) {
        if (!info->IsCreatable())
            continue;
        for (bool withOwner : {false, true}) {
            SCOPED_TRACE((info->Name() + (withOwner ? QStringLiteral(" on a form") : QString())).toStdString());
            auto form = std::make_unique<QWidget>();
            QPointer<TMComponent> wrapper = info->Create(withOwner ? form.get() : nullptr);
            if (!wrapper) {
                ADD_FAILURE() << "not created";
                continue;
            }
            EXPECT_EQ(&wrapper->classInfo(), info);
            EXPECT_EQ(HandleRegistry::find(wrapper->Handle()), wrapper.data());
            const int handle = wrapper->Handle();
            for (const TMPropertyInfo *property : info->AllProperties()) {
                SCOPED_TRACE(property->Name().toStdString());
                if (property->IsEvent()) {
                    EXPECT_THROW(property->GetText(*wrapper), EVentilException);
                    EXPECT_THROW(property->SetText(*wrapper, QByteArray()), EVentilException);
                    continue;
                }
                const QByteArray text = property->GetText(*wrapper);
                property->SetText(*wrapper, text);
                EXPECT_EQ(property->GetText(*wrapper), text);
            }
            for (const TMMethodInfo *method : info->AllMethods())
                wrapper->CallMethod(method->Name, QByteArray());
            if (!wrapper) {
                ADD_FAILURE() << "a method freed the wrapper";
                continue;
            }
            EXPECT_EQ(HandleRegistry::find(handle), wrapper.data());
            if (withOwner) {
                form.reset(); // the owner frees the wrapper
                EXPECT_TRUE(wrapper.isNull());
            } else {
                delete wrapper.data();
            }
            EXPECT_EQ(HandleRegistry::find(handle), nullptr);
            ++walked;
        }
    }
    EXPECT_EQ(HandleRegistry::liveCount(), liveBefore);
    return walked;
}

} // namespace rttest
