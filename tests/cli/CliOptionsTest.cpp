// The command line: options, their defaults and combinations; the read time-out setting; name
// and code lookup in a directory list; the progress line.
#include "cli/CliOptions.h"

#include "CliTestSupport.h"
#include "cli/AddressChoice.h"
#include "cli/TerminalWindow.h"

#include <gtest/gtest.h>

namespace {

// The options in one line, so that a table row can give all of them at once.
QString Summary(const CliOptions& o) {
    // The mode's integer value picks its name here, so this array must follow the order of
    // CliOptions::Mode. For example, the ListRegions row expects "list", so Mode::List must be 1,
    // and the Update rows expect "update" at index 7.
    static const char* const kModes[] = {"harvest", "list",   "help",    "version",
                                         "resume",  "repair", "compare", "update"};
    // This array is indexed by int(o.listKind) in the same way, so its order must match the list
    // kinds. The ListStreetsOfACity row expects "streets", which puts that kind at index 3.
    static const char* const kLists[] = {"regions", "areas", "cities", "streets"};
    // Every summary begins with the mode's name. Rows that expect an error never reach Summary,
    // because the test checks parse.Ok() first.
    QString text = QString::fromLatin1(kModes[int(o.mode)]);
    // Compare returns early with only its two tables and its workbook, so no harvest field
    // appears. For example, "--compare|a.tab|c.tab" gives "compare a.tab c.tab workbook=" with an
    // empty workbook.
    if (o.mode == CliOptions::Mode::Compare)
        return text + QStringLiteral(" %1 %2 workbook=%3")
                          .arg(o.compareOld, o.compareNew, o.compareWorkbook);
    // The list kind follows the mode name, and then the code falls through to the full harvest
    // fields, as in "list regions region= cities= …".
    if (o.mode == CliOptions::Mode::List)
        text += QLatin1Char(' ') + QString::fromLatin1(kLists[int(o.listKind)]);
    // Update shows only its own settings. Bools pass through int() so they print as 0 or 1,
    // matching the "all=1" of the UpdateEveryJob row.
    if (o.mode == CliOptions::Mode::Update)
        text += QStringLiteral(" run=%1 refresh=%2 all=%3 interval=%4 out=%5")
                    .arg(o.runName)
                    .arg(o.refreshPercent)
                    .arg(int(o.updateAll))
                    .arg(o.intervalSeconds)
                    .arg(o.outDirectory);
    // Update stops here, so the harvest fields below never follow its own fields.
    if (o.mode == CliOptions::Mode::Update)
        return text;
    // Every other mode, including help, version, resume and repair, prints the whole harvest set.
    // The rows therefore also prove that these modes leave each unrelated default unchanged.
    // Cities and streets are joined with commas, so an empty list prints as nothing after "=". The
    // allow-sleep suffix appears only when the flag is set.
    return text +
           QStringLiteral(" region=%1 cities=%2 streets=%3 all=%4 interval=%5 page=%6 "
                          "coords=%7 pass=%8 card=%9 save=%10 out=%11")
               .arg(o.region, o.cities.join(QLatin1Char(',')), o.streets.join(QLatin1Char(',')))
               .arg(int(o.allStreets))
               .arg(o.intervalSeconds)
               .arg(o.pageSize)
               .arg(int(o.coordinates))
               .arg(int(o.passports))
               .arg(int(o.cards))
               .arg(int(o.savePassports))
               .arg(o.outDirectory) +
           (o.allowSleep ? QStringLiteral(" allow-sleep") : QString());
}

// One row of the parse table: a test name, every argument in one string, and what the parse must
// give.
struct ParseCase {
    const char* name;
    // Splitting on "|" lets a single argument hold spaces, as in "--out|/tmp/x y" or
    // "--street|Ленина ул".
    const char* arguments; // separated by "|"
    // A partial error text is enough: the row names only the part that identifies the refusal.
    const char* expected;  // the summary, or "error: " and a part of the error text
};

class ParseTest : public testing::TestWithParam<ParseCase> {};

// A row either parses to exactly the expected summary, or fails with an error that contains the
// given fragment.
TEST_P(ParseTest, GivesTheOptionsOrSaysWhatIsWrong) {
    const ParseCase& c = GetParam();
    const QString joined = QString::fromUtf8(c.arguments);
    // QString::split on an empty string returns one empty element, so the empty case is handled
    // separately. Without this, the NothingAtAll row would pass a single empty argument instead of
    // none.
    const QStringList arguments = joined.isEmpty() ? QStringList() : joined.split(QLatin1Char('|'));
    const CliParse parse = ParseCliArguments(arguments);
    const QString expected = QString::fromUtf8(c.expected);
    if (expected.startsWith(QStringLiteral("error: "))) {
        EXPECT_FALSE(parse.Ok());
        // mid(7) drops the seven characters of "error: ", leaving only the fragment to look for.
        // The parser's own text is printed when the fragment is absent.
        EXPECT_TRUE(parse.error.contains(expected.mid(7))) << parse.error.toStdString();
    } else {
        // If a row meant to succeed is refused, the parser's error is printed to show why.
        EXPECT_TRUE(parse.Ok()) << parse.error.toStdString();
        EXPECT_EQ(Summary(parse.options), expected);
    }
}

// This is the summary's tail when no option touches these settings. It is compared with endsWith,
// because region, cities, streets and all vary from row to row.
const char* const kDefaults = "interval=2 page=100 coords=1 pass=1 card=1 save=0 out=.";

// The lambda at the end names each generated test after its row, so row names must be unique and
// use only letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ParseTest,
    testing::Values(
        ParseCase{"RegionAndAllStreetsTakeTheWindowsDefaults", "--region|77|--all-streets",
                  "harvest region=77 cities= streets= all=1 interval=2 page=100 coords=1 pass=1 "
                  "card=1 save=0 out=."},
        ParseCase{"EveryOptionWithItsValue",
                  "--region=Тестовая обл|--city|Первомайск|--city=Лесной|--street|Ленина ул|"
                  "--street|Мира|--interval|0|--page-size=250|--no-coords|--no-passport|"
                  "--no-card|--save-passports|--out|/tmp/x y",
                  "harvest region=Тестовая обл cities=Первомайск,Лесной streets=Ленина ул,Мира "
                  "all=0 interval=0 page=250 coords=0 pass=0 card=0 save=1 out=/tmp/x y"},
        ParseCase{"AllowSleepForAHarvest", "--region|77|--all-streets|--allow-sleep",
                  "harvest region=77 cities= streets= all=1 interval=2 page=100 coords=1 pass=1 "
                  "card=1 save=0 out=. allow-sleep"},
        ParseCase{"AllowSleepForAResume", "--resume|--out|d|--allow-sleep",
                  "resume region= cities= streets= all=0 interval=2 page=100 coords=1 pass=1 "
                  "card=1 save=0 out=d allow-sleep"},
        ParseCase{"AllowSleepIsNoListOption", "--list|regions|--allow-sleep",
                  "error: --allow-sleep не сочетается с --list"},
        ParseCase{"NamesAreTrimmed", "--region|  Тестовая  |--all-streets",
                  "harvest region=Тестовая cities= streets= all=1 interval=2 page=100 coords=1 "
                  "pass=1 card=1 save=0 out=."},
        ParseCase{"HelpWinsOverEverythingElse", "--region|77|--help",
                  "help region=77 cities= "
                  "streets= all=0 interval=2 page=100 coords=1 pass=1 card=1 save=0 out=."},
        ParseCase{"ShortHelp", "-h",
                  "help region= cities= streets= all=0 interval=2 page=100 "
                  "coords=1 pass=1 card=1 save=0 out=."},
        ParseCase{"Version", "--version",
                  "version region= cities= streets= all=0 interval=2 page=100 coords=1 pass=1 "
                  "card=1 save=0 out=."},
        ParseCase{"HelpWinsOverVersion", "--version|--help",
                  "help region= cities= streets= all=0 interval=2 page=100 coords=1 pass=1 "
                  "card=1 save=0 out=."},
        ParseCase{"ResumeTakesTheFolderAndTheInterval", "--resume|--out|/tmp/r|--interval=5",
                  "resume region= cities= streets= all=0 interval=5 page=100 coords=1 pass=1 "
                  "card=1 save=0 out=/tmp/r"},
        ParseCase{"RepairAlone", "--repair",
                  "repair region= cities= streets= all=0 interval=2 page=100 coords=1 pass=1 "
                  "card=1 save=0 out=."},
        ParseCase{"ResumeRefusesASelection", "--resume|--region|77",
                  "error: --region не сочетается с --resume: задание берётся из записи выгрузки"},
        ParseCase{"ResumeRefusesAnOption", "--repair|--no-card",
                  "error: --no-card не сочетается с --repair"},
        ParseCase{"ResumeOrRepair", "--resume|--repair",
                  "error: --resume не сочетается с --repair"},
        ParseCase{"RunWithoutResumeOrRepair", "--region|7|--all-streets|--run|data1",
                  "error: --run сочетается только с --resume, --repair и --update"},
        ParseCase{"UpdateTakesTheDefaultRefresh", "--update|--out|d",
                  "update run= refresh=10 all=0 interval=2 out=d"},
        ParseCase{"UpdateOfANamedRunWithItsRefresh",
                  "--update|--run|data12|--refresh=0|--interval|0",
                  "update run=data12 refresh=0 all=0 interval=0 out=."},
        ParseCase{"UpdateEveryJob", "--update|--all|--refresh|100",
                  "update run= refresh=100 all=1 interval=2 out=."},
        ParseCase{"RefreshAboveAHundred", "--update|--refresh|101",
                  "error: --refresh ждёт долю в процентах от 0 до 100, а не \"101\""},
        ParseCase{"RefreshWithoutUpdate", "--region|7|--all-streets|--refresh|5",
                  "error: --refresh сочетается только с --update"},
        ParseCase{"AllWithoutUpdate", "--resume|--all",
                  "error: --all сочетается только с --update"},
        ParseCase{"UpdateRefusesASelection", "--update|--region|77",
                  "error: --region не сочетается с --update: задание берётся из записи выгрузки"},
        ParseCase{"UpdateAllOrOneRun", "--update|--all|--run|data1",
                  "error: --all не сочетается с --run"},
        ParseCase{"UpdateIsNotResumed", "--resume|--update",
                  "error: --resume не сочетается с --update"},
        ParseCase{"ListRegions", "--list|regions",
                  "list regions region= cities= streets= all=0 "
                  "interval=2 page=100 coords=1 pass=1 card=1 save=0 out=."},
        ParseCase{"ListStreetsOfACity", "--list|streets|--region|77|--city|Первомайск",
                  "list streets region=77 cities=Первомайск streets= all=0 interval=2 page=100 "
                  "coords=1 pass=1 card=1 save=0 out=."},
        ParseCase{"CompareTwoTablesIntoAWorkbook", "--compare|a b.tab|c.tab|--out=d.xlsx",
                  "compare a b.tab c.tab workbook=d.xlsx"},
        ParseCase{"CompareWithTheDefaultWorkbook", "--compare|a.tab|c.tab",
                  "compare a.tab c.tab workbook="},
        ParseCase{"CompareNeedsTwoTables", "--compare|a.tab",
                  "error: после --compare нужны две таблицы"},
        ParseCase{"CompareRefusesAHarvestOption", "--compare|a.tab|c.tab|--region|7",
                  "error: --region не сочетается с --compare"},
        ParseCase{"NothingAtAll", "", "error: не задан регион"},
        ParseCase{"NoStreets", "--region|77", "error: укажите --street или --all-streets"},
        ParseCase{"StreetsTwice", "--region|77|--street|a|--all-streets",
                  "error: --all-streets не сочетается с --street"},
        ParseCase{"UnknownOption", "--region|77|--all-streets|--fast",
                  "error: неизвестный параметр --fast"},
        ParseCase{"StrayArgument", "--region|77|--all-streets|extra",
                  "error: лишний аргумент \"extra\""},
        ParseCase{"MissingValue", "--all-streets|--region", "error: после --region нужно значение"},
        ParseCase{"EmptyName", "--region=|--all-streets", "error: пустое значение у --region"},
        ParseCase{"RegionTwice", "--region|1|--region|2|--all-streets",
                  "error: --region задан дважды"},
        ParseCase{"NegativeInterval", "--region|7|--all-streets|--interval|-1",
                  "error: --interval ждёт целое число от 0"},
        ParseCase{"FractionalInterval", "--region|7|--all-streets|--interval|1.5",
                  "error: --interval ждёт целое число от 0"},
        ParseCase{"HugeInterval", "--region|7|--all-streets|--interval|2147483648",
                  "error: --interval ждёт целое число"},
        ParseCase{"PageSizeZero", "--region|7|--all-streets|--page-size|0",
                  "error: --page-size ждёт целое число от 1"},
        ParseCase{"FlagWithValue", "--region|7|--all-streets|--no-card=1",
                  "error: --no-card не принимает значения"},
        ParseCase{"ListOfSomethingElse", "--list|houses", "error: --list принимает regions"},
        ParseCase{"ListWithoutRegion", "--list|cities", "error: требуют --region"},
        ParseCase{"ListRegionsWithRegion", "--list|regions|--region|7",
                  "error: --list regions не принимает --region"},
        ParseCase{"ListWithHarvestOption", "--list|cities|--region|7|--interval|0",
                  "error: --interval не сочетается с --list"},
        ParseCase{"ListCitiesWithCity", "--list|cities|--region|7|--city|a",
                  "error: --city сочетается только с --list streets"},
        ParseCase{"ListStreetsOfTwoCities", "--list|streets|--region|7|--city|a|--city|b",
                  "error: не больше одного --city"}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// The region and the streets are required, so they are given here; only the remaining settings are
// checked against their defaults.
TEST(CliOptionsTest, DefaultsAreTheWindowsDefaults) {
    const CliParse parse = ParseCliArguments(
        {QStringLiteral("--region"), QStringLiteral("7"), QStringLiteral("--all-streets")});
    // Because the summary must end exactly at "out=.", this also shows that allow-sleep is off by
    // default; its suffix would otherwise follow.
    EXPECT_TRUE(Summary(parse.options).endsWith(QString::fromLatin1(kDefaults)));
}

TEST(CliOptionsTest, HelpNamesEveryOption) {
    // Only the presence of each word in the help text is checked, not what the help says about it.
    const QString help = CliHelpText();
    // The list holds options, two environment variable names and one number, each looked for as
    // plain text.
    for (const char* option :
         {"--region", "--city", "--street", "--all-streets", "--interval", "--page-size",
          "--no-coords", "--no-passport", "--no-card", "--save-passports", "--out", "--list",
          "--help", "--version", "--compare", "PORTAL_ORIGIN", "PORTAL_READ_TIMEOUT_MS", "130"})
        EXPECT_TRUE(help.contains(QString::fromLatin1(option))) << option;
}

// ReadTimeoutSetting returns an optional integer: a value for accepted text and std::nullopt for
// refused text.
TEST(CliOptionsTest, ReadTimeoutSetting) {
    // Empty input is accepted and gives 0, which is distinct from the refused inputs below.
    EXPECT_EQ(ReadTimeoutSetting(""), 0);
    EXPECT_EQ(ReadTimeoutSetting("250"), 250);
    // 2147483647 is the largest int and is still accepted; 2147483648 is in the refused list, so
    // the value is bounded to int range.
    EXPECT_EQ(ReadTimeoutSetting("2147483647"), 2147483647);
    // Each of these is refused: zero, a negative number, a unit suffix, and a leading space (so
    // the text is not trimmed), along with one past the int maximum.
    for (const char* bad : {"0", "-5", "1s", " 250", "2147483648"})
        EXPECT_EQ(ReadTimeoutSetting(bad), std::nullopt) << bad;
}

// One lookup row: the text given by the user, and the code that must be chosen or the error
// fragment expected.
struct ChoiceCase {
    const char* name;
    const char* given;
    const char* expected; // the code chosen, or "error: " and a part of the error text
};

class ChooseEntryTest : public testing::TestWithParam<ChoiceCase> {};

// Two cities' streets in one list, as a street lookup over two cities sees them.
const std::vector<DirectoryEntry> kEntries = {
    {QStringLiteral("Ленина ул"), QStringLiteral("aaaa-1")},
    {QStringLiteral("Мира пр-кт"), QStringLiteral("bbbb-2")},
    {QStringLiteral("Ленина ул"), QStringLiteral("cccc-3")},
    {QStringLiteral("Нижний Новгород г"), QStringLiteral("dddd-4")},
    {QStringLiteral("Нижний Новгород г"), QStringLiteral("dddd-4")},
    {QStringLiteral("Ленина пер"), QStringLiteral("eeee-5")},
    {QStringLiteral("eeee-5 ул"), QStringLiteral("ffff-6")},
};

// The test name states the search order: a code match first, then the whole text, then the name
// without its trailing type word.
TEST_P(ChooseEntryTest, FindsByCodeThenWholeTextThenFormalName) {
    const ChoiceCase& c = GetParam();
    // The third argument is the word for the kind of entry. The expected errors show it just
    // before the quoted name the user gave.
    const AddressChoice choice =
        ChooseEntry(kEntries, QString::fromUtf8(c.given), QStringLiteral("улица"));
    const QString expected = QString::fromUtf8(c.expected);
    if (expected.startsWith(QStringLiteral("error: "))) {
        // A failed choice must carry an error, and that error must contain the row's fragment
        // after "error: ".
        EXPECT_FALSE(choice.Ok());
        EXPECT_TRUE(choice.error.contains(expected.mid(7))) << choice.error.toStdString();
    } else {
        EXPECT_TRUE(choice.Ok()) << choice.error.toStdString();
        // Only the code is compared, because entries with equal text differ only by their code.
        EXPECT_EQ(choice.entry.code, expected);
    }
}

// CodeBeforeName: "eeee-5" is the code of "Ленина пер" and also begins the text "eeee-5 ул", and
// the code match wins, giving eeee-5, not ffff-6. SameCodeTwiceIsOneEntry: the two identical
// dddd-4 entries count as one, so there is no ambiguity. WholeTextBeforeFormalName: "Ленина пер"
// matches one whole text, although "Ленина" alone matches three names. Ambiguity errors list each
// candidate as two spaces, its code, a tab, then its text. PartOfAName: a mere prefix such as
// "Нижний" matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Names, ChooseEntryTest,
    testing::Values(ChoiceCase{"Code", "bbbb-2", "bbbb-2"},
                    ChoiceCase{"CodeInOtherLetterCase", "BBBB-2", "bbbb-2"},
                    ChoiceCase{"CodeBeforeName", "eeee-5", "eeee-5"},
                    ChoiceCase{"WholeText", "Мира пр-кт", "bbbb-2"},
                    ChoiceCase{"FormalNameAlone", "Мира", "bbbb-2"},
                    ChoiceCase{"LetterCaseOfNames", "мИРА", "bbbb-2"},
                    ChoiceCase{"FormalNameWithASpace", "Нижний Новгород", "dddd-4"},
                    ChoiceCase{"SameCodeTwiceIsOneEntry", "Нижний Новгород г", "dddd-4"},
                    ChoiceCase{"WholeTextBeforeFormalName", "Ленина пер", "eeee-5"},
                    ChoiceCase{"AmbiguousWholeText", "Ленина ул",
                               "error: улица \"Ленина ул\": подходят несколько записей, укажите "
                               "код:\n  aaaa-1\tЛенина ул\n  cccc-3\tЛенина ул"},
                    ChoiceCase{"AmbiguousFormalName", "Ленина", "error: \n  eeee-5\tЛенина пер"},
                    ChoiceCase{"PartOfAName", "Нижний",
                               "error: в справочнике портала нет: улица "
                               "\"Нижний\""},
                    ChoiceCase{"Nothing", "Садовая", "error: нет: улица \"Садовая\""}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST(CliOptionsTest, ListingLineIsCodeTabText) {
    // The code comes first, then a tab, then the text, the same layout the ambiguity errors use
    // for their candidates.
    EXPECT_EQ(ListingLine({QStringLiteral("Мира пр-кт"), QStringLiteral("b-2")}),
              QStringLiteral("b-2\tМира пр-кт"));
}

TEST(CliOptionsTest, ProgressLineClampsAsAProgressBar) {
    // The arguments are the house total, the current house, the pair total and the current pair,
    // printed unchanged when they lie within range.
    EXPECT_EQ(ProgressLine(120, 45, 3, 1), QStringLiteral("Дом 45 из 120, пара 1 из 3"));
    // Each current value is clamped to its total: house 130 of 120 shows 120, and pair 4 of 3
    // shows 3.
    EXPECT_EQ(ProgressLine(120, 130, 3, 4), QStringLiteral("Дом 120 из 120, пара 3 из 3"));
    // A negative total is shown as 0, and the current house 5 is then clamped to that total of 0.
    EXPECT_EQ(ProgressLine(-1, 5, 0, 0), QStringLiteral("Дом 0 из 0, пара 0 из 0"));
}

} // namespace
