// Cell texts and edit masks as the server sends them to a grid. The first input byte chooses the
// column type and the locale; the rest is two cell texts separated by a zero byte. Besides the
// sanitizers it checks the promises the grid relies on: a string cell shows as it is, empty
// cells stay empty, an integer cell shows as an integer, comparing two rows gives opposite answers
// both ways round and equal rows compare equal, and a non-empty mask becomes a Qt mask that names
// its blank character.
#include "fuzz/fuzzcheck.h"

#include "platform/vcl/cellformat.h"
#include "platform/vcl/cells.h"
#include "platform/vcl/editmask.h"

#include "core/cachelist.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <cstring>

namespace {

int sign(int v)
{
    return (v > 0) - (v < 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const uint8_t options = data[0];
    const auto type = vcl::TColumnType(options % 5);
    static const QLocale locales[] = {QLocale(QLocale::English, QLocale::UnitedStates),
                                      QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France),
                                      QLocale::c()};
    const QLocale &locale = locales[(options / 5) % 4];
    const char *rest = reinterpret_cast<const char *>(data + 1);
    const size_t restSize = size - 1;
    const char *zero = static_cast<const char *>(std::memchr(rest, 0, restSize));
    const QByteArray first(rest, zero ? zero - rest : qsizetype(restSize));
    const QByteArray second = zero ? QByteArray(zero + 1, qsizetype(restSize) - (zero + 1 - rest)) : QByteArray();
    const QString a = QString::fromLatin1(first);
    const QString b = QString::fromLatin1(second);

    const QString shown = vcl::FormatCellText(type, a, locale);
    if (type == vcl::ctString || a.isEmpty())
        require(shown == a);
    if (type == vcl::ctInteger && !a.isEmpty()) {
        bool ok = false;
        shown.toLongLong(&ok);
        require(ok || shown.contains(QLatin1Char('E')));
    }

    const vcl::TCellRow rowA(TCacheList::Build({first, second}), QString());
    const vcl::TCellRow rowB(TCacheList::Build({second, first}), QString());
    vcl::TIntegerStack keys;
    keys.Push(2);
    keys.Push(-1);
    const QList<vcl::TColumnType> types{type, vcl::TColumnType((options / 20) % 5)};
    const int ab = vcl::TCells::CompareRows(rowA, rowB, keys, types, locale);
    const int ba = vcl::TCells::CompareRows(rowB, rowA, keys, types, locale);
    require(sign(ab) == -sign(ba));
    require(vcl::TCells::CompareRows(rowA, rowA, keys, types, locale) == 0);

    const QString mask = vcl::editMaskToInputMask(a);
    if (!mask.isEmpty())
        require(mask.size() >= 2 && mask.at(mask.size() - 2) == QLatin1Char(';'));
    return 0;
}
