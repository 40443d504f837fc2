// The recording CSV: what its writer puts on disk (header, number format whatever the locale, whole
// lines) and what its reader accepts, refuses and drops.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "RecordTestSupport.h"
#include "StateFixture.h"
#include "acquisition/DerivedSettings.h"
#include "files/Export.h"
#include "files/RecordingCsv.h"
#include "measure/Sweep.h"

namespace vireo::test {
namespace {

StreamLayout TwoChannels() {
    StreamLayout layout;
    layout.columns = {{"CH.A", "V"}, {"CH.B", "V"}};
    layout.sampleInterval = 0.02;
    layout.startTime = "2027-01-04T17:05:09+01:00";
    layout.settings = "TIME A 1S/div (roll); CH.A 5V/div AC";
    return layout;
}

SampleChunk Rows(std::initializer_list<std::array<double, 3>> rows) {
    SampleChunk chunk;
    for (const auto& row : rows) {
        chunk.times.push_back(row[0]);
        chunk.values.push_back(row[1]);
        chunk.values.push_back(row[2]);
    }
    return chunk;
}

// A locale whose numbers have "," decimals; built into a folder of the test's when the machine
// has none installed.
class CommaLocale {
public:
    CommaLocale() {
        if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return;
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + folder_.path() + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return;
        setenv("LOCPATH", folder_.path().c_str(), 1);
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    ~CommaLocale() {
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
    }
    bool Active() const { return std::localeconv()->decimal_point[0] == ','; }

private:
    TempFolder folder_;
};

TEST(RecordingCsvWriter, WritesHeaderRowsAndNotesInWholeLinesWithPointDecimalsInAnyLocale) {
    CommaLocale comma;
    if (!comma.Active()) GTEST_SKIP() << "no locale with comma decimals can be made here";
    TempFolder folder;
    CsvRecordingWriter writer(folder / "r.csv", ExistingFile::Refuse);
    std::string error;
    ASSERT_TRUE(writer.Begin(TwoChannels(), error)) << error;
    const double nan = std::nan("");
    ASSERT_TRUE(writer.Write(Rows({{0.0, 0.125, -0.5}, {0.02, 1.5e-3, nan}}), error)) << error;
    ASSERT_TRUE(writer.NoteSettingsAt(0.03, "TIME A 2S/div\nsecond line", error));
    ASSERT_TRUE(writer.NoteDroppedAt(0.04, 120, error));
    ASSERT_TRUE(writer.Write(Rows({{12.34, 1234567.0, -0.0}}), error)) << error;
    ASSERT_TRUE(writer.Finish(error)) << error;
    EXPECT_EQ(ReadBytes(folder / "r.csv"),
              "# Vireo recording\n"
              "# start: 2027-01-04T17:05:09+01:00\n"
              "# settings: TIME A 1S/div (roll); CH.A 5V/div AC\n"
              "time (s),CH.A (V),CH.B (V)\n"
              "0,0.125,-0.5\n"
              "0.02,0.0015,\n"
              "# settings at 0.03 s: TIME A 2S/div second line\n"
              "# dropped 120 rows at 0.04 s\n"
              "12.34,1.23457e+06,-0\n");
    EXPECT_EQ(writer.RowsWritten(), 3);
    EXPECT_EQ(writer.BytesWritten(), static_cast<int64_t>(ReadBytes(folder / "r.csv").size()));
}

TEST(RecordingCsvWriter, NeverWritesOverAFileUnlessTold) {
    TempFolder folder;
    WriteBytes(folder / "old.csv", "precious\n");
    std::string error;
    CsvRecordingWriter refused(folder / "old.csv", ExistingFile::Refuse);
    EXPECT_FALSE(refused.Begin(TwoChannels(), error));
    EXPECT_NE(error.find("exists already"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(folder / "old.csv"), "precious\n");

    CsvRecordingWriter replacing(folder / "old.csv", ExistingFile::Replace);
    ASSERT_TRUE(replacing.Begin(TwoChannels(), error)) << error;
    ASSERT_TRUE(replacing.Finish(error));
    EXPECT_EQ(ReadBytes(folder / "old.csv").rfind("# Vireo recording\n", 0), 0u);

    CsvRecordingWriter nowhere(folder / "no-folder/r.csv", ExistingFile::Refuse);
    EXPECT_FALSE(nowhere.Begin(TwoChannels(), error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

TEST(RecordingCsvReader, ReadsBackWhatWasWritten) {
    TempFolder folder;
    CsvRecordingWriter writer(folder / "r.csv", ExistingFile::Refuse);
    std::string error;
    ASSERT_TRUE(writer.Begin(TwoChannels(), error));
    SampleChunk rows;
    for (int i = 0; i < 100; ++i) {
        rows.times.push_back(7.25 + i * 0.02);
        rows.values.push_back(i * 0.001);
        rows.values.push_back(i % 3 == 0 ? std::nan("") : -i * 0.5);
    }
    ASSERT_TRUE(writer.Write(rows, error));
    ASSERT_TRUE(writer.NoteDroppedAt(9.25, 7, error));
    ASSERT_TRUE(writer.NoteSettingsAt(9.26, "other", error));
    ASSERT_TRUE(writer.Finish(error));

    RecordingCsv read;
    FileProblem problem;
    ASSERT_TRUE(ReadRecordingCsv(folder / "r.csv", read, problem)) << DescribeProblem(problem);
    EXPECT_EQ(read.layout.startTime, "2027-01-04T17:05:09+01:00");
    EXPECT_EQ(read.layout.settings, TwoChannels().settings);
    ASSERT_EQ(read.layout.columns.size(), 2u);
    EXPECT_EQ(read.layout.columns[1].name, "CH.B");
    EXPECT_EQ(read.layout.columns[1].unit, "V");
    EXPECT_NEAR(read.layout.sampleInterval, 0.02, 1e-12);
    EXPECT_EQ(read.droppedRows, 7);
    EXPECT_EQ(read.settingsChanges, std::vector<double>{9.26});
    ASSERT_EQ(read.rows.Rows(), 100u);
    for (size_t i = 0; i < 100; ++i) {
        EXPECT_NEAR(read.rows.times[i], 7.25 + static_cast<double>(i) * 0.02, 1e-9);
        EXPECT_EQ(read.rows.values[2 * i], ExportedVolts(static_cast<double>(i) * 0.001));
        if (i % 3 == 0)
            EXPECT_TRUE(std::isnan(read.rows.values[2 * i + 1]));
        else
            EXPECT_EQ(read.rows.values[2 * i + 1], -static_cast<double>(i) * 0.5);
    }
}

struct BadFile {
    const char* description;
    const char* text;
    int32_t line;
    const char* reason;  // a part of the reason
};

TEST(RecordingCsvReader, NamesTheFirstBadLine) {
    const BadFile cases[] = {
        {"empty", "", 0, "empty"},
        {"comments only", "# Vireo recording\n", 0, "no header"},
        {"not a header", "# Vireo recording\nhello,world\n", 2, "header line"},
        {"too few fields", "time (s),CH.A (V),CH.B (V)\n0,1,2\n0.1,1\n", 3,
         "2 fields where the header names 3"},
        {"too many fields", "time (s),CH.A (V)\n0,1,2\n", 2, "3 fields"},
        {"a word for a value", "time (s),CH.A (V)\n0,1\n1,abc\n", 3, "\"abc\" in column 2 is not a number"},
        {"comma decimals", "time (s),CH.A (V)\n0,1\n1,0,5\n", 3, "3 fields"},
        {"no time", "time (s),CH.A (V)\n,1\n", 2, "time \"\" is not a number"},
        {"not finite", "time (s),CH.A (V)\n0,inf\n", 2, "not a number"},
        {"blank line between rows", "time (s),CH.A (V)\n0,1\n\n1,1\n", 3, "empty line"},
        {"a second header", "time (s),CH.A (V)\n0,1\ntime (s),CH.A (V)\n", 3, "not a number"},
        {"a bad note of dropped rows", "time (s),CH.A (V)\n0,1\n# dropped many rows at 3 s\n", 3,
         "dropped rows"},
        {"a settings note without time", "time (s),CH.A (V)\n# settings at soon s: x\n", 2, "settings note"},
    };
    for (const BadFile& bad : cases) {
        SCOPED_TRACE(bad.description);
        RecordingCsv read;
        FileProblem problem;
        EXPECT_FALSE(ParseRecordingCsv(bad.text, read, problem));
        EXPECT_EQ(problem.line, bad.line);
        EXPECT_NE(problem.reason.find(bad.reason), std::string::npos) << problem.reason;
    }
}

TEST(RecordingCsvReader, DropsALastLineCutShortAndTakesBlankLinesAtTheEnd) {
    RecordingCsv read;
    FileProblem problem;
    ASSERT_TRUE(ParseRecordingCsv("time (s),CH.A (V)\n0,1\n0.5,2\n1,0.00", read, problem))
        << DescribeProblem(problem);
    EXPECT_EQ(read.rows.times, (std::vector<double>{0.0, 0.5}));
    EXPECT_EQ(read.layout.sampleInterval, 0.5);
    ASSERT_TRUE(ParseRecordingCsv("time (s),CH.A (V)\r\n0,1\r\n\n\n", read, problem))
        << DescribeProblem(problem);
    EXPECT_EQ(read.rows.Rows(), 1u);
    EXPECT_EQ(read.layout.sampleInterval, 0.0);  // one row has no spacing
    ASSERT_TRUE(ParseRecordingCsv("time (s),CH.A (V)\n0,1\n1,1\n5,1\n", read, problem));
    EXPECT_EQ(read.layout.sampleInterval, 0.0);  // a gap: not even
}

class SweepExportReading : public StateTest {};

TEST_F(SweepExportReading, ReadsTheProgramsOwnCsvExport) {
    s.showB = 1;
    DeriveSettings();
    for (int i = 0; i < RAW_BUFFER_SIZE; ++i) {
        s.rawSamplesA[static_cast<size_t>(i)] = (i * 7) % 256;
        s.rawSamplesB[static_cast<size_t>(i)] = 255 - (i * 3) % 256;
    }
    const Sweep sweep = SweepOf(s);
    RecordingCsv read;
    FileProblem problem;
    ASSERT_TRUE(ParseRecordingCsv(SweepCsv(sweep), read, problem)) << DescribeProblem(problem);
    ASSERT_EQ(read.layout.columns.size(), 2u);
    ASSERT_EQ(read.rows.Rows(), static_cast<size_t>(SAMPLES_PER_SCREEN));
    EXPECT_NEAR(read.layout.sampleInterval, sweep.sampleTime, sweep.sampleTime * 1e-6);
    for (size_t i = 0; i < read.rows.Rows(); ++i) {
        EXPECT_EQ(read.rows.values[2 * i], ExportedVolts(sweep.a.Volts(sweep.a.levels[i])));
        EXPECT_EQ(read.rows.values[2 * i + 1], ExportedVolts(sweep.b.Volts(sweep.b.levels[i])));
    }
}

}  // namespace
}  // namespace vireo::test
