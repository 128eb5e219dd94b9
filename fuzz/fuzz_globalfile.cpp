// Arbitrary bytes as the test server's data file: loading never crashes, and whatever loads
// saves to a text that loads back to the same store (and saves to the same text again).
#include "testserver/store/globalstore.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    ts::GlobalData store;
    QString error;
    if (!store.importText(input, &error)) {
        if (error.isEmpty() || !store.empty())
            std::abort();   // a refusal must say why and keep the store as it was
        return 0;
    }
    const QByteArray saved = store.exportText();
    ts::GlobalData again;
    if (!again.importText(saved, &error) || again.exportText() != saved)
        std::abort();
    return 0;
}
