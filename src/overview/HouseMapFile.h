#pragma once

#include "base/FileDescriptor.h"
#include "workbook/TableRowWatcher.h"
#include "workbook/TemporaryWorkbookFile.h"

#include <QString>
#include <string>

// The houses on a map: an RFC 7946 GeoJSON FeatureCollection with one Point per row whose
// coordinates give one (PointOfCoordinates), in the order of the table. Its properties: guid,
// address, link, year, floors, wear (numbers as ShownNumber reads them, else null) and
// houseType. Written under a temporary name; Commit() flushes it to the disk and renames it into
// place, so the older file stays whole until the new one is. Failures are MessageErrors naming
// the final path.
class HouseMapFile final : public TableRowWatcher {
public:
    explicit HouseMapFile(const QString& path);

    void SeeRow(TableRowFields fields) override;
    // Ends the collection, flushes, renames the file into place and flushes its folder.
    void Commit();

    qint64 Points() const { return points_; }

private:
    void Flush();
    [[noreturn]] void Fail(int error) const;

    QString path_;
    TemporaryWorkbookFile file_;
    FileDescriptor fd_;
    std::string pending_;
    qint64 points_ = 0;
};

// "data123.geojson" beside "data123.tab".
QString HouseMapPath(const QString& tablePath);
