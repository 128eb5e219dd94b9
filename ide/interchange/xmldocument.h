#pragma once
// The export documents that the XML interchange writes and reads: their conventions, the
// operations every writer of such a document builds elements with, and the one writer and the
// one reader of the bytes.
//
// Conventions. The document is UTF-8 with the declaration version "1.0"; the root element
// Export carries generator "Cache" and a version ("1" for classes, CSP pages and routines, "8"
// for globals and projects), all but class documents also exporter "Korvel Studio". Callers
// append each item element directly below Export with a "\n" text node before and after it.
// Inside an item, indentation is made of text nodes: an element at depth d below Export has each
// child on a new line indented by 2*d blanks, and its end tag, where the writer closes it, on a
// new line indented by 2*(d-1) blanks.
//
// Writing. QDom keeps attributes in a hash, so its own serializer writes them in an order that
// changes from run to run; WriteExportDocument writes every element's attributes in one fixed
// order instead, so that the same item always gives the same bytes. XML readers turn every
// raw CR LF and lone CR into LF; to give back exactly the text that was exported, each CR is
// written as the character reference "&#13;" (a CDATA section is closed around it). Line lists
// (method code, UDL texts, routine lines, picture hex lines) are joined with LF, which is what
// any reader would see for a CR LF line end. Characters XML 1.0 cannot carry at all (control
// characters other than TAB, LF and CR) raise EDravexUserError rather than giving a file that
// no reader accepts; global values with such characters travel as base64.

#include "core/helpers.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

// The kinds of export document, by their version attribute.
enum class ExportDocumentKind {
    Classes,  // version "1", no exporter
    Items,    // version "1", exporter: CSP pages and routines
    Globals,  // version "8", exporter
    Projects, // version "8", exporter
};

// A document with the XML declaration and an empty Export root of the given kind.
QDomDocument NewExportDocument(ExportDocumentKind kind);
// Appends a new item element to Export with a "\n" text node before and after it.
QDomElement AppendItemElement(QDomDocument &document, const QString &name);

// Two blanks repeated d + extra - 1 times, d the element's depth below Export (a child of Export
// has depth 1). Without an Export ancestor, d is the number of the element's ancestor nodes
// (the document node included) plus 2.
QString IndentFor(const QDomElement &element, int extra);
// Appends "\n" + IndentFor(element, 1), then a new empty element, which it returns.
QDomElement AddChildElement(QDomElement &element, const QString &name);
// The same with one text node holding text inside the new element.
QDomElement AddTextElement(QDomElement &element, const QString &name, const QString &text);
// The same with a CDATA section instead of the text node.
QDomElement AddCDataElement(QDomElement &element, const QString &name, const QString &text);
// Appends a text node text + IndentFor(element, 0); writers call it with "\n" after an
// element's last child so that the end tag starts a new line.
void AddClosingText(QDomElement &element, const QString &text);
// With a log, appends "Unknown tag %s of tag %s, skipped." with the node's name and its parent's.
void ReportUnknownTag(const QDomNode &node, QStringList *log);

// The document as UTF-8 bytes (see the header comment); EDravexUserError for a character XML
// cannot carry.
QByteArray WriteExportDocument(const QDomDocument &document);
// Writes the document to the file; EDravexUserError when the file cannot be written.
void SaveExportDocument(const QDomDocument &document, const QString &fileName);

// Reads a document. With keepWhitespace, text nodes of blanks and line breaks between elements
// stay in the tree; without it they are dropped (CDATA sections always stay). Comments are
// kept; processing instructions and document type declarations are not. Raises
// EDravexUserError with the reader's message and position for a document that is not well
// formed.
QDomDocument ReadExportDocument(const QByteArray &bytes, bool keepWhitespace = false);
QDomDocument LoadExportDocument(const QString &fileName, bool keepWhitespace = false);

// The text content of an element: all its text and CDATA, in order, its descendants' included.
QString ElementText(const QDomElement &element);

// MIME base64 (standard alphabet) with CR LF after every 76 characters and none after the last.
QString MimeEncode(const QByteArray &bytes);
// Decodes base64, skipping line breaks and blanks; EConvertError for any other character that
// is not of the alphabet, so a damaged value is not stored as if it were right.
QByteArray MimeDecode(const QString &text);

// SplitTextLines (CR LF, LF or CR; no empty line after a final break) is in core/helpers.h.
