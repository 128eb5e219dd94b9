#pragma once
// The run-time server classes: what a running application's server code uses to drive the
// client's user interface.
//
//   %TMPersistent   base of the run-time classes: Address, HandleEvent, GetObjOref.
//   %TMFormClass    base of the form classes the form designer generates: StaticControl (the
//                   components without a property of their own) and Resources (an array of
//                   streams by name, which the generated LoadResources fills).
//   %TMComponent and one class per wrapper ("%TMForm", "%TMButton" ...): proxies of client
//                   wrappers. %New binds the proxy to a wrapper ("no", or "cac" for a form the
//                   engine made), undeclared properties read and write the wrapper ("gp", "gpso",
//                   "sp"), undeclared methods run on it ("rm"), SetMultiProperty sends one "cb"
//                   batch and %Close sends "co". Every bound proxy is filed in the local array
//                   %KRVOrefs under its oref number, with the wrapper's handle in Address.
//   %TMApplication  the proxy of the application wrapper, with its Name kept on the server.
//
// The macros of optimized form code ($$$STARTBINDING, $$$CREATECONTROL, $$$FINISHBINDING) make
// the proxies first and bind them all with one "cac" batch.

#include "testserver/script/objects.h"

#include <QByteArray>
#include <functional>
#include <vector>

namespace ts {

// One wrapper class the server has a proxy class for ("%" + name), with its base wrapper class.
struct WrapperClassRow {
    const char *name;
    const char *base;
};
const std::vector<WrapperClassRow> &wrapperClassTable();

// Element wrappers whose peers the client makes itself (list items, columns, tree nodes, status
// panels): %New never asks the client to create one. A peer made without a handle waits, filed,
// for a collection method that makes its element: passed to such a method it travels as its oref,
// and is bound to the handle the method answers first.
const std::vector<const char *> &elementPeerClassTable();

// Properties whose value is a sub-wrapper (a font, a string list ...): reading one binds a
// sub-proxy through "gpso". ownerClass "" matches every wrapper class.
struct SubObjectRow {
    const char *ownerClass;
    const char *property;
    const char *wrapperClass;
};
const std::vector<SubObjectRow> &subObjectTable();

// Runs a class query for the lookup controls' ExecuteQuery, from the namespace whose globals are
// given (the job's): sets the row spec and calls row() once a row (the columns of the row spec; a
// query that contains the ID may send it first without naming it). False when the class has no
// such query.
using LookupQueryRunner = std::function<bool(const GlobalStore &globals, const QByteArray &className,
                                             const QByteArray &queryName,
                                             QByteArray *rowSpec, const std::function<void(const QList<QByteArray> &row)> &row)>;

// The list and combo boxes keep their query binding (Query: QueryClass, QueryName, QueryFields,
// IdField) on the server; ExecuteQuery runs it with the runner and refills the control's Items,
// the lookup field as text and the ID field (or the ID) as each item's object.
void registerRuntimeClasses(NativeRegistry &registry, LookupQueryRunner runQuery = {});
// Colour and cursor identifiers ($$$clBtnFace ...) in the system macro table.
void registerIdentifierMacros();

} // namespace ts
