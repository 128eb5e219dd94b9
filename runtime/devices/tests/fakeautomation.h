#pragma once
// An automation object and provider of the tests' own, which record every call exactly as the
// controller makes it (flags, the call array, named ids), so the wrapper's dispatcher can be
// checked against what the calls must look like.

#include "platform/automation/automation.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <memory>

namespace devtest {

struct RecordedCall {
    int id = 0;
    int flags = 0;
    QList<OleValue> args;
    QList<int> named;
    bool wantResult = false;
};

// Members by id: 1 Subtract(minuend, subtrahend), 2 Title (property), 3 Make() (a new sheet),
// 4 Echo(value), 5 Tiny() (a one-byte signed integer), 6 Cell(row, col) (an indexed property).
class FakeSheet : public AutomationObject {
public:
    QList<RecordedCall> calls;
    QString title = QStringLiteral("Sheet");
    QHash<QString, QString> cells;

    QList<int> GetIDsOfNames(const QStringList &names, int) override
    {
        static const QStringList members{QStringLiteral("subtract"), QStringLiteral("title"), QStringLiteral("make"),
                                         QStringLiteral("echo"), QStringLiteral("tiny"), QStringLiteral("cell")};
        static const QList<QStringList> parameters{{QStringLiteral("minuend"), QStringLiteral("subtrahend")},
                                                   {},
                                                   {},
                                                   {QStringLiteral("value")},
                                                   {},
                                                   {QStringLiteral("row"), QStringLiteral("col")}};
        const int index = int(members.indexOf(names.value(0).toLower()));
        if (index < 0)
            olestatus::raise(olestatus::UnknownName);
        QList<int> ids{index + 1};
        for (qsizetype n = 1; n < names.size(); ++n) {
            const int p = int(parameters[index].indexOf(names[n].toLower()));
            if (p < 0)
                olestatus::raise(olestatus::UnknownName);
            ids.append(p);
        }
        return ids;
    }

    OleValue Invoke(int id, int flags, const QList<OleValue> &args, const QList<int> &named, int,
                    bool wantResult) override
    {
        calls.append(RecordedCall{id, flags, args, named, wantResult});
        switch (id) {
        case 1: {
            const QList<OleValue> p = inParameterOrder(args, named, 2);
            return OleValue::integer(varInteger, p[0].Scalar.toLongLong() - p[1].Scalar.toLongLong());
        }
        case 2:
            if (flags & dispPropertyPut) {
                title = args.value(0).Scalar.toString();
                return OleValue::empty();
            }
            return OleValue::text(title);
        case 3:
            return OleValue::object(std::make_shared<FakeSheet>());
        case 4:
            return args.value(0);
        case 5:
            return OleValue::integer(varShortInt, -3);
        case 6: {
            // The written value first, then the index arguments last first.
            const bool put = flags & dispPropertyPut;
            const QList<OleValue> index = put ? args.mid(1) : args;
            if (index.size() != 2)
                olestatus::raise(olestatus::BadParamCount);
            const QString key = index[1].Scalar.toString() + QLatin1Char(':') + index[0].Scalar.toString();
            if (put) {
                cells.insert(key, args[0].Scalar.toString());
                return OleValue::empty();
            }
            return OleValue::text(cells.value(key));
        }
        default:
            olestatus::raise(olestatus::MemberNotFound);
        }
    }

    // The arguments by parameter position, as a callee reads the call array.
    static QList<OleValue> inParameterOrder(const QList<OleValue> &args, const QList<int> &named, int count)
    {
        if (args.size() != count)
            olestatus::raise(olestatus::BadParamCount);
        QList<OleValue> p(count);
        for (int i = 0; i < named.size(); ++i)
            p[named[i]] = args[i];
        for (int i = 0; i < count - named.size(); ++i)
            p[i] = args[count - 1 - i];
        return p;
    }
};

class FakeProvider : public AutomationProvider {
public:
    QString Name() const override { return QStringLiteral("fake"); }
    bool Knows(const QString &progId) const override
    {
        return progId.compare(QLatin1String("Korvel.Fake"), Qt::CaseInsensitive) == 0;
    }
    std::shared_ptr<AutomationObject> CreateObject(const QString &progId) override
    {
        if (!Knows(progId))
            olestatus::raise(olestatus::ClassString);
        auto sheet = std::make_shared<FakeSheet>();
        made.append(sheet);
        return sheet;
    }
    std::shared_ptr<AutomationObject> ActiveObject(const QString &progId) override
    {
        return Knows(progId) ? running : nullptr;
    }

    QList<std::weak_ptr<FakeSheet>> made;
    std::shared_ptr<FakeSheet> running;
};

// Installs a fake provider as the only one for the life of the scope.
class ScopedFakeProvider {
public:
    ScopedFakeProvider() : provider(std::make_shared<FakeProvider>())
    {
        AutomationRegistry::instance().Reset(false);
        AutomationRegistry::instance().AddProvider(provider);
    }
    ~ScopedFakeProvider() { AutomationRegistry::instance().Reset(false); }

    std::shared_ptr<FakeProvider> provider;
};

} // namespace devtest
