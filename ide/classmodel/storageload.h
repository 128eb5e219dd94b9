#pragma once
// Reading a class's storage definitions from the server: each storage with its locations and
// settings, data definitions with their values, index definitions and the SQL storage (maps with
// their data, row-id specifications and subscripts, the subscripts with invalid conditions and
// access variables). The older dictionary hangs the maps below one SQL binding object; the
// %Dictionary storage holds them directly.

#include <QByteArray>

#include <functional>

class TCacheClass;
class TMConnect;

// Empties cls.Storages and reads `count` storages of the class object held in the server local
// `classLocal`, in server order; afterEach runs once each storage is read whole. The dialect
// follows cls.ServerMajorVersion(). A failing request raises with the collection half filled.
void LoadStorages(TCacheClass &cls, TMConnect &connection, const QByteArray &classLocal, int count,
                  const std::function<void()> &afterEach = {});
