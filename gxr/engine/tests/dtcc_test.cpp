// Initialisation, the diagnostic record and status translation.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api_fixture.hpp"

namespace gxr_test {
namespace {

// Runs without a fixture: translation and the last-status record work with the engine
// uninitialised.
TEST(DtccTranslation, DiagnosticServiceTranslatesEngineStatus) {
    const struct {
        int engineStatus;
        int expected;
    } cases[] = {{0x0, GXR_OK},
                 {0x1, GXR_DTCC_WARNING},
                 {0x4, GXR_DTCC_WARNING},
                 {0x5, GXR_DTCC_WARNING},
                 {0x2, GXR_DTCC_ERROR},
                 {0x8, GXR_DTCC_ERROR},
                 {0x10, GXR_DTCC_UNSPECIFIED},
                 {0x40, GXR_DTCC_UNSPECIFIED},
                 {0x100, GXR_DTCC_INTERNAL},
                 {0x800, GXR_DTCC_INTERNAL},
                 {0x1000, GXR_DTCC_LOOKUP},
                 {0x2000, GXR_DTCC_LOOKUP},
                 {0x2001, GXR_DTCC_LOOKUP},
                 {0x102, GXR_DTCC_INTERNAL},
                 {0x1A, GXR_DTCC_ERROR}};
    for (const auto& c : cases) {
        int value = c.engineStatus;
        EXPECT_EQ(GXR_DtccDiagnosticService(GXR_DIAG_TRANSLATE, &value), c.expected)
            << std::hex << c.engineStatus;
        // Each TRANSLATE also records its input, so FETCH returns the engine status just
        // translated.
        int last = -1;
        EXPECT_EQ(GXR_DtccDiagnosticService(GXR_DIAG_FETCH, &last), GXR_OK);
        EXPECT_EQ(last, c.engineStatus);
    }
    int value = 0x44;
    // STORE sets the recorded status directly, without translating it.
    EXPECT_EQ(GXR_DtccDiagnosticService(GXR_DIAG_STORE, &value), GXR_OK);
    int last = 0;
    GXR_DtccDiagnosticService(GXR_DIAG_FETCH, &last);
    EXPECT_EQ(last, 0x44);
    // 11 is no known action.
    EXPECT_EQ(GXR_DtccDiagnosticService(11, &value), GXR_INVALID_FLAG);
    EXPECT_EQ(GXR_DtccDiagnosticService(GXR_DIAG_FETCH, nullptr), GXR_NULL_POINTER);
}

TEST_F(ApiTest, GeotransErrorGetNeedsAnInitialisedEngineAndADirection) {
    // Before initialisation every direction answers -1; afterwards only 0 and 1 are accepted.
    EXPECT_EQ(GXR_GeotransErrorGet(0), -1);
    ASSERT_EQ(initialise(), GXR_OK);
    EXPECT_EQ(GXR_GeotransErrorGet(0), GXR_OK);
    EXPECT_EQ(GXR_GeotransErrorGet(2), -1);
    EXPECT_EQ(GXR_GeotransErrorGet(-1), -1);
}

// The side statuses of real failed conversions, as GXR_GeotransErrorGet words them.
TEST_F(ApiTest, GeotransErrorGetTranslatesTheSideStatus) {
    ASSERT_EQ(initialise(), GXR_OK);
    // Each point is zero-initialised; utmZone0 keeps zone 0 from that.
    GxrGridPoint badMgrs{}, utmZone0{}, badUps{};
    badUps.hemisphere = 'X';
    badUps.easting = badUps.northing = 2000000;
    // snprintf bounds the copy by the field's size and terminates it.
    std::snprintf(badMgrs.mgrs, sizeof badMgrs.mgrs, "%s", "XYZ");
    utmZone0.easting = 500000;
    utmZone0.northing = 4000000;
    utmZone0.hemisphere = 'N';
    const GxrPoint3 north85 = geodetic(85, 10);
    // input and output are the side statuses GXR_GeotransErrorGet(0) and (1) must give after the
    // conversion.
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        const void* point;
        int input, output;
    } cases[] = {
        {"latitude beyond UTM", "GD", "UT", &north85, GXR_OK, GXR_BAD_LATITUDE},
        {"invalid MGRS", "MG", "GD", &badMgrs, GXR_BAD_MGRS, GXR_OK},
        {"UTM zone 0", "UT", "GD", &utmZone0, GXR_BAD_ZONE, GXR_OK},
        {"UPS hemisphere", "UP", "GD", &badUps, GXR_BAD_HEMISPHERE, GXR_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GxrPointArray result{};
        // Each conversion fails as a whole with GXR_DTCC_ERROR; the side statuses tell which side
        // failed.
        EXPECT_EQ(GXR_CoordinatesConvert("WGE", "WGE", c.from, c.to, nullptr, nullptr, 1, c.point, &result,
                                         &diagnostic_),
                  GXR_DTCC_ERROR);
        EXPECT_EQ(GXR_GeotransErrorGet(0), c.input);
        EXPECT_EQ(GXR_GeotransErrorGet(1), c.output);
        GXR_PtrFree(&result.points);
    }
    // The hemisphere shares its bit with the Lambert parallels; the text keeps
    // GEOTRANS's own words for it.
    EXPECT_STREQ(diagnostic_.inputText, "Input UPS:\rInvalid Hemisphere");
    // A datum-area warning (side bit 0x8) is no row of the table: it takes the
    // service's translation of the same number.
    const GxrPoint3 paris = geodetic(48.85, 2.35);
    GxrPointArray result{};
    EXPECT_EQ(GXR_CoordinatesConvert("WGE", "NAS-C", "GD", "GD", nullptr, nullptr, 1, &paris, &result,
                                     &diagnostic_),
              GXR_OK);
    EXPECT_EQ(diagnostic_.outputStatus, 0x8);
    // Gives GXR_DTCC_ERROR, the same result the translation table above gives for 0x8.
    EXPECT_EQ(GXR_GeotransErrorGet(1), GXR_DTCC_ERROR);
    GXR_PtrFree(&result.points);
}

TEST_F(ApiTest, DiagnosticRecordTexts) {
    // Before initialisation the record cannot be filled.
    EXPECT_EQ(GXR_DtccDiagnosticGet(0, &diagnostic_), GXR_DTCC_UNSPECIFIED); // not initialised yet
    ASSERT_EQ(initialise(), GXR_OK);
    ASSERT_EQ(GXR_DtccDiagnosticGet(0, &diagnostic_), GXR_OK);
    EXPECT_STREQ(diagnostic_.engineText, " dtcc - No errors or warnings\n");
    // 0x3FFF sets every bit; the joined messages start with the first two bits' texts, each ended
    // by \r, and are cut to 129 characters.
    ASSERT_EQ(GXR_DtccDiagnosticGet(0x3FFF, &diagnostic_), GXR_OK);
    EXPECT_EQ(diagnostic_.engineStatus, 0x3FFF);
    EXPECT_EQ(std::strlen(diagnostic_.engineText), 129u); // cut to the field
    EXPECT_EQ(std::string(diagnostic_.engineText).rfind("Input warning\rInput error\r", 0), 0u);

    const GxrPoint3 north85 = geodetic(85, 10);
    GxrPointArray result{};
    // The failure is on the output side only: engine status 0, output status 0x40 with its text,
    // input text empty.
    GXR_CoordinatesConvert("WGE", "WGE", "GD", "UT", nullptr, nullptr, 1, &north85, &result, &diagnostic_);
    EXPECT_EQ(diagnostic_.engineStatus, 0);
    EXPECT_EQ(diagnostic_.outputStatus, 0x40);
    EXPECT_STREQ(diagnostic_.outputText, "Output UTM:\rLatitude out of range");
    EXPECT_STREQ(diagnostic_.inputText, "");
    GXR_PtrFree(&result.points);
}

// First initialisation copies the three tables byte for byte into the user directory and places
// the geoid grid there. The data variables point at the user directory, while GEOID_DATA points at
// the master directory.
TEST_F(ApiTest, FirstInitialisationCopiesTheTablesAndLinksTheGeoid) {
    ASSERT_EQ(initialise(), GXR_OK);
    for (const char* name : {"3_param.dat", "7_param.dat", "ellips.dat"})
        EXPECT_EQ(slurp(user_ / name), slurp(fs::path(master_) / name)) << name;
    EXPECT_TRUE(fs::exists(user_ / "egm96.grd"));
    EXPECT_STREQ(std::getenv("DATUM_DATA"), user_.c_str());
    EXPECT_STREQ(std::getenv("ELLIPSOID_DATA"), user_.c_str());
    EXPECT_STREQ(std::getenv("GEOID_DATA"), master_.c_str());
    EXPECT_EQ(diagnostic_.engineStatus, 0);
}

TEST_F(ApiTest, PresentTablesAreKeptWithoutRefresh) {
    // All three tables are already present, with 3_param.dat dated an hour back.
    fs::copy_file(fs::path(master_) / "7_param.dat", user_ / "7_param.dat");
    fs::copy_file(fs::path(master_) / "ellips.dat", user_ / "ellips.dat");
    fs::copy_file(fs::path(master_) / "3_param.dat", user_ / "3_param.dat");
    fs::last_write_time(user_ / "3_param.dat", fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto before = fs::last_write_time(user_ / "3_param.dat");
    ASSERT_EQ(initialise(), GXR_OK);
    // An unchanged date shows that initialisation did not rewrite a present table.
    EXPECT_EQ(fs::last_write_time(user_ / "3_param.dat"), before);
}

TEST_F(ApiTest, DatumRefreshCopiesBothDatumTablesButNotTheEllipsoids) {
    for (const char* name : {"3_param.dat", "7_param.dat", "ellips.dat"})
        fs::copy_file(fs::path(master_) / name, user_ / name);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : {"3_param.dat", "7_param.dat", "ellips.dat"})
        fs::last_write_time(user_ / name, old);
    // A refresh rewrites both datum tables; the ellipsoid table keeps its old date.
    ASSERT_EQ(GXR_DtccInitialize(GXR_DTCC_REFRESH, 6, &diagnostic_), GXR_OK);
    EXPECT_GT(fs::last_write_time(user_ / "3_param.dat"), old);
    EXPECT_GT(fs::last_write_time(user_ / "7_param.dat"), old);
    EXPECT_EQ(fs::last_write_time(user_ / "ellips.dat"), old);
}

// A failed initialisation leaves nothing half done behind: once its cause
// is mended, the next call initialises; after a success nothing more is done.
TEST_F(ApiTest, FailedInitialisationIsRetriedAndASuccessfulOneIsNot) {
    unsetenv("USER_DATA");
    // Without USER_DATA there is nowhere to copy the tables.
    EXPECT_EQ(initialise(), GXR_ENV_ERROR);
    setenv("USER_DATA", user_.c_str(), 1);
    setenv("GXR_DATA_DIR", (user_ / "nowhere").c_str(), 1);
    // A missing data directory fails before any table is written.
    EXPECT_EQ(initialise(), GXR_SOURCE_NOT_FOUND);
    EXPECT_FALSE(fs::exists(user_ / "3_param.dat"));
    setenv("GXR_DATA_DIR", master_.c_str(), 1);
    ASSERT_EQ(initialise(), GXR_OK);
    EXPECT_EQ(slurp(user_ / "3_param.dat"), slurp(fs::path(master_) / "3_param.dat"));
    EXPECT_STREQ(std::getenv("GEOID_DATA"), master_.c_str());
    // Frees only the count entries, unlike release in the datum tests.
    GxrCoordSysList list{};
    ASSERT_EQ(GXR_CoordinateSystemListGet(&list, &diagnostic_), GXR_OK);
    for (int i = 0; i < list.count; ++i) {
        GXR_PtrFree(reinterpret_cast<void**>(&list.codes[i]));
        GXR_PtrFree(reinterpret_cast<void**>(&list.names[i]));
    }
    // With the table removed, a second call still returns GXR_OK but does not copy again: a
    // successful initialisation is not repeated.
    fs::remove(user_ / "3_param.dat");
    EXPECT_EQ(initialise(), GXR_OK);
    EXPECT_FALSE(fs::exists(user_ / "3_param.dat")); // not initialised twice
}

// Six processes start on one empty user directory at the same moment, round
// after round: each initialises, converts and sees the whole datum table,
// and the directory ends with whole tables and nothing half written.
TEST_F(ApiTest, ProcessesInitialisingTogetherAllSucceed) {
    constexpr int kProcesses = 6;
    constexpr int kRounds = 20;
    const std::string master3 = slurp(fs::path(master_) / "3_param.dat");
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path dir = user_ / ("round" + std::to_string(round));
        fs::create_directory(dir);
        setenv("USER_DATA", dir.c_str(), 1);
        int start[2];
        // Every child blocks reading this pipe. Once the parent and each child have closed their
        // write ends, every read returns end-of-file together and all six start at once.
        ASSERT_EQ(pipe(start), 0);
        std::vector<pid_t> children;
        std::vector<int> results;
        for (int i = 0; i < kProcesses; ++i) {
            int result[2];
            ASSERT_EQ(pipe(result), 0);
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(start[1]);
                close(result[0]);
                char go = 0;
                (void)!read(start[0], &go, 1); // all start when the parent closes its end
                GxrDiagnostic diagnostic{};
                int status = GXR_DtccInitialize(6, 6, &diagnostic);
                const GxrPoint3 p = geodetic(38, -77);
                GxrPointArray converted{};
                if (status == GXR_OK)
                    status = GXR_CoordinatesConvert("WGE", "NAS-C", "GD", "UT", nullptr, nullptr, 1, &p,
                                                    &converted, &diagnostic);
                GxrDatumList datums{};
                if (status == GXR_OK) status = GXR_DatumListGet(&datums);
                // A short catalogue is reported as minus its count, for example 250 entries gives
                // -250, which cannot be mistaken for GXR_OK.
                if (status == GXR_OK && datums.count != 253) status = -datums.count;
                (void)!write(result[1], &status, sizeof status);
                // _exit keeps the child from running the test framework's exit handling.
                _exit(0);
            }
            // The parent drops the write end, so a child that dies before writing gives a short
            // read instead of a hang.
            close(result[1]);
            children.push_back(pid);
            results.push_back(result[0]);
        }
        close(start[0]);
        close(start[1]);
        for (int i = 0; i < kProcesses; ++i) {
            int status = -1;
            const bool reported =
                read(results[i], &status, sizeof status) == static_cast<ssize_t>(sizeof status);
            close(results[i]);
            int wstatus = 0;
            ASSERT_EQ(waitpid(children[i], &wstatus, 0), children[i]);
            // A child killed by a signal fails here rather than only as an unreported status.
            EXPECT_TRUE(WIFEXITED(wstatus)) << "process " << i << " killed by signal " << WTERMSIG(wstatus);
            EXPECT_TRUE(reported) << "process " << i;
            EXPECT_EQ(status, GXR_OK) << "process " << i;
        }
        // The table must come out whole despite six simultaneous writers.
        EXPECT_EQ(slurp(dir / "3_param.dat"), master3);
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            // Only the tables, the geoid grid and the lock file may remain; any temporary file
            // left behind fails the round.
            EXPECT_TRUE(name == "3_param.dat" || name == "7_param.dat" || name == "ellips.dat" ||
                        name == "egm96.grd" || name == ".gxr-tables.lock")
                << "left behind: " << name;
        }
    }
}

