// Feeds arbitrary bytes to the binary project file reader. It must end, stay in bounds, never
// allocate more than the file holds, and either read records or raise a user error; on an error
// nothing is kept. Records it read must write back to the very same bytes.
#include "fuzz/fuzzcheck.h"
#include "core/errors.h"
#include "ide/interchange/projectfile.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    TProjectFileReader reader;
    try {
        reader.ReadProjectFile(&input);
    } catch (const EDravexUserError &) {
        require(reader.Records().empty());
        return 0;
    }
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    WriteDpfMagic(&output);
    for (const TFileItem &item : reader.Records())
        WriteProjectRecord(&output, item.Kind, item.Data, item.Value, item.Name);
    require(output.data() == bytes);
    (void)reader.ClassRows();
    (void)reader.PictureRows();
    return 0;
}
