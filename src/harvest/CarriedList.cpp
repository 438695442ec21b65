/*
 * Writes and reads the list of rows that an update carried over unchanged from its base.
 * SaveCarriedList reads the update's table row by row and looks up each row's house guid in the
 * base. It writes a line for every row written exactly as the base row when nothing made the
 * update ask for that house. For each house, judged by its first row, it counts whether the house
 * was added, changed, refreshed, completed or carried. The list goes through QSaveFile, and its
 * folder is then flushed. ReadCarriedRows checks the shared header line and every line of a list,
 * then passes each line's fields to a callback.
 */
#include "harvest/CarriedList.h"

#include "base/DurableSteps.h"
#include "base/MessageError.h"
#include "harvest/UpdateBase.h"
#include "records/TableReadBack.h"
#include "records/TableRows.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// The same header line is written by SaveCarriedList and checked byte for byte by ReadCarriedRows.
QByteArray HeaderLine() {
    return QStringLiteral("Дом\tТаблица\tДата данных\r\n").toUtf8();
}

[[noreturn]] void Refuse(const QString& path, qint64 line, const QString& reason) {
    throw MessageError(
        QStringLiteral("Файл \"%1\", строка %2 не подходит: %3").arg(path).arg(line).arg(reason));
}

} // namespace

// For example, "data5.tab" becomes "data5.carried.tab", and a name without ".tab", such as "x",
// becomes "x.carried.tab".
QString CarriedListName(const QString& tableName) {
    QString name = tableName;
    if (name.endsWith(QLatin1String(".tab")))
        name.chop(4);
    return name + QStringLiteral(".carried.tab");
}

void ReadCarriedRows(const QString& path,
                     const std::function<void(const QString&, const DataSource&)>& row) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MessageError(
            QStringLiteral("Файл \"%1\" не открывается (%2)").arg(path, file.errorString()));
    qint64 number = 0;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        ++number;
        // Every line, including the last one, must end in CR LF, so a final line without a line
        // break is refused.
        if (!line.endsWith("\r\n"))
            Refuse(path, number, QStringLiteral("строка не кончается переводом строки"));
        line.chop(2);
        if (number == 1) {
            if (line + "\r\n" != HeaderLine())
                Refuse(path, number, QStringLiteral("это не список перенесённых строк"));
            continue;
        }
        const QStringList fields = QString::fromUtf8(line).split(u'\t');
        // A line must have exactly three fields, and the date must parse in kDateFormat. Otherwise
        // the date stays invalid and the line is refused below.
        const QDate date = fields.size() == 3 ? QDate::fromString(fields[2], kDateFormat) : QDate();
        if (!date.isValid() || fields[0].isEmpty() || fields[1].isEmpty())
            Refuse(path, number, QStringLiteral("нужны дом, таблица и дата через табуляцию"));
        row(fields[0], {fields[1], date});
    }
    // A file with only the header passes and calls `row` for nothing. Only a file with no lines at
    // all is refused.
    if (number == 0)
        Refuse(path, 1, QStringLiteral("файл пуст"));
}

UpdateCounts SaveCarriedList(UpdateBase& base, const QString& tablePath, const QString& listPath) {
    UpdateCounts counts;
    // Marks which base houses appeared in the table, indexed by position in base.Houses().
    std::vector<bool> seen(base.Houses().size(), false);
    std::vector<QString> added;
    QSaveFile file(listPath);
    // The error is built when it is thrown, so it carries the file's error string at that moment.
    const auto failed = [&] {
        return MessageError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(listPath, file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw failed();
    file.write(HeaderLine());
    TableRowReader reader(tablePath);
    QByteArrayView view;
    qint64 offset = 0;
    while (reader.Next(view, offset)) {
        const QByteArray row = view.toByteArray();
        const QString guid = RowHouseGuid(row);
        const UpdateBase::House* house = base.Find(guid);
        // A guid the base does not know is counted later, once per distinct guid, however many
        // rows the house has.
        if (house == nullptr) {
            added.push_back(guid);
            continue;
        }
        // Carried: written exactly as the base row, and nothing made the update ask for it.
        const QByteArrayView baseRow = base.RowText(*house);
        const bool carried = !house->due && house->missing == 0 && baseRow == row;
        // The position is found by pointer difference, so Find must return a pointer into the
        // Houses() array.
        const std::size_t index = std::size_t(house - base.Houses().data());
        const bool first = !seen[index];
        seen[index] = true;
        if (carried) {
            const DataSource& source = base.SourceOf(*house);
            file.write((guid + u'\t' + source.table + u'\t' + source.date.toString(kDateFormat) +
                        QStringLiteral("\r\n"))
                           .toUtf8());
            // carriedRows counts every carried row, while carried counts a house only on its first
            // row, adding the bool as 0 or 1.
            ++counts.carriedRows;
            counts.carried += first;
            continue;
        }
        // Later rows of a house are not counted again, even when the first row was carried and a
        // later one was not.
        if (!first)
            continue;
        // A changed house list item comes before refreshed and completed.
        if (!SameItemColumns(RowFields(baseRow), RowFields(row)))
            ++counts.changed;
        else if (house->due)
            ++counts.refreshed;
        else
            ++counts.completed;
    }
    // Sorting and then std::unique counts each new guid once.
    std::sort(added.begin(), added.end());
    counts.added = qint64(std::unique(added.begin(), added.end()) - added.begin());
    // Base houses whose guid appeared in no row of the table.
    counts.gone = qint64(std::count(seen.begin(), seen.end(), false));
    // A write that failed on the way fails the commit, which flushes the list before its rename;
    // the folder keeps the new name before the workbook's record line counts on the list.
    if (!file.commit())
        throw failed();
    // FlushFolderOf returns an error number, and its strerror text becomes part of the message.
    if (const int error = FlushFolderOf(listPath); error != 0)
        throw MessageError(QStringLiteral("Cannot write file \"%1\". %2")
                               .arg(listPath, QString::fromLocal8Bit(std::strerror(error))));
    return counts;
}
