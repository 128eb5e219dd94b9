#pragma once
// One in-memory class to and from a Class element of an export document. The element set is the
// server's own class export format: one child per class keyword or member, named after the
// class-dictionary property. Callers create the document and the Class element, and save the
// class afterwards; nothing here talks to the server.

#include <QDomElement>
#include <QStringList>

class TCacheClass;

// Fills the Class element (created and placed by the caller) from the class. Storage types are
// compared in the spelling of the given server major version (the connection's). Always true.
bool ExportClassXML(QDomElement &element, const TCacheClass &cls, int serverMajorVersion = 5);

// Fills the class (normally a new one) from the Class element. Unknown elements are logged as
// "Unknown tag %s of tag %s, skipped." when a log is given, and skipped. False when the element
// has no name or anything failed; the class then keeps what was read so far. A class read from
// a file holds its whole definition, so it is marked Loaded and never fetches methods from a
// server class of the same name.
bool ImportClassXML(const QDomElement &element, TCacheClass &cls, QStringList *log = nullptr);
