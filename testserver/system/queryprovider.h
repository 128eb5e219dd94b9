#pragma once
// Class queries as the query routine runs them. The programs find a compiled query by
// "class.query" through %CompiledQuery, a class parameter through %ParameterDefinition, and then
// run the query with RunQuery^%ZQRTLK, which sends every row as one group. Where the queries and
// parameters come from is pluggable: the class dictionary, a test's own table, the global-backed
// definitions below. Providers are asked in the order they were added; the first answer wins.
// Every question comes with the globals as the asking job's namespace sees them, so that a
// provider that reads the store answers from that namespace's classes and globals.

#include "testserver/script/value.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <optional>
#include <vector>

namespace ts {

class GlobalStore;

struct CompiledQueryInfo {
    QByteArray className;   // full class name, as the server spells it
    QByteArray name;        // the query's name, as the server spells it
    QByteArray rowSpec;     // "Name:%String,Super:%String"
    int containId = 0;      // not 0 when rows carry the object ID first
};

struct ParameterInfo {
    QByteArray className;
    QByteArray name;
    QByteArray defaultValue;
};

class QueryProvider {
public:
    virtual ~QueryProvider() = default;
    // The compiled query; names compare exactly (the server's ids are case-sensitive).
    virtual std::optional<CompiledQueryInfo> findQuery(const GlobalStore &globals, const QByteArray &className,
                                                       const QByteArray &queryName) const = 0;
    virtual std::optional<ParameterInfo> findParameter(const GlobalStore &globals, const QByteArray &className,
                                                       const QByteArray &parameterName) const
    {
        return std::nullopt;
    }
    // Runs a query this provider found (from the same namespace): row() once per row, columns in
    // row-spec order (the ID first when the query contains it). May raise MError for arguments
    // it cannot use.
    virtual void run(const GlobalStore &globals, const CompiledQueryInfo &query, const std::vector<Value> &args,
                     const std::function<void(const QList<QByteArray> &row)> &row) const = 0;
};

// Queries declared in a global of the namespace, so the sample namespace and tests can add
// queries without code:
//   ^KRVQueryDef(class,query)            row spec
//   ^KRVQueryDef(class,query,"ContainId") 1 when rows start with the ID
//   ^KRVQueryDef(class,query,"Source")   a global reference, "^KRVSample(""Customer"")"
//   ^KRVParamDef(class,parameter)        the parameter's default
// Running the query walks the source's first-level subscripts in collation order; each node's
// value, cut at "~", gives one column per row-spec item (after the subscript, the ID, when the
// query contains the ID). An optional first argument keeps only the rows whose first column
// begins with it.
class GlobalQueryProvider : public QueryProvider {
public:
    std::optional<CompiledQueryInfo> findQuery(const GlobalStore &globals, const QByteArray &className,
                                               const QByteArray &queryName) const override;
    std::optional<ParameterInfo> findParameter(const GlobalStore &globals, const QByteArray &className,
                                               const QByteArray &parameterName) const override;
    void run(const GlobalStore &globals, const CompiledQueryInfo &query, const std::vector<Value> &args,
             const std::function<void(const QList<QByteArray> &row)> &row) const override;
};

} // namespace ts
