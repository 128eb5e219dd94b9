#pragma once
// CSP pages on the server: the file of a page's URL, and reading and writing that file through
// the server's %File class. No state: every call takes the connection it talks through.

#include <QString>

class TMConnect;

class TCacheCSP {
public:
    TCacheCSP() = delete;

    // The server's file name of a CSP URL, asked from the project class; "" when the server
    // found no file. A URL with "." or ".." parts (also %-encoded), backslashes or NULs would
    // let a page name reach files outside its CSP application: it answers "" without asking.
    // Request errors pass on as the connection's exceptions.
    static QString GetFileNameByUrl(TMConnect *connection, const QString &url);

    // The file's whole text exactly as stored; "" when the name is empty (nothing is sent) or
    // the file does not exist. The file object is closed in every case; exceptions pass on.
    static QString ReadFile(TMConnect *connection, const QString &fileName);

    // Replaces the file's content with the text, byte for byte. False for an empty name
    // (nothing is sent); otherwise true, or the server's error as an exception. The file object
    // is closed in every case.
    static bool WriteFile(TMConnect *connection, const QString &fileName, const QString &text);

    // The size of the pieces read and written per request.
    static constexpr int PieceSize = 16000;

    // True when the URL could lead out of its application's folder (see GetFileNameByUrl).
    static bool urlLeavesApplication(const QString &url);
};
