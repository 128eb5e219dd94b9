#include "testserver/script/status.h"

#include "testserver/script/mlist.h"

#include <QHash>
#include <mutex>

namespace ts {

namespace {

std::mutex &messagesMutex()
{
    static std::mutex m;
    return m;
}

QHash<int, QByteArray> &messages()
{
    static QHash<int, QByteArray> table{
        {5001, "%1"},
        {5002, "ObjectScript error: %1"},
        {5005, "Not implemented"},
        {5351, "Class '%1' does not exist"},
        {5352, "Method '%1' does not exist"},
        {5809, "Object to load not found, class '%1', ID '%2'"},
        {5810, "Object to delete not found, class '%1', ID '%2'"},
    };
    return table;
}

std::vector<Value> errorEntries(const QByteArray &status)
{
    if (!status.startsWith("0 "))
        return {};
    const QByteArray list = status.mid(2);
    if (!listIsValid(list))
        return {};
    return listElements(list);
}

} // namespace

void registerStatusMessage(int code, const QByteArray &messageTemplate)
{
    std::lock_guard guard(messagesMutex());
    messages().insert(code, messageTemplate);
}

QByteArray errorStatus(int code, const std::vector<Value> &params)
{
    std::vector<Value> entry{Value(code)};
    entry.insert(entry.end(), params.begin(), params.end());
    return "0 " + listBuild({Value(listBuild(entry))});
}

QByteArray errorStatus(const QByteArray &text)
{
    return errorStatus(5001, {Value(text)});
}

bool isErrorStatus(const Value &status)
{
    return !status.toBool();
}

QByteArray statusErrorText(const QByteArray &status)
{
    QList<QByteArray> lines;
    for (const Value &entry : errorEntries(status)) {
        const QByteArray bytes = entry.toBytes();
        if (!listIsValid(bytes))
            continue;
        const std::vector<Value> parts = listElements(bytes);
        if (parts.empty())
            continue;
        const int code = int(parts[0].toInt64());
        QByteArray text;
        {
            std::lock_guard guard(messagesMutex());
            text = messages().value(code);
        }
        if (text.isEmpty()) {
            QList<QByteArray> params;
            for (size_t i = 1; i < parts.size(); ++i)
                params.append(parts[i].toBytes());
            text = params.join(", ");
        } else {
            for (int i = 9; i >= 1; --i) {
                const QByteArray param = size_t(i) < parts.size() ? parts[size_t(i)].toBytes() : QByteArray();
                text.replace('%' + QByteArray::number(i), param);
            }
        }
        lines.append("ERROR #" + QByteArray::number(code) + ": " + text);
    }
    if (lines.isEmpty() && !status.isEmpty() && !Value(status).toBool())
        lines.append("ERROR: " + status.mid(2));
    return lines.join("\r\n");
}

QByteArray statusErrorCodes(const QByteArray &status)
{
    QList<QByteArray> codes;
    for (const Value &entry : errorEntries(status)) {
        const QByteArray bytes = entry.toBytes();
        if (listIsValid(bytes)) {
            const std::vector<Value> parts = listElements(bytes);
            if (!parts.empty())
                codes.append(parts[0].toBytes());
        }
    }
    return codes.join(',');
}

QByteArray appendStatus(const Value &a, const Value &b)
{
    const bool aErr = isErrorStatus(a);
    const bool bErr = isErrorStatus(b);
    if (!aErr && !bErr)
        return "1";
    if (!aErr)
        return b.toBytes();
    if (!bErr)
        return a.toBytes();
    std::vector<Value> all = errorEntries(a.toBytes());
    for (const Value &v : errorEntries(b.toBytes()))
        all.push_back(v);
    return "0 " + listBuild(all);
}

} // namespace ts
