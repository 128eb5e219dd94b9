#pragma once
// An M error that has left the code where it happened: the server's tag, the location
// ("label+offset^routine", or what the dispatcher names for direct-mode code) and the detail.
// replyText() is the form the dispatcher puts in its error reply and in $ZERROR:
// "<UNDEFINED>zz+1^%ZQRVXD *x".

#include "testserver/script/merror.h"
#include "testserver/script/value.h"

#include <exception>

namespace ts {

class ScriptError : public MError {
public:
    ScriptError(const MError &error, QByteArray where)
        : MError(error.name, error.detail), location(std::move(where))
    {
    }
    QByteArray replyText() const
    {
        QByteArray text = name + location;
        if (!detail.isEmpty())
            text += " *" + detail;
        return text;
    }

    QByteArray location;
};

// THROW of an exception object that no CATCH took: reported as <THROW> with the object's text.
class ThrownError : public ScriptError {
public:
    ThrownError(const MError &error, QByteArray where, Value thrown)
        : ScriptError(error, std::move(where)), object(std::move(thrown))
    {
    }
    Value object;
};

// The HALT command: ends the job. Not an error; the server's glue closes the connection.
struct HaltRequest : std::exception {
    const char *what() const noexcept override { return "HALT"; }
};

} // namespace ts
