#pragma once

#include <QByteArrayView>
#include <cstdint>

// A house guid as a 128-bit key, so that an index of a whole region's houses keeps 16 bytes a
// house rather than the text. A guid of the usual form (8-4-4-4-12 hex digits) is its own key;
// any other text gets two independent hashes (`hashed`: the key may stand for another guid too,
// so a lookup compares the guid it finds). A hashed key's low half is never 0, so it never equals
// the key of the all-zero guid's low half.
struct HouseGuidKey {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    bool hashed = false;
};

HouseGuidKey HouseGuidKeyOf(QByteArrayView guid);
