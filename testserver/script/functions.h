#pragma once
// The $ functions and special variables that need the interpreter's state. The pure ones live
// in the built-in table (builtins.h); the parser resolves every name once, to one of these ids
// or to a built-in entry, so that an unknown name is refused before anything runs.

#include <QByteArray>

namespace ts {

enum class Fn : int {
    Data, Get, Order, Query, Name, Select, Case, Increment, IsObject, ZObjRef, Text, Stack,
    ClassName, ZUtil, Method, ClassMethod, Property, Parameter, ListNext, ZObjClassMethod,
    Extract, Piece, List, View,
};

enum class SVar : int {
    Test, Job, Stack, Namespace, IO, X, Y, ZVersion, ZError, ECode, EStack, TLevel, This,
    Principal, ZName, ZReference, Device, Quit, Key, Storage, ZTrap,
};

// -1 when the name (without "$", any case, full or abbreviated) is no function of ours.
int contextFunctionId(const QByteArray &name);
// -1 when the name is no special variable of ours.
int specialVariableId(const QByteArray &name);

} // namespace ts
