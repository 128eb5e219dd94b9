#pragma once
// TOleController: one automation object of a TMOleObject and the calls on it. Member names are
// looked up with the controller's locale; every call family has its fixed invocation flags; the
// last function or property-read result is kept until the next call.

#include "platform/automation/automation.h"

#include <QList>
#include <QString>
#include <QStringList>

class TOleController {
public:
    TOleController() = default;
    virtual ~TOleController();
    TOleController(const TOleController &) = delete;
    TOleController &operator=(const TOleController &) = delete;

    // The locale passed to every lookup and call; 2048 is the system default.
    int Locale = 2048;

    // Empties the object and the last result (letting go of both).
    virtual void Clear();
    // A new object of the program id from the configured providers.
    virtual void CreateObject(const QString &progId);
    // Takes the object the value holds; raises EOleError when it holds none.
    virtual void AssignIDispatch(const OleValue &value);
    // The running object of the program id.
    virtual void GetActiveObject(const QString &progId);

    const OleValue &Object() const { return FObject; }
    bool HasObject() const { return FObject.isObject(); }
    const OleValue &LastResult() const { return FLastResult; }

    // Raises EOleError "Method or property %s not supported by OLE object" for an unknown name.
    int GetDispID(const QString &name);
    // The member's id followed by the parameters' ids.
    QList<int> GetDispIDs(const QString &name, const QStringList &parameterNames);

    void CallProcedureNoParams(int id);
    OleValue CallFunctionNoParams(int id);
    // `args` in list order: the last parameter first.
    void CallProcedure(int id, const QList<OleValue> &args);
    OleValue CallFunction(int id, const QList<OleValue> &args);
    // Argument n carries parameter name n; between 1 and 64 arguments.
    void CallProcedureNamedParams(const QString &name, const QList<OleValue> &args, const QStringList &names);
    OleValue CallFunctionNamedParams(const QString &name, const QList<OleValue> &args, const QStringList &names);
    OleValue GetProperty(int id, const QList<OleValue> &indexArgs);
    void SetProperty(int id, const OleValue &value, const QList<OleValue> &indexArgs);

private:
    AutomationObject &object() const;
    OleValue invoke(int id, int flags, const QList<OleValue> &args, const QList<int> &namedIds, bool wantResult);
    OleValue callNamed(const QString &name, const QList<OleValue> &args, const QStringList &names, bool wantResult);

    OleValue FObject;
    OleValue FLastResult;
};
