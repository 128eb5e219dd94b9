#pragma once
// Shared pieces of the built-in function table: argument helpers and the per-area tables.

#include "testserver/script/builtins.h"

#include <vector>

namespace ts::builtins {

using Args = std::vector<Value>;

inline bool has(const Args &args, size_t i) { return i < args.size() && !args[i].isAbsent(); }
inline QByteArray str(const Args &args, size_t i, const QByteArray &fallback = QByteArray())
{
    return has(args, i) ? args[i].toBytes() : fallback;
}
inline qint64 integer(const Args &args, size_t i, qint64 fallback)
{
    return has(args, i) ? args[i].toInt64() : fallback;
}
inline MNumber number(const Args &args, size_t i)
{
    return has(args, i) ? args[i].toNumber() : MNumber();
}

[[noreturn]] inline void fail(const QByteArray &error) { throw MError(error); }

void addStringBuiltins(std::vector<Builtin> &table);
void addListBuiltins(std::vector<Builtin> &table);
void addDateBuiltins(std::vector<Builtin> &table);
void addNameBuiltins(std::vector<Builtin> &table);

} // namespace ts::builtins
