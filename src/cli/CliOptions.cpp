/*
 * Turns the headless command's argument list into CliOptions, or into the first Russian error text
 * that the user should see. ParseCliArguments reads the arguments once. It splits "--name=value",
 * sorts each name into a flag or a value option, and rejects repeats of any option but --city and
 * --street. It stores each value in the options and records every name it meets in a set. After
 * the loop it picks one mode with a fixed precedence: help or version stop at once; otherwise
 * compare beats resume/repair, which beat update, which beats list, which beats harvest.
 * CheckCombination then gets the options and the set of names and returns the first conflict. The
 * same strict WholeNumber reads the numeric options and the read time-out variable.
 */
#include "cli/CliOptions.h"

#include <QSet>
#include <limits>

namespace {

// A whole decimal number from 0 to 2^31 - 1, digits only.
std::optional<int> WholeNumber(const QString& text) {
    // Ten digits is the most an int can need, and 9999999999 still fits in qint64, so the loop
    // below cannot overflow; empty text is rejected before any digit is read.
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        // Only ASCII digits pass: a sign, a space or a non-Latin digit makes the whole text
        // invalid, so "+5", " 5" and "-1" all give no value.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // Decimal accumulation, e.g. "123" gives 1, then 12, then 123.
        value = value * 10 + (c.unicode() - u'0');
    }
    // Ten digits can still exceed the int range: "2147483648" passes the length check but stops
    // here.
    if (value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

// Exact, case-sensitive match against the four words that --list accepts; anything else gives no
// value, and the caller reports the text.
std::optional<CliOptions::ListKind> ListKindOf(const QString& text) {
    if (text == QLatin1String("regions"))
        return CliOptions::ListKind::Regions;
    if (text == QLatin1String("areas"))
        return CliOptions::ListKind::Areas;
    if (text == QLatin1String("cities"))
        return CliOptions::ListKind::Cities;
    if (text == QLatin1String("streets"))
        return CliOptions::ListKind::Streets;
    return std::nullopt;
}

// Options that need a value, given either as the next argument or after "="; --compare is in
// neither set because the loop handles it before these lookups.
const QSet<QString> kValueOptions{
    QStringLiteral("--region"),   QStringLiteral("--city"),      QStringLiteral("--street"),
    QStringLiteral("--interval"), QStringLiteral("--page-size"), QStringLiteral("--out"),
    QStringLiteral("--list"),     QStringLiteral("--run"),       QStringLiteral("--refresh")};
// Options that take no value; "--help=x" and the like are rejected.
const QSet<QString> kFlagOptions{
    QStringLiteral("--all-streets"),    QStringLiteral("--no-coords"),
    QStringLiteral("--no-passport"),    QStringLiteral("--no-card"),
    QStringLiteral("--save-passports"), QStringLiteral("--allow-sleep"),
    QStringLiteral("--resume"),         QStringLiteral("--repair"),
    QStringLiteral("--update"),         QStringLiteral("--all"),
    QStringLiteral("--help"),           QStringLiteral("-h"),
    QStringLiteral("--version")};
// Options that only a harvest takes.
const QSet<QString> kHarvestOptions{
    QStringLiteral("--street"),    QStringLiteral("--all-streets"),
    QStringLiteral("--interval"),  QStringLiteral("--page-size"),
    QStringLiteral("--no-coords"), QStringLiteral("--no-passport"),
    QStringLiteral("--no-card"),   QStringLiteral("--save-passports"),
    QStringLiteral("--out"),       QStringLiteral("--allow-sleep")};

// A parse with default options and a non-empty error, so Ok() is false.
CliParse Failure(const QString& text) {
    CliParse parse;
    parse.error = text;
    return parse;
}

// Options that go with --resume and --repair: the job comes from the run's record.
const QSet<QString> kContinueOptions{QStringLiteral("--out"),    QStringLiteral("--interval"),
                                     QStringLiteral("--resume"), QStringLiteral("--repair"),
                                     QStringLiteral("--run"),    QStringLiteral("--allow-sleep")};

// Options that go with --update: the job comes from the record of the run updated.
const QSet<QString> kUpdateOptions{QStringLiteral("--update"),     QStringLiteral("--run"),
                                   QStringLiteral("--refresh"),    QStringLiteral("--all"),
                                   QStringLiteral("--out"),        QStringLiteral("--interval"),
                                   QStringLiteral("--allow-sleep")};

// Every check that needs all options at once.
QString CheckCombination(const CliOptions& options, const QSet<QString>& seen) {
    // Update mode takes only its own options, so --refresh and --all are accepted here and nowhere
    // else. QSet has no fixed order, so when several names are wrong, which one gets reported is
    // not fixed.
    if (options.mode == CliOptions::Mode::Update) {
        for (const QString& name : seen)
            if (!kUpdateOptions.contains(name))
                return QStringLiteral(
                           "%1 не сочетается с --update: задание берётся из записи выгрузки")
                    .arg(name);
        // --all updates the latest run of every job in the folder, so naming one run with --run
        // conflicts with it.
        if (options.updateAll && !options.runName.isEmpty())
            return QStringLiteral("--all не сочетается с --run");
        return {};
    }
    // Reached only outside Update mode; if both --refresh and --all are given, --refresh is the
    // one named.
    if (seen.contains(QStringLiteral("--refresh")) || seen.contains(QStringLiteral("--all")))
        return QStringLiteral("%1 сочетается только с --update")
            .arg(seen.contains(QStringLiteral("--refresh")) ? QStringLiteral("--refresh")
                                                            : QStringLiteral("--all"));
    // Compare beats every other mode during parsing, so any other option present, even --update or
    // --resume, fails here; only --out (the workbook path) may go with it.
    if (options.mode == CliOptions::Mode::Compare) {
        for (const QString& name : seen)
            if (name != QLatin1String("--compare") && name != QLatin1String("--out"))
                return QStringLiteral("%1 не сочетается с --compare").arg(name);
        return {};
    }
    if (options.mode == CliOptions::Mode::Resume || options.mode == CliOptions::Mode::Repair) {
        const QString mode = options.mode == CliOptions::Mode::Resume ? QStringLiteral("--resume")
                                                                      : QStringLiteral("--repair");
        // continueMode keeps only the later of the two flags, so this check is what rejects
        // "--resume --repair" in either order.
        if (seen.contains(QStringLiteral("--resume")) && seen.contains(QStringLiteral("--repair")))
            return QStringLiteral("--resume не сочетается с --repair");
        // With --update and a continue flag, the mode is Resume or Repair, because --update
        // applies only without continueMode. This names that conflict with its own explanation
        // before the generic loop below, which would also reject --update.
        if (seen.contains(QStringLiteral("--update")))
            return QStringLiteral("%1 не сочетается с --update: обновление продолжается и "
                                  "догружается как любая выгрузка, без --update")
                .arg(mode);
        for (const QString& name : seen)
            if (!kContinueOptions.contains(name))
                return QStringLiteral("%1 не сочетается с %2: задание берётся из записи выгрузки")
                    .arg(name, mode);
        return {};
    }
    // From here on the mode is List or Harvest, and neither takes a run name.
    if (seen.contains(QStringLiteral("--run")))
        return QStringLiteral("--run сочетается только с --resume, --repair и --update");
    if (options.mode == CliOptions::Mode::List) {
        for (const QString& name : seen)
            if (kHarvestOptions.contains(name))
                return QStringLiteral("%1 не сочетается с --list").arg(name);
        // Only the regions list works without a region; areas, cities and streets need one, and
        // regions refuses one.
        const bool needsRegion = options.listKind != CliOptions::ListKind::Regions;
        if (needsRegion && options.region.isEmpty())
            return QStringLiteral("--list areas, cities и streets требуют --region");
        if (!needsRegion && !options.region.isEmpty())
            return QStringLiteral("--list regions не принимает --region");
        // --city only narrows a street list, and the list takes at most one city, unlike a
        // harvest.
        if (!options.cities.isEmpty() && options.listKind != CliOptions::ListKind::Streets)
            return QStringLiteral("--city сочетается только с --list streets");
        if (options.cities.size() > 1)
            return QStringLiteral("--list streets принимает не больше одного --city");
        return {};
    }
    // Harvest mode: a region is required, and exactly one of --street and --all-streets must be
    // given.
    if (options.region.isEmpty())
        return QStringLiteral("не задан регион (--region)");
    if (options.allStreets && !options.streets.isEmpty())
        return QStringLiteral("--all-streets не сочетается с --street");
    if (!options.allStreets && options.streets.isEmpty())
        return QStringLiteral("не заданы улицы: укажите --street или --all-streets");
    return {};
}

} // namespace

// Example: ["--region=77", "--city", "Москва", "--all-streets"] sets region "77", cities
// ["Москва"] and allStreets. No conflict is found, so the mode stays Harvest.
CliParse ParseCliArguments(const QStringList& arguments) {
    CliParse parse;
    CliOptions& options = parse.options;
    QSet<QString> seen;
    bool listGiven = false;
    std::optional<CliOptions::Mode> continueMode;
    // The index also advances inside the body when a value or the two --compare tables are taken
    // from later arguments.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments[i];
        // Matched before the "=" split, so "--compare=a.tab" is split below into "--compare",
        // found in no set, and reported as an unknown parameter.
        if (name == QLatin1String("--compare")) {
            if (seen.contains(name))
                return Failure(QStringLiteral("--compare задан дважды"));
            // Both tables must exist after the flag: with three arguments and --compare at index
            // 0, 2 >= 3 is false, so the parse goes on.
            if (i + 2 >= arguments.size())
                return Failure(QStringLiteral("после --compare нужны две таблицы: старая и новая"));
            seen.insert(name);
            // The table paths are taken verbatim, even if they begin with "--".
            options.compareOld = arguments[++i];
            options.compareNew = arguments[++i];
            continue;
        }
        std::optional<QString> value;
        // Only names starting with "--" are split, at the first "=", so the value may itself
        // contain "="; "-h=x" is not split and fails as an unknown parameter.
        if (const qsizetype equals = name.indexOf(QLatin1Char('='));
            name.startsWith(QLatin1String("--")) && equals > 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
        }
        if (kFlagOptions.contains(name)) {
            if (value)
                return Failure(QStringLiteral("%1 не принимает значения").arg(name));
        } else if (kValueOptions.contains(name)) {
            if (!value) {
                // The next argument is taken verbatim, even if it looks like an option: "--region
                // --city" sets the region to "--city".
                if (i + 1 >= arguments.size())
                    return Failure(QStringLiteral("после %1 нужно значение").arg(name));
                value = arguments[++i];
            }
        } else if (name.startsWith(QLatin1Char('-'))) {
            return Failure(QStringLiteral("неизвестный параметр %1").arg(name));
        } else {
            return Failure(QStringLiteral("лишний аргумент \"%1\"").arg(name));
        }

        // --city and --street add to their lists on each repeat; every other option, flags
        // included, may appear only once.
        const bool repeatable =
            name == QLatin1String("--city") || name == QLatin1String("--street");
        if (seen.contains(name) && !repeatable)
            return Failure(QStringLiteral("%1 задан дважды").arg(name));
        // Names are recorded after the split, so "--out=x" and "--out x" both count as "--out".
        seen.insert(name);

        // Help beats version in either order: --version yields to an earlier --help, and a later
        // --help overwrites Version.
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            options.mode = CliOptions::Mode::Help;
        } else if (name == QLatin1String("--version")) {
            if (options.mode != CliOptions::Mode::Help)
                options.mode = CliOptions::Mode::Version;
        } else if (name == QLatin1String("--list")) {
            // A value is always present here, because --list is a value option.
            const std::optional<CliOptions::ListKind> kind = ListKindOf(*value);
            if (!kind)
                return Failure(
                    QStringLiteral(
                        "--list принимает regions, areas, cities или streets, а не \"%1\"")
                        .arg(*value));
            listGiven = true;
            options.listKind = *kind;
        } else if (name == QLatin1String("--interval") || name == QLatin1String("--page-size")) {
            // --interval accepts 0 (no pause), while --page-size must be at least 1.
            const std::optional<int> number = WholeNumber(*value);
            const bool page = name == QLatin1String("--page-size");
            if (!number || (page && *number == 0))
                return Failure(
                    QStringLiteral("%1 ждёт целое число %2, а не \"%3\"")
                        .arg(name, page ? QStringLiteral("от 1") : QStringLiteral("от 0"), *value));
            (page ? options.pageSize : options.intervalSeconds) = *number;
        } else if (name == QLatin1String("--refresh")) {
            const std::optional<int> number = WholeNumber(*value);
            // WholeNumber already rejects negatives, so this bounds the share to 0–100.
            if (!number || *number > 100)
                return Failure(
                    QStringLiteral("--refresh ждёт долю в процентах от 0 до 100, а не \"%1\"")
                        .arg(*value));
            options.refreshPercent = *number;
        } else if (value && value->trimmed().isEmpty()) {
            return Failure(QStringLiteral("пустое значение у %1").arg(name));
        } else if (name == QLatin1String("--region")) {
            // Names and codes are stored trimmed, while --out below is kept exactly as given.
            options.region = value->trimmed();
        } else if (name == QLatin1String("--city")) {
            options.cities.append(value->trimmed());
        } else if (name == QLatin1String("--street")) {
            options.streets.append(value->trimmed());
        } else if (name == QLatin1String("--out")) {
            // One --out feeds both fields: the harvest folder and the comparison workbook. The
            // mode decides which one is read.
            options.outDirectory = *value;
            options.compareWorkbook = *value;
        } else if (name == QLatin1String("--run")) {
            options.runName = value->trimmed();
        } else if (name == QLatin1String("--all-streets")) {
            options.allStreets = true;
        } else if (name == QLatin1String("--no-coords")) {
            options.coordinates = false;
        } else if (name == QLatin1String("--no-passport")) {
            options.passports = false;
        } else if (name == QLatin1String("--no-card")) {
            options.cards = false;
        } else if (name == QLatin1String("--save-passports")) {
            options.savePassports = true;
        } else if (name == QLatin1String("--allow-sleep")) {
            options.allowSleep = true;
        } else if (name == QLatin1String("--resume")) {
            // The later of --resume and --repair sets continueMode, but CheckCombination rejects
            // giving both.
            continueMode = CliOptions::Mode::Resume;
        } else if (name == QLatin1String("--repair")) {
            continueMode = CliOptions::Mode::Repair;
        } else if (name == QLatin1String("--all")) {
            options.updateAll = true;
        }
    }
    // Help and version skip CheckCombination, so options that conflict but parse cleanly are
    // ignored alongside them.
    if (options.mode == CliOptions::Mode::Help || options.mode == CliOptions::Mode::Version)
        return parse;
    // Each mode assignment that follows overrides this one, which gives the precedence compare >
    // resume/repair > update > list > harvest.
    if (listGiven)
        options.mode = CliOptions::Mode::List;
    if (continueMode)
        options.mode = *continueMode;
    if (seen.contains(QStringLiteral("--update")) && !continueMode)
        options.mode = CliOptions::Mode::Update;
    if (seen.contains(QStringLiteral("--compare")))
        options.mode = CliOptions::Mode::Compare;
    // An empty result leaves the parse Ok().
    parse.error = CheckCombination(options, seen);
    return parse;
}

