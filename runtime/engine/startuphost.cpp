#include "runtime/engine/startuphost.h"

#include "core/errors.h"

TDMEngineHost::TDMEngineHost(ProjectSteps projectSteps, ClassSteps classSteps)
    : FDM(std::make_unique<TDM>()), FProjectSteps(std::move(projectSteps)), FClassSteps(std::move(classSteps))
{
}

TDMEngineHost::~TDMEngineHost() = default;

void TDMEngineHost::startProject(const TProjectStart &project, const QString &commandText, bool runLoop)
{
    FDM->SetProjectName(project.Name);
    FDM->SetMainFormClass(project.MainFormClass);
    FDM->AutoList() = project.AutoList;
    if (!FProjectSteps)
        throw EDravexUserError(
            QStringLiteral("This build of the run-time engine cannot create the application object and forms of project \"%1\".")
                .arg(project.Name));
    FProjectSteps(*FDM, project, commandText, runLoop);
}

void TDMEngineHost::startClass(const QString &className, const QString &commandText)
{
    FDM->SetMainFormClass(className);
    if (!FClassSteps)
        throw EDravexUserError(
            QStringLiteral("This build of the run-time engine cannot create the application object and form of class \"%1\".")
                .arg(className));
    FClassSteps(*FDM, className, commandText);
}
