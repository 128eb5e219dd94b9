#include "testserver/system/queryprovider.h"

#include "testserver/script/merror.h"
#include "testserver/store/globalstore.h"

namespace ts {

namespace {

const QByteArray kQueryDef = QByteArrayLiteral("KRVQueryDef");
const QByteArray kParamDef = QByteArrayLiteral("KRVParamDef");

// A global reference written as M text: ^Name or ^Name(sub,...), each subscript a string literal
// (inner quotes doubled) or a number. False for anything else.
bool parseGlobalReference(const QByteArray &text, QByteArray *name, Subscripts *subs)
{
    if (!text.startsWith('^'))
        return false;
    qsizetype i = 1;
    while (i < text.size() && text.at(i) != '(')
        ++i;
    *name = text.mid(1, i - 1);
    if (!isValidGlobalName(*name))
        return false;
    subs->clear();
    if (i == text.size())
        return true;
    ++i; // "("
    for (;;) {
        QByteArray sub;
        if (i < text.size() && text.at(i) == '"') {
            ++i;
            for (;;) {
                if (i >= text.size())
                    return false;
                if (text.at(i) == '"') {
                    if (i + 1 < text.size() && text.at(i + 1) == '"') {
                        sub += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                sub += text.at(i++);
            }
        } else {
            while (i < text.size() && text.at(i) != ',' && text.at(i) != ')')
                sub += text.at(i++);
            if (!isCanonicalNumber(sub))
                return false;
        }
        if (sub.isEmpty())
            return false;
        subs->append(sub);
        if (i >= text.size())
            return false;
        if (text.at(i) == ')')
            return i + 1 == text.size();
        if (text.at(i) != ',')
            return false;
        ++i;
    }
}

int columnCount(const QByteArray &rowSpec)
{
    return rowSpec.isEmpty() ? 0 : int(rowSpec.count(',')) + 1;
}

} // namespace

std::optional<CompiledQueryInfo> GlobalQueryProvider::findQuery(const GlobalStore &globals, const QByteArray &className,
                                                                const QByteArray &queryName) const
{
    if (className.isEmpty() || queryName.isEmpty())
        return std::nullopt;
    const auto spec = globals.get(kQueryDef, {className, queryName});
    if (!spec)
        return std::nullopt;
    CompiledQueryInfo info{className, queryName, spec->text, 0};
    if (const auto contain = globals.get(kQueryDef, {className, queryName, "ContainId"}))
        info.containId = contain->text.toInt();
    return info;
}

std::optional<ParameterInfo> GlobalQueryProvider::findParameter(const GlobalStore &globals, const QByteArray &className,
                                                                const QByteArray &parameterName) const
{
    if (className.isEmpty() || parameterName.isEmpty())
        return std::nullopt;
    const auto value = globals.get(kParamDef, {className, parameterName});
    if (!value)
        return std::nullopt;
    return ParameterInfo{className, parameterName, value->text};
}

void GlobalQueryProvider::run(const GlobalStore &globals, const CompiledQueryInfo &query, const std::vector<Value> &args,
                              const std::function<void(const QList<QByteArray> &row)> &row) const
{
    const auto source = globals.get(kQueryDef, {query.className, query.name, "Source"});
    QByteArray name;
    Subscripts subs;
    if (!source || !parseGlobalReference(source->text, &name, &subs))
        throw MError(merr::IllegalValue, "^" + kQueryDef + " source of " + query.className + "." + query.name);
    const QByteArray prefix = args.empty() ? QByteArray() : args.front().toBytes();
    const int columns = columnCount(query.rowSpec);
    Subscripts at = subs;
    at.append(QByteArray());
    for (;;) {
        at.last() = globals.order(name, at);
        if (at.last().isEmpty())
            break;
        const auto value = globals.get(name, at);
        if (!value)
            continue;
        QList<QByteArray> cells;
        if (query.containId)
            cells.append(at.last());
        const QList<QByteArray> pieces = value->text.split('~');
        for (int c = 0; c < columns; ++c)
            cells.append(pieces.value(c));
        if (!prefix.isEmpty() && !cells.value(query.containId ? 1 : 0).startsWith(prefix))
            continue;
        row(cells);
    }
}

} // namespace ts