QString CliHelpText() {
    // The default values quoted here (interval 2, page size 100, refresh 10) match the defaults in
    // CliOptions.
    return QStringLiteral(
        "house-export-cli: выгрузка домов из реестра без окна, для серверов и запусков по "
        "расписанию.\n"
        "\n"
        "Выгрузка:\n"
        "  house-export-cli --region РЕГИОН [--city ГОРОД ...] (--street УЛИЦА ... | "
        "--all-streets) [параметры]\n"
        "\n"
        "  --region РЕГИОН     код (aoGuid) или название региона\n"
        "  --city ГОРОД        город региона, код или название; можно несколько раз;\n"
        "                      без --city: весь регион (\"Не задан\")\n"
        "  --street УЛИЦА      улица, код или название; можно несколько раз; ищется среди улиц\n"
        "                      заданных городов (без --city: среди улиц региона)\n"
        "  --all-streets       все улицы (\"Не задана\")\n"
        "  --interval СЕКУНДЫ  пауза между запросами, по умолчанию 2\n"
        "  --page-size N       домов на страницу поиска, по умолчанию 100\n"
        "  --no-coords         не загружать координаты\n"
        "  --no-passport       не загружать паспорт\n"
        "  --no-card           не загружать карточку\n"
        "  --save-passports    сохранять паспорта в json-файлы (папка json в папке --out)\n"
        "  --out ПАПКА         куда писать таблицу, книгу .xlsx, лог и паспорта;\n"
        "                      по умолчанию текущая папка\n"
        "  --allow-sleep       не запрещать компьютеру спящий режим во время выгрузки\n"
        "                      (без него выгрузка держит запрет через logind)\n"
        "\n"
        "Продолжение и догрузка (задание берётся из записи выгрузки data<число>.run):\n"
        "  house-export-cli --resume --out ПАПКА [--run data<число>] [--interval СЕКУНДЫ]\n"
        "                      продолжает последнюю незавершённую выгрузку в папке: дописывает\n"
        "                      ту же таблицу, готовые пары и дома не запрашиваются снова,\n"
        "                      прерванная пара идёт со страницы остановки, если список\n"
        "                      домов на портале не изменился; у выгрузки, прерванной при\n"
        "                      создании книги .xlsx, создаёт книгу\n"
        "  house-export-cli --repair --out ПАПКА [--run data<число>] [--interval СЕКУНДЫ]\n"
        "                      для последней завершённой выгрузки в папке запрашивает заново\n"
        "                      недостающие данные домов из списка data<число>-incomplete.txt\n"
        "                      и заменяет их строки в таблице\n"
        "  --run data<число>   какую выгрузку папки взять (по умолчанию последнюю подходящую)\n"
        "\n"
        "Обновление завершённой выгрузки (новая выгрузка того же задания):\n"
        "  house-export-cli --update --out ПАПКА [--run data<число>] [--refresh ПРОЦЕНТ]\n"
        "                   [--interval СЕКУНДЫ]\n"
        "                      листает страницы поиска, как выгрузка; дома, которых не было,\n"
        "                      загружает целиком; дома, чья запись в поиске не изменилась,\n"
        "                      переносит из прошлой таблицы без запросов; у изменившихся\n"
        "                      запрашивает паспорт и карточку заново. Перенесённые строки\n"
        "                      с датой их данных перечислены в data<число>.carried.tab.\n"
        "                      Без --run обновляется последняя завершённая выгрузка папки\n"
        "  --refresh ПРОЦЕНТ   какую долю домов прошлой выгрузки всё равно загрузить заново\n"
        "                      целиком, начиная с самых старых данных; по умолчанию 10,\n"
        "                      0 отключает, 100 делает обновление полной выгрузкой\n"
        "  --update --all      обновляет по очереди последнюю завершённую выгрузку каждого\n"
        "                      задания в папке\n"
        "\n"
        "Сравнение двух таблиц выгрузки (дом за домом, по guid дома в ссылке):\n"
        "  house-export-cli --compare СТАРАЯ.tab НОВАЯ.tab [--out КНИГА.xlsx]\n"
        "                      пишет книгу .xlsx с листами \"Сводка\", \"Новые дома\",\n"
        "                      \"Исчезнувшие дома\" и \"Изменения\" (изменённые ячейки\n"
        "                      выделены и записаны как \"старое → новое\"); по умолчанию\n"
        "                      сравнение-СТАРАЯ-НОВАЯ.xlsx рядом с новой таблицей\n"
        "\n"
        "Справочник адресов (код, табуляция, название):\n"
        "  house-export-cli --list regions\n"
        "  house-export-cli --list areas --region РЕГИОН\n"
        "  house-export-cli --list cities --region РЕГИОН\n"
        "  house-export-cli --list streets --region РЕГИОН [--city ГОРОД]\n"
        "\n"
        "Название задаётся как в списках окна (\"formalName shortName\", например \"Подольск "
        "г\")\n"
        "или одним formalName (\"Подольск\"); если название подходит к нескольким записям,\n"
        "программа перечисляет их с кодами и ничего не выгружает.\n"
        "\n"
        "Строки лога выводятся по мере работы, в том же виде, что и в окне; в конце лог\n"
        "записывается в файл log-<число>.txt. На терминале внизу видна строка хода работы.\n"
        "После ошибки запроса программа ждёт 15 секунд и продолжает сама.\n"
        "Ctrl-C (SIGINT или SIGTERM) останавливает выгрузку, как кнопка остановки в окне:\n"
        "запрос, который идёт сейчас, доводится до конца, таблица остаётся целой, лог и книга\n"
        "записываются как обычно. Второй Ctrl-C прерывает и этот запрос; книга .xlsx тогда\n"
        "не создаётся (её создаст --resume). Если таблица и книга к концу записаны целиком,\n"
        "код выхода тот же, что без Ctrl-C.\n"
        "\n"
        "Адрес портала: переменная PORTAL_ORIGIN (https://host[:port]). PORTAL_READ_TIMEOUT_MS\n"
        "сокращает время ожидания ответа (для проверок на поддельном портале).\n"
        "\n"
        "Код выхода: 0 выгрузка завершена, 1 ошибка, 3 выгрузка завершена, но есть дома\n"
        "с неполными данными или страницы поиска, не загруженные за все попытки (их догружает\n"
        "--repair), 130 прервано (Ctrl-C).\n"
        "  --help, -h          эта справка\n"
        "  --version           версия программы\n");
}

QString CliVersionText() {
    // HX_VERSION must expand to a string literal, since it is joined to the name at compile time.
    return QStringLiteral("house-export-cli " HX_VERSION);
}

std::optional<int> ReadTimeoutSetting(const QByteArray& value) {
    // An unset or empty variable gives 0, which the declaration calls the profile's own time-out.
    if (value.isEmpty())
        return 0;
    const std::optional<int> number = WholeNumber(QString::fromLatin1(value));
    // "0", signs, spaces and values beyond the int range all give no value, so the caller can tell
    // a bad setting apart from an absent one.
    if (!number || *number == 0)
        return std::nullopt;
    return number;
}
