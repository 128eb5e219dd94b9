#pragma once
// The server's version as the class model needs it: which dictionary family to address and which
// property names a generation knows. "$$GetVersion^%apiOBJ()" answers a banner whose fourth
// blank-separated word is the dotted version ("5.0.21", "4.1.16", "2008.1.3").
//
// Versions are kept and compared as integers, major*10+minor: 4.2 is 42, 5.0 is 50. A binary
// float of 4.2 is not exactly 4.2, so a test such as "below 4.2" must never run on floats.

#include <QByteArray>

struct TServerVersion {
    int Major = 0; // the whole leading number of the version word; 0 when it has none
    int Minor = 0; // the whole number after the first "."; 0 when there is none

    // Major*10+Minor with the minor number held to one digit, so the order of codes is the order
    // of versions; 0 when the banner carried no version.
    int code() const;
    // Major, or 4 when the banner carried no version (the connection's own rule for an odd reply).
    int majorOrDefault() const { return Major > 0 ? Major : 4; }
    bool isKnown() const { return Major > 0; }
};

// The version of a "$$GetVersion^%apiOBJ()" reply. Never fails: a reply with fewer than four
// words, or a fourth word that does not start with a digit, gives an unknown version.
TServerVersion ParseServerVersion(const QByteArray &banner);

// The integer code of a version written as major and minor: versionCode(4, 2) == 42.
constexpr int versionCode(int major, int minor) { return major * 10 + (minor > 9 ? 9 : minor); }

// The expression whose value is the server's version banner.
QByteArray serverVersionExpression();
