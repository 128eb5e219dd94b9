#pragma once
// Prompts that record instead of showing, for the tests that look at what a wrapper reported.

#include "core/prompts.h"

#include <QStringList>

#include <memory>

namespace devtest {

class RecordingPrompts {
public:
    RecordingPrompts()
    {
        auto silent = std::make_unique<SilentUserPrompts>();
        FPrompts = silent.get();
        FScope = std::make_unique<ScopedUserPrompts>(std::move(silent));
    }

    // The texts shown so far, oldest first.
    QStringList texts() const
    {
        QStringList texts;
        for (const PromptRecord &r : FPrompts->records())
            texts << r.text;
        return texts;
    }

private:
    SilentUserPrompts *FPrompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> FScope;
};

} // namespace devtest
