// The shape of an event method: the event's arguments arrive as one $LIST in the argument Args,
// are unpacked into locals named like the event's parameters, and whatever the developer's code
// leaves in them is packed back into Args for the client to read.

#include "ide/designer/dfmanalyzer.h"

#include "core/errors.h"
#include "core/helpers.h"

namespace eventmethods_p {
namespace {

// Object parameters arrive as server references: TObject and every class the registry knows.
bool isObjectParameter(const TDesignParam &p)
{
    return p.TypeName.compare(QLatin1String("TObject"), Qt::CaseInsensitive) == 0
           || TDesignRegistry::instance().FindClass(p.TypeName) != nullptr;
}

} // namespace
} // namespace eventmethods_p

QString BuildArgsUnpacking(const TDesignEventType &event, QStringList &code)
{
    const QString names = event.ParamNames();
    QStringList header;
    header.append(QStringLiteral(" ; Args format: $lb(%1)").arg(names));
    if (!event.Params.isEmpty())
        header.append(QStringLiteral(" n %1").arg(names));
    for (int i = 0; i < event.Params.size(); ++i) {
        const TDesignParam &p = event.Params.at(i);
        if (eventmethods_p::isObjectParameter(p))
            header.append(QStringLiteral(" s %1=##class(%TMPersistent).GetObjOref($lg(Args,%2))").arg(p.Name).arg(i + 1));
        else
            header.append(QStringLiteral(" s %1=$lg(Args,%2)").arg(p.Name).arg(i + 1));
    }
    header.append(QStringLiteral(" ;Beginning of user code"));
    code = header + code;
    return names;
}

TCacheMethod *CreateEventMethod(TCacheClass &cls, const QString &name, const TDesignEventType &event)
{
    if (!IsServerMemberName(name))
        throw EDravexUserError(QStringLiteral("Invalid event method name: %1").arg(name));
    TCacheMethod *method = cls.FindMethod(name);
    if (!method)
        method = cls.AddMethod(name);
    method->FormalSpec = QStringLiteral("Args:%String");
    const QString names = BuildArgsUnpacking(event, method->Implementation);
    method->Implementation.append(QStringLiteral(" ;End of user code"));
    if (!event.Params.isEmpty())
        method->Implementation.append(QStringLiteral(" s Args=$lb(%1)").arg(names));
    method->Implementation.append(QStringLiteral(" q"));
    return method;
}

bool RefreshEventMethodHeader(TCacheMethod &method, const TDesignEventType &event)
{
    const int start = UserCodeStart(method.Implementation);
    if (start < 0)
        return false;
    QStringList rest = method.Implementation.mid(start + 1);
    BuildArgsUnpacking(event, rest);
    method.Implementation = rest;
    return true;
}
