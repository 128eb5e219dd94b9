#pragma once
// The runner's data module: its connection (CC) and the class-query holder (COH) with its rows
// (CLQ). The connection is made once from the connection dialog to check the values, and is
// otherwise open only while a list is read; it keeps the values for the started engine.

#include "ide/connection/connectvalues.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class ListQueryTarget;
class TMConnect;
class TMListQuery;
class TMObjectHolder;

class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    TMConnect *CC = nullptr;
    TMObjectHolder *COH = nullptr;
    TMListQuery *CLQ = nullptr;

    // Takes the dialog's values, logs in and connects; raises the connection's error when it
    // cannot connect.
    void Connect(const TConnectValues &values);
    // Closes the connection; a server that is gone already is not an error here.
    void Disconnect();

    // The projects stored on the server.
    QStringList ProjectNames();
    // The form classes of the class dictionary (see FormClassesOf).
    QStringList FormClassNames();

private:
    std::unique_ptr<ListQueryTarget> FQueryTarget;
};
