#pragma once
// The class dictionary as the development environment drives it over the wire: the command
// texts with which it reads a class (keywords, members, storages) and writes one back, for each
// server generation, sent through a RawClient. Tests compare what a read gives after a write.

#include "testserver/system/rawclient.h"

#include <QByteArray>
#include <QList>
#include <map>
#include <ostream>
#include <stdexcept>

namespace dictwire {

// One definition object as the client keeps it: fields by the client's names, the parameter
// lines "k=v", code or content lines, and nested objects by collection.
struct Node {
    QByteArray name;
    std::map<QByteArray, QByteArray> f;
    QList<QByteArray> params;
    QList<QByteArray> lines;
    std::map<QByteArray, QList<Node>> kids;

    QByteArray get(const QByteArray &key) const
    {
        auto it = f.find(key);
        return it == f.end() ? QByteArray() : it->second;
    }
    bool operator==(const Node &) const = default;
};

// Readable output of a node for test failures.
void PrintTo(const Node &node, std::ostream *out);

// A refused %Save or %Close, with the client's message.
struct Refused : std::runtime_error {
    explicit Refused(const QByteArray &message) : std::runtime_error(message.toStdString()), text(message) {}
    QByteArray text;
};

class Client {
public:
    // major: 3, 4 or 5; number: 32, 41, 42, 50 (major * 10 + minor).
    Client(ts::RawClient &raw, int major, int number) : FRaw(raw), FMajor(major), FNumber(number) {}

    Node load(const QByteArray &className);
    void save(const Node &cls);
    // The class local's name for a class.
    static QByteArray objectVarName(const QByteArray &className);

    void x(const QByteArray &command);
    QByteArray r(const QByteArray &expression);
    void w(const QByteArray &local, const QByteArray &value);
    int requests() const { return FRequests; }

private:
    QList<QByteArray> list(const QByteArray &items);         // set MITEMINFO, then read it
    QList<QByteArray> direct(const QByteArray &items);       // read $lb directly
    QList<QByteArray> parameters(const QByteArray &path);
    void loadMethod(Node &cls, const QByteArray &local);
    QByteArray readStream(const QByteArray &local, const QByteArray &stream);
    void loadStorages(Node &cls, const QByteArray &v, int count);

    void saveObject(const QByteArray &local);
    void closeObject(const QByteArray &local);
    QByteArray id(const QList<QByteArray> &parts) const;
    void saveMember(const QByteArray &v, const QByteArray &kind, const Node &m, const QByteArray &cls);
    void saveStorages(const QByteArray &v, const Node &cls);
    void saveSql(const QByteArray &cls, const Node &storage);

    ts::RawClient &FRaw;
    int FMajor;
    int FNumber;
    int FRequests = 0;
};

} // namespace dictwire
