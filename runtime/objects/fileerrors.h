#pragma once
// The failures of the local file and printer wrappers that the server is told about by class name
// (ReportMethodException sends the exception's class): an input/output error of the printer's text
// channel or of a file stream without a file, and a misused print job.

#include "core/errors.h"

// An input/output operation on something that is not open, or a channel that cannot be opened or
// closed. Code is the run-time library's I/O error number (103: file not open), 0 for a failure
// that has no number of its own (a print job that cannot start).
class EInOutError : public KorvelError {
public:
    static constexpr int FileNotOpen = 103;

    EInOutError(int code, QString message) : KorvelError(std::move(message)), FErrorCode(code) {}
    int ErrorCode() const { return FErrorCode; }

    static EInOutError fileNotOpen() { return EInOutError(FileNotOpen, QStringLiteral("File not open")); }

private:
    int FErrorCode;
};

// A print job used out of order (a second BeginDoc, a NewPage outside a job) or a printer that
// cannot take one.
class EPrinter : public KorvelError {
public:
    using KorvelError::KorvelError;
};
