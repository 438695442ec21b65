/*
 * Turns a 36-character guid with dashes at 8, 13, 18 and 23 and hex digits elsewhere into its
 * 128-bit value. Digit case does not matter, so "AB…" and "ab…" give one key. Any other text gets
 * two differently seeded qHash values and is marked hashed.
 */
#include "records/HouseGuidKey.h"

#include <QHashFunctions>

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsDashPosition(qsizetype i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

} // namespace

HouseGuidKey HouseGuidKeyOf(QByteArrayView guid) {
    HouseGuidKey key;
    if (guid.size() == 36) {
        std::uint64_t words[2] = {0, 0};
        int digits = 0;
        bool usual = true;
        for (qsizetype i = 0; usual && i < guid.size(); ++i) {
            if (IsDashPosition(i)) {
                usual = guid[i] == '-';
                continue;
            }
            const int value = HexValue(guid[i]);
            usual = value >= 0;
            // Four bits per digit: digits 0–15 fill words[0] (high), digits 16–31 fill words[1]
            // (low).
            words[digits / 16] = words[digits / 16] << 4 | std::uint64_t(usual ? value : 0);
            ++digits;
        }
        if (usual) {
            key.high = words[0];
            key.low = words[1];
            return key;
        }
    }
    // Reached for a wrong length, a misplaced dash or a non-hex character.
    key.hashed = true;
    key.high = qHash(guid, 0x9E3779B97F4A7C15ULL);
    key.low = qHash(guid, 0xC2B2AE3D27D4EB4FULL) | 1;
    return key;
}