TEST_F(ApiTest, DataDirectoryFallsBackToDtccDataDir) {
    // With GXR_DATA_DIR unset, DTCC_DATA_DIR supplies the master directory.
    unsetenv("GXR_DATA_DIR");
    setenv("DTCC_DATA_DIR", master_.c_str(), 1);
    ASSERT_EQ(initialise(), GXR_OK);
    EXPECT_STREQ(std::getenv("GEOID_DATA"), master_.c_str());
}

TEST_F(ApiTest, GxrDataDirWinsOverDtccDataDir) {
    // GEOID_DATA still names master_, not the /nonexistent directory from DTCC_DATA_DIR.
    setenv("DTCC_DATA_DIR", "/nonexistent", 1);
    ASSERT_EQ(initialise(), GXR_OK);
    EXPECT_STREQ(std::getenv("GEOID_DATA"), master_.c_str());
}

TEST_F(ApiTest, NoDataDirectoryIsAnEnvironmentError) {
    unsetenv("GXR_DATA_DIR");
    EXPECT_EQ(initialise(), GXR_ENV_ERROR);
}

TEST_F(ApiTest, UnreadableMasterFailsTheCopy) {
    // The user directory holds none of the master tables, so the copy has no source.
    setenv("GXR_DATA_DIR", user_.c_str(), 1); // holds no master tables
    EXPECT_EQ(initialise(), GXR_SOURCE_NOT_FOUND);
}

