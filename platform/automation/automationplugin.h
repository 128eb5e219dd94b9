#pragma once
// The interface an in-process automation plugin implements. A plugin declares the program ids it
// makes in its metadata ({"ProgIds": ["Counter.Object"]}), which is read without loading it.

#include <QObject>
#include <QString>
#include <QtPlugin>

class KorvelAutomationPlugin {
public:
    virtual ~KorvelAutomationPlugin() = default;
    // A new object of the class; the caller owns it. Null when the plugin does not make it.
    virtual QObject *CreateAutomationObject(const QString &progId) = 0;
};
#define KorvelAutomationPlugin_iid "org.korvel.AutomationPlugin/1"
Q_DECLARE_INTERFACE(KorvelAutomationPlugin, KorvelAutomationPlugin_iid)
