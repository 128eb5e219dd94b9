#pragma once
// The M error every part of the interpreter raises. The name is the server's own error tag
// ("<DIVIDE>", "<UNDEFINED>", ...); the detail is what the server prints after " *" in an error
// reply (a variable name, a class name, ...), empty when there is none.

#include "core/errors.h"

#include <QByteArray>

namespace ts {

class MError : public KorvelError {
public:
    explicit MError(QByteArray errorName, QByteArray errorDetail = {})
        : KorvelError(QString::fromLatin1(errorDetail.isEmpty() ? errorName : errorName + " *" + errorDetail)),
          name(std::move(errorName)), detail(std::move(errorDetail))
    {
    }

    QByteArray name;   // "<DIVIDE>"
    QByteArray detail; // "x" for "<UNDEFINED> *x"
};

// Tags used by the value layer and the built-in functions.
namespace merr {
inline const QByteArray Divide = QByteArrayLiteral("<DIVIDE>");
inline const QByteArray MaxNumber = QByteArrayLiteral("<MAXNUMBER>");
inline const QByteArray MaxString = QByteArrayLiteral("<MAXSTRING>");
inline const QByteArray Syntax = QByteArrayLiteral("<SYNTAX>");
inline const QByteArray Function = QByteArrayLiteral("<FUNCTION>");
inline const QByteArray IllegalValue = QByteArrayLiteral("<ILLEGAL VALUE>");
inline const QByteArray List = QByteArrayLiteral("<LIST>");
inline const QByteArray NullValue = QByteArrayLiteral("<NULL VALUE>");
inline const QByteArray ValueRange = QByteArrayLiteral("<VALUE OUT OF RANGE>");
} // namespace merr

} // namespace ts
