// An in-process automation plugin for the tests: it makes counters.

#include "platform/automation/automationplugin.h"

#include <QObject>

class TestCounter : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Value READ Value WRITE SetValue)

public:
    int Value() const { return FValue; }
    void SetValue(int value) { FValue = value; }
    Q_INVOKABLE int Add(int amount)
    {
        FValue += amount;
        return FValue;
    }

private:
    int FValue = 0;
};

class TestCounterPlugin : public QObject, public KorvelAutomationPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KorvelAutomationPlugin_iid FILE "testplugin.json")
    Q_INTERFACES(KorvelAutomationPlugin)

public:
    QObject *CreateAutomationObject(const QString &progId) override
    {
        return progId.compare(QLatin1String("Korvel.TestCounter"), Qt::CaseInsensitive) == 0 ? new TestCounter
                                                                                              : nullptr;
    }
};

#include "testplugin.moc"
