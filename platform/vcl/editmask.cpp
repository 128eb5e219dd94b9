#include "platform/vcl/editmask.h"

namespace vcl {

namespace editmask_p {
namespace {

// Characters that mean something in a Qt input mask and must be escaped to stand for themselves.
bool isQtMaskCharacter(QChar c)
{
    return QStringLiteral("AaNnXx90DdHhBb#<>!\\[]{};").contains(c);
}

QString literal(QChar c)
{
    return isQtMaskCharacter(c) ? QStringLiteral("\\") + c : QString(c);
}

} // namespace
} // namespace editmask_p

QString editMaskToInputMask(const QString &editMask)
{
    // Fields: the mask, then (optional) the keep-literals flag and the blank character. A ";"
    // escaped inside the mask belongs to the mask.
    QString mask;
    QStringList fields;
    QString field;
    for (qsizetype i = 0; i < editMask.size(); ++i) {
        const QChar c = editMask.at(i);
        if (c == QLatin1Char('\\') && i + 1 < editMask.size()) {
            field += c;
            field += editMask.at(++i);
        } else if (c == QLatin1Char(';')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    mask = fields.value(0);
    if (mask.isEmpty())
        return QString();
    const QString blankField = fields.value(2);
    const QChar blank = blankField.isEmpty() ? QLatin1Char('_') : blankField.at(0);

    QString out;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        switch (c.unicode()) {
        case '\\':
            if (i + 1 < mask.size())
                out += editmask_p::literal(mask.at(++i));
            break;
        case '!': break;
        case '<':
            if (i + 1 < mask.size() && mask.at(i + 1) == QLatin1Char('>')) {
                out += QLatin1Char('!');
                ++i;
            } else {
                out += QLatin1Char('<');
            }
            break;
        case '>': out += QLatin1Char('>'); break;
        case 'L': out += QLatin1Char('A'); break;
        case 'l': out += QLatin1Char('a'); break;
        case 'A': out += QLatin1Char('N'); break;
        case 'a': out += QLatin1Char('n'); break;
        case 'C': out += QLatin1Char('X'); break;
        case 'c': out += QLatin1Char('x'); break;
        case '0': out += QLatin1Char('9'); break;
        case '9': out += QLatin1Char('0'); break;
        case '#': out += QLatin1Char('#'); break;
        case '_': out += QLatin1Char(' '); break;
        default: out += editmask_p::literal(c); break;
        }
    }
    return out + QLatin1Char(';') + blank;
}

} // namespace vcl
