#pragma once
// Report templates. The report itself is saved as an XML document of our own: the root element
// "KorvelReport" with the attribute format="1" (the magic and the version), the report's settings
// as attributes, then its pages, their bands and the bands' views, each object's settings as
// attributes; memo lines as "Line" elements and pictures as base64 (76 columns, CR LF).
//
// Where templates are stored (a server BLOB, a server stream, a file), the document travels in
// the storage layout: a 4-byte signed little-endian format version (25 from the run-time engine,
// 24 from the report editor; readers skip it), a 4-byte signed little-endian length n, then the n
// bytes of the document.
//
// Reading refuses, with a clear EReportError and the report left as it was, anything that is not
// such a document: another engine's template, a truncated layout, unknown elements or settings.

#include <QByteArray>

class TfrReport;

namespace ReportTemplate {

inline constexpr int RuntimeVersion = 25;
inline constexpr int EditorVersion = 24;

// The report as a document.
QByteArray save(const TfrReport &report);
// Replaces the report's pages and settings by the document's (its Data stays).
void load(TfrReport &report, const QByteArray &document);

// The document inside the storage layout.
QByteArray wrap(const QByteArray &document, int version = RuntimeVersion);
// The document of a stored template; raises EReportError for a layout too short for its length.
QByteArray unwrap(const QByteArray &stored);

} // namespace ReportTemplate
