#pragma once

#include "harvest/UpdateJob.h"
#include "records/TableRows.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class JsonValue;

// Where the data of a row came from: the table that fetched it and that run's date.
struct DataSource {
    QString table;
    QDate date;
};

// The base of an update, indexed as the comparison layer indexes a table: each house of the base
// table by the 128 bits of its guid, with where its first row starts (the rows are read again
// only when asked for), where that row's data came from (the base itself or, for a base that is
// itself an update, the table the base carried it from), the parts the base left missing, and
// whether this update visits it in full anyway (the refresh share, oldest data first). Some
// 40 bytes a house, so the base of a region of 100,000 houses costs some 4 MB.
class UpdateBase {
public:
    struct House {
        std::uint64_t keyHigh = 0;
        std::uint64_t keyLow = 0;
        qint64 offset = 0;
        std::uint32_t source = 0; // into Sources()
        std::uint8_t missing = 0; // HousePart bits
        bool due = false;         // visited in full for the refresh share
        bool hashed = false;      // the key is made of hashes: it may stand for another guid
    };

    // Reads the base table of `update` in `folder` (with its trailing "/"), its record and, for a
    // base that is an update, its list of carried rows. Fails with a MessageError (or a
    // RecordsError) that names the file and says why.
    UpdateBase(const QString& folder, const UpdateJob& update);

    // The house's entry, or nullptr when the base has no row of it.
    const House* Find(const QString& guid);
    // The text of the house's first base row, without its CR LF; valid until the next call.
    QByteArrayView RowText(const House& house);
    const DataSource& SourceOf(const House& house) const { return sources_[house.source]; }
    const std::vector<House>& Houses() const { return houses_; }
    qint64 Rows() const { return rows_; }
    qint64 DueHouses() const { return due_; }
    const QString& TablePath() const { return tablePath_; }

private:
    void ReadCarriedList(const QString& path);
    void MarkDue(int refreshPercent);

    QString tablePath_;
    TableRowLookup lookup_;
    std::vector<House> houses_; // sorted by key
    std::vector<DataSource> sources_;
    qint64 rows_ = 0;
    qint64 due_ = 0;
};

// The columns that the house list item alone fills, as the table writes them (numbered from 1).
const std::vector<int>& ItemColumns();

// The fields of a row's text without its CR LF.
QStringList RowFields(QByteArrayView row);

// Whether the house list item gives exactly the texts of the row's item columns.
bool SameItemColumns(const JsonValue& item, const QStringList& row);
// Whether two rows have the same texts in their item columns.
bool SameItemColumns(const QStringList& left, const QStringList& right);