TEST_F(ApiTest, BrokenEngineDataIsUnspecifiedAndLaterCallsSayNotInitialised) {
    fs::path data = user_ / "data";
    fs::create_directory(data);
    for (const char* name : {"3_param.dat", "7_param.dat", "ellips.dat"})
        fs::copy_file(fs::path(master_) / name, data / name);
    // The data directory holds the three tables but no geoid grid.
    setenv("GXR_DATA_DIR", data.c_str(), 1); // no geoid grid
    EXPECT_EQ(initialise(), GXR_DTCC_UNSPECIFIED);
    // Initialisation fails with engine status 0x80, and later conversions return
    // GXR_DTCC_UNSPECIFIED without allocating output.
    EXPECT_EQ(diagnostic_.engineStatus, 0x80);
    const GxrPoint3 p = geodetic(38, -77);
    GxrPointArray result{};
    EXPECT_EQ(
        GXR_CoordinatesConvert("WGE", "WGE", "GD", "UT", nullptr, nullptr, 1, &p, &result, &diagnostic_),
        GXR_DTCC_UNSPECIFIED);
    EXPECT_EQ(result.points, nullptr);
}

TEST_F(ApiTest, OverlongDirectoryIsAnEnvironmentError) {
    // 1100 characters is refused as an environment error.
    setenv("USER_DATA", (std::string(1100, 'x')).c_str(), 1);
    EXPECT_EQ(initialise(), GXR_ENV_ERROR);
}

// Runs without a fixture: it makes its own temporary user directory, points the data directory at
// masterDirectory(), and expects GXR_DtccInitialize to fail with GXR_MUTEX_LOCK.
TEST(DtccLocks, WithoutThreadInitTheEngineLockFails) {
    GxrDiagnostic diagnostic{};
    char dir[] = "/tmp/gxr-nolock-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("USER_DATA", dir, 1);
    setenv("GXR_DATA_DIR", masterDirectory().c_str(), 1);
    EXPECT_EQ(GXR_DtccInitialize(6, 6, &diagnostic), GXR_MUTEX_LOCK);
    // The temporary directory is removed whatever the result.
    fs::remove_all(dir);
}

} // namespace
} // namespace gxr_test
