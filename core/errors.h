#pragma once
// The exception family of the whole system. Every failure meant to reach the user or the
// crash layer derives from KorvelError, so a program's global filter needs one catch.

#include <QString>
#include <QByteArray>
#include <exception>

class KorvelError : public std::exception {
public:
    explicit KorvelError(QString message) : FMessage(std::move(message)), FWhat(FMessage.toUtf8()) {}
    const QString &message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FWhat.constData(); }

private:
    QString FMessage;
    QByteArray FWhat;
};

// Conditions the user caused or must fix; shown as a plain message box, never as a crash.
class EDravexUserError : public KorvelError {
public:
    using KorvelError::KorvelError;
};

// A text or value that cannot be converted to the type asked for (a number that is not one, a
// setting stored in a form its entry's type cannot read). Callers that want to tell bad data
// apart from other failures catch this one.
class EConvertError : public KorvelError {
public:
    using KorvelError::KorvelError;
};

// Errors about server class definitions: a class the server does not have, a member or storage
// item asked for by a position it does not have. Shown to the user like EDravexUserError.
class ECacheObjectError : public KorvelError {
public:
    using KorvelError::KorvelError;
    // What the class load reports for a class the server does not know.
    static ECacheObjectError cantLoadClass(const QString &className)
    {
        return ECacheObjectError(QStringLiteral("Can't load information about '%1' class").arg(className));
    }
};
