#pragma once
// The start-up's data module: TDM, with the steps that create the application object and the
// forms plugged in by the program. The host records what the start-up read (project name, main
// form class, the automatic forms) in TDM before it hands over.

#include "runtime/engine/dm.h"
#include "runtime/engine/startup.h"

#include <functional>
#include <memory>

class TDMEngineHost : public TEngineHost {
public:
    using ProjectSteps =
        std::function<void(TDM &dm, const TProjectStart &project, const QString &commandText, bool runLoop)>;
    using ClassSteps = std::function<void(TDM &dm, const QString &className, const QString &commandText)>;

    TDMEngineHost(ProjectSteps projectSteps, ClassSteps classSteps);
    ~TDMEngineHost() override;

    TDM &dm() { return *FDM; }
    TMConnect &connection() override { return *FDM->MCC(); }
    // Without steps for it the run raises EDravexUserError saying that this build cannot run it.
    void startProject(const TProjectStart &project, const QString &commandText, bool runLoop) override;
    void startClass(const QString &className, const QString &commandText) override;

private:
    std::unique_ptr<TDM> FDM;
    ProjectSteps FProjectSteps;
    ClassSteps FClassSteps;
};
