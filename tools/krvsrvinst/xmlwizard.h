#pragma once
// TXMLWizard: the installation script the server installation wizard runs. It names the
// application being installed, gives the welcome text and the wizard's picture, and lists the
// files to install on the server, in order:
//
//   <Server_Installation_Wizard_Script>
//     <installation_appname>Korvel</installation_appname>
//     <description>Welcome ...</description>
//     <picture>424D...</picture>                 the picture as a bitmap file in hexadecimal pairs
//     <installdata>
//       <class filename="a.cdl" cache5filename="a.cdl" relative_path="classes" displayname="A"
//              namespace="USER" compile="1"/>
//       <routine filename="r.rsa" cache5filename="r.xml" displayname="R" run_point="d ^R"/>
//     </installdata>
//   </Server_Installation_Wizard_Script>
//
// Element and attribute names are exact; elements it does not know are passed over (under
// installdata they become items of kind 2, which the installation skips).

#include <QImage>
#include <QList>
#include <QString>

// Item kinds, by the element's name.
inline constexpr quint8 fkClass = 0;
inline constexpr quint8 fkRoutine = 1;
inline constexpr quint8 fkOther = 2;

struct TFileItemInfo {
    QString FileName;        // filename: the file to load for server versions before 5
    QString RelativePath;    // relative_path: the files' folder below the wizard's own folder
    QString Cache5FileName;  // cache5filename: the file to load for server version 5 and later
    QString DisplayName;     // displayname: shown in progress lines and in the namespace question
    quint8 Kind = fkOther;
    QString NameSpace;       // namespace: read for classes and routines only
    QString RunPoint;        // run_point: read for routines only; a command line run afterwards
    quint8 Compile = 0;      // compile: 1 when it is a number other than 0, else 0
};

class TXMLWizard {
public:
    QString ApplicationName;
    QString Description;     // line ends CR LF
    QImage Picture;          // null when the script has none, or a picture that does not read
    QString PictureError;    // why the picture did not read ("" when it did or there is none)
    QList<TFileItemInfo> Items;

    // Reads the script. A file that does not parse as XML is reported in an error box with the
    // parser's message and leaves the script empty. A document whose root is not
    // "Server_Installation_Wizard_Script" raises EDravexUserError. A picture that is not a bitmap
    // in hexadecimal pairs is left out (PictureError says why) and the rest is read.
    void Load(const QString &fileName);
    // The same from the script's bytes; name is used in messages.
    void LoadFromBytes(const QByteArray &bytes, const QString &name);

    // The bytes of the picture text: every line's hexadecimal pairs (a last single digit of a
    // line is dropped). Raises EConvertError for a character that is not a hexadecimal digit.
    static QByteArray PictureBytes(const QString &text);

private:
    void Clear();
};
